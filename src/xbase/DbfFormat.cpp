/*
 * Converts the fixed dBASE III header and the field descriptors between their bytes and their
 * structs, at the offsets DbfFormat.h names. Decoding reads each field where it stands. Encoding
 * writes the header's fields alone, leaving its other bytes as they were, while a descriptor is
 * cleared whole first.
 */
#include "xbase/DbfFormat.h"

#include <algorithm>
#include <cstring>

#include "xbase/Bytes.h"

namespace xbase {

// The year is stored as years since 1900, so 2024 becomes 124.
void DbfHeader::setDate(int y, int m, int d) {
    year = static_cast<unsigned char>(y - 1900);
    month = static_cast<unsigned char>(m);
    day = static_cast<unsigned char>(d);
}

// Year goes in bits 8 to 15, month in 16 to 23 and day in 24 to 31, leaving the low byte zero:
// 124/3/5 gives 0x05037C00.
uint32_t DbfHeader::dateFigure() const {
    return uint32_t(year) << 8 | uint32_t(month) << 16 | uint32_t(day) << 24;
}

DbfHeader decodeDbfHeader(const char* p) {
    DbfHeader h;
    h.version = static_cast<unsigned char>(p[dbf::kVersion]);
    h.year = static_cast<unsigned char>(p[dbf::kDate]);
    h.month = static_cast<unsigned char>(p[dbf::kDate + 1]);
    h.day = static_cast<unsigned char>(p[dbf::kDate + 2]);
    h.recordCount = get32(p + dbf::kRecordCount);
    h.headerLength = get16(p + dbf::kHeaderLength);
    h.recordLength = get16(p + dbf::kRecordLength);
    return h;
}

void encodeDbfHeader(const DbfHeader& h, char* p) {
    p[dbf::kVersion] = static_cast<char>(h.version);
    p[dbf::kDate] = static_cast<char>(h.year);
    p[dbf::kDate + 1] = static_cast<char>(h.month);
    p[dbf::kDate + 2] = static_cast<char>(h.day);
    put32(p + dbf::kRecordCount, h.recordCount);
    put16(p + dbf::kHeaderLength, h.headerLength);
    put16(p + dbf::kRecordLength, h.recordLength);
}

DbfFieldDescriptor decodeDbfField(const char* p) {
    DbfFieldDescriptor f;
    // The name ends at its first NUL or after 11 bytes, so a name with no NUL keeps all 11.
    size_t n = 0;
    while (n < dbf::kFieldNameSize && p[dbf::kFieldName + n] != '\0') ++n;
    f.name.assign(p + dbf::kFieldName, n);
    f.type = p[dbf::kFieldType];
    f.length = static_cast<unsigned char>(p[dbf::kFieldLength]);
    f.decimals = static_cast<unsigned char>(p[dbf::kFieldDecimals]);
    return f;
}

void encodeDbfField(const DbfFieldDescriptor& f, char* p) {
    // Zeroing first leaves the name's padding and its NUL zero, since at most 10 name bytes are
    // copied.
    std::memset(p, 0, dbf::kDescriptorSize);
    // One byte is kept for the name's NUL.
    std::memcpy(p + dbf::kFieldName, f.name.data(),
                std::min(f.name.size(), dbf::kFieldNameSize - 1));
    p[dbf::kFieldType] = f.type;
    p[dbf::kFieldLength] = static_cast<char>(f.length);
    p[dbf::kFieldDecimals] = static_cast<char>(f.decimals);
}

}  // namespace xbase
