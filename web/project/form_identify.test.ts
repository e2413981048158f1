import { beforeAll, describe, expect, it, vi } from 'vitest';
import { formPositionMap, identifyForm, UNKNOWN_NO_PATTERN } from './form_identify';
import { foreignFixture } from './testing/foreign_fixtures';
import { loadWorkbook } from './workbook_load';

// Workbooks are written by python and read by ExcelJS: slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });
beforeAll(() => void foreignFixture('cells.xlsx'), 60_000);

describe('recognition of the sheets of a workbook written by openpyxl', () => {
  it('names form, reference or unknown with its reason, score and title row', async () => {
    const wb = await loadWorkbook(foreignFixture('recognition.xlsx'));
    const ids = formPositionMap(wb.worksheets);
    const table = wb.worksheets.map((ws, i) => {
      const id = ids[i];
      return [ws.name, id.profile?.id ?? null, id.reference ?? false, id.reason ?? '', id.score, id.titleRow ?? null];
    });
    expect(table).toEqual([
      ['記入要領', null, true, '', 0, null],
      // 12 for the title, 2 per clue (7), 20 for a roster with six clues or more.
      ['作業員名簿', 'roster', false, '', 46, 1],
      // 12 + 2 × 5 clues + 10 for the machine signature.
      ['持込機械', 'machine', false, '', 32, 1],
      ['非表示の名簿', 'roster', false, '', 46, 1],
      ['メモ', null, false, UNKNOWN_NO_PATTERN, 0, null],
      ['Sheet1 (2)', 'roster', false, '', 34, 0],
      // 12 + 2 × 4 clues + 30 for three clues + 30 for the checklist signature.
      ['提出書類', 'checklist', false, '', 80, 1],
    ]);
    expect(identifyForm(wb.getWorksheet('メモ')!)).toMatchObject({ ambiguous: false });
  });
});
