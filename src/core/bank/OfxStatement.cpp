#include "core/bank/OfxStatement.h"

#include <libofx/libofx.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/bank/StatementFile.h"
#include "core/conversions/DbUtil.h"

namespace {

// What the transaction callback collects; the first bad transaction stops
// the collecting, as libofx cannot be told to stop.
struct Collected {
    StatementRead read;
    int position = 0;
};

QString fixedText(const char* text, size_t capacity) {
    return QString::fromUtf8(text, qsizetype(strnlen(text, capacity))).trimmed();
}

int takeTransaction(const OfxTransactionData data, void* user) {
    auto* collected = static_cast<Collected*>(user);
    const int position = ++collected->position;
    if (!collected->read.ok()) return 0;
    auto refuse = [&](const QString& problem) {
        collected->read.failedLine = position;
        collected->read.problem = problem;
        collected->read.lines.clear();
    };
    if (!data.date_posted_valid) {
        refuse(QStringLiteral("Transaction %1 has no posted date.").arg(position));
        return 0;
    }
    // Amounts beyond ten thousand million are no bank's and would not fit
    // in cents exactly.
    if (!data.amount_valid || !std::isfinite(data.amount) || std::fabs(data.amount) >= 1e13) {
        refuse(QStringLiteral("Transaction %1 has no amount that can be read.").arg(position));
        return 0;
    }
    // libofx gives the posted time as seconds since 1970; a date without a
    // time of day it puts near noon UTC, so that the day in UTC is the one
    // the bank wrote wherever the machine is.
    const QDate day =
        QDateTime::fromSecsSinceEpoch(qint64(data.date_posted), QTimeZone::utc()).date();
    StatementLine line;
    if (!day.isValid() || !TryEncodeDate(day.year(), day.month(), day.day(), &line.date)) {
        refuse(
            QStringLiteral("Transaction %1 has a posted date outside the calendar.").arg(position));
        return 0;
    }
    // The books know no date before 1900 (day 0 is a blank date field).
    if (day.year() < 1900) {
        refuse(QStringLiteral("Transaction %1 has a posted date before 1900.").arg(position));
        return 0;
    }
    line.lineNo = position;
    line.cents = std::llround(data.amount * 100);
    const QString name = data.name_valid ? fixedText(data.name, sizeof data.name) : QString();
    const QString memo = data.memo_valid ? fixedText(data.memo, sizeof data.memo) : QString();
    line.description = memo.isEmpty()   ? name
                       : name.isEmpty() ? memo
                                        : name + QLatin1Char(' ') + memo;
    if (data.fi_id_valid) line.transactionId = fixedText(data.fi_id, sizeof data.fi_id);
    collected->read.lines.push_back(std::move(line));
    return 0;
}

StatementRead refuse(int line, const QString& problem) {
    StatementRead read;
    read.failedLine = line;
    read.problem = problem;
    return read;
}

// libofx hands over a transaction without DTPOSTED as posted on 1 January
// 1970 and one without TRNAMT as 0.00, both marked valid; so the file's own
// transactions are looked at first. lowered is the file in lower case.
StatementRead checkRequiredElements(const QByteArray& lowered) {
    int position = 0;
    for (qsizetype at = lowered.indexOf("<stmttrn>"); at >= 0;) {
        ++position;
        const qsizetype next = lowered.indexOf("<stmttrn>", at + 1);
        qsizetype end = lowered.indexOf("</stmttrn>", at);
        if (end < 0 || (next >= 0 && next < end)) end = next < 0 ? lowered.size() : next;
        const QByteArray transaction = lowered.mid(at, end - at);
        if (!transaction.contains("<dtposted>"))
            return refuse(position,
                          QStringLiteral("Transaction %1 has no posted date.").arg(position));
        if (!transaction.contains("<trnamt>"))
            return refuse(
                position,
                QStringLiteral("Transaction %1 has no amount that can be read.").arg(position));
        at = next;
    }
    return {};
}

// libofx's messages go to stderr unless these are off; they are globals.
void silenceLibofx() {
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = 0;
    ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = 0;
    ofx_WARNING_msg = ofx_ERROR_msg = ofx_show_position = 0;
}

}  // namespace

StatementRead ReadOfxStatement(const QString& path) {
    QByteArray bytes;
    if (StatementRead refused = ReadStatementFile(path, &bytes); !refused.ok()) return refused;
    // libofx takes anything for OFX and reports nothing useful about what is
    // not; a statement has its <OFX> element, so without one the file is
    // refused before libofx sees it.
    const QByteArray lowered = bytes.toLower();
    if (!lowered.contains("<ofx>"))
        return refuse(0,
                      QStringLiteral("The file is not an OFX statement: it has no <OFX> element."));
    if (StatementRead missing = checkRequiredElements(lowered); !missing.ok()) return missing;

    static std::mutex libofxInUse;
    const std::lock_guard<std::mutex> lock(libofxInUse);
    silenceLibofx();
    Collected collected;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, takeTransaction, &collected);
    const QByteArray localPath = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    libofx_proc_file(context, localPath.constData(), OFX);
    libofx_free_context(context);
    // libofx's result says only whether its SGML parser complained, which
    // it does about harmless things in real banks' files; what counts is
    // whether the transactions could be read.
    if (!collected.read.ok()) return collected.read;
    if (collected.read.lines.empty())
        return refuse(0, QStringLiteral("The OFX file holds no transactions."));
    return collected.read;
}
