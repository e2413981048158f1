// List export against the real test host, each file read back by an
// independent reader: python's csv module, iconv, openpyxl, poppler, qpdf.
// The round trip imports host A's exported lists into a fresh host B.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { getDb } from '../data/connection';
import { importCompaniesCsv, importQualificationsCsv, importWorkersCsv } from '../data/csv/csv_import';
import { queueDialogAnswers } from '../data/backup/testing/host';
import { useHost, useOwnHostForFile } from '../data/testing/hosts';
import { WORKER_COLUMN_ORDER } from '../data/csv/csv_format';
import { buildListData, exportList, shiftJisIssueLines, type ListData } from './list_export';
import { convertWithLibreOffice } from '../exchange/testing/libre_office';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfWords, qpdfCheck, renderPages } from './testing/pdf_tools';

const host = useOwnHostForFile();
let serial = 0;

function target(ext: string): string {
  serial += 1;
  return join(host.home, `out-${serial}.${ext}`);
}

const PY_CSV = `
import csv, io, json, sys
raw = open(sys.argv[1], 'rb').read()
text = raw.decode('utf-8-sig')
print(json.dumps({'bom': raw[:3] == b'\\xef\\xbb\\xbf', 'crlf': text.count('\\r\\n'), 'final': text.endswith('\\n'), 'rows': list(csv.reader(io.StringIO(text, newline='')))}))
`;

const PY_XLSX = `
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = [[(c.value, c.data_type) for c in r] for r in ws.iter_rows()]
print(json.dumps({
  'sheets': wb.sheetnames,
  'freeze': ws.freeze_panes,
  'bold': [c.font.b for c in ws[1]],
  'fill': [c.fill.fgColor.rgb for c in ws[1]],
  'widths': [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width for i in range(ws.max_column)],
  'types': sorted({t for r in rows for (_, t) in r if _ is not None}),
  'rows': [[v for (v, _) in r] for r in rows],
}))
`;

function python(script: string, path: string): Record<string, unknown> {
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, path], { encoding: 'utf8' })) as Record<string, unknown>;
}

async function seed(): Promise<void> {
  const db = await getDb();
  for (const t of ['qualifications', 'project_workers', 'workers', 'project_companies', 'projects', 'companies']) await db.execute(`DELETE FROM ${t}`);
  await db.execute(
    "INSERT INTO companies (id, company_name, representative, address, ccus_jigyousha_id, license_expiry) VALUES (1, 'A社', '=1+1', '東京都, 千代田区', '12345678901234', '2027-03-31'), (2, 'B社 \"本店\"', '@admin', '二行\n目', '', '')",
  );
  await db.execute(
    'INSERT INTO workers (id, company_id, last_name, first_name, last_name_kana, first_name_kana, birth_date, employment_insurance, kentaikyo, chutaikyo, ccus_id, blood_type) VALUES ' +
      "(1, 1, '見本', '太郎', 'ミホン', 'タロウ', '1980-05-15', 1, 1, 0, '10000000000001', 'A'), " +
      "(2, 2, '見本', '太郎', 'ミホン', 'タロウ', '1980-05-15', 0, 0, 1, '', ''), " +
      "(3, 1, '𠮷田', '花子', 'ヨシダ', 'ハナコ', '1990-01-02', 1, 0, 0, '', '-')",
  );
  await db.execute(
    'INSERT INTO qualifications (worker_id, qualification_name, qualification_type, acquired_date, expiry_date, certificate_number) VALUES ' +
      "(1, '玉掛け技能講習', '技能講習', '2020-06-15', '', '+1'), (2, '玉掛け技能講習', '技能講習', '2021-01-01', '2031-01-01', ''), (3, '足場特別教育😀', '特別教育', '', '', '')",
  );
}

beforeAll(() => useNodeFonts());
beforeEach(async () => {
  useHost(host);
  await seed();
});

