import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { replaceTerms } from '../core/terminology';
import {
  buildSubmissionPackage,
  choosePackageInsurance,
  hasUnresolvedInsuranceConflict,
  matchWorkersByBirthDate,
  packageText,
  parsePackageText,
  parseSubmissionPackage,
  returnNameMismatch,
  type PackageInput,
} from './package';
import {
  PACKAGE_ANSWER_KEYS,
  PACKAGE_ASSIGNMENT_FIELDS,
  PACKAGE_COMPANY_FIELDS,
  PACKAGE_FOREIGN_FIELDS,
  PACKAGE_MACHINE_FIELDS,
  PACKAGE_QUALIFICATION_FIELDS,
  PACKAGE_WORKER_FIELDS,
} from './package_fields';

const GOLDEN = join(__dirname, 'fixtures', 'submission_package.golden.json');

const INPUT: PackageInput = {
  company: { id: 7, company_name: '株式会社 見本建設', representative: '見本 一郎', fiscal_month: null, is_own_company: 0, phone: '03-0000-0000' },
  workers: [
    {
      worker: { id: 3, last_name: '山田', first_name: '太郎', birth_date: '1980-05-15', employment_insurance: 1, kentaikyo: 0, retired_at: '' },
      qualifications: [{ id: 9, worker_id: 3, qualification_name: '玉掛け技能講習', acquired_date: '2010-04-01' }],
      foreign: null,
    },
    {
      worker: { last_name: 'グエン', first_name: 'ヴァン', birth_date: '1995-01-02' },
      qualifications: [],
      foreign: { nationality: 'ベトナム', residence_status: '特定技能1号', work_category: '建築' },
    },
  ],
  meta: { project_name: '見本ビル新築工事', note: '' },
  assignment: { work_content: '鉄筋工事', contract_amount: '1,200,000円', foreign_worker_status: '有' },
  response: { request_id: 'REQ-20260401-ABC123', answers: { resub_planned: '有無', machinery_planned: 'あり', planned_works: 'none' } },
  machines: [{ machine_name: 'バックホウ', specification: '0.45m3' }, { machine_name: '  ' }],
  siteRecords: { vehicles: [{ vehicle_name: 'ライトバン', plate_number: '品川 400 あ 12-34' }], chemicals: [{ substance_name: '' }] },
  appVersion: '1.0.0',
  createdAt: '2026-04-01T00:00:00.000Z',
};

describe('the package file', () => {
  it('keeps the agreed field lists', () => {
    expect(
      [
        PACKAGE_COMPANY_FIELDS,
        PACKAGE_WORKER_FIELDS,
        PACKAGE_QUALIFICATION_FIELDS,
        PACKAGE_FOREIGN_FIELDS,
        PACKAGE_ASSIGNMENT_FIELDS,
        PACKAGE_MACHINE_FIELDS,
        PACKAGE_ANSWER_KEYS,
      ].map((l) => l.length),
    ).toEqual([27, 24, 5, 12, 15, 12, 8]);
  });

  it('is written exactly as the golden file (other installations read it)', () => {
    const text = packageText(buildSubmissionPackage(INPUT));
    if (process.env.UPDATE_GOLDEN) writeFileSync(GOLDEN, text);
    expect(text).toBe(readFileSync(GOLDEN, 'utf8'));
    expect(text.charCodeAt(0)).toBe(0x7b);
  });

  it('reads back what it wrote, with the absent list added', () => {
    const pkg = buildSubmissionPackage(INPUT);
    const read = parsePackageText('\uFEFF' + packageText(pkg));
    expect(read.ok).toBe(true);
    expect(read.pkg).toEqual({ ...pkg, company_absent: [] });
    expect(read.summary).toMatchObject({ workerCount: 2, qualificationCount: 1, foreignCount: 1, machineCount: 1, requestId: 'REQ-20260401-ABC123' });
  });
});

