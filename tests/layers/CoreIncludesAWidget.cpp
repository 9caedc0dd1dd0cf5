// Built only by the layering test, which expects it not to compile: the core
// sees Qt Core alone, never the desktop widgets.
#include <QWidget>

#include "core/store/TableAccess.h"

int coreIncludesAWidget() {
    return sizeof(QWidget);
}
