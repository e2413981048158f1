#!/usr/bin/python3
"""A large returned workbook for the analysis benchmark: a 300-person roster of 6-row persons,
200 machines, a 40-company ledger, a 60-row checklist and six small forms.
Usage: big_book.py OUTPUT.xlsx
"""
import sys

from openpyxl import Workbook


def main():
    wb = Workbook()
    ws = wb.active
    ws.title = "作業員名簿"
    ws["A1"] = "作業員名簿"
    ws["A3"] = "会社名"
    ws["B3"] = "株式会社山田建設"
    # Persons of 6 rows: the kana row, then the name merged over 5 rows; the
    # other fields merged over all 6 rows, as is the header band.
    heads = ["職種", "生年月日", "現住所", "血液型", "健康保険", "年金", "雇用保険", "入場年月日"]
    ws["A5"] = "フリガナ"
    ws["A6"] = "氏名"
    ws.merge_cells("A6:A10")
    for i, h in enumerate(heads):
        ws.cell(row=5, column=2 + i, value=h)
        ws.merge_cells(start_row=5, start_column=2 + i, end_row=10, end_column=2 + i)
    for p in range(300):
        r = 11 + 6 * p
        ws.cell(row=r, column=1, value="ヤマダ タロウ")
        ws.cell(row=r + 1, column=1, value=f"山田 太郎{p}")
        ws.merge_cells(start_row=r + 1, start_column=1, end_row=r + 5, end_column=1)
        for c in range(2, 2 + len(heads)):
            ws.merge_cells(start_row=r, start_column=c, end_row=r + 5, end_column=c)
        ws.cell(row=r, column=2, value="とび工")
        ws.cell(row=r, column=3, value="S55.5.15")
        ws.cell(row=r, column=4, value="東京都千代田区1-1")
        ws.cell(row=r, column=6, value="○協会けんぽ・国保")
        ws.cell(row=r, column=7, value="○厚生年金・国民年金")
        ws.cell(row=r, column=8, value="○加入・未加入")
        ws.cell(row=r, column=9, value="R6.4.1")
    m = wb.create_sheet("持込機械")
    m["A1"] = "持込機械使用届"
    m["A3"] = "会社名"
    m["B3"] = "山田建設"
    for i, h in enumerate(["番号", "機械名", "規格", "製造者", "運転者", "点検日"]):
        m.cell(row=5, column=1 + i, value=h)
    for k in range(200):
        m.cell(row=6 + k, column=1, value=k + 1)
        m.cell(row=6 + k, column=2, value=f"バックホウ{k}")
        m.cell(row=6 + k, column=3, value="0.45m3")
        m.cell(row=6 + k, column=5, value="山田 太郎")
        m.cell(row=6 + k, column=6, value="R6.4.1")
    led = wb.create_sheet("施工体制台帳")
    led["A1"] = "施工体制台帳"
    for c in range(40):
        r = 3 + 4 * c
        led.cell(row=r, column=1, value="会社名")
        led.cell(row=r, column=2, value=f"(株)協力{c}建設")
        led.cell(row=r + 1, column=1, value="代表者名")
        led.cell(row=r + 1, column=2, value="代表 一郎")
        led.cell(row=r + 2, column=1, value="主任技術者")
        led.cell(row=r + 2, column=2, value="主任 二郎")
    ch = wb.create_sheet("提出書類")
    ch["A1"] = "提出書類一覧"
    for i, h in enumerate(["書類名", "一次下請負業者に必要", "全ての関連業者に必要", "元請確認", "備考"]):
        ch.cell(row=3, column=1 + i, value=h)
    for k in range(60):
        ch.cell(row=4 + k, column=1, value=f"書類{k}")
        ch.cell(row=4 + k, column=2, value="○")
        ch.cell(row=4 + k, column=3, value="ー")
    for n in range(6):
        f = wb.create_sheet(f"車両{n}")
        f["A1"] = "車両使用届"
        f["A3"] = "会社名"
        f["B3"] = "山田建設"
        f["A4"] = "車名"
        f["B4"] = "トヨタ"
        f["A5"] = "登録番号"
        f["B5"] = "品川 100 あ 1234"
        f["A6"] = "運転者"
        f["B6"] = "山田 太郎"
    wb.save(sys.argv[1])


if __name__ == "__main__":
    main()
