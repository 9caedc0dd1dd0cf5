#include "core/bank/QifStatement.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

#include "core/bank/StatementFile.h"
#include "core/conversions/DbUtil.h"

namespace {

constexpr int kMaxLineLength = 4096;

// A date as written, before the file tells which of its first two numbers
// is the day. ISO dates need no telling.
struct WrittenDate {
    int first = 0, second = 0, year = 0;
    bool iso = false;
};

bool parseWrittenDate(QString text, WrittenDate* out) {
    text.remove(QLatin1Char(' '));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression usual(
        QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})(['/.-])(\\d{4}|\\d{2})$"));
    if (const auto m = iso.match(text); m.hasMatch()) {
        *out = {m.captured(2).toInt(), m.captured(3).toInt(), m.captured(1).toInt(), true};
        return true;
    }
    const auto m = usual.match(text);
    if (!m.hasMatch()) return false;
    const bool apostrophe = m.captured(4) == QLatin1String("'");
    // Only the apostrophe may differ from the first separator: 1/5'25 but not 1/5-25.
    if (!apostrophe && m.captured(4) != m.captured(2)) return false;
    int year = m.captured(5).toInt();
    if (m.captured(5).size() == 2) year += (apostrophe || year < 80) ? 2000 : 1900;
    *out = {m.captured(1).toInt(), m.captured(3).toInt(), year, false};
    return true;
}

// Cents of an amount such as "-1,234.567"; false for anything else.
bool parseAmount(QString text, long long* cents) {
    text.remove(QLatin1Char(' '));
    static const QRegularExpression amount(
        QStringLiteral("^([+-]?)(\\d{1,3}(?:,\\d{3})+|\\d+)?(?:\\.(\\d*))?$"));
    const auto m = amount.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return false;
    QString whole = m.captured(2);
    whole.remove(QLatin1Char(','));
    // Thirteen digits of units are more than any statement holds and keep
    // the cents well inside a long long.
    if (whole.size() > 13) return false;
    const QString decimals = m.captured(3);
    long long value = whole.toLongLong() * 100;
    if (!decimals.isEmpty()) value += decimals.left(1).toInt() * 10;
    if (decimals.size() > 1) value += decimals.mid(1, 1).toInt();
    if (decimals.size() > 2 && decimals.at(2) >= QLatin1Char('5')) value += 1;
    *cents = m.captured(1) == QLatin1String("-") ? -value : value;
    return true;
}

QifStatementRead refuse(int line, const QString& problem) {
    QifStatementRead read;
    read.failedLine = line;
    read.problem = problem;
    return read;
}

// A record of a bank or cash section as far as it has been read.
struct Record {
    int lineNo = 0;      // of its first field; 0 while it has none
    int dateLine = 0;    // of its D field; 0 when it has none
    int amountLine = 0;  // of its T or U field
    bool amountFromT = false;
    WrittenDate date;
    long long cents = 0;
    QString payee, memo;
};

}  // namespace

QifStatementRead ReadQifStatement(const QByteArray& bytes) {
    if (bytes.size() > kMaxStatementBytes)
        return refuse(0, QStringLiteral("The file is larger than any bank statement (64 MiB)."));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    std::vector<Record> records;
    Record current;
    bool sawHeader = false;  // any ! line
    bool sawType = false;
    bool inTransactions = false;  // inside a !Type:Bank or !Type:Cash section
    auto finishRecord = [&]() -> QString {
        if (current.lineNo == 0) return {};
        if (current.dateLine == 0)
            return QStringLiteral("The transaction starting on line %1 has no date.")
                .arg(current.lineNo);
        if (current.amountLine == 0)
            return QStringLiteral("The transaction starting on line %1 has no amount.")
                .arg(current.lineNo);
        records.push_back(current);
        current = Record();
        return {};
    };

    // Line by line without a list of them all: a file of empty lines would
    // make a list many times its size.
    qsizetype next = 0;
    for (int lineNo = 1; next <= text.size(); ++lineNo) {
        const qsizetype start = next;
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        next = end + 1;
        QString line = text.mid(start, std::min<qsizetype>(end - start, kMaxLineLength + 2));
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.size() > kMaxLineLength)
            return refuse(lineNo, QStringLiteral("Line %1 is longer than %2 characters.")
                                      .arg(lineNo)
                                      .arg(kMaxLineLength));
        if (line.trimmed().isEmpty()) continue;
        if (line.startsWith(QLatin1Char('!'))) {
            if (const QString problem = finishRecord(); !problem.isEmpty())
                return refuse(current.lineNo, problem);
            sawHeader = true;
            const QString header = line.trimmed().toLower();
            if (header.startsWith(QLatin1String("!type:"))) sawType = true;
            // Investment, credit card, asset and liability sections, memorised
            // transactions, and the !Account and category lists are no bank
            // statement's lines: their records are passed over up to the next
            // header.
            inTransactions =
                header == QLatin1String("!type:bank") || header == QLatin1String("!type:cash");
            continue;
        }
        if (!sawHeader)
            return refuse(
                lineNo,
                QStringLiteral(
                    "Line %1: the file is not a QIF statement, which begins with a !Type line.")
                    .arg(lineNo));
        if (!inTransactions) continue;
        const QChar code = line.at(0);
        const QString value = line.mid(1).trimmed();
        if (code == QLatin1Char('^')) {
            if (const QString problem = finishRecord(); !problem.isEmpty())
                return refuse(current.lineNo, problem);
            continue;
        }
        if (current.lineNo == 0) current.lineNo = lineNo;
        switch (code.unicode()) {
            case 'D':
                if (!parseWrittenDate(value, &current.date))
                    return refuse(
                        lineNo,
                        QStringLiteral("Line %1: \"%2\" is not a date.").arg(lineNo).arg(value));
                current.dateLine = lineNo;
                break;
            case 'T':
            case 'U': {
                // T and U carry the same amount; T is the one every program writes.
                const bool fromT = code == QLatin1Char('T');
                if (current.amountFromT && !fromT) break;
                long long cents = 0;
                if (!parseAmount(value, &cents))
                    return refuse(
                        lineNo,
                        QStringLiteral("Line %1: \"%2\" is not an amount.").arg(lineNo).arg(value));
                current.cents = cents;
                current.amountLine = lineNo;
                current.amountFromT = fromT;
                break;
            }
            case 'P':
                current.payee = value;
                break;
            case 'M':
                current.memo = value;
                break;
            default:
                break;  // cheque number, category, cleared mark, splits, address
        }
    }
    // The last record may lack its closing ^.
    if (const QString problem = finishRecord(); !problem.isEmpty())
        return refuse(current.lineNo, problem);
    if (!sawType)
        return refuse(0, QStringLiteral("The file is not a QIF statement: it has no !Type line."));
    if (records.empty())
        return refuse(0, QStringLiteral("The file holds no bank or cash transactions."));

