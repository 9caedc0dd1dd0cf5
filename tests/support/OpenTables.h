// Opening a table of the books in tests of the core, where no window ends
// the program on a failure: true when the table opened.
#pragma once

#include "core/store/DataStore.h"

namespace testsupport {

inline bool Opens(TableId id) {
    return Books().open(id).isOk();
}

inline bool OpensACC() {
    return Opens(TableId::ExpenseAccounts);
}
inline bool OpensACCI() {
    return Opens(TableId::IncomeAccounts);
}
inline bool OpensFOLDER() {
    return Opens(TableId::Folders);
}
inline bool OpensGSTEXP1() {
    return Opens(TableId::Expenses);
}
inline bool OpensGSTINC1() {
    return Opens(TableId::Income);
}
inline bool OpensZORN1() {
    return Opens(TableId::ProgramSettings);
}

}  // namespace testsupport
