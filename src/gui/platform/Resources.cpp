/*
 * Registers the icon and help resources built into the program, then sets its name and window
 * icon.
 */
#include "gui/platform/Resources.h"

#include <QApplication>
#include <QIcon>
#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initIcons() {
    Q_INIT_RESOURCE(icons);
}
static void initHelp() {
    Q_INIT_RESOURCE(help);
}

void InitResources() {
    initIcons();
    initHelp();
}

void ConfigureApplication() {
    QApplication::setApplicationName("Tallywick");
    // The icon is read from the resource system, so InitResources must run first.
    QApplication::setWindowIcon(QIcon(":/icons/app.svg"));
}
