// Tallywick: the desktop cash book. Started in the folder that holds the
// data tables, or given that folder as its argument.
#include <QApplication>
#include <QDir>

#include "app/MainU.h"
#include "app/TaskWindowSet.h"
#include "data/Prompts.h"
#include "platform/DataFailures.h"
#include "platform/MessageBoxPrompter.h"
#include "platform/Resources.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitResources();
    ConfigureApplication();
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) QDir::setCurrent(args.at(1));
    MessageBoxPrompter prompter;
    SetPrompter(&prompter);
    InstallDataFailureHandling();
    // The task windows are made once, after the main window, and kept to the end.
    TFormMain main;
    CreateTaskWindows(&main);
    main.show();
    return app.exec();
}
