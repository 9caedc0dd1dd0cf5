// A window's file that goes around the core: the layering check must refuse it.
#include "xbase/CodeBase.h"

// d4go(data, 1) in a comment is no call.
void plantedGoTo(DATA4* data) {
    d4go(data, 1);
}