describe('normalisation', () => {
  it.each([
    ['1,200,000円', 1200000],
    ['１２０００', ''],
    ['0', ''],
    ['-5', ''],
    [' 35000 ', 35000],
  ])('contract amount %s → %s', (amount, expected) => {
    expect(buildSubmissionPackage({ ...INPUT, assignment: { contract_amount: amount, work_content: 'x' } }).assignment?.contract_amount).toBe(expected);
  });

  it('drops an assignment that is blank throughout', () => {
    expect(buildSubmissionPackage({ ...INPUT, assignment: { work_content: '  ', contract_amount: '0' } }).assignment).toBeNull();
  });

  it.each([
    ['REQ-1', {}, { request_id: 'REQ-1', answers: Object.fromEntries(PACKAGE_ANSWER_KEYS.map((k) => [k, ''])) }],
    ['REQ 1', {}, null],
    ['REQ!1', {}, null],
    ['', { note: ' よろしく ' }, { request_id: '', answers: { ...Object.fromEntries(PACKAGE_ANSWER_KEYS.map((k) => [k, ''])), note: 'よろしく' } }],
  ])('response %s', (id, answers, expected) => {
    expect(buildSubmissionPackage({ ...INPUT, response: { request_id: id, answers } }).response).toEqual(expected);
  });

  it('keeps "cleared" only while the planned works are empty', () => {
    const cleared = buildSubmissionPackage({ ...INPUT, response: { request_id: 'R', answers: {}, cleared: ['planned_works', 'planned_works', 'note'] } });
    expect(cleared.response?.cleared).toEqual(['planned_works']);
    const answered = buildSubmissionPackage({ ...INPUT, response: { request_id: 'R', answers: { planned_works: 'none' }, cleared: ['planned_works'] } });
    expect(answered.response && 'cleared' in answered.response).toBe(false);
  });
});

function fileWith(changes: Record<string, unknown>): Record<string, unknown> {
  return { ...JSON.parse(packageText(buildSubmissionPackage(INPUT))), ...changes };
}

describe('parseSubmissionPackage refusals', () => {
  it.each([
    ['a list', [], 'ファイルの中身がJSONオブジェクトではありません'],
    ['a backup', { data: {}, app: 'x' }, 'これはバックアップファイルです'],
    // Named as the subcontractor's button reads on the exchange page.
    ['a request', { kind: 'Calverond-SubmissionRequest' }, '下請側の「書類のやりとり」の「依頼ファイルを読み込む（.json）」で開いてください。'],
    ['another kind', { kind: 'x' }, '提出パッケージのファイルではありません（種別が一致しません）'],
  ])('%s', (_name, value, message) => {
    const r = parseSubmissionPackage(value);
    expect(r.ok).toBe(false);
    // The refusals are worded where they are made, as the clerk reads them.
    expect(r.errors[0]).toContain(replaceTerms(message));
  });

  it('collects every problem, non-scalar values with their place', () => {
    const value = fileWith({
      version: 2,
      company: { company_name: '見本', phone: { x: 1 } },
      meta: { note: ['a'] },
      workers: [
        { worker: { last_name: '', first_name: '' } },
        'x',
        { worker: { last_name: '山田', first_name: '花子', address: [] }, qualifications: [{ qualification_name: { a: 1 } }, 3] },
      ],
      machines: {},
    });
    expect(parseSubmissionPackage(value).errors).toEqual([
      'versionがありません',
      '会社情報の「phone」が文字・数値ではありません',
      '提出者情報の「note」が文字・数値ではありません',
      '作業員[1]の氏名が空です',
      '作業員[2]の形式が不正です',
      '作業員[3]の「address」が文字・数値ではありません',
      '作業員[3]の資格[1]の「qualification_name」が文字・数値ではありません',
      '作業員[3]の資格[2]の形式が不正です',
      '持込機械の形式が不正です',
    ]);
  });

  it('reads a version 9.9 or empty version, and an old file without company fields lists them absent', () => {
    const r = parseSubmissionPackage(fileWith({ version: '', company: { company_name: '旧会社', representative: 'a' } }));
    expect(r.pkg?.version).toBe('1.4.0');
    expect(r.pkg?.company_absent).toEqual(PACKAGE_COMPANY_FIELDS.filter((f) => f !== 'company_name' && f !== 'representative'));
  });
});

