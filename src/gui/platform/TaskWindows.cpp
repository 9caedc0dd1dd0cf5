#include "platform/TaskWindows.h"

#include <QMap>

namespace {
QMap<QString, QDialog*>& windows() {
    static QMap<QString, QDialog*> map;
    return map;
}
}  // namespace

QDialog* TaskWindow(const QString& name) {
    return windows().value(name, nullptr);
}

void RegisterTaskWindow(const QString& name, QDialog* window) {
    windows()[name] = window;
}
