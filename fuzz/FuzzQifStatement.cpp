// Fuzz target: the input is a QIF statement. The reader must give lines or
// a refusal, never both, never a crash; a refusal names a line the input
// has, and every line it gives starts on one.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/bank/QifStatement.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QifStatementRead read = ReadQifStatement(bytes);
    const long long lineCount = bytes.count('\n') + 1;
    require(read.ok() != read.lines.empty() || read.ok(), "a refusal gives no lines");
    require(read.failedLine >= 0 && read.failedLine <= lineCount,
            "a refusal names a line of the file");
    for (const StatementLine& line : read.lines) {
        require(line.lineNo >= 1 && line.lineNo <= lineCount,
                "a line starts on a line of the file");
        require(line.date > 0, "a line has a date");
        require(line.transactionId.isEmpty() && !line.balanceCents, "QIF has no ids or balances");
    }
    return 0;
}
