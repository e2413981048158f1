import { describe, expect, test } from 'vitest';
import {
  BUILTIN_LAW_TABLE,
  acceptLawTable,
  computeLawState,
  lawAmountNotices,
  lawAmountsFor,
  overrideCheck,
  overrideStatus,
  readStoredOverrides,
  validateLawTable,
  type LawOverride,
  type LawTable,
} from './law_amounts';
import { BUILTIN_LAW_TABLE_SOURCE } from './law_table';
import { formatAmountShort, formatReiwaDate, formatReiwaMonth, formatYen, parseManYen } from './law_format';

function clone<T>(v: T): T {
  return JSON.parse(JSON.stringify(v)) as T;
}

function override(partial: Partial<LawOverride>): LawOverride {
  return {
    key: 'ledger_total',
    from: '2025-02-01',
    general: 60_000_000,
    building: 90_000_000,
    basis: '令和9年政令第1号',
    note: '',
    id: 'ov-1',
    entered_on: '2025-01-01',
    ...partial,
  };
}

describe('built-in table', () => {
  test('passes the validator and keeps every row', () => {
    expect(validateLawTable(BUILTIN_LAW_TABLE_SOURCE).ok).toBe(true);
    expect(BUILTIN_LAW_TABLE.id).toBe('builtin-2025-02-01');
    expect(BUILTIN_LAW_TABLE.checked_on).toBe('2026-09-11');
    const rows = Object.entries(BUILTIN_LAW_TABLE.amounts).flatMap(([k, list]) => list.map((r) => [k, r.from, r.general, r.building, !!r.transition]));
    expect(rows).toEqual([
      ['ledger_total', '2023-01-01', 45_000_000, 70_000_000, false],
      ['ledger_total', '2025-02-01', 50_000_000, 80_000_000, true],
      ['special_contractor_total', '2023-01-01', 45_000_000, 70_000_000, false],
      ['special_contractor_total', '2025-02-01', 50_000_000, 80_000_000, true],
      ['exclusive_amount', '2023-01-01', 40_000_000, 80_000_000, false],
      ['exclusive_amount', '2025-02-01', 45_000_000, 90_000_000, true],
      ['exclusive_exception_amount', '2024-12-13', 100_000_000, 200_000_000, false],
      ['specific_specialty_amount', '2023-01-01', 40_000_000, 40_000_000, false],
      ['specific_specialty_amount', '2025-02-01', 45_000_000, 45_000_000, true],
      ['minor_work', '1900-01-01', 5_000_000, 15_000_000, false],
    ]);
    for (const list of Object.values(BUILTIN_LAW_TABLE.amounts)) for (const r of list) expect(r.introduced_on).toBe('2026-09-24');
  });
});

describe('validateLawTable', () => {
  test('collects every problem in order, one per faulty row', () => {
    const t = clone(BUILTIN_LAW_TABLE_SOURCE) as unknown as Record<string, unknown> & { amounts: Record<string, unknown[]> };
    t.format = 'x';
    t.schema = 2;
    t.id = ' ';
    t.serial = 1.5;
    t.issued_on = '2026-02-30';
    t.checked_on = '';
    t.kind = 'patch';
    t.amounts.ledger_total = [
      { from: '2023-01-01', general: 0, building: 1 },
      { from: '2024-01-01', general: 1, building: 2 },
      { from: '2024-01-01', general: 1, building: 2 },
    ];
    t.amounts.special_contractor_total = [];
    t.amounts.specific_specialty_amount = [{ from: '2023-01-01', general: 1, building: 2 }];
    t.amounts.exclusive_amount = [{ from: '2023-01-01', general: 1, building: 2, introduced_on: 'x' }];
    t.amounts.minor_work = [{ from: '1900-01-01', general: 1, building: 2, transition: '  ' }];
    const r = validateLawTable(t);
    expect(r.ok).toBe(false);
    expect(!r.ok && r.errors).toEqual([
      '法令データの形式ではありません（format）',
      'この版のアプリが読めない形式です（schema 2）。アプリを更新してください',
      'id がありません',
      '通し番号（serial）が正しくありません',
      '発行日（issued_on）が日付ではありません',
      '条文と照合した日（checked_on）が日付ではありません',
      'この版のアプリが読めない種類のファイルです（kind patch）。アプリを更新してください',
      'ledger_total: 施行日・金額の形が正しくありません（{"from":"2023-01-01","general":0,"building":1}）',
      'ledger_total: 施行日が古い順に並んでいません（2024-01-01）',
      '特定建設業の許可・監理技術者が必要になる下請契約の総額 の額がありません（special_contractor_total）',
      'exclusive_amount: 行を加えた日（introduced_on）が日付ではありません',
      'specific_specialty_amount: この項目は建築一式工事とそれ以外で同じ額です',
      'minor_work: 経過措置の説明（transition）が正しくありません',
    ]);
  });

  test('introduced after the issue date; no amounts object', () => {
    const t = clone(BUILTIN_LAW_TABLE_SOURCE);
    t.amounts.minor_work[0].introduced_on = '2026-09-25';
    expect(validateLawTable(t)).toEqual({ ok: false, errors: ['minor_work: 行を加えた日（2026-09-25）が発行日より後です'] });
    expect(validateLawTable({ ...t, amounts: [] })).toEqual({ ok: false, errors: ['基準額（amounts）がありません'] });
  });

  test('cleans: "update" is dropped, "correction" kept, unknown members dropped, transitions trimmed', () => {
    const t = clone(BUILTIN_LAW_TABLE_SOURCE) as LawTable & Record<string, unknown>;
    t.kind = 'update' as never;
    t.extra = 1;
    t.amounts.minor_work[0].transition = '  経過  ';
    const r = validateLawTable(t);
    expect(r.ok && r.table.kind).toBeUndefined();
    expect(r.ok && 'extra' in r.table).toBe(false);
    expect(r.ok && r.table.amounts.minor_work[0].transition).toBe('経過');
    const c = validateLawTable({ ...t, kind: 'correction', note: 5 });
    expect(c.ok && c.table.kind).toBe('correction');
    expect(c.ok && c.table.note).toBe('');
  });
});

