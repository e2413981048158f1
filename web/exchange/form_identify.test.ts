import { beforeAll, describe, expect, it } from 'vitest';
import { formPositionMap, identifyForm, UNKNOWN_NO_PATTERN } from './form_identify';
import { foreignFixture } from './testing/foreign_fixtures';
import { loadWorkbook } from './workbook_load';

// Workbooks are written by python and read by ExcelJS: slow on a busy machine.
beforeAll(() => void foreignFixture('cells.xlsx'));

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

  it.each([
    // file, sheet, form, score, title row
    ['machines.xlsx', '持込機械', 'machine', 32, 1],
    // No signature: the title is 機械等使用届 and 事業所の名称 is missing.
    ['machines.xlsx', '機械(2段)', 'machine', 22, 1],
    ['subcontract.xlsx', '再下請負通知書', 'subcontract', 20, 1],
    ['organization.xlsx', '編成表', 'organization', 20, 1],
    // 12 + 2 × 4 clues + 10 for the vehicle signature.
    ['vehicle.xlsx', '車両', 'vehicle', 30, 1],
    ['checklist.xlsx', '提出書類一覧', 'checklist', 48, 1],
  ])('%s / %s is %s (score %i, title row %i)', async (file, sheet, form, score, titleRow) => {
    const wb = await loadWorkbook(foreignFixture(file));
    const id = identifyForm(wb.getWorksheet(sheet)!);
    expect([id.profile?.id, id.score, id.titleRow, id.reference ?? false]).toEqual([form, score, titleRow, false]);
  });

  it('recognises an untitled page by the label positions of an earlier page, and only with equal positions', async () => {
    const wb = await loadWorkbook(foreignFixture('positions.xlsx'));
    // On its own the untitled page has two clues and no title: not enough.
    expect(identifyForm(wb.getWorksheet('続き')!)).toMatchObject({ score: 0, reason: UNKNOWN_NO_PATTERN });
    const ids = formPositionMap(wb.worksheets);
    expect(ids.map((id) => [id.profile?.id ?? null, id.score, id.titleRow ?? null, id.reason ?? ''])).toEqual([
      ['roster', 16, 1, ''],
      ['roster', 8, 0, ''],
      // The same labels one row lower are another layout.
      [null, 0, null, UNKNOWN_NO_PATTERN],
    ]);
  });
});
