// The bytes of a dBASE III table file, in one place for the reader and the
// writers:
//
//   header        32 bytes: version, date of last update, record count,
//                 header length, record length (little-endian)
//   descriptors   32 bytes per field, ended by a 0x0D byte
//   records       from the header length on, each a deletion flag and the
//                 fields' text
//   end mark      0x1A after the last record
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xbase {

namespace dbf {

// The fixed header.
constexpr size_t kVersion = 0;        // 1 byte
constexpr size_t kDate = 1;           // 3 bytes: years since 1900, month, day
constexpr size_t kRecordCount = 4;    // 4 bytes
constexpr size_t kHeaderLength = 8;   // 2 bytes: up to the first record
constexpr size_t kRecordLength = 10;  // 2 bytes: deletion flag included
constexpr size_t kHeaderSize = 32;
// What a commit rewrites in place: the version, the date and the count.
constexpr size_t kUpdatedPart = 8;

// A field descriptor, one per field after the fixed header.
constexpr size_t kDescriptorSize = 32;
constexpr size_t kFieldName = 0;  // NUL-terminated, at most 10 characters
constexpr size_t kFieldNameSize = 11;
constexpr size_t kFieldType = 11;
constexpr size_t kFieldLength = 16;
constexpr size_t kFieldDecimals = 17;

constexpr unsigned char kDbase3 = 0x03;  // the version byte of the tables we write
constexpr char kFieldListEnd = 0x0D;
constexpr char kEndMark = 0x1A;
constexpr char kDeleted = '*';  // the first byte of a record marked deleted
constexpr char kLive = ' ';

// The smallest header: the fixed part, one descriptor and the list's end.
constexpr size_t kMinHeaderLength = kHeaderSize + kDescriptorSize + 1;

// Some writers end the field list with a line feed instead.
inline bool endsFieldList(char c) {
    return c == kFieldListEnd || c == 0x0A;
}

}  // namespace dbf

// The fixed header's fields.
struct DbfHeader {
    unsigned char version = dbf::kDbase3;
    unsigned char year = 0;  // since 1900
    unsigned char month = 0;
    unsigned char day = 0;
    uint32_t recordCount = 0;
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;

    void setDate(int y, int m, int d);
    // The date's bytes as one figure that changes with every day of update.
    uint32_t dateFigure() const;
};

// p holds at least dbf::kRecordLength + 2 bytes of a header.
DbfHeader decodeDbfHeader(const char* p);
// Writes the fields into p, leaving its other bytes as they are.
void encodeDbfHeader(const DbfHeader& h, char* p);

struct DbfFieldDescriptor {
    std::string name;  // as stored, up to its NUL
    char type = 'C';
    unsigned char length = 0;
    unsigned char decimals = 0;
};

// p holds dbf::kDescriptorSize bytes.
DbfFieldDescriptor decodeDbfField(const char* p);
// Writes a whole descriptor; the bytes of no field are zero.
void encodeDbfField(const DbfFieldDescriptor& f, char* p);

}  // namespace xbase