describe('CSV', () => {
  it('UTF-8 with BOM, CR LF between lines, no final break, formula guard, quoting', async () => {
    const path = target('csv');
    await queueDialogAnswers(host, [path]);
    expect(await exportList('companies', 'csv')).toBe(path);
    const read = python(PY_CSV, path) as { bom: boolean; crlf: number; final: boolean; rows: string[][] };
    expect(read.bom).toBe(true);
    expect(read.final).toBe(false);
    expect(read.rows[0][0]).toBe('会社名');
    expect(read.rows.slice(1).map((r) => r.slice(0, 4))).toEqual([
      ['A社', "'=1+1", '', '東京都, 千代田区'],
      ['B社 "本店"', "'@admin", '', '二行\n目'],
    ]);
    // two line breaks between the three records, and the one inside a quoted value is a bare LF
    expect(read.crlf).toBe(2);
  });

  it('Shift_JIS: lists the lost characters; declined writes nothing; accepted writes "?"', async () => {
    const asked: string[][] = [];
    const declined = await exportList('qualifications', 'csv', {
      encoding: 'shift_jis',
      confirmLoss: async (list: ListData) => {
        asked.push(await shiftJisIssueLines(list));
        return false;
      },
    });
    expect(declined).toBeNull();
    expect(asked[0]).toEqual(['行4・1列目「作業員姓」: 𠮷（1文字）', '行4・3列目「資格名」: 😀（1文字）']);

    const accepted = target('csv');
    await queueDialogAnswers(host, [accepted]);
    expect(await exportList('qualifications', 'csv', { encoding: 'shift_jis', confirmLoss: () => Promise.resolve(true) })).toBe(accepted);
    const text = execFileSync('iconv', ['-f', 'CP932', '-t', 'UTF-8', accepted], { encoding: 'utf8' });
    expect(text.split('\r\n')[3]).toBe('?田,花子,足場特別教育?,特別教育,,,,1990-01-02,A社');
  });

  it.each([
    ['an ideographic variation selector', '葛\u{E0100}西', 'U+E0100'],
    ['a standard variation selector', '辻\uFE00', 'U+FE00'],
    ['a zero-width joiner', '山\u200D田', 'U+200D'],
    ['a word joiner', '山\u2060田', 'U+2060'],
    ['a combining accent', 'Jose\u0301', 'U+0301'],
    ['a soft hyphen', 'ab\u00ADc', 'U+00AD'],
    ['a visible character stays itself', '𠮷野', '𠮷'],
  ])('Shift_JIS question: %s', async (_name, value, shown) => {
    const list: ListData = { title: '試験', filenameBase: '試験', headers: ['姓'], rows: [[value]] };
    expect(await shiftJisIssueLines(list)).toEqual([`行2・1列目「姓」: ${shown}（1文字）`]);
  });

  it('without a loss question, a Shift_JIS export of lost characters is refused by the encoder', async () => {
    await expect(exportList('qualifications', 'csv', { encoding: 'shift_jis' })).rejects.toMatch('Shift_JISで出せない文字があります');
  });

  it('a cancelled save dialog writes nothing', async () => {
    await queueDialogAnswers(host, [null]);
    expect(await exportList('workers', 'csv')).toBeNull();
  });
});

describe('spreadsheet', () => {
  it('one sheet by the title, bold filled header, widths, frozen first row, strings only', async () => {
    const path = target('xlsx');
    await queueDialogAnswers(host, [path]);
    await exportList('workers', 'xlsx');
    const book = python(PY_XLSX, path) as {
      sheets: string[];
      freeze: string;
      bold: boolean[];
      fill: string[];
      widths: number[];
      types: string[];
      rows: (string | null)[][];
    };
    expect(book.sheets).toEqual(['作業員']);
    expect(book.freeze).toBe('A2');
    expect(book.bold.every(Boolean)).toBe(true);
    expect(new Set(book.fill)).toEqual(new Set(['FFE8F0E8']));
    // 姓: 2 characters (𠮷田 counts as two code points) + 2 → 8 at least; 雇用保険(あり/なし): 11 + 2 = 13
    expect(book.widths[0]).toBe(8);
    expect(book.widths[16]).toBe(13);
    expect(book.types).toEqual(['s']);
    expect(book.rows).toHaveLength(4);
    expect(book.rows[1]?.[16]).toBe('あり');
  });
});

/** The longest text a spreadsheet cell holds; a comma, a quotation mark and a line break inside, so CSV quoting is crossed too. */
const LONGEST_CELL = `長い備考, "引用"\n${'あい'.repeat(20_000)}`.slice(0, 32_767);