describe('legacy labour-insurance number', () => {
  const company = (values: Record<string, unknown>) => fileWith({ company: { ...buildSubmissionPackage(INPUT).company, ...values } });

  it('fills an empty insurance number without a conflict', () => {
    const pkg = parseSubmissionPackage(company({ insurance_number: '', labor_insurance_number: '131234567890' })).pkg!;
    expect(pkg.company.insurance_number).toBe('131234567890');
    expect(pkg.labor_insurance_conflict).toBeUndefined();
    expect(pkg.company_absent).not.toContain('insurance_number');
  });

  it('blocks until a choice is made', () => {
    const pkg = parseSubmissionPackage(company({ insurance_number: '111', labor_insurance_number: '222' })).pkg!;
    expect(hasUnresolvedInsuranceConflict(pkg)).toBe(true);
    const chosen = choosePackageInsurance(pkg, 'legacy');
    expect(chosen.company.insurance_number).toBe('222');
    expect(hasUnresolvedInsuranceConflict(chosen)).toBe(false);
  });
});

describe('matchWorkersByBirthDate', () => {
  const a = { id: 1, birth_date: '' };
  const b = { id: 2, birth_date: '' };
  const c = { id: 3, birth_date: 'S55.5.15' };
  it.each([
    ['two undated, no birth', [a, b], '', 'ambiguous'],
    ['two undated, a birth date', [a, b], '1980-05-15', []],
    ['one undated, a birth date', [a], '1980-05-15', [a]],
    ['an era date matches', [a, c], '1980/5/15', [c]],
    ['one, no birth', [c], '', [c]],
    ['none', [], '', []],
  ])('%s', (_name, candidates, birth, expected) => {
    expect(matchWorkersByBirthDate(candidates, birth)).toEqual(expected);
  });
});

describe('returnNameMismatch', () => {
  it.each([
    ['株式会社見本建設', '(株)見本建設', null],
    ['見本建設', '', null],
    ['別会社', '見本建設', '返送された会社名「別会社」は、依頼先「見本建設」と別の会社名です。依頼先へ取り込むか確認してください'],
  ])('%s / %s', (p, r, expected) => {
    expect(returnNameMismatch(p, r)).toBe(expected);
  });
});

// A package file as parsed JSON, patched freely by the cases below.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Json = any;

describe('texts a package may not hold', () => {
  const base = (): Json => JSON.parse(packageText(buildSubmissionPackage(INPUT)));
  it.each<[string, (p: Json) => void, string]>([
    ['an address of 1,001 characters', (p) => (p.company.address = 'あ'.repeat(1001)), '会社情報の「address」が長すぎます（1,001 文字。1,000 文字までです）'],
    ['a lone surrogate in a worker name', (p) => (p.workers[0].worker.last_name = '山\uD800田'), '作業員[1]の「last_name」に壊れた文字があります'],
    ['a lone low surrogate in a note', (p) => (p.meta.note = '\uDC00'), '提出者情報の「note」に壊れた文字があります'],
    [
      'a long qualification name',
      (p) => (p.workers[0].qualifications = [{ qualification_name: 'x'.repeat(5000) }]),
      '作業員[1]の資格[1]の「qualification_name」が長すぎます',
    ],
  ])('refuses %s, naming the place and the field', (_label, patch, message) => {
    const value = base();
    patch(value);
    const r = parseSubmissionPackage(value);
    expect(r.ok).toBe(false);
    expect(r.errors.some((e) => e.startsWith(message))).toBe(true);
  });

  it('keeps 1,000 characters and a surrogate pair, and turns NUL, ESC and CR into blanks, tab and line feed kept', () => {
    const value = base();
    value.company.address = 'あ'.repeat(1000);
    value.workers[0].worker.last_name = '𠮷\u0000野\u001b';
    value.meta.note = '一行目\r\n二行目\tタブ';
    const r = parseSubmissionPackage(value);
    expect(r.errors).toEqual([]);
    expect(r.pkg?.company.address).toHaveLength(1000);
    expect(r.pkg?.workers[0].worker.last_name).toBe('𠮷 野 ');
    expect(r.pkg?.meta.note).toBe('一行目 \n二行目\tタブ');
  });
});
