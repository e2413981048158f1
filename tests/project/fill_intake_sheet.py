"""Fills an intake sheet as a subcontractor would, with openpyxl: moved
labels, reordered columns, "*" labels, dates in several notations, odd flags
and work marks, and a worker far below the prepared rows.

Usage: fill_intake_sheet.py IN.xlsx OUT.xlsx
"""
import datetime
import sys

import openpyxl


def find_row(ws, label):
    for row in range(1, ws.max_row + 1):
        text = str(ws.cell(row, 1).value or "").replace("＊", "").replace("*", "").strip()
        if text == label:
            return row
    raise KeyError(label)


def main(src, dst):
    wb = openpyxl.load_workbook(src)
    company = wb["会社情報"]
    # Move the representative's row to the bottom and write its label with "*".
    rep = find_row(company, "代表者の氏名")
    company.cell(rep, 1).value = None
    bottom = company.max_row + 2
    company.cell(bottom, 1).value = "代表者の氏名 *"
    company.cell(bottom, 2).value = "見本 一郎"
    company.cell(find_row(company, "会社名（商号）"), 2).value = "株式会社 見本工業"
    company.cell(find_row(company, "健康保険の加入状況"), 2).value = "加入済み"
    company.cell(find_row(company, "許可の有効期限"), 2).value = "令和8年3月31日"

    workers = openpyxl.load_workbook(src)["作業員"]  # untouched copy for the labels
    ws = wb["作業員"]
    labels = [c.value for c in workers[1]]
    # Reverse the column order of the header: the reader goes by labels.
    for col, label in enumerate(reversed(labels), start=1):
        ws.cell(1, col).value = label.replace("＊", "*") if label else label
    col = {str(ws.cell(1, c).value).replace("*", "").replace("＊", ""): c for c in range(1, len(labels) + 1)}

    def put(row, **values):
        for key, value in values.items():
            ws.cell(row, col[key]).value = value

    put(2, 姓="山田", 名="太郎", 生年月日="S55.5.15", 雇用保険=None, 建退共="たぶん")
    put(3, 姓="佐藤", 名="次郎", 生年月日=29221, 雇用保険="未加入", 中退共="有")
    put(4, 姓="鈴木", 名="三郎", 生年月日=datetime.datetime(1990, 1, 2))
    put(75, 姓="高橋", 名="四郎", 生年月日="令和2年4月1日", 雇用保険="たぶん")

    q = wb["資格"]
    q["A2"], q["B2"], q["D2"], q["E2"] = "山田", "太郎", "玉掛け技能講習", "技能講習"
    q["A3"], q["B3"], q["D3"] = "佐藤", "次郎", "フルハーネス型墜落制止用器具特別教育"

    # A sheet handed out without a request has no works sheet.
    if "作業と資格" in wb.sheetnames:
        works = wb["作業と資格"]
        works["C3"] = None
        works["C4"] = "○"
        works["C5"] = "×"
        works["C6"] = "✔"
        works["C7"] = "?"
    wb.save(dst)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
