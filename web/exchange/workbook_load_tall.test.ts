import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { afterAll, describe, expect, it, vi } from 'vitest';
import { loadWorkbook } from './workbook_load';

// The workbooks are written by python: slow on a busy machine.

const folder = mkdtempSync(join(tmpdir(), 'calverond-tall-'));
execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/tall_workbooks.py'), folder]);
const xlsxGetter = vi.spyOn(ExcelJS.Workbook.prototype, 'xlsx', 'get');
afterAll(() => xlsxGetter.mockRestore());

describe('sheets that would make ExcelJS build more than they hold', () => {
  const cases: [string, RegExp][] = [
    ['far_row_three.xlsx', /^シート「会社情報」の行が多すぎるため読み込めません（読み込めるのは1シート 20,000 行までです）。$/u],
    ['far_row_one.xlsx', /^シート「作業員」の行が多すぎる.*20,000 行まで/u],
    ['million_rows.xlsx', /^シート「作業員」の行が多すぎる.*20,000 行まで/u],
    ['honest_250mb.xlsx', /^シート「作業員」を含め、ファイルを展開すると 64\.0 MB を超えるため読み込めません。$/u],
  ];
  it.each(cases)('%s is refused before ExcelJS reads it', async (name, message) => {
    xlsxGetter.mockClear();
    await expect(loadWorkbook(readFileSync(join(folder, name)))).rejects.toThrow(message);
    expect(xlsxGetter).not.toHaveBeenCalled();
  });

  it('reads a sound workbook of three sheets', async () => {
    const wb = await loadWorkbook(readFileSync(join(folder, 'sound.xlsx')));
    expect(wb.worksheets.map((w) => w.name)).toEqual(['会社情報', '作業員', '資格']);
    expect(wb.getWorksheet('資格')?.getCell('A1').value).toBe('会社名');
  });
});
