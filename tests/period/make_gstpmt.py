#!/usr/bin/env python3
"""Writes a payment table the way the invoicing program's own xBase tool
would: through the dbf module of the system's Python (Debian package
python3-dbf), which knows nothing of Tallywick's engine.

    make_gstpmt.py OUT FIELDS < ROWS

FIELDS is the dbf module's field list ("PDATE D; PAMT N(10,2); ...").
Each line of ROWS is one record: a mark ("*" = deleted, "" = not), then one
value per field, separated by tabs. Dates are YYYY-MM-DD (empty: no date),
logicals T or F, numbers and texts as written.
"""
import datetime
import sys
import warnings

warnings.simplefilter("ignore")
import dbf  # noqa: E402


def value(field_type, text):
    if field_type == "D":
        return datetime.date.fromisoformat(text) if text else None
    if field_type == "L":
        return text == "T"
    if field_type in ("N", "F"):
        return float(text) if text else None
    return text


def main():
    out, fields = sys.argv[1], sys.argv[2]
    table = dbf.Table(out, fields, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    types = [f.strip().split()[1][0].upper() for f in fields.split(";") if f.strip()]
    for line in sys.stdin.read().splitlines():
        if not line.strip():
            continue
        cells = line.split("\t")
        mark, values = cells[0], cells[1:]
        values += [""] * (len(types) - len(values))
        table.append(tuple(value(t, v) for t, v in zip(types, values)))
        if mark == "*":
            dbf.delete(table[-1])
    table.close()


if __name__ == "__main__":
    main()
