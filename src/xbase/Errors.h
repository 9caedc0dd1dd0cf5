// Result and error codes of the table engine.
#pragma once

// Positions (non-negative results).
constexpr int XB_OK = 0;
constexpr int XB_AFTER = 2;  // seek: no exact match, on the next greater key
constexpr int XB_EOF = 3;    // no record at or after the position
constexpr int XB_BOF = 4;    // moved before the first record

// Errors (negative). A missing file (XB_ERR_OPEN) is told apart from a file
// that exists but cannot be used (XB_ERR_DATA, XB_ERR_INDEX).
constexpr int XB_ERR_OPEN = -10;        // the file does not exist or cannot be opened
constexpr int XB_ERR_READ = -20;        // a read failed
constexpr int XB_ERR_WRITE = -30;       // a write, sync or rename failed (disk full, read-only)
constexpr int XB_ERR_DATA = -40;        // a .dbf file is damaged or not a table we can read
constexpr int XB_ERR_INDEX = -50;       // a .ntx or .cgp file is missing, damaged or out of step
constexpr int XB_ERR_EXPR = -60;        // a key or filter expression we cannot evaluate
constexpr int XB_ERR_TAG_NAME = -70;    // no tag of that name
constexpr int XB_ERR_FIELD_NAME = -75;  // no field of that name
constexpr int XB_ERR_EXISTS = -80;      // safety on and the file exists
constexpr int XB_ERR_LOCKED = -90;      // another process holds the table
constexpr int XB_ERR_RECNO = -100;      // no record of that number
constexpr int XB_ERR_OVERFLOW = -110;   // a value does not fit its field
constexpr int XB_ERR_NO_TAG = -120;     // a seek with no tag selected
constexpr int XB_ERR_PARAM = -130;      // a call with an invalid argument
