import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { analyzeExternalWorkbook, analyzeLoadedWorkbook } from './external_workbook';
import { finishWorkbook } from './finish_workbook';
import { python, writeTemp } from './testing/foreign_fixtures';
import { copyWorkbook, loadWorkbook } from './workbook_load';

const folder = mkdtempSync(join(tmpdir(), 'calverond-copy-'));
execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/foreign_forms.py'), folder]);
execFileSync('/usr/bin/python3', [join(process.cwd(), 'bench/foreign/big_book.py'), join(folder, 'big_book.xlsx')]);
// Merged blocks, a row that holds nothing but is hidden below the last
// filled one, and a row with a height and no cell.
python(
  `import sys
from openpyxl import Workbook
wb = Workbook(); ws = wb.active; ws.title = "作業員名簿"
ws["A1"] = "氏名"; ws["B1"] = "生年月日"; ws.merge_cells("A2:A3"); ws["A2"] = "見本 太郎"
ws.merge_cells("B2:C3"); ws["D5"] = "x"; ws.row_dimensions[8].height = 30; ws.row_dimensions[12].hidden = True
wb.create_sheet("隠し").sheet_state = "hidden"
wb.save(sys.argv[1])`,
  join(folder, 'shapes.xlsx'),
);
const books = readdirSync(folder).filter((n) => n.endsWith('.xlsx'));

/** Sheet and note parts of a written workbook, read by Python's zipfile. */
function sheetParts(bytes: Uint8Array): Record<string, string> {
  const out = python(
    `import sys, zipfile, re, json, hashlib
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({n: hashlib.sha256(z.read(n)).hexdigest() for n in z.namelist() if re.match(r"xl/(worksheets/[^/]+|comments[^/]*)\\.xml$", n)}))`,
    writeTemp(bytes),
  );
  return JSON.parse(out) as Record<string, string>;
}

describe('copyWorkbook', () => {
  it('has the fixtures it is checked on', () => {
    expect(books.length).toBeGreaterThan(15);
  });

  it.each(books)('%s: the copy is analysed as the file is', async (name) => {
    const bytes = new Uint8Array(readFileSync(join(folder, name)));
    const copy = copyWorkbook(await loadWorkbook(bytes));
    expect(analyzeLoadedWorkbook(copy, name, [], null, { today: '2026-12-01', unknownHeadings: true })).toEqual(
      await analyzeExternalWorkbook(bytes, name, [], null, { today: '2026-12-01', unknownHeadings: true }),
    );
  });

  it.each(books)('%s: reading the copy leaves the loaded workbook as the file had it', async (name) => {
    const bytes = new Uint8Array(readFileSync(join(folder, name)));
    const loaded = await loadWorkbook(bytes);
    analyzeLoadedWorkbook(copyWorkbook(loaded), name);
    expect(sheetParts(await finishWorkbook(loaded))).toEqual(sheetParts(await finishWorkbook(await loadWorkbook(bytes))));
  });

  it('keeps merges, rows without cells and the sheets’ states', async () => {
    const loaded = await loadWorkbook(new Uint8Array(readFileSync(join(folder, 'shapes.xlsx'))));
    const copy = copyWorkbook(loaded);
    const sheet = copy.getWorksheet('作業員名簿')!;
    expect(sheet.rowCount).toBe(loaded.getWorksheet('作業員名簿')!.rowCount);
    expect(sheet.findRow(12)?.hidden).toBe(true);
    expect(sheet.getCell('A3').master.address).toBe('A2');
    expect(sheet.getCell('C3').master.address).toBe('B2');
    expect(sheet.getCell('C3').value).toBe(null);
    expect(copy.worksheets.map((w) => [w.name, w.state])).toEqual([
      ['作業員名簿', 'visible'],
      ['隠し', 'hidden'],
    ]);
    // The copy stands alone: a value written into it does not reach the loaded workbook.
    sheet.getCell('D5').value = 'y';
    expect(loaded.getWorksheet('作業員名簿')!.getCell('D5').value).toBe('x');
  });
});
