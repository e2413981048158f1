import { describe, expect, test } from 'vitest';
import { isRetired, notRetiredSql, retiredSql, retiredWorkersWarning, retirementStatus } from './retirement';

const TODAY = '2026-05-15';

describe('retirementStatus', () => {
  test.each([
    ['', 'active'],
    ['   ', 'active'],
    [null, 'active'],
    [undefined, 'active'],
    ['2026-05-15', 'retired'],
    ['2026-05-14', 'retired'],
    ['2026-05-16', 'scheduled'],
    [' 2026-05-16 ', 'scheduled'],
    ['2027-02-29', 'retired'],
    ['2026-13-01', 'retired'],
    ['2026/05/16', 'retired'],
    ['2026-5-16', 'retired'],
    ['来月', 'retired'],
  ])('retired_at %s → %s', (retiredAt, expected) => {
    expect(retirementStatus({ retired_at: retiredAt }, TODAY)).toBe(expected);
    expect(isRetired({ retired_at: retiredAt }, TODAY)).toBe(expected === 'retired');
  });
});

describe('SQL conditions', () => {
  test('today must be a plain date, because it is written into the SQL text', () => {
    expect(() => notRetiredSql('w', "2026-01-01' OR 1=1 --")).toThrow("今日の日付の形が不正です: 2026-01-01' OR 1=1 --");
    expect(() => notRetiredSql(null, '2026/01/01')).toThrow('今日の日付の形が不正です: 2026/01/01');
    expect(() => notRetiredSql('w; DROP TABLE workers', TODAY)).toThrow();
  });

  test('the alias qualifies the column, and the retired condition negates the other', () => {
    expect(notRetiredSql('w', TODAY)).toContain('w.retired_at');
    expect(notRetiredSql(undefined, TODAY)).not.toContain('.retired_at');
    expect(retiredSql('w', TODAY)).toBe(`NOT ${notRetiredSql('w', TODAY)}`);
  });
});

describe('retiredWorkersWarning', () => {
  const worker = (id: number, retired_at: string) => ({ id, last_name: `姓${id}`, first_name: `名${id}`, retired_at });

  test('none of the selected retired: no warning', () => {
    const workers = [worker(1, ''), worker(2, '2030-01-01'), worker(3, '2020-01-01')];
    expect(retiredWorkersWarning(workers, [1, 2], TODAY)).toBeNull();
  });

  test('lists the retired selected workers by name', () => {
    const workers = [worker(1, '2020-01-01'), worker(2, ''), worker(3, 'x'), worker(4, '2020-01-01')];
    expect(retiredWorkersWarning(workers, new Set([1, 2, 3]), TODAY)).toBe(
      '退職日が入った作業員 2名（姓1 名1、姓3 名3）を、この工事に入れました。書類にはそのまま載ります（作業員名簿には「退」の印）。' +
        '現場に入らない人は［体制］で外すか、作業員の退職日を確かめてください。',
    );
  });

  test('more than five: the first five and ほか, the count of all', () => {
    const workers = Array.from({ length: 7 }, (_, i) => worker(i + 1, '2020-01-01'));
    const text = retiredWorkersWarning(workers, [1, 2, 3, 4, 5, 6, 7], TODAY)!;
    expect(text).toContain('作業員 7名（姓1 名1、姓2 名2、姓3 名3、姓4 名4、姓5 名5 ほか）');
  });
});

describe('SQL and retirementStatus agree on this machine’s SQLite', () => {
  // SQLite 3.40 returns impossible dates such as 2026-02-30 unchanged from a bare date(), so the
  // condition must not rely on that; every case here must be classified alike on both sides.
  const cases = [
    '',
    '  ',
    '2026-05-15',
    '2026-05-16',
    ' 2026-05-16 ',
    '2026-02-30',
    '2027-02-29',
    '2028-02-29',
    '2026-13-01',
    '2026-06-31',
    '2026/06/01',
    '2026-6-01',
    '9999-12-31',
    '0000-01-01',
    'abcd-ef-gh',
    '2026-05-16x',
  ];

  test.each([null, 'w'])('alias %s', async (alias) => {
    const { execFileSync } = await import('node:child_process');
    const values = cases.map((c) => `('${c}')`).join(', ');
    const sql =
      `CREATE TABLE workers (retired_at TEXT); INSERT INTO workers VALUES ${values}, (NULL);` +
      `SELECT quote(retired_at) || '|' || (${notRetiredSql(alias, TODAY)}) FROM workers ${alias ? 'AS w' : ''};`;
    const out = execFileSync('sqlite3', [':memory:', sql], { encoding: 'utf8' }).trim().split('\n');
    const fromSql = out.map((line) => line.endsWith('|1'));
    const fromJs = [...cases, null].map((c) => retirementStatus({ retired_at: c }, TODAY) !== 'retired');
    expect(fromSql).toEqual(fromJs);
    expect(fromJs.filter(Boolean)).toHaveLength(7);
  });
});
