/*
 * Keeps the bank memory on disk as two files in the data folder. The profiles and rules are JSON,
 * built whole by SaveBankMemory and written in one step by writeOwnFile. The imported lines are
 * tab-separated text that RememberImportedLines only appends to. LoadBankMemory reads both files
 * through readOwnFile, which refuses links, non-files and oversized files before anything is
 * parsed. Loading refuses the whole memory at the first entry that does not read back. It never
 * skips an entry, so what is loaded is either everything saved or nothing.
 */
#include "core/bank/BankMemory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <memory>

#include "core/conversions/DbUtil.h"
#include "xbase/Errors.h"
#include "xbase/FileSystem.h"

const char* const kBankMemoryFile = "tallywick-bank.json";
const char* const kImportedLinesFile = "tallywick-bank-lines.txt";

namespace {

// Far above what years of statements leave in it; a larger file is no memory of ours.
constexpr uint64_t kMaxMemoryBytes = 64ull * 1024 * 1024;

std::string pathOf(const QString& dataDir, const char* name) {
    return xbase::joinPath(dataDir.toStdString(), name);
}

Result unreadable(const char* name, const QString& why) {
    return Result::failure(
        QStringLiteral("The bank import file %1 cannot be read: %2").arg(QLatin1String(name), why));
}

Result unwritten(const char* name, const xbase::Status& s) {
    return Result::failure(QStringLiteral("The bank import file %1 could not be written: %2")
                               .arg(QLatin1String(name), QString::fromStdString(s.message())));
}

// The file's bytes; none when it is missing. A link or anything but a
// regular file is refused, never followed.
Result readOwnFile(const QString& dataDir, const char* name, std::string* bytes) {
    // Cleared first, so a missing file leaves bytes empty; LoadBankMemory reads that as no
    // profiles and rules, and readImportedLines as no lines.
    bytes->clear();
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string path = pathOf(dataDir, name);
    // The entry's kind is asked before anything is opened, so a link is refused by what it is, not
    // by where it points.
    switch (fs->kind(path)) {
        case xbase::EntryKind::Missing:
            return Result::ok();
        case xbase::EntryKind::File:
            break;
        case xbase::EntryKind::Link:
            return unreadable(name, "it is a link, which is never followed.");
        default:
            return unreadable(name, "it is not a regular file.");
    }
    std::unique_ptr<xbase::File> f;
    uint64_t size = 0;
    xbase::Status s = fs->open(path, xbase::OpenMode::Read, &f);
    if (s.isOk()) s = f->size(&size);
    // The size is checked before the buffer is allocated, so an oversized file is never read into
    // memory.
    if (s.isOk() && size > kMaxMemoryBytes) return unreadable(name, "it is larger than 64 MiB.");
    if (s.isOk()) {
        bytes->resize(static_cast<size_t>(size));
        size_t got = 0;
        s = f->read(0, bytes->data(), bytes->size(), &got);
        // Shrunk to what the read returned, so a short read keeps only the bytes actually read.
        bytes->resize(got);
    }
    if (!s.isOk()) return unreadable(name, QString::fromStdString(s.message()));
    return Result::ok();
}

Result readImportedLines(const QString& dataDir, std::vector<ImportedLine>* lines);

QString kindName(RecordKind kind) {
    return kind == RecordKind::Income ? QStringLiteral("income") : QStringLiteral("expense");
}
// Accepts only the two exact lowercase names that kindName writes; anything else leaves kind as it
// was and returns false.
bool readKind(const QJsonValue& v, RecordKind* kind) {
    if (v.toString() == QLatin1String("income"))
        *kind = RecordKind::Income;
    else if (v.toString() == QLatin1String("expense"))
        *kind = RecordKind::Expense;
    else
        return false;
    return true;
}

// Indexed by enumerator value: profileToJson writes kOrders[static_cast<int>(order)] and readName
// casts the matching index back. Reordering these arrays or their enums breaks the round trip of
// saved profiles.
const char* const kOrders[] = {"day-first", "month-first", "year-first"};
const char* const kAmountKinds[] = {"signed", "debit-credit", "indicator"};

template <typename E, size_t N>
bool readName(const QJsonValue& v, const char* const (&names)[N], E* out) {
    for (size_t i = 0; i < N; ++i)
        if (v.toString() == QLatin1String(names[i])) {
            *out = static_cast<E>(i);
            return true;
        }
    return false;
}

// A column number as kept: -1 for none, else below the widest row a file may have.
bool readColumn(const QJsonValue& v, int* column) {
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // Refuses a number with a fraction, one below -1, and one at or above kMaxCsvRowChars.
    // Examples: 2.5 and -2 are refused, while -1 is kept as no column.
    if (d != static_cast<int>(d) || d < -1 || d >= kMaxCsvRowChars) return false;
    *column = static_cast<int>(d);
    return true;
}

QJsonObject profileToJson(const CsvProfile& p) {
    const CsvMapping& m = p.mapping;
    QJsonArray description;
    for (int c : m.descriptionColumns) description.append(c);
    return QJsonObject{
        {"name", p.name},
        {"key", p.key},
        {"date", m.dateColumn},
        {"dateOrder", kOrders[static_cast<int>(m.dateOrder)]},
        {"description", description},
        {"amountKind", kAmountKinds[static_cast<int>(m.amountKind)]},
        {"amount", m.amountColumn},
        {"debit", m.debitColumn},
        {"credit", m.creditColumn},
        {"indicator", m.indicatorColumn},
        {"balance", m.balanceColumn},
        {"decimalMark", QString(m.decimalMark)},
    };
}

bool profileFromJson(const QJsonObject& o, CsvProfile* p) {
    CsvMapping& m = p->mapping;
    p->name = o.value("name").toString();
    p->key = o.value("key").toString();
    const QString mark = o.value("decimalMark").toString();
    // The name must be non-empty and the mark exactly "." or ",", so mark[0] below always exists.
    if (p->name.isEmpty() || (mark != "." && mark != ",")) return false;
    m.decimalMark = mark[0];
    if (!readColumn(o.value("date"), &m.dateColumn) ||
        !readName(o.value("dateOrder"), kOrders, &m.dateOrder) ||
        !readName(o.value("amountKind"), kAmountKinds, &m.amountKind) ||
        !readColumn(o.value("amount"), &m.amountColumn) ||
        !readColumn(o.value("debit"), &m.debitColumn) ||
        !readColumn(o.value("credit"), &m.creditColumn) ||
        !readColumn(o.value("indicator"), &m.indicatorColumn) ||
        !readColumn(o.value("balance"), &m.balanceColumn) || !o.value("description").isArray())
        return false;
    for (const QJsonValue& v : o.value("description").toArray()) {
        int c = -1;
        // Unlike the other columns, a description column may not be -1: each entry must be a real
        // column.
        if (!readColumn(v, &c) || c < 0) return false;
        m.descriptionColumns.push_back(c);
    }
    return true;
}

bool readNumber(const QJsonValue& v, int* n) {
    // Whole numbers only, of any sign; for example, 3.0 reads as 3 and 3.5 is refused.
    if (!v.isDouble() || v.toDouble() != static_cast<int>(v.toDouble())) return false;
    *n = static_cast<int>(v.toDouble());
    return true;
}

QString isoDay(double day) {
    int y = 0, m = 0, d = 0;
    DecodeDate(day, &y, &m, &d);
    // Writes the day number as a zero-padded year-month-day text, such as 2024-03-05.
    return QString::asprintf("%04d-%02d-%02d", y, m, d);
}
bool readIsoDay(const QJsonValue& v, double* day) {
    const QStringList parts = v.toString().split(QLatin1Char('-'));
    if (parts.size() != 3) return false;
    bool ok[3] = {};
    const int y = parts[0].toInt(&ok[0]), m = parts[1].toInt(&ok[1]), d = parts[2].toInt(&ok[2]);
    // Needs exactly three dash-separated integers; TryEncodeDate has the last word on whether they
    // form a date.
    return ok[0] && ok[1] && ok[2] && TryEncodeDate(y, m, d, day);
}

// One imported line as kept: id, kind, date, cents and text, tab-separated.
QString importedLineText(const ImportedLine& l) {
    QString text = l.text;
    // Tabs and line breaks would split the kept line into extra fields or extra lines, so they
    // become spaces. Such a text is therefore kept with spaces where the record has those
    // characters.
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return QStringList{l.id, kindName(l.kind), isoDay(l.date), QString::number(l.cents), text}.join(
        QLatin1Char('\t'));
}

bool readImportedLine(const QString& text, ImportedLine* line) {
    const QStringList parts = text.split(QLatin1Char('\t'));
    // Exactly five fields and an id are needed. The text is last and holds no tabs, so it always
    // comes back whole.
    if (parts.size() != 5 || parts[0].isEmpty()) return false;
    bool ok = false;
    line->id = parts[0];
    line->cents = parts[3].toLongLong(&ok);
    line->text = parts[4];
    // All of cents, kind and date must read; one bad field makes the line unreadable.
    return ok && readKind(parts[1], &line->kind) && readIsoDay(parts[2], &line->date);
}

// The imported lines of their file, one a line; the last one when it has no
// end is what an append cut short left, and is passed over.
Result readImportedLines(const QString& dataDir, std::vector<ImportedLine>* lines) {
    std::string bytes;
    if (Result r = readOwnFile(dataDir, kImportedLinesFile, &bytes); !r) return r;
    const QStringList texts = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                  .split(QLatin1Char('\n'));
    // After the last line's end the split leaves an empty text, or what was cut short.
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        ImportedLine line;
        // One line that does not read fails the whole load, naming its position counted from 1.
        if (!readImportedLine(texts[i], &line))
            return unreadable(kImportedLinesFile,
                              QStringLiteral("line %1 is not an imported line.").arg(i + 1));
        lines->push_back(std::move(line));
    }
    return Result::ok();
}

}  // namespace

