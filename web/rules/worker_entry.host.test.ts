// The entry check against the real host, with today fixed.
import { beforeAll, describe, expect, it } from 'vitest';
import { createQualification } from '../data/db_companies';
import { seedCompany, seedWorker } from '../data/testing/seed';
import { useSharedHost } from '../data/testing/hosts';
import { checkWorkerEntry, type EntryFinding } from './worker_entry';

beforeAll(() => useSharedHost());

const TODAY = '2026-06-15';
/** Insured and recently checked: no finding of its own. */
const CLEAN = {
  birth_date: '1985-06-01',
  health_check_date: '2026-01-10',
  health_insurance_type: '協会けんぽ',
  pension_type: '厚生年金',
  employment_insurance: 1,
};

let company = 0;
beforeAll(async () => {
  company = await seedCompany();
});

async function findings(values: Record<string, unknown>, qualifications: { name: string; expiry: string }[] = []): Promise<EntryFinding[]> {
  const id = await seedWorker(company, { ...CLEAN, ...values });
  for (const q of qualifications) await createQualification({ worker_id: id, qualification_name: q.name, expiry_date: q.expiry });
  return (await checkWorkerEntry(id, TODAY)).warnings;
}

describe('checkWorkerEntry', () => {
  it('passes a clean worker with no finding and names the worker', async () => {
    const id = await seedWorker(company, { ...CLEAN, last_name: '山田', first_name: '太郎' });
    expect(await checkWorkerEntry(id, TODAY)).toEqual({ workerId: id, workerName: '山田 太郎', passed: true, warnings: [] });
  });

  it('reports a missing worker as its own error, named 不明', async () => {
    expect(await checkWorkerEntry(987654321, TODAY)).toEqual({
      workerId: 987654321,
      workerName: '不明',
      passed: false,
      warnings: [{ level: 'error', category: 'データ', message: '作業員が見つかりません' }],
    });
  });

  it.each<[string, string, EntryFinding[]]>([
    ['17', '2008-06-16', [{ level: 'error', category: '年齢', message: '年少者（17歳）: 危険有害業務への就労禁止（労基法 第62・63条）' }]],
    ['18 today', '2008-06-15', []],
    ['64', '1961-06-16', []],
    ['65', '1961-06-15', [{ level: 'warning', category: '年齢', message: '高年齢者（65歳）: 健康状態の確認推奨' }]],
    ['75', '1951-01-01', [{ level: 'warning', category: '年齢', message: '後期高齢者（75歳）: 健康診断必須・作業制限の確認が必要' }]],
    [
      'without birth date',
      '',
      [{ level: 'warning', category: '年齢', message: '生年月日が未登録のため、年少者・高年齢者の確認ができません。作業員の編集で入れてください。' }],
    ],
    [
      'with an impossible birth date',
      '2000-02-30',
      [
        {
          level: 'warning',
          category: '年齢',
          message: '生年月日「2000-02-30」を日付として読めないため、年少者・高年齢者の確認ができません。作業員の編集で入れ直してください。',
        },
      ],
    ],
  ])('age %s', async (_, birth, expected) => {
    expect(await findings({ birth_date: birth })).toEqual(expected);
  });

  it.each<[string, string, string | null, 'warning' | 'error' | null]>([
    ['missing', '', '健康診断日が未登録です。入場前に受診が必要です。', 'warning'],
    ['unreadable', '去年の春', '健康診断日「去年の春」を日付として読めません。作業員の編集で入れ直してください。', 'warning'],
    ['a day short of a year', '2025-06-16', null, null],
    ['exactly a year ago', '2025-06-15', '健康診断の有効期限切れ（本日で受診から1年）。再受診が必要です。', 'error'],
    ['older', '2025-06-05', '健康診断の有効期限切れ（受診から1年超・10日超過）。再受診が必要です。', 'error'],
  ])('health check %s', async (_, date, message, level) => {
    const got = await findings({ health_check_date: date });
    expect(got).toEqual(message === null ? [] : [{ level, category: '健康診断', message }]);
  });

  it('reports qualifications by their expiry', async () => {
    const got = await findings({}, [
      { name: '玉掛け', expiry: '2026-06-14' },
      { name: '足場', expiry: '2026-06-15' },
      { name: '溶接', expiry: '2026-07-15' },
      { name: '高所', expiry: '2026-07-16' },
      { name: '小型移動式クレーン', expiry: 'そのうち' },
      { name: '期限なし', expiry: '' },
    ]);
    expect(got).toEqual([
      { level: 'error', category: '資格', message: '「玉掛け」が期限切れ（2026-06-14）。更新が必要です。' },
      { level: 'warning', category: '資格', message: '「足場」の有効期限は本日までです（2026-06-15）' },
      { level: 'warning', category: '資格', message: '「溶接」の期限まで残り30日（2026-07-15）' },
      { level: 'warning', category: '資格', message: '「小型移動式クレーン」の有効期限「そのうち」を日付として読めません。資格の画面で入れ直してください。' },
    ]);
  });

  it('reports retirement first: retired as a warning, a planned leave as information', async () => {
    expect((await findings({ retired_at: '2026-06-01' }))[0]).toEqual({
      level: 'warning',
      category: '在籍',
      message: '退職日（2026-06-01）が入っている作業員です。この工事に残すか外すかを確認してください。',
    });
    expect(await findings({ retired_at: ' 2026-07-01 ' })).toEqual([
      { level: 'info', category: '在籍', message: '退職予定日（2026-07-01）が入っています（その日の前日までは在籍として扱います）。' },
    ]);
  });

  it('reports social-insurance gaps as warnings and passes with warnings only', async () => {
    const id = await seedWorker(company, { ...CLEAN, health_insurance_type: '', pension_type: '' });
    const r = await checkWorkerEntry(id, TODAY);
    expect(r.passed).toBe(true);
    expect(r.warnings).toEqual([
      { level: 'warning', category: '社会保険', message: '健康保険の種類が未記入です。' },
      { level: 'warning', category: '社会保険', message: '年金の種類が未記入です。' },
    ]);
  });

  it('keeps the finding order and fails on any error', async () => {
    const id = await seedWorker(company, { ...CLEAN, birth_date: '1950-01-01', health_check_date: '2024-01-01', pension_type: '' });
    await createQualification({ worker_id: id, qualification_name: '玉掛け', expiry_date: '2026-01-01' });
    const r = await checkWorkerEntry(id, TODAY);
    expect(r.passed).toBe(false);
    expect(r.warnings.map((f) => [f.level, f.category])).toEqual([
      ['warning', '年齢'],
      ['error', '健康診断'],
      ['error', '資格'],
      ['warning', '社会保険'],
    ]);
  });
});
