// Opening a table of the books in tests of the core, where no window ends
// the program on a failure: true when the table opened.
#pragma once

#include "core/store/DataStore.h"

namespace testsupport {

inline bool Opens(DataStore& books, TableId id) {
    return books.open(id).isOk();
}

inline bool OpensACC(DataStore& books) {
    return Opens(books, TableId::ExpenseAccounts);
}
inline bool OpensACCI(DataStore& books) {
    return Opens(books, TableId::IncomeAccounts);
}
inline bool OpensFOLDER(DataStore& books) {
    return Opens(books, TableId::Folders);
}
inline bool OpensGSTEXP1(DataStore& books) {
    return Opens(books, TableId::Expenses);
}
inline bool OpensGSTINC1(DataStore& books) {
    return Opens(books, TableId::Income);
}
inline bool OpensZORN1(DataStore& books) {
    return Opens(books, TableId::ProgramSettings);
}

}  // namespace testsupport
