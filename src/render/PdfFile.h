// The objects of a PDF file, written to a device one after another as they
// are made, and the table that finds them written at the end: a file of
// thousands of pages never sits in memory whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

class QIODevice;
class QString;

class PdfFile {
  public:
    // Writes the file's header to device, which is open for writing.
    explicit PdfFile(QIODevice* device);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // A number for an object written later, in any order.
    int reserve();
    // The object: its body is what stands between "N 0 obj" and "endobj".
    void object(int number, std::string_view body);
    // A stream object: the entries of its dictionary other than its length
    // and filter, and its data, compressed.
    void stream(int number, std::string_view entries, std::string_view data);
    // Ends the file with its cross-reference table and trailer, root being
    // the catalog and info the document's information. False when anything
    // could not be written or an object reserved was never written.
    bool finish(int root, int info);
    bool failed() const { return failed_; }

  private:
    void begin(int number);
    void write(std::string_view bytes);
    void flush();

    QIODevice* device_;
    std::string buffer_;
    std::uint64_t written_ = 0;           // bytes before buffer_
    std::vector<std::uint64_t> offsets_;  // of object n at n - 1; 0 until written
    z_stream zip_{};
    bool zipReady_ = false;
    std::string deflated_;
    bool failed_ = false;
};

// Numbers and strings as a PDF file writes them.
void PdfNumber(std::string& out, long long value);
// value with at most three decimals.
void PdfDecimal(std::string& out, double value);
// A text string of the document's information: UTF-16 with its byte order mark, in hex.
std::string PdfTextString(const QString& text);
