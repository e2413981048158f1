// Merging into workbooks written by openpyxl (not by our own code), read back by openpyxl and LibreOffice.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import {
  MAX_CELL_CHARS,
  PLACEHOLDER_PATTERN,
  cellTooLongText,
  mergeTemplateWorkbook,
  templateRows,
  templateValues,
  tooManyRowsText,
  verticalMergeText,
  type RowLists,
} from './excel_template_merge';

function python(script: string, ...args: string[]): string {
  return execFileSync('/usr/bin/python3', ['-c', script, ...args], { encoding: 'utf8' });
}

/** A workbook made by openpyxl from the given Python body (a Workbook `wb` with its first sheet `ws`). */
function fixture(body: string): Uint8Array {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-xlsx-'));
  const path = join(dir, 'in.xlsx');
  python(
    `import sys, openpyxl\nfrom openpyxl.worksheet.datavalidation import DataValidation\nwb = openpyxl.Workbook()\nws = wb.active\nws.title = 'Sheet1'\n${body}\nwb.save(sys.argv[1])`,
    path,
  );
  return new Uint8Array(readFileSync(path));
}

function writeOut(bytes: Uint8Array): string {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-xlsx-'));
  const path = join(dir, 'out.xlsx');
  writeFileSync(path, bytes);
  return path;
}

/** Whatever openpyxl reads back: cells, merges, validations and print area of the first sheet. */
function readBack(path: string): {
  cells: Record<string, unknown>;
  merges: string[];
  validations: string[];
  printArea: string | null;
  types: Record<string, string>;
} {
  const out = python(
    `import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
types = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            cells[c.coordinate] = c.value if isinstance(c.value, (int, float, str)) else str(c.value)
            types[c.coordinate] = type(c.value).__name__
print(json.dumps({'cells': cells, 'types': types, 'merges': sorted(str(m) for m in ws.merged_cells.ranges), 'validations': sorted(str(v.sqref) for v in ws.data_validations.dataValidation), 'printArea': ws.print_area}))`,
    path,
  );
  return JSON.parse(out) as ReturnType<typeof readBack>;
}

const WORKERS = [
  { last_name: '見本', first_name: '太郎', occupation: '鳶工', birth_date: '1980-01-02', ccus_id: '11112222333344', company_name: '甲建設' },
  { last_name: '試作', first_name: '健一', occupation: '土工', birth_date: '', ccus_id: '', company_name: '乙工業' },
  { last_name: '三番', first_name: '花子', occupation: '左官', birth_date: '', ccus_id: '', company_name: '乙工業' },
];
const COMPANIES = [
  { company_name: '甲建設', representative: '甲 一郎', role: '元請', license_number: '第1号', chief_engineer: '', phone: '03-0000-0000', address: '東京都' },
  { company_name: '乙工業', representative: '乙 次郎', role: '1次', license_number: '', chief_engineer: '主任 三郎', phone: '', address: '' },
];
const PROJECT = { project_name: '見本工事', client_name: '施主', prime_contractor: '甲建設', contract_amount: 12345000, site_agent: '現場 太郎' };
const values = templateValues(PROJECT, COMPANIES, WORKERS, '2026-06-01');
const rows: RowLists = templateRows(COMPANIES, WORKERS);

describe('placeholders', () => {
  it.each<[string, string | null]>([
    ['{{工事名}}', '工事名'],
    ['{{ 工事名 }}', '工事名'],
    ['{{\u3000工事名\t}}', '工事名'],
    ['{{}}', ''],
    ['{工事名}', null],
    ['{{工事名}', null],
  ])('%s', (text, name) => {
    const m = new RegExp(PLACEHOLDER_PATTERN.source, 'u').exec(text);
    expect(m ? m[1] : null).toBe(name);
  });
});