describe('acceptLawTable: first refusal wins', () => {
  const withSerial = (serial: number): LawTable => ({ ...BUILTIN_LAW_TABLE, serial });
  test.each([
    [1, null, 0, 'アプリに入っている基準額（通し番号 1）と同じか古いファイルです（通し番号 1）。読み込む必要はありません。'],
    [3, 3, 3, 'すでに読み込んでいる版です（通し番号 3）。'],
    [2, null, 3, '以前に読み込んだ版（通し番号 3）より古いファイルです（通し番号 2）。基準額を古い値に戻さないため、読み込みません。'],
    [3, null, 3, null],
    [4, 3, 3, null],
  ])('serial %s, loaded %s, max %s', (serial, loaded, max, expected) => {
    expect(acceptLawTable(withSerial(serial), loaded === null ? null : withSerial(loaded), max)).toBe(expected);
  });
});

describe('lawAmountsFor', () => {
  const ledger = (overrides: LawOverride[], date: string) => lawAmountsFor(BUILTIN_LAW_TABLE, 'builtin', overrides, date)[0];
  test('the day before and the day of the 2025 change', () => {
    expect(ledger([], '2025-01-31')).toMatchObject({
      general: 45_000_000,
      building: 70_000_000,
      from: '2023-01-01',
      upcoming: { from: '2025-02-01', general: 50_000_000, building: 80_000_000, source: 'builtin' },
    });
    expect(ledger([], '2025-01-31').previous).toBeUndefined();
    const feb = ledger([], '2025-02-01');
    expect(feb).toMatchObject({ general: 50_000_000, building: 80_000_000, previous: { from: '2023-01-01', general: 45_000_000 } });
    expect(feb.upcoming).toBeUndefined();
    expect(feb.transition).toContain('経過措置は罰則だけ');
  });
  test('before every row the first row counts', () => {
    expect(ledger([], '2000-01-01')).toMatchObject({ from: '2023-01-01', general: 45_000_000 });
  });
  test('a user row at the same date wins; one in the future is upcoming', () => {
    const same = ledger([override({})], '2025-06-01');
    expect(same).toMatchObject({ source: 'user', general: 60_000_000, userBasis: '令和9年政令第1号', previous: { from: '2023-01-01' } });
    const future = ledger([override({ from: '2026-04-01' })], '2025-06-01');
    expect(future).toMatchObject({ source: 'builtin', general: 50_000_000, upcoming: { from: '2026-04-01', source: 'user' } });
  });
});

describe('state, staleness, notices and override status', () => {
  test('stale from 2027-03-14 (184 days after the check)', () => {
    expect(computeLawState(null, [], '2027-03-13')).toMatchObject({ daysSinceChecked: 183, stale: false });
    const s = computeLawState(null, [], '2027-03-14');
    expect(s).toMatchObject({ daysSinceChecked: 184, stale: true });
    expect(lawAmountNotices(s)).toEqual([
      '基準額を条文と照合してから 184 日たっています（照合日 2026-09-11）。法改正がないか確かめ、更新ファイルが届いていれば読み込んでください。',
    ]);
  });
  test('notices: load error, user keys, upcoming rows (single key without the building bracket)', () => {
    const s = computeLawState(null, [override({ key: 'minor_work', from: '2024-01-01', general: 6_000_000, building: 16_000_000 })], '2025-01-31', 'E');
    expect(lawAmountNotices(s)).toEqual([
      'E',
      '基準額の一部を、利用者が入力した値で判定しています（許可がなくても請け負える軽微な工事の上限）。設定とデータの「法令の基準額」で確かめられます。',
      '施工体制台帳・施工体系図が必要になる下請契約の総額（民間工事）は 令和7年2月1日から 5,000万円（建築一式工事は 8,000万円） に変わります（アプリに入っている値）。',
      '特定建設業の許可・監理技術者が必要になる下請契約の総額は 令和7年2月1日から 5,000万円（建築一式工事は 8,000万円） に変わります（アプリに入っている値）。',
      '技術者の専任が必要になる請負代金の額は 令和7年2月1日から 4,500万円（建築一式工事は 9,000万円） に変わります（アプリに入っている値）。',
      '特定専門工事になりうる下請代金の総額の上限は 令和7年2月1日から 4,500万円 に変わります（アプリに入っている値）。',
    ]);
  });
  test('override status: in use, scheduled, superseded', () => {
    const inUse = override({});
    const scheduled = override({ from: '2026-01-01', id: 'b' });
    const old = override({ from: '2024-01-01', id: 'c' });
    const s = computeLawState(null, [inUse, scheduled, old], '2025-06-01');
    expect([inUse, scheduled, old].map((o) => overrideStatus(o, s))).toEqual(['in_use', 'scheduled', 'superseded']);
  });
});

