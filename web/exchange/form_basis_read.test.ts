import { beforeAll, describe, expect, it } from 'vitest';
import { findKnownForm } from '../rules/known_forms';
import { BASIS_DISAGREE, BASIS_SHAPE_CHANGED, draftFormBasis, readWithBasis } from './form_basis_read';
import type { FormBasis } from './form_types';
import { foreignFixture } from './testing/foreign_fixtures';
import { loadWorkbook } from './workbook_load';

// Workbooks are written by python and read by ExcelJS: slow on a busy machine.
beforeAll(() => void foreignFixture('cells.xlsx'));

const TODAY = '2025-06-01';
const roster = findKnownForm('roster')!;

function confirm(draft: FormBasis): FormBasis {
  return {
    ...draft,
    version: '2024年版 記入要領2頁',
    checkedBy: '佐藤',
    checkedAt: '2025-05-01',
    fields: draft.fields.map((f) => ({
      ...f,
      owner: f.group === -1 ? 'reporter' : 'reporter',
      requirement: f.key === 'name' ? 'required' : 'optional',
      reason: f.key === 'name' ? '記入要領2頁の1' : '',
    })),
  };
}

async function book() {
  return loadWorkbook(foreignFixture('recognition.xlsx'));
}

describe('field bases', () => {
  it('draft, confirm, then read verified fields with their basis text; a renamed copy keeps the basis', async () => {
    const wb = await book();
    const sheet = wb.getWorksheet('作業員名簿')!;
    const draft = draftFormBasis(sheet, roster, '名簿.xlsx', 'b1', TODAY);
    expect(draft.fields.find((f) => f.key === 'name')).toMatchObject({ address: 'A8', group: 0, section: '明細・区画1', owner: 'unknown' });
    expect(draft.fields.find((f) => f.key === 'company_name')).toMatchObject({ address: 'B3', group: -1, section: '共通欄' });
    const basis = confirm(draft);
    for (const name of ['作業員名簿', '非表示の名簿']) {
      const ex = readWithBasis(wb.getWorksheet(name)!, roster, [basis], TODAY);
      expect(ex.warnings).toEqual([]);
      const cell = ex.slots[0].find((f) => f.key === 'name')!;
      expect(cell).toMatchObject({
        value: '山田 太郎',
        verified: true,
        required: true,
        owner: 'reporter',
        section: '明細・区画1',
        basis: '名簿.xlsx／2024年版 記入要領2頁／記入要領2頁の1',
      });
      expect(ex.slots[0].find((f) => f.key === 'kana')?.basis).toBe('名簿.xlsx／2024年版 記入要領2頁／任意記入');
      expect(JSON.parse(cell.recordIdentity!)).toContainEqual(['name', 'reporter', '山田 太郎']);
    }
  });

  it('an inserted row gives the shape warning and falls back to the automatic reading', async () => {
    const wb = await book();
    const sheet = wb.getWorksheet('作業員名簿')!;
    const basis = confirm(draftFormBasis(sheet, roster, '名簿.xlsx', 'b1', TODAY));
    sheet.insertRow(2, []);
    const ex = readWithBasis(sheet, roster, [basis], TODAY);
    expect(ex.warnings).toEqual([BASIS_SHAPE_CHANGED]);
    expect(ex.slots[0].find((f) => f.key === 'name')).toMatchObject({ address: 'A9', value: '山田 太郎' });
    expect(ex.slots[0].find((f) => f.key === 'name')?.verified).toBeUndefined();
  });

  it('bases of one shape that disagree on a cell give the one warning', async () => {
    const wb = await book();
    const sheet = wb.getWorksheet('作業員名簿')!;
    const draft = draftFormBasis(sheet, roster, '名簿.xlsx', 'b1', TODAY);
    // Partly confirmed bases (one field each), so the automatic reading is corrected by both.
    const partial = (owner: 'reporter' | 'common', id: string): FormBasis => ({
      ...draft,
      id,
      version: 'v',
      checkedBy: '佐藤',
      checkedAt: '2025-05-01',
      fields: draft.fields.map((f) => (f.key === 'name' ? { ...f, owner, requirement: 'optional' } : f)),
    });
    const ex = readWithBasis(sheet, roster, [partial('reporter', 'a'), partial('common', 'b')], TODAY);
    expect(ex).toEqual({ context: [], slots: [], warnings: [BASIS_DISAGREE] });
    const one = readWithBasis(sheet, roster, [partial('common', 'b')], TODAY);
    expect(one.slots[0].find((f) => f.key === 'name')).toMatchObject({ verified: true, owner: 'common' });
  });
});
