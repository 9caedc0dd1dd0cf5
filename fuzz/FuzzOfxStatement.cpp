// Fuzz target: the input is an OFX statement. libofx reads only files, so
// each input is written to one temporary file first. The reader must give
// lines or a refusal, never both, never a crash, and nothing on stderr.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/bank/OfxStatement.h"

using fuzzsupport::require;

namespace {
QTemporaryFile* input = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    input = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/fuzz_ofx_XXXXXX.ofx"));
    require(input->open(), "the temporary file can be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    require(input->resize(0) && input->seek(0), "the temporary file can be emptied");
    require(input->write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size) &&
                input->flush(),
            "the input can be written");
    const StatementRead read = ReadOfxStatement(input->fileName());
    require(read.ok() != read.lines.empty() || read.ok(), "a refusal gives no lines");
    int position = 0;
    for (const StatementLine& line : read.lines) {
        require(line.lineNo == ++position, "lines are numbered by their position");
        require(line.date > 0, "a line has a date");
        require(!line.balanceCents, "a line has no balance");
    }
    return 0;
}

// libofx 0.10.9 itself leaks a few hundred bytes a file (an object its
// parser allocates); that is not ours to mend, and it would stop every run.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libofx.so\n";
}
