// The layout of a table's records, as read from its header.
#pragma once

#include <string>
#include <vector>

namespace xbase {

struct FieldDef {
    std::string name;  // upper case
    char type = 'C';   // as stored; 'F' is kept as 'F' and handled as 'N'
    int len = 0;
    int dec = 0;
    int offset = 0;  // in the record; byte 0 is the deletion flag

    bool numeric() const { return type == 'N' || type == 'F'; }
};

struct Layout {
    std::vector<FieldDef> fields;
    int recordLength = 1;

    // Index of a field by name, any case; -1 when there is none.
    int find(const std::string& name) const;
};

std::string upperAscii(std::string s);

}  // namespace xbase
