import { describe, expect, test } from 'vitest';
import { mergeConditionEdits, triText } from './project_conditions';
import { projectFormValues, projectPeriod, projectSaveValues, projectStatusBadge } from './project_form_values';
import type { ProjectRecord } from '../../data/records';

describe('triText', () => {
  test.each([
    [1, '1'],
    ['1', '1'],
    [0, '0'],
    ['0', '0'],
    [null, ''],
    [undefined, ''],
    ['', ''],
    [true, ''],
    [false, ''],
    [2, ''],
    [' 1', ''],
    ['はい', ''],
  ])('%j → %j', (value, expected) => {
    expect(triText(value)).toBe(expected);
  });
});

describe('mergeConditionEdits', () => {
  const opened = { project_name: '旧', public_works: '', building_ichishiki: '0', important_facility: '1' };
  test.each([
    {
      name: 'untouched conditions take what the requests tab stored meanwhile',
      saving: { ...opened, project_name: '新' },
      stored: { public_works: 1, building_ichishiki: null, important_facility: 0 },
      expected: { project_name: '新', public_works: '1', building_ichishiki: '', important_facility: '0' },
    },
    {
      name: 'a condition changed in the form wins over the stored one',
      saving: { ...opened, public_works: '0', important_facility: '' },
      stored: { public_works: 1, building_ichishiki: 1, important_facility: 1 },
      expected: { project_name: '旧', public_works: '0', building_ichishiki: '1', important_facility: '' },
    },
    {
      name: 'changed back to the opening value counts as untouched',
      saving: { ...opened },
      stored: { public_works: 0, building_ichishiki: 0, important_facility: null },
      expected: { project_name: '旧', public_works: '0', building_ichishiki: '0', important_facility: '' },
    },
    {
      name: 'stored texts and numbers read alike; other stored columns are ignored',
      saving: { ...opened, project_name: '新' },
      stored: { project_name: '別', public_works: '1', building_ichishiki: '0', important_facility: '1' },
      expected: { project_name: '新', public_works: '1', building_ichishiki: '0', important_facility: '1' },
    },
  ])('$name', ({ saving, stored, expected }) => {
    expect(mergeConditionEdits(opened, saving, stored)).toEqual(expected);
  });
});

const stored = (over: Partial<ProjectRecord>): ProjectRecord =>
  ({
    id: 7,
    project_name: '倉庫新築',
    contract_amount: 1200000,
    status: '',
    public_works: null,
    building_ichishiki: 1,
    important_facility: 0,
    contract_office_name: '大阪支店',
    contract_office_address: '大阪市',
    ...over,
  }) as ProjectRecord;

describe('project form values', () => {
  test('a new project starts active with the main office; an edited one keeps its office and empty status', () => {
    const fresh = projectFormValues(null, { name: '本店', address: '東京都千代田区' });
    expect(fresh).toMatchObject({
      status: 'active',
      contract_office_name: '本店',
      contract_office_address: '東京都千代田区',
      public_works: '',
      contract_amount: '',
    });
    const edited = projectFormValues(stored({}), { name: '本店', address: '東京都千代田区' });
    expect(edited).toMatchObject({
      status: '',
      contract_office_name: '大阪支店',
      contract_office_address: '大阪市',
      public_works: '',
      building_ichishiki: '1',
      important_facility: '0',
      contract_amount: '1200000',
    });
  });

  test('saving an edit: conditions merged with the stored row, then 1/0/null; the amount in yen', () => {
    const opened = projectFormValues(stored({}), null);
    const values = { ...opened, important_facility: '1', contract_amount: '１，５００，０００円' };
    const now = stored({ public_works: 1 });
    expect(projectSaveValues(values, opened, now)).toMatchObject({
      public_works: 1,
      building_ichishiki: 1,
      important_facility: 1,
      contract_amount: 1500000,
      status: '',
    });
  });

  test('saving a new project keeps the form conditions; an unreadable amount throws', () => {
    const opened = projectFormValues(null, null);
    expect(projectSaveValues({ ...opened, public_works: '0' }, opened, null)).toMatchObject({ public_works: 0, building_ichishiki: null, contract_amount: 0 });
    expect(() => projectSaveValues({ ...opened, contract_amount: '百万円' }, opened, null)).toThrow('契約金額は数値で入力してください（百万円）');
  });
});

describe('projects list cells', () => {
  test.each([
    ['2026-04-01', '2026-12-20', '2026-04-01 〜 2026-12-20'],
    ['2026-04-01', '', '-'],
    ['', '2026-12-20', '-'],
    [' ', ' ', '-'],
  ])('period %j %j → %j', (start, end, expected) => {
    expect(projectPeriod({ start_date: start, end_date: end })).toBe(expected);
  });

  test.each([
    ['active', '進行中'],
    ['completed', '完了'],
    ['archived', 'アーカイブ'],
    ['', '未設定（開く → 概要 → 工事情報を編集で選ぶ）'],
    ['進行中', '未設定（開く → 概要 → 工事情報を編集で選ぶ）'],
    [null, '未設定（開く → 概要 → 工事情報を編集で選ぶ）'],
  ])('status %j → %j', (status, label) => {
    expect(projectStatusBadge(status).label).toBe(label);
  });
});