describe('mergeTemplateWorkbook', () => {
  it('fills single keys (blanks inside braces too), keeps numbers, formulas and unknown keys, reports the unknown once', async () => {
    const bytes = fixture(`
ws['A1'] = '工事: {{ 工事名 }} / {{発注者}}'
ws['A2'] = 12345
ws['A3'] = '=A2*2'
ws['A4'] = '{{会社3.名称}}'
ws['A5'] = '{{会社3.名称}}{{未知}}'
ws['A6'] = '{{請負金額}}'
ws['A7'] = '{{会社2.主任技術者}}'
ws['A8'] = '{{作業員1.技能者ID}}'
`);
    const result = await mergeTemplateWorkbook(bytes, values, null);
    expect(result.filled).toBe(5);
    expect(result.unknownKeys).toEqual(['会社3.名称', '未知']);
    const back = readBack(writeOut(result.bytes));
    expect(back.cells.A1).toBe('工事: 見本工事 / 施主');
    expect(back.cells.A2).toBe(12345);
    expect(back.cells.A3).toBe('=A2*2');
    expect(back.cells.A4).toBe('{{会社3.名称}}');
    // An amount alone in its cell is a number; an ID stays text even when all digits.
    expect(back.cells.A6).toBe(12345000);
    expect(back.cells.A7).toBe('主任 三郎');
    expect(back.types.A8).toBe('str');
    expect(back.cells.A8).toBe('11112222333344');
  });

  it('expands worker rows and company rows on one sheet (the lower first), numbering as numbers', async () => {
    const bytes = fixture(`
ws['A1'] = '番号'
ws['A2'] = '{{作業員.番号}}'
ws['B2'] = '{{作業員.氏名}}'
ws['C2'] = '{{作業員.職種}}'
ws['A4'] = '{{会社.番号}}'
ws['B4'] = '{{会社.名称}}'
ws['C4'] = '{{会社.役割}}（{{作業員.氏名}}）'
ws['A6'] = '以上'
`);
    const result = await mergeTemplateWorkbook(bytes, values, rows);
    const back = readBack(writeOut(result.bytes));
    expect([back.cells.A2, back.cells.B2, back.cells.C2]).toEqual([1, '見本 太郎', '鳶工']);
    expect([back.cells.A4, back.cells.B4]).toEqual([3, '三番 花子']);
    expect([back.cells.A6, back.cells.B6, back.cells.C6]).toEqual([1, '甲建設', '元請（{{作業員.氏名}}）']);
    expect([back.cells.A7, back.cells.B7]).toEqual([2, '乙工業']);
    expect(back.cells.A9).toBe('以上');
    expect(result.unknownKeys).toEqual(['作業員.氏名']);
    expect(result.filled).toBe(9 + 6);
  });

  it('a worker row on a project without workers is deleted and the rows below move up', async () => {
    const bytes = fixture(`
ws['A1'] = '見出し'
ws['A2'] = '{{作業員.氏名}}'
ws['A3'] = '下の行'
`);
    const result = await mergeTemplateWorkbook(bytes, values, { 作業員: [], 会社: rows.会社 });
    const back = readBack(writeOut(result.bytes));
    expect(back.cells).toEqual({ A1: '見出し', A2: '下の行' });
  });

  it('rich text is merged into one plain text; the cell keeps its style', async () => {
    const plain = fixture(`
from openpyxl.styles import Font
ws['A1'] = 'RICH'
ws['A1'].font = Font(color='FF0000')
`);
    // openpyxl 3.0 writes no rich text: the cell's inline text is swapped for two runs in the archive.
    const dir = mkdtempSync(join(tmpdir(), 'calverond-xlsx-'));
    const path = join(dir, 'rich.xlsx');
    writeFileSync(path, plain);
    python(
      `import sys, zipfile, shutil
src = sys.argv[1]
shutil.copy(src, src + '.bak')
zin = zipfile.ZipFile(src + '.bak')
zout = zipfile.ZipFile(src, 'w', zipfile.ZIP_DEFLATED)
for item in zin.infolist():
    data = zin.read(item.filename)
    if item.filename == 'xl/worksheets/sheet1.xml':
        data = data.replace(b'<is><t>RICH</t></is>', '<is><r><rPr><b/></rPr><t>{{工</t></r><r><t>事名}} です</t></r></is>'.encode())
    zout.writestr(item, data)
zout.close()`,
      path,
    );
    const result = await mergeTemplateWorkbook(new Uint8Array(readFileSync(path)), values, null);
    expect(result.filled).toBe(1);
    const out = writeOut(result.bytes);
    expect(readBack(out).cells.A1).toBe('見本工事 です');
    expect(python(`import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).active['A1'].font.color.rgb)`, out).trim()).toMatch(/FF0000$/);
  });

  it('inserted rows move merges, validations, formulas (other sheets too) and the print area; SUM widens', async () => {
    const bytes = fixture(`
ws['A1'] = '氏名'
ws['A3'] = '{{作業員.氏名}}'
ws['D3'] = 5
ws.merge_cells('A6:C6')
ws['A6'] = '合計の下'
ws['D8'] = '=SUM(D3:D3)'
ws['E8'] = '=D8+D7'
dv = DataValidation(type='list', formula1='"有,無"')
ws.add_data_validation(dv)
dv.add('E7')
ws.print_area = 'A1:E8'
other = wb.create_sheet('Other')
other['A1'] = '=Sheet1!D8'
other['A2'] = "='Sheet1'!A6"
`);
    const result = await mergeTemplateWorkbook(bytes, values, rows);
    const path = writeOut(result.bytes);
    const back = readBack(path);
    expect(back.merges).toEqual(['A8:C8']);
    expect(back.cells.A8).toBe('合計の下');
    expect(back.cells.D10).toBe('=SUM(D3:D5)');
    expect(back.cells.E10).toBe('=D10+D9');
    expect(back.validations).toEqual(['E9']);
    expect(String(back.printArea).replace(/\$/g, '')).toContain('A1:E10');
    const other = JSON.parse(
      python(`import sys, json, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])['Other']\nprint(json.dumps([ws['A1'].value, ws['A2'].value]))`, path),
    ) as string[];
    expect(other).toEqual(['=Sheet1!D10', "='Sheet1'!A8"]);
    // LibreOffice recalculates the widened SUM over the three copies of D3.
    const dir = mkdtempSync(join(tmpdir(), 'calverond-csv-'));
    execFileSync('soffice', ['--headless', `-env:UserInstallation=file://${dir}/profile`, '--convert-to', 'csv', '--outdir', dir, path], { stdio: 'ignore' });
    const csv = readFileSync(join(dir, 'out.csv'), 'utf8').split('\n');
    expect(csv[9].split(',')[3]).toBe('15');
  });

  it('conditional formats and defined names move too', async () => {
    const bytes = fixture(`
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName
ws['A2'] = '{{作業員.氏名}}'
ws['B6'] = 1
ws.conditional_formatting.add('B6:B7', CellIsRule(operator='greaterThan', formula=['0'], fill=PatternFill('solid', start_color='FFFF00')))
wb.defined_names.append(DefinedName('合計欄', attr_text="Sheet1!$B$6:$B$7"))
`);
    const result = await mergeTemplateWorkbook(bytes, values, rows);
    expect(result.droppedDrawings).toBe(0);
    const path = writeOut(result.bytes);
    const back = JSON.parse(
      python(
        `import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
cf = [str(r.sqref) for r in ws.conditional_formatting]
names = [d.attr_text for d in wb.defined_names.definedName if d.name == '合計欄']
print(json.dumps({'cf': cf, 'names': names}))`,
        path,
      ),
    ) as { cf: string[]; names: string[] };
    // Three workers: two rows inserted below row 2.
    expect(back.cf).toEqual(['B8:B9']);
    expect(back.names.map((n) => n.replace(/\$/g, ''))).toEqual(['Sheet1!B8:B9']);
  });

  it('a picture below the expanded row moves down with the rows', async () => {
    // openpyxl's picture parts are not readable by the spreadsheet library, so this fixture is written by ExcelJS itself.
    const book = new ExcelJS.Workbook();
    const ws = book.addWorksheet('Sheet1');
    ws.getCell('A2').value = '{{作業員.氏名}}';
    const png = python(
      `import sys, base64, io\nfrom PIL import Image\nb = io.BytesIO()\nImage.new('RGB', (20, 20), (255, 0, 0)).save(b, 'PNG')\nprint(base64.b64encode(b.getvalue()).decode())`,
    ).trim();
    const id = book.addImage({ base64: png, extension: 'png' });
    ws.addImage(id, 'D8:E9');
    const result = await mergeTemplateWorkbook(new Uint8Array(await book.xlsx.writeBuffer()), values, rows);
    const path = writeOut(result.bytes);
    const anchors = JSON.parse(
      python(`import sys, json, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\nprint(json.dumps([i.anchor._from.row for i in ws._images]))`, path),
    ) as number[];
    // Anchors count rows from 0: D8 is row 7; two rows inserted below row 2 move it to D10 (row 9).
    expect(anchors).toEqual([9]);
  });

  it('a chart of the template is counted as dropped, the copy is still written', async () => {
    const bytes = fixture(`
from openpyxl.chart import BarChart, Reference
ws['A1'] = '{{工事名}}'
ws['B1'] = 3
chart = BarChart()
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=1))
ws.add_chart(chart, 'D4')
`);
    const result = await mergeTemplateWorkbook(bytes, values, rows);
    expect(result.droppedDrawings).toBe(1);
    expect(readBack(writeOut(result.bytes)).cells.A1).toBe('見本工事');
  });

  it('deleting a row keeps the merge below it in the written file', async () => {
    const bytes = fixture(`
ws['A2'] = '{{作業員.氏名}}'
ws.merge_cells('A4:C4')
ws['A4'] = '結合'
`);
    const result = await mergeTemplateWorkbook(bytes, values, { 作業員: [], 会社: [] });
    const back = readBack(writeOut(result.bytes));
    expect(back.merges).toEqual(['A3:C3']);
    expect(back.cells.A3).toBe('結合');
  });

  it('refuses a placeholder row crossed by a vertical merge', async () => {
    const bytes = fixture(`
ws['B2'] = '{{作業員.氏名}}'
ws.merge_cells('A1:A3')
`);
    await expect(mergeTemplateWorkbook(bytes, values, rows)).rejects.toThrow(verticalMergeText('Sheet1', 2));
  });

  it('many placeholder rows expand together: each row lands under the copies above it, formulas and merges follow', async () => {
    // Rows 2, 4 and 6 are worker rows (3 workers), row 5 a company row (2 companies); row 8 sums column B of each block.
    const bytes = fixture(`
ws['A1'] = '見出し'
for r in (2, 4, 6):
    ws.cell(row=r, column=1, value='{{作業員.氏名}}')
    ws.cell(row=r, column=2, value=r)
    ws.cell(row=r, column=3, value='=B%d*10' % r)
    ws.merge_cells(start_row=r, start_column=4, end_row=r, end_column=5)
ws['A3'] = '区切り3'
ws['A5'] = '{{会社.名称}}'
ws['A7'] = '区切り7'
ws['A8'] = '=SUM(B2:B2)+SUM(B4:B6)+B7'
`);
    const result = await mergeTemplateWorkbook(bytes, values, rows);
    const back = readBack(writeOut(result.bytes));
    const names = WORKERS.map((w) => `${w.last_name} ${w.first_name}`);
    // Row 2 → 2..4, row 3 → 5, row 4 → 6..8, row 5 → 9..10, row 6 → 11..13, row 7 → 14, row 8 → 15.
    expect([2, 3, 4].map((r) => back.cells[`A${r}`])).toEqual(names);
    expect(back.cells.A5).toBe('区切り3');
    expect([6, 7, 8].map((r) => back.cells[`A${r}`])).toEqual(names);
    expect([9, 10].map((r) => back.cells[`A${r}`])).toEqual(['甲建設', '乙工業']);
    expect([11, 12, 13].map((r) => back.cells[`A${r}`])).toEqual(names);
    expect(back.cells.A14).toBe('区切り7');
    expect(back.cells.A15).toBe('=SUM(B2:B4)+SUM(B6:B13)+B14');
    // Each copy's formula names its own row.
    expect([2, 3, 4, 6, 7, 8, 11, 12, 13].map((r) => back.cells[`C${r}`])).toEqual([2, 3, 4, 6, 7, 8, 11, 12, 13].map((r) => `=B${r}*10`));
    expect(back.merges).toEqual([2, 3, 4, 6, 7, 8, 11, 12, 13].map((r) => `D${r}:E${r}`).sort());
  });

  it('refuses, before expanding, a sheet that would grow past the rows a workbook may have', async () => {
    // 600 worker rows × 42 workers would make 25,200 rows.
    const bytes = fixture(`
for r in range(1, 601):
    ws.cell(row=r, column=1, value='{{作業員.氏名}}')
`);
    const many = templateRows(
      [],
      Array.from({ length: 42 }, (_, i) => ({ last_name: '作業', first_name: `${i + 1}` })),
    );
    await expect(mergeTemplateWorkbook(bytes, values, many)).rejects.toThrow(tooManyRowsText('Sheet1', 600 * 42));
    // The bound is the sheet's last row after expanding: exactly at it is fine.
    const fits = fixture(`
ws['A1'] = '{{作業員.氏名}}'
ws['A19959'] = '最終行'
`);
    const merged = await mergeTemplateWorkbook(fits, values, many);
    expect(readBack(writeOut(merged.bytes)).cells.A20000).toBe('最終行');
  });

  it.each([
    ['a single placeholder cell', `ws['B3'] = '{{工事名}}' * 40`, 'B3', null],
    [
      'a cell of a worker row (the third copy)',
      `ws['A1'] = '{{作業員.氏名}}'
ws['C1'] = '{{作業員.会社}}' * 40`,
      'C3',
      2,
    ],
  ])('a filled cell over the characters a cell holds is refused naming the cell: %s', async (_case, body, address, worker) => {
    const long = '長'.repeat(1000);
    const project = templateValues({ ...PROJECT, project_name: long }, COMPANIES, WORKERS, '2026-06-01');
    const workers = WORKERS.map((w, i) => (i === worker ? { ...w, company_name: long } : w));
    await expect(mergeTemplateWorkbook(fixture(body), project, templateRows(COMPANIES, workers))).rejects.toThrow(cellTooLongText('Sheet1', address));
  });

  it('a filled cell of exactly the characters a cell holds is written whole', async () => {
    const project = templateValues({ ...PROJECT, project_name: '𠮷'.repeat((MAX_CELL_CHARS - 1) / 2) + '葛' }, COMPANIES, WORKERS, '2026-06-01');
    const result = await mergeTemplateWorkbook(fixture(`ws['A1'] = '{{工事名}}'`), project, null);
    expect(readBack(writeOut(result.bytes)).cells.A1).toBe(project.工事名);
  });

  it('an OLE (old or password-protected) file and a non-ZIP file are refused with one sentence', async () => {
    const ole = new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, ...new Array(600).fill(0)]);
    await expect(mergeTemplateWorkbook(ole, values, rows)).rejects.toThrow(/パスワード|古い形式/);
    await expect(mergeTemplateWorkbook(new TextEncoder().encode('not a workbook at all'), values, rows)).rejects.toThrow(/読み込めません/);
  });
});
