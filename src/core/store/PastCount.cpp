#include "core/store/PastCount.h"

#include <cmath>
#include <memory>
#include <string>

#include "core/conversions/DbUtil.h"
#include "core/seams/Clock.h"
#include "core/store/Schema.h"
#include "core/store/TableAccess.h"
#include "xbase/CodeBase.h"
#include "xbase/FileSystem.h"

namespace {

using xbase::File;
using xbase::FileSystem;
using xbase::OpenMode;
using xbase::Status;

// Opens the table alone (no tags: they are made again afterwards), for
// reading or for sole use.
DATA4* openBare(DataStore& books, const char* alias, bool forWriting) {
    const int oldAuto = code4autoOpen(books.engine(), 0);
    const int oldRead = code4readOnly(books.engine(), forWriting ? 0 : 1);
    const int oldAccess = code4accessMode(books.engine(), forWriting ? 1 : 0);
    DATA4* d = d4open(books.engine(), alias);
    code4autoOpen(books.engine(), oldAuto);
    code4readOnly(books.engine(), oldRead);
    code4accessMode(books.engine(), oldAccess);
    return d;
}

QString fileText(DATA4* d) {
    return QString::fromStdString(xbase::baseName(d4fileName(d)));
}

// "2026-12-13T10-42-07": the time without the colons that some file
// systems do not take in a name.
QString timeInName() {
    const double now = Now();
    const double day = std::floor(now);
    int y = 0, m = 0, dd = 0;
    DecodeDate(day, &y, &m, &dd);
    int seconds = static_cast<int>(std::lround((now - day) * 86400.0));
    if (seconds > 86399) seconds = 86399;
    return QString::asprintf("%04d-%02d-%02dT%02d-%02d-%02d", y, m, dd, seconds / 3600,
                             seconds / 60 % 60, seconds % 60);
}

// Copies the bytes of the table's file from `from` to its end into a new
// file beside it, named for the table, the count and the time, and makes it
// durable before anything is cut. *name: the new file's name.
Status setAsideBytes(const std::string& table, uint64_t from, long count, QString* name) {
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string base =
        table + ".after-" + std::to_string(count) + "." + timeInName().toStdString();
    std::string target = base;
    // Two in the same second keep apart.
    for (int n = 2; fs->kind(target) != xbase::EntryKind::Missing; ++n)
        target = base + "-" + std::to_string(n);
    std::unique_ptr<File> in, out;
    Status s = fs->open(table, OpenMode::Read, &in);
    uint64_t size = 0;
    if (s.isOk()) s = in->size(&size);
    if (s.isOk()) s = fs->open(target, OpenMode::Create, &out);
    if (!s.isOk()) return s;
    // The records set aside are the books' as much as the table is: as private as it.
    xbase::FileFigures figures;
    if (fs->figures(table, &figures).isOk() && figures.mode != 0) s = out->setMode(figures.mode);
    std::string chunk;
    for (uint64_t at = from; s.isOk() && at < size;) {
        chunk.resize(static_cast<size_t>(std::min<uint64_t>(size - at, 1 << 20)));
        size_t got = 0;
        s = in->read(at, &chunk[0], chunk.size(), &got);
        if (s.isOk() && got == 0) s = Status::error(XB_ERR_READ, table + " ended before its size");
        if (s.isOk()) s = out->write(at - from, chunk.data(), got);
        at += got;
    }
    if (s.isOk()) s = out->sync();
    out.reset();
    if (s.isOk()) s = fs->syncDir(xbase::dirName(target));
    if (!s.isOk()) {
        fs->remove(target);
        return s;
    }
    *name = QString::fromStdString(xbase::baseName(target));
    return Status::ok();
}

// True when the bytes of the file from `from` to its end are only end marks.
bool onlyEndMarks(const std::string& table, uint64_t from) {
    FileSystem* fs = xbase::defaultFileSystem();
    std::unique_ptr<File> in;
    uint64_t size = 0;
    if (!fs->open(table, OpenMode::Read, &in).isOk() || !in->size(&size).isOk()) return false;
    if (size <= from) return true;
    if (size - from > 2) return false;
    char bytes[2] = {0, 0};
    size_t got = 0;
    if (!in->read(from, bytes, static_cast<size_t>(size - from), &got).isOk()) return false;
    for (size_t i = 0; i < got; ++i)
        if (bytes[i] != 0x1A) return false;
    return got == size - from;
}

}  // namespace