    // The order of day and month: a first number above 12 can only be a day,
    // a second one above 12 only a day too; a file that shows both is refused
    // rather than guessed.
    int dayFirstLine = 0, monthFirstLine = 0;
    for (const Record& r : records) {
        if (r.date.iso) continue;
        if (r.date.first > 12 && dayFirstLine == 0) dayFirstLine = r.dateLine;
        if (r.date.second > 12 && monthFirstLine == 0) monthFirstLine = r.dateLine;
    }
    if (dayFirstLine != 0 && monthFirstLine != 0) {
        const int later = std::max(dayFirstLine, monthFirstLine);
        return refuse(
            later,
            QStringLiteral("Line %1: the date puts the day %2 the month, but line %3 puts it %4.")
                .arg(later)
                .arg(later == dayFirstLine ? QStringLiteral("before") : QStringLiteral("after"))
                .arg(std::min(dayFirstLine, monthFirstLine))
                .arg(later == dayFirstLine ? QStringLiteral("after") : QStringLiteral("before")));
    }
    QifStatementRead read;
    read.dayFirst = dayFirstLine != 0;
    read.dateOrderAssumed = dayFirstLine == 0 && monthFirstLine == 0;
    read.lines.reserve(records.size());
    for (const Record& r : records) {
        const bool dayFirst = read.dayFirst && !r.date.iso;
        const int month = dayFirst ? r.date.second : r.date.first;
        const int day = dayFirst ? r.date.first : r.date.second;
        StatementLine line;
        if (!TryEncodeDate(r.date.year, month, day, &line.date))
            return refuse(
                r.dateLine,
                QStringLiteral("Line %1: the date is not a day of the calendar.").arg(r.dateLine));
        // The books know no date before 1900 (day 0 is a blank date field).
        if (r.date.year < 1900)
            return refuse(r.dateLine,
                          QStringLiteral("Line %1: the date lies before 1900.").arg(r.dateLine));
        line.lineNo = r.lineNo;
        line.cents = r.cents;
        line.description = r.memo.isEmpty()    ? r.payee
                           : r.payee.isEmpty() ? r.memo
                                               : r.payee + QLatin1Char(' ') + r.memo;
        read.lines.push_back(std::move(line));
    }
    return read;
}

QifStatementRead ReadQifStatementFile(const QString& path) {
    QByteArray bytes;
    if (const StatementRead refused = ReadStatementFile(path, &bytes); !refused.ok())
        return refuse(refused.failedLine, refused.problem);
    return ReadQifStatement(bytes);
}
