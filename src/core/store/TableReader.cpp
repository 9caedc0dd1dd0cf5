/*
 * Reads the books' tables with an engine context of its own, for checking and listing without
 * touching the program's engine. A TableReader owns its context from construction to destruction,
 * opens one table (with or without its tags), and gives its field names and every record as
 * trimmed Latin-1 text. CheckTables opens each schema table in turn in a single context of its
 * own, falls back to opening without the group when the normal open fails, and collects one
 * TableCheck per table.
 */
#include "core/store/TableReader.h"

#include <QByteArray>

#include "core/store/Schema.h"
#include "xbase/CodeBase.h"

namespace {

// An engine context of its own, so that nothing here can end the process;
// it reads and never writes.
CODE4* readingContext(const QString& dir) {
    CODE4* c4 = code4initP();
    code4directory(c4, dir.toStdString());
    // The exit handler does nothing, so an engine error comes back as a return code instead of
    // ending the process.
    code4exitHandler(c4, [](int, const std::string&) {});
    code4readOnly(c4, 1);
    return c4;
}

// Reads the text and then clears the code, so the next call does not find this error still
// pending.
QString takeError(CODE4* c4) {
    QString text = QString::fromStdString(code4errorText(c4));
    code4errorCode(c4, 0);
    return text;
}

}  // namespace

TableReader::TableReader(const QString& dir) : c4_(readingContext(dir)) {}

// Releasing the context also takes the table opened through it.
TableReader::~TableReader() {
    code4initUndoP(c4_);
}

Result TableReader::open(const QString& alias, bool withTags, bool* indexFault) {
    *indexFault = false;
    // Auto-open is set on every open, so withTags false opens the data file without its index
    // group.
    code4autoOpen(c4_, withTags ? 1 : 0);
    data_ = d4open(c4_, alias.toLatin1().constData());
    if (data_ != nullptr) return Result::ok();
    const QString why = QString::fromStdString(code4errorText(c4_));
    *indexFault = code4errorCode(c4_, 0) == XB_ERR_INDEX;
    return Result::failure(why);
}

QString TableReader::countFault() const {
    // An empty result means the count has no fault; otherwise the fault is prefixed with the file
    // name.
    if (d4countFault(data_).empty()) return QString();
    return QString::fromStdString(d4fileName(data_) + ": " + d4countFault(data_));
}

bool TableReader::selectTag(const QString& name) {
    TAG4* tag = d4tag(data_, name.toLatin1().constData());
    // When no tag has that name, the current order stays unchanged.
    if (tag == nullptr) return false;
    d4tagSelect(data_, tag);
    return true;
}

QStringList TableReader::fieldNames() const {
    QStringList names;
    // The engine numbers fields from 1 to d4numFields.
    for (int j = 1; j <= d4numFields(data_); ++j) names << f4name(d4fieldJ(data_, j));
    return names;
}

Result TableReader::forEachRecord(
    const std::function<void(long recNo, bool deleted, const QStringList& fields)>& visit) {
    // The walk follows the selected tag's order, or record order when no tag is selected. Deleted
    // records are passed to visit with their flag set, and a negative code stops the walk with the
    // engine's text.
    int rc = d4top(data_);
    for (; rc == 0; rc = d4skip(data_, 1)) {
        QStringList fields;
        for (int j = 1; j <= d4numFields(data_); ++j)
            fields << QString::fromLatin1(QByteArray::fromStdString(f4str(d4fieldJ(data_, j))))
                          .trimmed();
        visit(d4recNo(data_), d4deleted(data_) != 0, fields);
    }
    if (rc < 0) return Result::failure(takeError(c4_));
    return Result::ok();
}

namespace {

// Opens a table whose group cannot be used with each of its tag files that
// are there, so that the check can still name what is wrong with them.
DATA4* openWithoutGroup(CODE4* c4, const TableSchema& t, QStringList* missing) {
    // Auto-open is off so the unusable group is not tried again. Each tag file is then opened on
    // its own.
    int oldAuto = code4autoOpen(c4, 0);
    DATA4* d = d4open(c4, t.alias);
    code4autoOpen(c4, oldAuto);
    if (d == nullptr) return nullptr;
    for (const TAG4INFO& tag : t.tags) {
        if (tag.name == nullptr) break;
        if (i4open(d, tag.name) == nullptr) {
            *missing << tag.name;
            // The error from a missing tag file is taken so it does not stay pending for the next
            // open.
            takeError(c4);
        }
    }
    return d;
}

}  // namespace

std::vector<TableCheck> CheckTables(const QString& dir) {
    std::vector<TableCheck> checks;
    CODE4* c4 = readingContext(dir);
    for (const TableSchema& t : AllTables()) {
        TableCheck c;
        c.alias = t.alias;
        DATA4* d = d4open(c4, t.alias);
        // When the normal open fails, its reason is kept. A second try without the group follows;
        // if that fails too, the check is stored with opened still false.
        if (d == nullptr) {
            c.openProblem = takeError(c4);
            d = openWithoutGroup(c4, t, &c.missingTags);
            if (d == nullptr) {
                takeError(c4);
                checks.push_back(std::move(c));
                continue;
            }
            c.indexesOutOfDate = true;
        } else {
            // Every tag the data store opens must be there.
            for (const TAG4INFO& tag : t.tags) {
                if (tag.name == nullptr) break;
                // With the tag-name error switched off, a missing tag gives null without leaving
                // an engine error behind.
                int old = code4errTagName(c4, 0);
                if (d4tag(d, tag.name) == nullptr) c.missingTags << tag.name;
                code4errTagName(c4, old);
            }
        }
        c.opened = true;
        std::string report;
        // Any nonzero result from d4check counts as faults found, and the engine's report is kept
        // alongside.
        c.faultsFound = d4check(d, &report) != 0;
        c.report = QString::fromStdString(report);
        for (int j = 1; j <= d4numTags(d); ++j) c.tags << t4alias(d4tagJ(d, j));
        // When the check is not inOrder, the pending error is taken so the next table starts
        // clean.
        if (!c.inOrder()) takeError(c4);
        c.records = d4recCountDo(d);
        d4close(d);
        checks.push_back(std::move(c));
    }
    // The context is released only after every table has been closed.
    code4initUndoP(c4);
    return checks;
}
