import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { foreignFixture } from './testing/foreign_fixtures';
import { analyzeExternalWorkbook } from './external_workbook';

// Workbooks are written by python and read by ExcelJS: slow on a busy machine.
beforeAll(() => void foreignFixture('cells.xlsx'));

const folder = mkdtempSync(join(tmpdir(), 'calverond-bombs-'));
execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/zip_bombs.py'), folder]);
const xlsxGetter = vi.spyOn(ExcelJS.Workbook.prototype, 'xlsx', 'get');

afterAll(() => xlsxGetter.mockRestore());

describe('archives that must not be inflated', () => {
  it.each(['zeros.xlsx', 'patched.xlsx', 'many.xlsx'])('%s is refused before ExcelJS reads it', async (name) => {
    xlsxGetter.mockClear();
    const bytes = new Uint8Array(readFileSync(join(folder, name)));
    const error = await analyzeExternalWorkbook(bytes, name).then(
      () => null,
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toMatch(/[ぁ-んァ-ン一-龥]/u);
    expect(xlsxGetter).not.toHaveBeenCalled();
  });

  it('the spy sees ExcelJS read a sound workbook', async () => {
    xlsxGetter.mockClear();
    await analyzeExternalWorkbook(foreignFixture('cells.xlsx'), 'cells.xlsx');
    expect(xlsxGetter).toHaveBeenCalled();
  });
});