describe('overrideCheck', () => {
  const check = (input: Partial<Parameters<typeof overrideCheck>[0]>) =>
    overrideCheck(
      { key: 'exclusive_amount', from: '2025-06-01', general: 45_000_000, building: 90_000_000, basis: '政令', ...input },
      BUILTIN_LAW_TABLE,
      'builtin',
      '2025-06-01',
    );
  test('5万円 for the exclusive amount: the magnitude guard with its range', () => {
    expect(check({ general: 50_000 })).toEqual([
      '建築一式工事以外の金額（5万円）が、いまの額（4,500万円）とけたが違うようです。900万円から2億2,500万円までの間で、万円で入れてください。',
    ]);
  });
  test('field problems are all collected and the guard is skipped', () => {
    expect(check({ key: 'x', from: '1999-12-31', general: 0, building: 1.5, basis: ' ' })).toEqual([
      '項目を選んでください',
      '施行日は2000年から2099年までの日付で入れてください',
      '金額（建築一式工事以外）を正の数（万円）で入れてください',
      '金額（建築一式工事）を正の数（万円）で入れてください',
      '根拠（改正した政令・条文など）を入れてください',
    ]);
    expect(check({ key: 'specific_specialty_amount', general: 1, building: 2 })).toEqual(['この項目は建築一式工事とそれ以外で同じ額です']);
    expect(check({ from: '' })).toEqual(['施行日を入れてください']);
  });
  test('single-amount key is labelled 金額 and checked once', () => {
    expect(check({ key: 'specific_specialty_amount', general: 500_000_000, building: 500_000_000 })).toEqual([
      '金額（5億円）が、いまの額（4,500万円）とけたが違うようです。900万円から2億2,500万円までの間で、万円で入れてください。',
    ]);
  });
  test('stored overrides: unreadable gives none, bad entries are skipped', () => {
    expect(readStoredOverrides('{', BUILTIN_LAW_TABLE, 'builtin', '2025-06-01')).toEqual([]);
    expect(readStoredOverrides('{"a":1}', BUILTIN_LAW_TABLE, 'builtin', '2025-06-01')).toEqual([]);
    const list = readStoredOverrides(JSON.stringify([override({}), override({ general: 5 }), 3]), BUILTIN_LAW_TABLE, 'builtin', '2025-06-01');
    expect(list.map((o) => o.general)).toEqual([60_000_000]);
  });
});

describe('formatters', () => {
  test.each([
    [50_000_000, '5,000万円'],
    [200_000_000, '2億円'],
    [123_450_000, '12,345万円'],
    [12_345, '1.2345万円'],
    [0, '0万円'],
  ])('formatAmountShort(%s)', (yen, text) => expect(formatAmountShort(yen)).toBe(text));
  test.each([
    [123_450_000, '1億2,345万円'],
    [12_345, '12,345円'],
    [200_000_000, '2億円'],
    [9_000_000, '900万円'],
    [0, '0円'],
    [-5, '0円'],
  ])('formatYen(%s)', (yen, text) => expect(formatYen(yen)).toBe(text));
  test.each([
    ['2019-05-01', '令和元年5月1日'],
    ['2025-02-01', '令和7年2月1日'],
    ['2019-04-30', '2019-04-30'],
    ['未定', '未定'],
    ['2025-02-30', '2025-02-30'],
  ])('formatReiwaDate(%s)', (d, text) => expect(formatReiwaDate(d)).toBe(text));
  test.each([
    ['2026-09-24', '令和8年9月'],
    ['2019-05-01', '令和元年5月'],
    ['2019-04-01', '2019年4月'],
    ['x', 'x'],
  ])('formatReiwaMonth(%s)', (d, text) => expect(formatReiwaMonth(d)).toBe(text));
  test.each([
    ['5000', 50_000_000],
    ['５，０００万円', 50_000_000],
    [' 0.0001 万', 1],
    ['1.23456', null],
    ['abc', null],
    ['', null],
  ])('parseManYen(%s)', (t, yen) => expect(parseManYen(t)).toBe(yen));
});
