// A window's control found by its object name, the name the program's
// descriptions give it: the windows keep their controls to themselves.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace testsupport {

template <typename Widget>
Widget* Control(const QObject& window, const char* name) {
    Widget* control = window.findChild<Widget*>(QString::fromLatin1(name));
    if (control == nullptr)
        ADD_FAILURE() << window.objectName().toStdString() << " has no " << name;
    return control;
}

}  // namespace testsupport
