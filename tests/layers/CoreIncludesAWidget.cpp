// Built only by the layering test, which expects it not to compile: the core
// sees Qt Core alone, never the desktop widgets.
#include <QWidget>

#include "data/dbFiles.h"

int coreIncludesAWidget() {
    return sizeof(QWidget);
}
