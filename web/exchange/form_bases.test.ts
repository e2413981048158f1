import { beforeAll, describe, expect, it } from 'vitest';
import { agePolicyOf, basisProblems, mergeFormBases, sheetShape, validFormBases } from './form_bases';
import type { FormBasis, FormBasisField } from './form_types';
import { foreignFixture } from './testing/foreign_fixtures';
import { loadWorkbook } from './workbook_load';

// Workbooks are written by python and read by ExcelJS: slow on a busy machine.
beforeAll(() => void foreignFixture('cells.xlsx'));

function field(over: Partial<FormBasisField> = {}): FormBasisField {
  return {
    address: 'B3',
    key: 'company_name',
    label: '会社名',
    group: -1,
    section: '共通欄',
    owner: 'reporter',
    requirement: 'required',
    reason: '記入要領1',
    ...over,
  };
}

function basis(over: Partial<FormBasis> = {}): FormBasis {
  return {
    id: 'b1',
    form: 'roster',
    sheet: '作業員名簿',
    source: '名簿.xlsx',
    version: '2024年版 記入要領1',
    shape: '{}',
    fields: [field()],
    checkedBy: '佐藤',
    checkedAt: '2025-05-01',
    ...over,
  };
}

describe('basisProblems', () => {
  it.each([
    ['a complete basis', basis(), false, []],
    ['no checker', basis({ checkedBy: '' }), false, ['原本の版・記入要領の参照箇所、確認者、確認日が必要です']],
    ['no fields', basis({ fields: [] }), false, ['記入欄の対応がありません']],
    [
      'an age form without a sound policy',
      basis({ form: 'age', agePolicy: { on: '2025-02-30', under: 18, atLeast: 65 } }),
      false,
      ['年齢報告の基準日・対象年齢を記入要領で確認してください'],
    ],
    [
      'bad and repeated addresses, each text once',
      basis({ fields: [field({ address: 'B03' }), field({ address: 'C4' }), field({ address: 'C4' })] }),
      false,
      ['B03：セル位置が不正または重複しています', 'C4：セル位置が不正または重複しています'],
    ],
    ['a field without section', basis({ fields: [field({ section: '', group: -2 })] }), false, ['B3：項目・区画を確認してください']],
    ['an unknown owner', basis({ fields: [field({ owner: 'unknown' })] }), false, ['B3：記入主体・必要区分が未確認です']],
    ['a required field without reason', basis({ fields: [field({ reason: '' })] }), false, ['B3：必須の根拠と記入主体を確認してください']],
    ['a required reviewer field', basis({ fields: [field({ owner: 'reviewer' })] }), false, ['B3：必須の根拠と記入主体を確認してください']],
    ['unknowns passed over when allowed', basis({ fields: [field({ owner: 'unknown' }), field({ address: 'C3' })] }), true, []],
    ['nothing confirmed at all', basis({ fields: [field({ owner: 'unknown' })] }), true, ['少なくとも一つの欄を確認してください']],
  ] as const)('%s', (_name, b, allow, problems) => {
    expect(basisProblems(b, undefined, allow)).toEqual(problems);
  });

  it('checks the cells of the sheet: merge masters only, no formulas', async () => {
    const wb = await loadWorkbook(foreignFixture('cells.xlsx'));
    const ws = wb.worksheets[0];
    ws.getCell('D9').value = { formula: '1+1', result: 2 };
    const b = basis({ fields: [field({ address: 'B1' }), field({ address: 'D9' }), field({ address: 'C9' }), field({ address: 'A1' })] });
    expect(basisProblems(b, ws)).toEqual(['B1：入力範囲・結合・計算式を確認してください', 'D9：入力範囲・結合・計算式を確認してください']);
  });
});

describe('stored bases', () => {
  it('keeps only lists of bases with a shape and a known form', () => {
    expect(validFormBases('x')).toEqual([]);
    expect(validFormBases({ form: 'roster' })).toEqual([]);
    const good = basis();
    expect(validFormBases([good, basis({ form: 'nope' }), basis({ shape: 1 as never }), null, basis({ form: 'reference' })])).toHaveLength(2);
  });

  it('replaces stored bases of the same form and shape by sound incoming ones', () => {
    const stored = [basis({ id: 'old', shape: 's1' }), basis({ id: 'other', shape: 's2' })];
    const merged = mergeFormBases(stored, [basis({ id: 'new', shape: 's1' }), basis({ id: 'bad', shape: 's2', checkedBy: '' })]);
    expect(merged.map((b) => b.id)).toEqual(['other', 'new']);
  });

  it('answers the one age policy', () => {
    const p = { on: '2025-04-01', under: 18, atLeast: 65 };
    expect(agePolicyOf([basis({ form: 'age', agePolicy: p }), basis({ id: 'b2', form: 'age', agePolicy: { ...p } })])).toEqual(p);
    expect(agePolicyOf([basis({ form: 'age', agePolicy: p }), basis({ form: 'age', agePolicy: { ...p, atLeast: 60 } })])).toBeNull();
    expect(agePolicyOf([])).toBeNull();
  });
});

describe('sheetShape', () => {
  it('is the same for a renamed copy and changes with an inserted row', async () => {
    const wb = await loadWorkbook(foreignFixture('recognition.xlsx'));
    const roster = wb.getWorksheet('作業員名簿')!;
    const renamed = wb.getWorksheet('非表示の名簿')!;
    const shape = sheetShape(roster);
    expect(sheetShape(renamed)).toBe(shape);
    expect(JSON.parse(shape).headings).toContainEqual(['A6', '氏名']);
    expect(sheetShape(roster, ['A6'])).not.toContain('"A6"');
    roster.insertRow(2, []);
    expect(sheetShape(roster)).not.toBe(shape);
  });
});
