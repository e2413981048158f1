#!/usr/bin/python3
"""A prime's workbook of ten sheets: the blank ten-person roster and nine other forms.

Usage: ten_sheets.py OUTPUT.xlsx
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts" / "fixtures"))
from openpyxl import Workbook  # noqa: E402
from foreign_forms import blank_roster_sheet  # noqa: E402

wb = Workbook()
blank_roster_sheet(wb.active)
wb.active.title = "作業員名簿"
titles = ["持込機械使用届", "車両使用届", "火気使用届", "再下請負通知書", "施工体系図", "安全衛生責任者選任届", "外国人入場届", "就業資格証書台帳", "提出書類一覧"]
for i, title in enumerate(titles):
    ws = wb.create_sheet(f"様式{i + 2}")
    ws["A1"] = title
    for r, label in enumerate(["会社名", "工事名称", "代表者名", "氏名", "機械名", "規格", "使用場所"]):
        ws.cell(row=3 + r, column=1, value=label)
    for r in range(12, 60):
        for c in range(1, 12):
            ws.cell(row=r, column=c, value=None)
wb.save(sys.argv[1])
