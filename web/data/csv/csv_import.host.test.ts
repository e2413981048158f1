// CSV imports against the real test host: files written by this test (with
// iconv for the legacy encodings), the open dialog answered through the
// host's queue, rows and automatic copies read back from the host.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import { getDb } from '../connection';
import { useOwnHostForFile } from '../testing/hosts';
import { queueDialogAnswers } from '../backup/testing/host';
import { COMPANY_CSV_HEADERS, QUALIFICATION_CSV_HEADERS, WORKER_CSV_HEADERS } from './csv_format';
import { CSV_MAX_BYTES, importCompaniesCsv, importQualificationsCsv, importWorkersCsv, type CsvImportResult } from './csv_import';

const host = useOwnHostForFile();
let serial = 0;

function writeCsv(content: string | Uint8Array): string {
  serial += 1;
  const path = join(host.home, `in-${serial}.csv`);
  writeFileSync(path, typeof content === 'string' ? content : Buffer.from(content));
  return path;
}

function iconv(text: string, to: string): Uint8Array {
  return new Uint8Array(execFileSync('iconv', ['-f', 'UTF-8', '-t', to], { input: text }));
}

function importCopies(): string[] {
  const dir = join(host.appData, 'backups');
  return existsSync(dir) ? readdirSync(dir).filter((n) => n.startsWith('before-import_')) : [];
}

async function run(
  importer: typeof importCompaniesCsv,
  content: string | Uint8Array,
  confirm: (notices: string[]) => Promise<boolean> = () => Promise.resolve(true),
): Promise<CsvImportResult | null> {
  await queueDialogAnswers(host, [writeCsv(content)]);
  return await importer(confirm);
}

async function rows<T = Record<string, unknown>>(sql: string, values: unknown[] = []): Promise<T[]> {
  return await (await getDb()).select<T>(sql, values as never[]);
}

async function reset(): Promise<void> {
  const db = await getDb();
  for (const t of ['qualifications', 'foreign_worker_info', 'project_workers', 'workers', 'project_companies', 'companies'])
    await db.execute(`DELETE FROM ${t}`);
  rmSync(join(host.appData, 'backups'), { recursive: true, force: true });
}

beforeEach(reset);

const COMPANY_FILE = '会社名,代表者,電話番号\r\n見本建設,山田 一郎,03-0000-0000\r\n試作工業,佐藤 二郎,';

describe('encodings', () => {
  it.each([
    ['UTF-8 with BOM', Uint8Array.from([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(COMPANY_FILE)])],
    ['UTF-8 without BOM', new TextEncoder().encode(COMPANY_FILE)],
    ['UTF-16LE with BOM', Uint8Array.from([0xff, 0xfe, ...iconv(COMPANY_FILE, 'UTF-16LE')])],
    ['UTF-16BE with BOM', Uint8Array.from([0xfe, 0xff, ...iconv(COMPANY_FILE, 'UTF-16BE')])],
    ['Shift_JIS as spreadsheets write it', iconv(COMPANY_FILE, 'CP932')],
    ['EUC-JP', iconv(COMPANY_FILE, 'EUC-JP')],
  ])('%s', async (_name, bytes) => {
    const result = await run(importCompaniesCsv, bytes);
    expect(result).toEqual({ success: 2, skipped: 0, errors: [], notes: [] });
    expect(await rows('SELECT company_name, representative, phone FROM companies ORDER BY id')).toEqual([
      { company_name: '見本建設', representative: '山田 一郎', phone: '03-0000-0000' },
      { company_name: '試作工業', representative: '佐藤 二郎', phone: '' },
    ]);
    expect(importCopies()).toHaveLength(1);
  });
});