describe('32,767-character cells', () => {
  it('a CSV carries the cell whole, and importing the file gives back the same text', async () => {
    const db = await getDb();
    await db.execute('UPDATE workers SET address = $1 WHERE id = 3', [LONGEST_CELL]);
    const path = target('csv');
    await queueDialogAnswers(host, [path]);
    await exportList('workers', 'csv');
    const read = python(PY_CSV, path) as { rows: string[][] };
    const address = WORKER_COLUMN_ORDER.indexOf('address');
    expect(read.rows.slice(1).map((r) => r[address].length)).toEqual([0, 0, LONGEST_CELL.length]);
    expect(read.rows[3][address]).toBe(LONGEST_CELL);

    await db.execute('DELETE FROM qualifications; DELETE FROM workers');
    await queueDialogAnswers(host, [path]);
    const result = await importWorkersCsv(() => Promise.resolve(true));
    expect(result?.errors).toEqual([]);
    expect(result?.success).toBe(3);
    const back = await db.select<{ address: string }>("SELECT address FROM workers WHERE last_name = '𠮷田'");
    expect(back).toEqual([{ address: LONGEST_CELL }]);
  });

  it('a spreadsheet holds the cell whole in a column no wider than 40, and a PDF prints as much of it as a page holds', async () => {
    const db = await getDb();
    await db.execute('UPDATE companies SET address = $1 WHERE id = 1', [LONGEST_CELL]);
    const book = target('xlsx');
    await queueDialogAnswers(host, [book]);
    await exportList('companies', 'xlsx');
    const read = python(PY_XLSX, book) as { widths: number[]; rows: (string | null)[][] };
    expect(read.rows[1][3]).toBe(LONGEST_CELL);
    expect(read.widths[3]).toBe(40);

    const pdf = target('pdf');
    await queueDialogAnswers(host, [pdf]);
    await exportList('companies', 'pdf');
    // The row takes a page of its own (the next one follows on the second) and is cut only where that page ends.
    expect(pdfInfo(pdf).pages).toBe(2);
    qpdfCheck(pdf);
    const first = pdfWords(pdf)
      .filter((w) => w.page === 1)
      .map((w) => w.text);
    expect(first).toContain('A社');
    const printed = first.join('');
    expect(printed.length).toBeLessThan(LONGEST_CELL.length);
    expect(printed.match(/…/g)).toHaveLength(1);
  });
});

describe('rows as SQLite holds them', () => {
  it('keeps the sort order, writes whole and fractional numbers as their digits, and reads a BLOB as its text', async () => {
    const db = await getDb();
    await db.execute('DELETE FROM qualifications; DELETE FROM workers');
    await db.execute(
      'INSERT INTO workers (id, company_id, last_name, first_name, birth_date, experience_years, ccus_level, address, employment_insurance) VALUES ' +
        "(10, 1, '佐藤', '次郎', '1985-01-01', 2.5, 3, CAST('東京都' AS BLOB), 0), " +
        "(11, 1, '佐藤', '一郎', '1985-01-01', 12, NULL, NULL, 1), " +
        "(9, 2, '佐藤', '次郎', '1970-01-01', NULL, NULL, '', NULL)",
    );
    const list = await buildListData('workers');
    const pick = (name: string) => list.rows.map((r) => r[WORKER_COLUMN_ORDER.indexOf(name as (typeof WORKER_COLUMN_ORDER)[number])]);
    expect(pick('first_name')).toEqual(['一郎', '次郎', '次郎']);
    expect(pick('company_name')).toEqual(['A社', 'B社 "本店"', 'A社']);
    expect(pick('experience_years')).toEqual(['12', '', '2.5']);
    expect(pick('ccus_level')).toEqual(['', '', '3']);
    expect(pick('address')).toEqual(['', '', '東京都']);
    expect(pick('employment_insurance')).toEqual(['あり', 'なし', 'なし']);
  });
});

