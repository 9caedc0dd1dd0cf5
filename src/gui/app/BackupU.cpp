// The setup page's Backup and Restore.
#include "app/MainU.h"

void TFormMain::BtnBackupClick() {}
void TFormMain::BtnRestoreClick() {}
