"""Prints what the dbfread module makes of a .dbf file, for the interoperation tests.

Usage: python3 -I read_dbf.py TABLE.dbf

One item per line, tab-separated:
  H  version  record-count  header-length  record-length  last-update (yyyy-mm-dd or -)
  F  name  type  length  decimals              (one per field, in order)
  R  value...                                   (records not marked deleted, in file order)
  X  value...                                   (records marked deleted, in file order)
  E  message                                    (and exit status 1 or 2) when reading fails
Values: s:text, i:integer, f:float (repr), d:yyyy-mm-dd, b:T or b:F, and - for no value.
Text escapes backslash, tab, newline and carriage return as \\ \t \n \r.
"""

import datetime
import sys


def escape(text):
    return (
        text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
    )


def value(v):
    if v is None:
        return "-"
    if isinstance(v, bool):
        return "b:T" if v else "b:F"
    if isinstance(v, int):
        return "i:%d" % v
    if isinstance(v, float):
        return "f:" + repr(v)
    if isinstance(v, datetime.date):
        return "d:" + v.isoformat()
    if isinstance(v, str):
        return "s:" + escape(v)
    return "?:" + escape(repr(v))


def main():
    if len(sys.argv) != 2:
        print("E\tusage: read_dbf.py TABLE.dbf")
        return 2
    try:
        import dbfread
    except ImportError as e:
        print("E\tthe dbfread module is missing (Debian package python3-dbfread): %s" % e)
        return 2
    try:
        table = dbfread.DBF(sys.argv[1], load=False, ignore_missing_memofile=True)
        h = table.header
        date = table.date.isoformat() if table.date else "-"
        print("H\t%d\t%d\t%d\t%d\t%s" % (h.dbversion, h.numrecords, h.headerlen, h.recordlen, date))
        for f in table.fields:
            print("F\t%s\t%s\t%d\t%d" % (escape(f.name), f.type, f.length, f.decimal_count))
        for kind, records in (("R", table), ("X", table.deleted)):
            for rec in records:
                print("\t".join([kind] + [value(v) for v in rec.values()]))
    except Exception as e:  # any failure to read is what the test reports
        print("E\t%s: %s" % (type(e).__name__, escape(str(e))))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
