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

namespace {

// Far above what years of statements leave in it; a larger file is no memory of ours.
constexpr uint64_t kMaxMemoryBytes = 64ull * 1024 * 1024;

std::string memoryPath(const QString& dataDir) {
    return xbase::joinPath(dataDir.toStdString(), kBankMemoryFile);
}

Result unreadable(const QString& why) {
    return Result::failure(
        QStringLiteral("The bank import file %1 cannot be read: %2").arg(kBankMemoryFile, why));
}

QString kindName(RecordKind kind) {
    return kind == RecordKind::Income ? QStringLiteral("income") : QStringLiteral("expense");
}
bool readKind(const QJsonValue& v, RecordKind* kind) {
    if (v.toString() == QLatin1String("income"))
        *kind = RecordKind::Income;
    else if (v.toString() == QLatin1String("expense"))
        *kind = RecordKind::Expense;
    else
        return false;
    return true;
}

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
        if (!readColumn(v, &c) || c < 0) return false;
        m.descriptionColumns.push_back(c);
    }
    return true;
}

bool readNumber(const QJsonValue& v, int* n) {
    if (!v.isDouble() || v.toDouble() != static_cast<int>(v.toDouble())) return false;
    *n = static_cast<int>(v.toDouble());
    return true;
}

QString isoDay(double day) {
    int y = 0, m = 0, d = 0;
    DecodeDate(day, &y, &m, &d);
    return QString::asprintf("%04d-%02d-%02d", y, m, d);
}
bool readIsoDay(const QJsonValue& v, double* day) {
    const QStringList parts = v.toString().split(QLatin1Char('-'));
    if (parts.size() != 3) return false;
    bool ok[3] = {};
    const int y = parts[0].toInt(&ok[0]), m = parts[1].toInt(&ok[1]), d = parts[2].toInt(&ok[2]);
    return ok[0] && ok[1] && ok[2] && TryEncodeDate(y, m, d, day);
}

}  // namespace

const CsvProfile* BankMemory::profileNamed(const QString& name) const {
    for (const CsvProfile& p : profiles)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const CsvProfile* BankMemory::profileForKey(const QString& key) const {
    for (const CsvProfile& p : profiles)
        if (!key.isEmpty() && p.key == key) return &p;
    return nullptr;
}

void BankMemory::keepProfile(const CsvProfile& profile) {
    for (CsvProfile& p : profiles)
        if (p.name.compare(profile.name, Qt::CaseInsensitive) == 0 ||
            (!profile.key.isEmpty() && p.key == profile.key)) {
            p = profile;
            return;
        }
    profiles.push_back(profile);
}

const BankRule* BankMemory::ruleFor(RecordKind kind, const QString& description) const {
    for (const BankRule& r : rules)
        if (r.kind == kind && !r.contains.trimmed().isEmpty() &&
            description.contains(r.contains.trimmed(), Qt::CaseInsensitive))
            return &r;
    return nullptr;
}

Result LoadBankMemory(const QString& dataDir, BankMemory* memory) {
    *memory = BankMemory{};
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string path = memoryPath(dataDir);
    switch (fs->kind(path)) {
        case xbase::EntryKind::Missing:
            return Result::ok();
        case xbase::EntryKind::File:
            break;
        case xbase::EntryKind::Link:
            return unreadable("it is a link, which is never followed.");
        default:
            return unreadable("it is not a regular file.");
    }
    std::unique_ptr<xbase::File> f;
    uint64_t size = 0;
    xbase::Status s = fs->open(path, xbase::OpenMode::Read, &f);
    if (s.isOk()) s = f->size(&size);
    if (s.isOk() && size > kMaxMemoryBytes) return unreadable("it is larger than 64 MiB.");
    std::string bytes;
    if (s.isOk()) {
        bytes.resize(static_cast<size_t>(size));
        size_t got = 0;
        s = f->read(0, bytes.data(), bytes.size(), &got);
        bytes.resize(got);
    }
    if (!s.isOk()) return unreadable(QString::fromStdString(s.message()));

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return unreadable(
            QStringLiteral("%1 at byte %2.").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject()) return unreadable("it holds no profiles, rules or imported lines.");
    const QJsonObject root = doc.object();
    BankMemory read;
    int n = 0;
    for (const QJsonValue& v : root.value("profiles").toArray()) {
        ++n;
        CsvProfile p;
        if (!v.isObject() || !profileFromJson(v.toObject(), &p))
            return unreadable(QStringLiteral("profile %1 is not one.").arg(n));
        read.profiles.push_back(p);
    }
    n = 0;
    for (const QJsonValue& v : root.value("rules").toArray()) {
        ++n;
        const QJsonObject o = v.toObject();
        BankRule r;
        r.contains = o.value("contains").toString();
        r.taxIncluded = o.value("tax").toBool(true);
        if (r.contains.trimmed().isEmpty() || !readKind(o.value("kind"), &r.kind) ||
            !readNumber(o.value("account"), &r.account) ||
            !readNumber(o.value("folder"), &r.folder))
            return unreadable(QStringLiteral("rule %1 is not one.").arg(n));
        read.rules.push_back(r);
    }
    n = 0;
    for (const QJsonValue& v : root.value("imported").toArray()) {
        ++n;
        const QJsonObject o = v.toObject();
        ImportedLine line;
        line.id = o.value("id").toString();
        line.text = o.value("text").toString();
        const QJsonValue cents = o.value("cents");
        if (line.id.isEmpty() || !readKind(o.value("kind"), &line.kind) ||
            !readIsoDay(o.value("date"), &line.date) || !cents.isDouble() ||
            cents.toDouble() != static_cast<double>(static_cast<long long>(cents.toDouble())))
            return unreadable(QStringLiteral("imported line %1 is not one.").arg(n));
        line.cents = static_cast<long long>(cents.toDouble());
        read.imported.push_back(line);
    }
    *memory = std::move(read);
    return Result::ok();
}

Result SaveBankMemory(const QString& dataDir, const BankMemory& memory) {
    QJsonArray profiles, rules, imported;
    for (const CsvProfile& p : memory.profiles) profiles.append(profileToJson(p));
    for (const BankRule& r : memory.rules)
        rules.append(QJsonObject{{"contains", r.contains},
                                 {"kind", kindName(r.kind)},
                                 {"account", r.account},
                                 {"folder", r.folder},
                                 {"tax", r.taxIncluded}});
    for (const ImportedLine& l : memory.imported)
        imported.append(QJsonObject{{"id", l.id},
                                    {"kind", kindName(l.kind)},
                                    {"date", isoDay(l.date)},
                                    {"cents", static_cast<double>(l.cents)},
                                    {"text", l.text}});
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{"profiles", profiles}, {"rules", rules}, {"imported", imported}})
            .toJson(QJsonDocument::Indented);
    const xbase::Status s = xbase::writeOwnFile(xbase::defaultFileSystem(), memoryPath(dataDir),
                                                std::string(bytes.constData(), bytes.size()));
    if (!s.isOk())
        return Result::failure(QStringLiteral("The bank import file %1 could not be written: %2")
                                   .arg(kBankMemoryFile, QString::fromStdString(s.message())));
    return Result::ok();
}