describe.skipIf(!existsSync('/usr/bin/soffice'))('spreadsheet read by LibreOffice', () => {
  it('shows every cell as the list has it: formula-like texts stay text, dates stay as written, line breaks kept', async () => {
    const path = target('xlsx');
    await queueDialogAnswers(host, [path]);
    await exportList('companies', 'xlsx');
    const out = join(host.home, `lo-${serial}`);
    convertWithLibreOffice(path, 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false', out, join(host.home, 'lo-profile'));
    const [csv] = readdirSync(out);
    const read = python(PY_CSV.replace("decode('utf-8-sig')", "decode('utf-8')"), join(out, csv)) as { rows: string[][] };
    const list = await buildListData('companies');
    expect(read.rows).toEqual([list.headers, ...list.rows]);
    expect(read.rows[1][1]).toBe('=1+1');
    expect(read.rows[1][8]).toBe('2027-03-31');
  });
});

describe('PDF', () => {
  it('61 rows: three A4 landscape pages of 30, 30 and 1 rows, fonts embedded, structure sound', async () => {
    const db = await getDb();
    for (let i = 0; i < 59; i++) {
      await db.execute("INSERT INTO companies (company_name, representative) VALUES ($1, 'r')", [`行会社${String(i).padStart(3, '0')}`]);
    }
    const path = target('pdf');
    await queueDialogAnswers(host, [path]);
    await exportList('companies', 'pdf');
    const info = pdfInfo(path);
    expect(info.pages).toBe(3);
    expect(info.sizes.every(([w, h]) => Math.round(w) === 842 && Math.round(h) === 595)).toBe(true);
    const words = pdfWords(path);
    const perPage = [1, 2, 3].map((p) => words.filter((w) => w.page === p && /^(行会社\d{3}|A社|B社)$/.test(w.text)).length);
    expect(perPage).toEqual([30, 30, 1]);
    expect(words.filter((w) => w.text === '全61件')).toHaveLength(3);
    expect(pdfFonts(path).every((f) => f.emb === 'yes')).toBe(true);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
  });

  // Equal widths split a birth date over two lines (「1977-09-1」 then 「8」, read as
  // 1 September) and the 14-digit ID too, and cut company names.
  it('the worker list: dates and IDs never split inside a cell, every name whole', async () => {
    const db = await getDb();
    const legal = '𠮷野葛󠄀飾総合建設工業株式会社グローバルエンジニアリング関東甲信越統括支店本部';
    await db.execute('UPDATE companies SET company_name = $1 WHERE id = 1', [legal]);
    await db.execute(
      "UPDATE workers SET birth_date = '1977-09-18', ccus_id = '12345678901234', address = $1, emergency_contact = '葛󠄀西 花子（妻）', phone = '090-1234-5678' WHERE id = 1",
      ['東京都葛󠄀飾区東金町一丁目2番3号\n𠮷野ハイツ203号室'],
    );
    const path = target('pdf');
    await queueDialogAnswers(host, [path]);
    await exportList('workers', 'pdf');
    renderPages(path, 'list-workers', 100);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    expect(pdfFonts(path).every((f) => f.emb === 'yes' && f.uni === 'yes')).toBe(true);
    const words = pdfWords(path);
    const texts = words.map((w) => w.text);
    // Each identifier is one word of poppler's: printed on one line, in one piece.
    for (const value of ['1977-09-18', '12345678901234', '1980-05-15', '1990-01-02', '090-1234-5678']) expect(texts, value).toContain(value);
    const flat = execFileSync('pdftotext', [path, '-'], { encoding: 'utf8' }).replace(/\s/g, '');
    expect(flat).not.toContain('…');
    for (const value of [legal, '葛󠄀西花子（妻）', '東京都葛󠄀飾区東金町一丁目2番3号', '𠮷野ハイツ203号室']) expect(flat, value).toContain(value);
    for (const w of words) expect(w.xMax, w.text).toBeLessThanOrEqual(841.89 - 40 + 0.6);
  });

  it('an empty list prints its one line', async () => {
    await (await getDb()).execute('DELETE FROM qualifications');
    const path = target('pdf');
    await queueDialogAnswers(host, [path]);
    await exportList('qualifications', 'pdf');
    expect(pdfWords(path).some((w) => w.text === '（データがありません）')).toBe(true);
  });
});

describe('project lists and file names', () => {
  it('keeps to the project and prefixes title and file name', async () => {
    const db = await getDb();
    await db.execute("INSERT INTO projects (id, project_name) VALUES (7, 'ビル/新築')");
    await db.execute("INSERT INTO project_companies (project_id, company_id, role) VALUES (7, 1, '元請')");
    await db.execute('INSERT INTO project_workers (project_id, worker_id) VALUES (7, 3)');
    expect((await buildListData('companies', 7)).rows.map((r) => r[0])).toEqual(['A社']);
    expect((await buildListData('workers', 7)).rows.map((r) => r[0])).toEqual(['𠮷田']);
    expect((await buildListData('qualifications', 7)).rows.map((r) => r[2])).toEqual(['足場特別教育😀']);
    const path = target('xlsx');
    await queueDialogAnswers(host, [path]);
    await exportList('workers', 'xlsx', { projectId: 7 });
    expect((python(PY_XLSX, path) as { sheets: string[] }).sheets).toEqual(['工事の作業員']);
  });
});

describe('round trip', () => {
  let other: TestHost;
  beforeAll(async () => {
    other = await startTestHost();
  });
  afterAll(async () => {
    useHost(host);
    await other?.stop();
  });

  it("A's exported lists imported on a fresh host B equal A's; a second import adds nothing", async () => {
    const files: Record<string, string> = {};
    const lists: Record<string, ListData> = {};
    for (const type of ['companies', 'workers', 'qualifications'] as const) {
      files[type] = target('csv');
      await queueDialogAnswers(host, [files[type]]);
      await exportList(type, 'csv');
      lists[type] = await buildListData(type);
    }
    useHost(other);
    const importers = { companies: importCompaniesCsv, workers: importWorkersCsv, qualifications: importQualificationsCsv };
    for (const round of [0, 1]) {
      for (const type of ['companies', 'workers', 'qualifications'] as const) {
        await queueDialogAnswers(other, [files[type]]);
        const result = await importers[type](() => Promise.resolve(true));
        expect(result?.errors).toEqual([]);
        expect(result?.success).toBe(round === 0 ? lists[type].rows.length : 0);
      }
    }
    for (const type of ['companies', 'workers', 'qualifications'] as const) {
      expect(await buildListData(type)).toEqual(lists[type]);
    }
    expect(readFileSync(files.companies).length).toBeGreaterThan(0);
  });
});