const CsvProfile* BankMemory::profileNamed(const QString& name) const {
    for (const CsvProfile& p : profiles)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const CsvProfile* BankMemory::profileForKey(const QString& key) const {
    // An empty key never matches, so profiles saved with no key are found only by name.
    for (const CsvProfile& p : profiles)
        if (!key.isEmpty() && p.key == key) return &p;
    return nullptr;
}

void BankMemory::keepProfile(const CsvProfile& profile) {
    // Only the first profile matching by name (case-insensitive) or by a non-empty key is
    // replaced, and it keeps its place. Any later profile matching the other way stays as it was.
    for (CsvProfile& p : profiles)
        if (p.name.compare(profile.name, Qt::CaseInsensitive) == 0 ||
            (!profile.key.isEmpty() && p.key == profile.key)) {
            p = profile;
            return;
        }
    profiles.push_back(profile);
}

const BankRule* BankMemory::ruleFor(RecordKind kind, const QString& description) const {
    // The first rule in list order wins. Its text is trimmed and found case-insensitively anywhere
    // in the description, so "coffee" files "COFFEE CLUB 123". A rule whose text is blank never
    // matches.
    for (const BankRule& r : rules)
        if (r.kind == kind && !r.contains.trimmed().isEmpty() &&
            description.contains(r.contains.trimmed(), Qt::CaseInsensitive))
            return &r;
    return nullptr;
}

Result LoadBankMemory(const QString& dataDir, BankMemory* memory) {
    *memory = BankMemory{};
    std::string bytes;
    if (Result r = readOwnFile(dataDir, kBankMemoryFile, &bytes); !r) return r;
    BankMemory read;
    // The imported lines are read even when the JSON file is missing or empty; with no JSON bytes,
    // they are the whole memory.
    if (Result r = readImportedLines(dataDir, &read.imported); !r) return r;
    if (bytes.empty()) {
        *memory = std::move(read);
        return Result::ok();
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return unreadable(
            kBankMemoryFile,
            QStringLiteral("%1 at byte %2.").arg(error.errorString()).arg(error.offset));
    // A missing or non-array "profiles" or "rules" value reads as an empty array, because
    // QJsonValue::toArray gives an empty one; only a document that is not an object is refused.
    if (!doc.isObject()) return unreadable(kBankMemoryFile, "it holds no profiles or rules.");
    const QJsonObject root = doc.object();
    int n = 0;
    for (const QJsonValue& v : root.value("profiles").toArray()) {
        ++n;
        CsvProfile p;
        if (!v.isObject() || !profileFromJson(v.toObject(), &p))
            return unreadable(kBankMemoryFile, QStringLiteral("profile %1 is not one.").arg(n));
        read.profiles.push_back(p);
    }
    n = 0;
    for (const QJsonValue& v : root.value("rules").toArray()) {
        ++n;
        // A non-object rule becomes an empty object and is then refused because its text is blank.
        const QJsonObject o = v.toObject();
        BankRule r;
        r.contains = o.value("contains").toString();
        // A rule with no "tax" value keeps the tax flag set, as BankRule's default does.
        r.taxIncluded = o.value("tax").toBool(true);
        if (r.contains.trimmed().isEmpty() || !readKind(o.value("kind"), &r.kind) ||
            !readNumber(o.value("account"), &r.account) ||
            !readNumber(o.value("folder"), &r.folder))
            return unreadable(kBankMemoryFile, QStringLiteral("rule %1 is not one.").arg(n));
        read.rules.push_back(r);
    }
    *memory = std::move(read);
    return Result::ok();
}

Result SaveBankMemory(const QString& dataDir, const BankMemory& memory) {
    QJsonArray profiles, rules;
    for (const CsvProfile& p : memory.profiles) profiles.append(profileToJson(p));
    for (const BankRule& r : memory.rules)
        rules.append(QJsonObject{{"contains", r.contains},
                                 {"kind", kindName(r.kind)},
                                 {"account", r.account},
                                 {"folder", r.folder},
                                 {"tax", r.taxIncluded}});
    // Compact JSON of the profiles and rules only; the imported lines live in their own file and
    // are left untouched.
    const QByteArray bytes = QJsonDocument(QJsonObject{{"profiles", profiles}, {"rules", rules}})
                                 .toJson(QJsonDocument::Compact);
    const xbase::Status s =
        xbase::writeOwnFile(xbase::defaultFileSystem(), pathOf(dataDir, kBankMemoryFile),
                            std::string(bytes.constData(), bytes.size()));
    if (!s.isOk()) return unwritten(kBankMemoryFile, s);
    return Result::ok();
}

Result RememberImportedLines(const QString& dataDir, const std::vector<ImportedLine>& lines) {
    // An empty list writes nothing and does not create the file.
    if (lines.empty()) return Result::ok();
    QByteArray text;
    // Every line is built first, so the file takes a single write.
    for (const ImportedLine& l : lines) text += importedLineText(l).toUtf8() + '\n';
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string path = pathOf(dataDir, kImportedLinesFile);
    const xbase::EntryKind kind = fs->kind(path);
    std::unique_ptr<xbase::File> f;
    uint64_t size = 0;
    xbase::Status s =
        kind == xbase::EntryKind::Missing || kind == xbase::EntryKind::File
            ? fs->open(path, xbase::OpenMode::OpenOrCreate, &f)
            : xbase::Status::error(XB_ERR_WRITE, path + " is " +
                                                     (kind == xbase::EntryKind::Link
                                                          ? "a link, which is never followed"
                                                          : "not a regular file"));
    if (s.isOk()) s = f->size(&size);
    // A line cut short by an append that never ended is cut off.
    uint64_t end = size;
    // Walks back one byte at a time from the end to just after the last newline, or to 0. Example:
    // a file ending "...\nab" moves end back two bytes, and the cut-short "ab" is cut off below.
    while (s.isOk() && end > 0) {
        char c = 0;
        size_t got = 0;
        s = f->read(end - 1, &c, 1, &got);
        if (!s.isOk() || c == '\n') break;
        --end;
    }
    if (s.isOk() && end != size) s = f->truncate(end);
    // The new lines are written where the kept content ends, never after a cut-short line.
    if (s.isOk()) s = f->write(end, text.constData(), static_cast<size_t>(text.size()));
    // The file is synced before success is reported.
    if (s.isOk()) s = f->sync();
    // A newly created file also needs its folder synced so that its entry survives.
    if (s.isOk() && kind == xbase::EntryKind::Missing) s = fs->syncDir(dataDir.toStdString());
    if (!s.isOk()) return unwritten(kImportedLinesFile, s);
    return Result::ok();
}
