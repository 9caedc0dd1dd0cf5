"""Reads a CSV file (Python's csv module) or a workbook (openpyxl) and prints
what it holds as JSON: each sheet's rows, each cell as [type, value], where
type is what the reader made of it: "str", "number", "date" or "none"."""
import csv
import datetime
import json
import sys


def cell(value):
    if value is None:
        return ["none", None]
    if isinstance(value, bool):
        return ["bool", value]
    if isinstance(value, (int, float)):
        return ["number", value]
    if isinstance(value, datetime.datetime):
        return ["date", value.strftime("%Y-%m-%d")]
    return ["str", str(value)]


def main(path):
    out = {"sheets": []}
    if path.endswith(".csv"):
        with open(path, newline="", encoding="utf-8") as f:
            rows = [[["str", v] for v in row] for row in csv.reader(f, strict=True)]
        out["sheets"].append({"name": "", "freeze": None, "rows": rows})
    else:
        import openpyxl
        book = openpyxl.load_workbook(path)
        for sheet in book.worksheets:
            rows = [[cell(c.value) for c in row] for row in sheet.iter_rows()]
            formats = [[c.number_format for c in row] for row in sheet.iter_rows(max_row=2)]
            out["sheets"].append({"name": sheet.title, "freeze": sheet.freeze_panes,
                                  "rows": rows, "formats": formats})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
