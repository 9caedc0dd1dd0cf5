#include "platform/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initIcons() {
    Q_INIT_RESOURCE(icons);
}
#ifdef TALLYWICK_HAS_HELP
static void initHelp() {
    Q_INIT_RESOURCE(help);
}
#endif

void InitResources() {
    initIcons();
#ifdef TALLYWICK_HAS_HELP
    initHelp();
#endif
}
