/*
 * Writes a PDF as a run of objects. reserve hands out object numbers from 1; object and stream
 * note each object's byte offset as they write it, and finish writes the cross-reference table
 * from those offsets, then the trailer. Output collects in a buffer that goes to the device once
 * it reaches a megabyte, and offsets count the bytes already sent plus those still buffered. One
 * deflate state is reset and reused for every stream. A failed deflate setup, compression or
 * device write sets failed_, which finish returns as false.
 */
#include "render/PdfFile.h"

#include <QIODevice>
#include <QString>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// What is gathered before it goes to the device.
constexpr std::size_t kFlushAt = 1 << 20;

// Compression a little below zlib's usual: page text shrinks nearly as far
// at a fraction of the time.
constexpr int kDeflateLevel = 3;

}  // namespace

// to_chars writes no terminator, so exactly the digits up to the end pointer it returns are
// appended; 24 bytes hold any long long with its sign.
void PdfNumber(std::string& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Rounds to thousandths and drops trailing zeros: 2.5 gives 2500, written "2." and then 500
// trimmed to 5, so "2.5"; 3.0 gives 3000 and goes out whole as "3".
void PdfDecimal(std::string& out, double value) {
    const long long thousandths = std::llround(value * 1000);
    if (thousandths % 1000 == 0) {
        PdfNumber(out, thousandths / 1000);
        return;
    }
    // The sign goes out on its own because the whole part of a value between -1 and 0 is 0: -0.05
    // gives -50, written "-", "0." and then the fraction.
    if (thousandths < 0) out += '-';
    const long long magnitude = thousandths < 0 ? -thousandths : thousandths;
    PdfNumber(out, magnitude / 1000);
    out += '.';
    long long fraction = magnitude % 1000;
    int digits = 3;
    // The fraction is never 0 here, since whole thousands returned above, so this loop ends.
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    const std::string tail = std::to_string(fraction);
    // Puts back the leading zeros to_string drops: 0.007 leaves fraction 7 with 3 digits, so two
    // zeros come first, giving "0.007".
    out.append(static_cast<std::size_t>(digits) - tail.size(), '0');
    out += tail;
}

// Each UTF-16 unit becomes four hex digits after the FEFF mark, a surrogate pair as its two units:
// "A" gives <FEFF0041>.
std::string PdfTextString(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(u >> shift) & 0xF];
    }
    out += '>';
    return out;
}

PdfFile::PdfFile(QIODevice* device) : device_(device) {
    // write flushes only after appending, so the buffer can pass kFlushAt by one write; the extra
    // 64 KiB is room for that.
    buffer_.reserve(kFlushAt + (64 << 10));
    // The binary comment tells transfer programs the file is not text.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // A failed setup marks the file failed from the start, so stream writes nothing and finish
    // returns false.
    zipReady_ = deflateInit(&zip_, kDeflateLevel) == Z_OK;
    if (!zipReady_) failed_ = true;
}

PdfFile::~PdfFile() {
    if (zipReady_) deflateEnd(&zip_);
}

// Numbers run from 1 and object n's offset sits at n - 1; it stays 0 until begin writes the
// object.
int PdfFile::reserve() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void PdfFile::begin(int number) {
    // The object starts where the bytes on the device and those still buffered end.
    offsets_[static_cast<std::size_t>(number) - 1] = written_ + buffer_.size();
    std::string head;
    PdfNumber(head, number);
    head += " 0 obj\n";
    write(head);
}

void PdfFile::object(int number, std::string_view body) {
    begin(number);
    write(body);
    write("\nendobj\n");
}

// deflateBound is the most the data can compress to, so a single Z_FINISH call must complete; any
// other result fails the file and leaves the object's offset at 0.
void PdfFile::stream(int number, std::string_view entries, std::string_view data) {
    if (failed_) return;
    deflated_.resize(deflateBound(&zip_, static_cast<uLong>(data.size())));
    deflateReset(&zip_);
    zip_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zip_.avail_in = static_cast<uInt>(data.size());
    zip_.next_out = reinterpret_cast<Bytef*>(deflated_.data());
    zip_.avail_out = static_cast<uInt>(deflated_.size());
    if (deflate(&zip_, Z_FINISH) != Z_STREAM_END) {
        failed_ = true;
        return;
    }
    // The compressed size is the room given minus the room deflate left unused.
    const std::size_t size = deflated_.size() - zip_.avail_out;
    begin(number);
    std::string dict = "<<";
    dict += entries;
    dict += "/Length ";
    PdfNumber(dict, static_cast<long long>(size));
    dict += "/Filter/FlateDecode>>\nstream\n";
    write(dict);
    write(std::string_view(deflated_.data(), size));
    write("\nendstream\nendobj\n");
}

bool PdfFile::finish(int root, int info) {
    // startxref points at the table's own start.
    const std::uint64_t xref = written_ + buffer_.size();
    std::string table = "xref\n0 ";
    // The count takes in object 0, the head of the free list written next, as well as every
    // reserved object.
    PdfNumber(table, static_cast<long long>(offsets_.size()) + 1);
    table += "\n0000000000 65535 f \n";
    for (const std::uint64_t at : offsets_) {
        // An offset still 0 is a reserved object never written: the table is still written in
        // full, but finish returns false.
        if (at == 0) failed_ = true;
        // Every entry is exactly 20 bytes, ten-digit offset to newline; the 21st byte holds
        // snprintf's terminator and is left off.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(at));
        table.append(entry, 20);
    }
    table += "trailer\n<</Size ";
    PdfNumber(table, static_cast<long long>(offsets_.size()) + 1);
    table += "/Root ";
    PdfNumber(table, root);
    table += " 0 R/Info ";
    PdfNumber(table, info);
    table += " 0 R>>\nstartxref\n";
    PdfNumber(table, static_cast<long long>(xref));
    table += "\n%%EOF\n";
    write(table);
    flush();
    return !failed_;
}

void PdfFile::write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) flush();
}

// Once the file has failed, buffered bytes are dropped unwritten, but written_ still counts them,
// so later offsets are figured as before.
void PdfFile::flush() {
    if (buffer_.empty()) return;
    if (!failed_ && device_->write(buffer_.data(), static_cast<qint64>(buffer_.size())) !=
                        static_cast<qint64>(buffer_.size()))
        failed_ = true;
    written_ += buffer_.size();
    buffer_.clear();
}
