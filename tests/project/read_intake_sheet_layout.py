"""Reads a written intake sheet with openpyxl and prints what tests compare, as JSON.

Usage: read_intake_sheet_layout.py BOOK.xlsx
"""
import json
import sys

import openpyxl


def argb(fill):
    if fill is None or fill.fill_type != "solid":
        return None
    return fill.fgColor.rgb


def main(path):
    wb = openpyxl.load_workbook(path)
    out = {
        "sheets": wb.sheetnames,
        "states": {ws.title: ws.sheet_state for ws in wb.worksheets},
        "creator": wb.properties.creator,
        "protected": {ws.title: bool(ws.protection.sheet) for ws in wb.worksheets},
        "meta": [[c.value for c in row] for row in wb["_calverond"].iter_rows(max_col=2)],
        "freeze": {ws.title: ws.freeze_panes for ws in wb.worksheets},
        "paper": {ws.title: [ws.page_setup.paperSize, ws.page_setup.orientation, ws.page_setup.fitToWidth, ws.page_setup.fitToHeight, ws.sheet_properties.pageSetUpPr.fitToPage if ws.sheet_properties.pageSetUpPr else None] for ws in wb.worksheets if ws.title != "_calverond"},
        "widths": {ws.title: {k: v.width for k, v in ws.column_dimensions.items() if v.width} for ws in wb.worksheets},
        "validations": {},
        "formats": {},
        "notes": {},
        "labels": {},
        "fills": {},
    }
    for ws in wb.worksheets:
        lists = []
        for dv in ws.data_validations.dataValidation:
            lists.append({"ranges": str(dv.sqref), "formula": dv.formula1, "allowBlank": bool(dv.allow_blank)})
        out["validations"][ws.title] = lists
        if ws.title in ("作業員", "資格", "外国人", "持込機械", "車両", "有機溶剤等", "火気使用"):
            header = [c.value for c in ws[1]]
            out["labels"][ws.title] = header
            out["notes"][ws.title] = [c.comment.text if c.comment else None for c in ws[1]]
            # Number formats of every prepared row, per column.
            formats = {}
            for col in range(1, len(header) + 1):
                seen = set()
                for row in range(2, ws.max_row + 1):
                    seen.add(ws.cell(row, col).number_format)
                formats[header[col - 1]] = sorted(seen)
            out["formats"][ws.title] = formats
            out["fills"][ws.title] = argb(ws.cell(1, 1).fill)
        if ws.title in ("会社情報", "この工事での体制"):
            out["labels"][ws.title] = [ws.cell(r, 1).value for r in range(1, ws.max_row + 1)]
            out["fills"][ws.title] = [argb(ws.cell(2, 1).fill), argb(ws.cell(3, 2).fill)]
            out["formats"][ws.title] = [ws.cell(r, 2).number_format for r in range(3, ws.max_row + 1)]
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