std::vector<PastCount> TablesWithRecordsPastCount(DataStore& books) {
    std::vector<PastCount> found;
    for (const TableSchema& t : AllTables()) {
        if (GroupLeftOpen(books, t)) continue;
        DATA4* d = openBare(books, t.alias, false);
        if (d == nullptr) continue;  // the open routines report what cannot be opened
        if (d4bytesAfterCount(d) > 0)
            found.push_back({t.alias, fileText(d) + " " + QString::fromStdString(d4afterCount(d))});
        d4close(d);
    }
    code4errorCode(books.engine(), 0);
    return found;
}

Result RepairRecordsPastCount(DataStore& books, const char* alias, PastCountChoice choice,
                              QString* told) {
    const TableSchema* schema = FindTable(alias);
    if (schema == nullptr) return Result::failure(QString("There is no table %1.").arg(alias));
    if (GroupLeftOpen(books, *schema))
        return Result::failure(
            QString("%1 was being written when a program of Tallywick ended: what that write "
                    "appended after the count is its own, and goes when the index files are "
                    "made again.")
                .arg(alias));
    DATA4* d = openBare(books, schema->alias, true);
    if (d == nullptr) return Result::failure(EngineFailure(books));
    const QString file = fileText(d);
    const std::string path = d4fileName(d);
    const uint64_t bytes = d4bytesAfterCount(d);
    const long counted = d4recCountDo(d);
    if (bytes == 0) {
        d4close(d);
        *told = QString(
                    "%1 holds nothing after the %2 records its header counts; nothing was "
                    "changed.")
                    .arg(file)
                    .arg(counted);
        return Result::ok();
    }
    QString aside;
    Status s;
    int rc = 0;
    const long adding = d4recordsAfterCount(d);
    if (choice == PastCountChoice::SetAside) {
        s = setAsideBytes(path, d4countedEnd(d), counted, &aside);
        if (s.isOk()) rc = d4settle(d);
    } else {
        // What stands after the last whole record, end marks aside, is a
        // record cut short: kept beside the table, never counted in.
        const uint64_t part =
            d4countedEnd(d) + static_cast<uint64_t>(adding) * static_cast<uint64_t>(d4recWidth(d));
        if (!onlyEndMarks(path, part)) s = setAsideBytes(path, part, counted + adding, &aside);
        if (s.isOk()) rc = d4countInRecordsAfterCount(d);
    }
    QString failure = s.isOk() ? QString() : QString::fromStdString(s.message());
    if (failure.isEmpty() && rc != 0) failure = EngineFailure(books);
    if (d4close(d) != 0 && failure.isEmpty()) failure = EngineFailure(books);
    code4errorCode(books.engine(), 0);
    if (!failure.isEmpty()) return Result::failure(failure);
    if (choice == PastCountChoice::SetAside)
        *told = QString("%1: the %2 bytes after its %3 records were moved to %4 beside it.")
                    .arg(file)
                    .arg(bytes)
                    .arg(counted)
                    .arg(aside);
    else
        *told = QString(
                    "%1: the %2 after the %3 its header counted %4 counted in; it holds %5 "
                    "records.%6")
                    .arg(file, adding == 1 ? "record" : QString("%1 records").arg(adding))
                    .arg(counted)
                    .arg(adding == 1 ? "was" : "were")
                    .arg(counted + adding)
                    .arg(aside.isEmpty()
                             ? QString()
                             : " The bytes of a record cut short after them were moved to " +
                                   aside + " beside it.");
    if (schema->groupName != nullptr)
        if (Result made = RecreateIndexes(books, schema->alias); !made) return made;
    return Result::ok();
}
