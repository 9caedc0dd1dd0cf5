// The end of a run on a disk that failed on purpose, and what the program's
// next start does after it: the disk works again, the program's tables are
// closed, a bulk change left unfinished is put back from its restore point
// and the index files out of step are made again.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "FaultyFileSystem.h"
#include "core/store/BulkChange.h"
#include "core/store/Maintenance.h"
#include "core/store/TableAccess.h"

namespace testsupport {

inline void startAgainAfterFaults(DataStore& books, FaultyFileSystem& faulty, const QString& dir) {
    faulty.failAfter(0);
    code4close(books.engine());
    code4errorCode(books.engine(), 0);
    code4fileSystem(books.engine(), nullptr);
    bool rolledBack = false;
    ASSERT_TRUE(FinishBulkChange(dir, &rolledBack).isOk());
    ASSERT_TRUE(RebuildIndexes(books, !rolledBack).isOk());
    code4close(books.engine());
}

}  // namespace testsupport