describe('whole-file refusals: one error, refused, nothing inserted, no copy', () => {
  it.each([
    ['garbage bytes', Uint8Array.from([0x82, 0xff, 0xfd, 0x80, 0xa0, 0xff, 0x2c, 0x0a, 0x81]), /^文字化けしているため取り込んでいません/],
    ['only a header', '会社名,代表者\r\n', /^データ行がありません$/],
    ['an unclosed quote', '会社名,代表者\r\nA,B\r\n"C,D\r\nE,F', /^行3: 「"」で始まった値が閉じられていません。取り込んでいません。$/],
    ['a duplicate header', '会社名,代表者,会社名\r\nA,B,C', /^1行目の見出しが重複しています（「会社名」）/],
    ['a worker file', `${WORKER_CSV_HEADERS.join(',')}\r\n見本,太郎`, /^これは作業員の CSV です。1行目の見出しが会社の CSV と違うため/],
  ])('%s', async (_name, content, message) => {
    const result = await run(importCompaniesCsv, content);
    expect(result?.refused).toBe(true);
    expect(result?.success).toBe(0);
    expect(result?.errors).toHaveLength(1);
    expect(result?.errors[0]).toMatch(message);
    expect(await rows('SELECT id FROM companies')).toEqual([]);
    expect(importCopies()).toEqual([]);
  });

  it('does not read a file over 32 MB at all', async () => {
    const path = writeCsv(COMPANY_FILE);
    truncateSync(path, CSV_MAX_BYTES + 1);
    await queueDialogAnswers(host, [path]);
    const result = await importCompaniesCsv(() => Promise.resolve(true));
    expect(result).toEqual({
      success: 0,
      skipped: 0,
      errors: ['CSVファイルが大きすぎるため、読み込んでいません（32.0 MB。上限 32 MB）。分けて保存し直してください。'],
      notes: [],
      refused: true,
    });
    expect(importCopies()).toEqual([]);
  });

  it('a cancelled dialog or a declined header question is null, with no copy', async () => {
    await queueDialogAnswers(host, [null]);
    expect(await importCompaniesCsv(() => Promise.resolve(true))).toBeNull();
    let asked: string[] = [];
    const result = await run(importCompaniesCsv, '会社名称,代表者名\r\nA,B', (notices) => {
      asked = notices;
      return Promise.resolve(false);
    });
    expect(result).toBeNull();
    expect(asked).toEqual(['「会社名称」を「会社名」として読みました', '「代表者名」を「代表者」として読みました']);
    expect(importCopies()).toEqual([]);
    expect(await rows('SELECT id FROM companies')).toEqual([]);
  });
});

describe('companies', () => {
  it('skips empty rows and known names, reports too-wide rows, notes dates and ids, keeps guarded formulas', async () => {
    const file = [
      COMPANY_CSV_HEADERS.join(','),
      `'=SUM(A1),代表,,,,,,,そのうち,,,,,1.23457E+13`,
      ',,,',
      'X,Y,1,2,3,4,5,6,R8.4.1,,,,,1234567890123,extra',
      'Z,W,,,,,,,2027/3/31,,,,,12345678901234',
      `'=SUM(A1),重複`,
    ].join('\r\n');
    const result = await run(importCompaniesCsv, file);
    expect(result).toEqual({
      success: 2,
      skipped: 2,
      errors: [expect.stringMatching(/^行4: 列が多すぎるため取り込んでいません（見出しは14列、この行は15列）/)],
      notes: [
        '行2: 許可期限「そのうち」を日付として読めません（そのまま取り込みました。ホームに「日付を確認」と出ます）',
        '行2: CCUS事業者ID「1.23457E+13」は Excel で保存したときに崩れた形（指数表記）のため取り込んでいません。画面で 14 桁の番号を入れ直してください',
      ],
    });
    expect(await rows('SELECT company_name, license_expiry, ccus_jigyousha_id FROM companies ORDER BY id')).toEqual([
      { company_name: '=SUM(A1)', license_expiry: 'そのうち', ccus_jigyousha_id: '' },
      { company_name: 'Z', license_expiry: '2027-03-31', ccus_jigyousha_id: '12345678901234' },
    ]);
  });

  it('a second import of the same file adds nothing and saves a copy of its own', async () => {
    await run(importCompaniesCsv, COMPANY_FILE);
    const again = await run(importCompaniesCsv, COMPANY_FILE);
    expect(again).toEqual({ success: 0, skipped: 2, errors: [], notes: [] });
    expect(importCopies()).toHaveLength(2);
  });
});

describe('workers', () => {
  const HEAD = '氏名,フリガナ,所属会社名,誕生日';

  it('reads aliases and split names after the question; creates an unknown employer', async () => {
    const notices: string[][] = [];
    const result = await run(importWorkersCsv, `${HEAD},雇用保険,建退共\r\n見本　太郎,ミホン タロウ,新規建設,S55.5.15,なし,○\r\n`, (n) => {
      notices.push(n);
      return Promise.resolve(true);
    });
    expect(notices[0]).toContain('「氏名」を「姓・名」として読みました（姓と名を空白で分けます）');
    expect(result).toEqual({
      success: 1,
      skipped: 0,
      errors: [],
      notes: ['行2: 会社「新規建設」を代表者名なしで自動作成しました。後で会社から補完してください。'],
    });
    expect(
      await rows(
        'SELECT w.last_name, w.first_name, w.first_name_kana, w.birth_date, w.employment_insurance, w.kentaikyo, c.representative FROM workers w JOIN companies c ON c.id = w.company_id',
      ),
    ).toEqual([
      { last_name: '見本', first_name: '太郎', first_name_kana: 'タロウ', birth_date: '1980-05-15', employment_insurance: 0, kentaikyo: 1, representative: '' },
    ]);
  });

  it('refuses the whole file for a name without a blank', async () => {
    const result = await run(importWorkersCsv, `${HEAD}\r\n見本 太郎,ミホン タロウ,A,\r\n見本太郎,ミホン タロウ,A,`);
    expect(result).toMatchObject({ refused: true, errors: ['行3: 氏名・カナは姓と名を空白で分けてください。取り込んでいません。'] });
    expect(await rows('SELECT id FROM workers')).toEqual([]);
  });

  it.each([
    ['no column', '', '', 1, ['雇用保険の列が無い CSV のため、全員「あり」で取り込みました。違う人は作業員の編集で直してください']],
    ['empty', ',雇用保険', ',', 1, ['行2: 雇用保険が空欄のため「あり」で取り込みました']],
    ['unreadable', ',雇用保険', ',たぶん', 1, ['行2: 雇用保険「たぶん」を読めないため「あり」で取り込みました（あり／なし で書いてください）']],
    ['no', ',雇用保険', ',未加入', 0, []],
  ])('employment insurance: %s', async (_name, head, value, stored, notes) => {
    await (await getDb()).execute("INSERT INTO companies (company_name, representative) VALUES ('A社', 'x')");
    const result = await run(importWorkersCsv, `${HEAD}${head}\r\n見本 太郎,ミホン タロウ,A社,1980-01-01${value}`);
    expect(result?.notes).toEqual(notes);
    expect(await rows('SELECT employment_insurance FROM workers')).toEqual([{ employment_insurance: stored }]);
  });

  it('tells namesakes of the same birth date apart by employer, and refuses an ambiguous employer', async () => {
    const db = await getDb();
    await db.execute("INSERT INTO companies (company_name, representative) VALUES ('A社', 'x'), ('B社', 'y'), ('重複社', 'p'), ('重複社', 'q')");
    const file = `${HEAD}\r\n見本 太郎,ミホン タロウ,A社,1980-01-01\r\n見本 太郎,ミホン タロウ,B社,1980-01-01\r\n見本 太郎,ミホン タロウ,A社,1980/1/1\r\n見本 次郎,ミホン ジロウ,重複社,\r\n見本 三郎,ミホン サブロウ,,`;
    const result = await run(importWorkersCsv, file);
    expect(result).toEqual({
      success: 2,
      skipped: 1,
      errors: [
        '行5: 同じ名前の会社「重複社」が2社あるため、どの会社の作業員か決められず取り込んでいません。会社で重複を確かめてください',
        '行6: 会社「」が見つかりません',
      ],
      notes: ['雇用保険の列が無い CSV のため、全員「あり」で取り込みました。違う人は作業員の編集で直してください'],
    });
  });

  it('an unreadable birth date is stored blank and matched as a blank: the same file again adds nobody', async () => {
    const file = `${HEAD}\r\n見本 太郎,ミホン タロウ,A社,昭和?年\r\n見本 次郎,ミホン ジロウ,A社,\r\n見本 三郎,ミホン サブロウ,A社,S55.5.15`;
    const first = await run(importWorkersCsv, file);
    expect(first).toMatchObject({ success: 3, skipped: 0, errors: [] });
    expect(first?.notes).toContain('行2: 生年月日「昭和?年」を日付として読めないため空欄で取り込みました');
    const again = await run(importWorkersCsv, file);
    expect(again).toEqual({ success: 0, skipped: 3, errors: [], notes: [] });
    expect(await rows('SELECT first_name, birth_date FROM workers ORDER BY id')).toEqual([
      { first_name: '太郎', birth_date: '' },
      { first_name: '次郎', birth_date: '' },
      { first_name: '三郎', birth_date: '1980-05-15' },
    ]);
  });
});

describe('qualifications', () => {
  beforeEach(async () => {
    const db = await getDb();
    await db.execute("INSERT INTO companies (id, company_name, representative) VALUES (1, 'A社', 'x'), (2, 'B社', 'y')");
    await db.execute(
      "INSERT INTO workers (id, company_id, last_name, first_name, last_name_kana, first_name_kana, birth_date) VALUES (1, 1, '見本', '太郎', '', '', '1980-01-01'), (2, 2, '見本', '太郎', '', '', '1980-01-01'), (3, 1, '試作', '健一', '', '', '1990-02-02')",
    );
  });

  it.each([
    ['見本,太郎,玉掛け,,,,,1980-01-01,Ａ 社', null],
    [
      '見本,太郎,玉掛け,,,,,,',
      '行2: 同じ氏名の作業員「見本 太郎」が2人いるため、どの人の資格か決められず取り込んでいません。「生年月日」か「所属会社」の列に書いてください',
    ],
    [
      '見本,太郎,玉掛け,,,,,1980-01-01,',
      '行2: 同じ氏名の作業員「見本 太郎」が2人いるため、どの人の資格か決められず取り込んでいません。「生年月日」か「所属会社」の列に書いてください',
    ],
    ['見本,花子,玉掛け,,,,,,', '行2: 作業員「見本 花子」が見つかりません'],
    ['見本,太郎,玉掛け,,,,,1999-09-09,A社', '行2: 作業員「見本 太郎」（生年月日 1999-09-09）が見つかりません'],
    ['見本,太郎,玉掛け,,,,,,C社', '行2: 作業員「見本 太郎」（所属会社 C社）が見つかりません'],
  ])('%s', async (line, error) => {
    const result = await run(importQualificationsCsv, `${QUALIFICATION_CSV_HEADERS.join(',')}\r\n${line}`);
    expect(result?.errors).toEqual(error ? [error] : []);
    expect((await rows('SELECT worker_id FROM qualifications')).map((r) => r.worker_id)).toEqual(error ? [] : [1]);
  });

  it('refuses same name, birth date and employer with the count', async () => {
    await (await getDb()).execute('UPDATE workers SET company_id = 1 WHERE id = 2');
    const result = await run(importQualificationsCsv, `${QUALIFICATION_CSV_HEADERS.join(',')}\r\n見本,太郎,玉掛け,,,,,1980-01-01,A社`);
    expect(result?.errors).toEqual([
      '行2: 同じ氏名・生年月日・所属会社の作業員「見本 太郎」が2人いるため、取り込んでいません。作業員の一覧で重複を確かめてください',
    ]);
  });

  it('blanks an unreadable acquired date, keeps an unreadable expiry, skips a repeat', async () => {
    const file = `${QUALIFICATION_CSV_HEADERS.join(',')}\r\n試作,健一,足場,特別教育,いつか,近いうち,No.1,,\r\n試作,健一,足場,,,,,,`;
    const result = await run(importQualificationsCsv, file);
    expect(result).toEqual({
      success: 1,
      skipped: 1,
      errors: [],
      notes: [
        '行2: 取得日「いつか」を日付として読めないため空欄で取り込みました',
        '行2: 有効期限「近いうち」を日付として読めません（そのまま取り込みました。ホームに「日付を確認」と出ます）',
      ],
    });
    expect(await rows('SELECT qualification_type, acquired_date, expiry_date, certificate_number FROM qualifications')).toEqual([
      { qualification_type: '特別教育', acquired_date: '', expiry_date: '近いうち', certificate_number: 'No.1' },
    ]);
  });
});
