// Filling other primes' workbooks (written by openpyxl), read back by openpyxl
// and opened by LibreOffice, never by ExcelJS, which wrote them.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import type { ExternalChecklistRow } from './external_types';
import { sheetShape } from './form_bases';
import type { FormBasis, FormBasisField } from './form_types';
import { buildSubmissionPackage } from './package';
import {
  FILLED_FORM_REFUSED,
  FORMULA_KEPT,
  NO_CHECKLIST,
  NO_PROJECT_DATA,
  NO_VALUE_FOR_OWNER,
  ORIGINAL_KEPT,
  OWNER_UNDECIDED,
  READ_ONLY_FORM,
  SPLIT_DATE,
  UNDETERMINED_ROWS,
  UNKNOWN_SHEET,
  fillPrimeForm,
  formRecords,
  type FillMode,
  type FillOptions,
} from './prime_form_fill';
import { copySheetName, leadingUnits } from './sheet_copy';
import { convertWithLibreOffice } from './testing/libre_office';
import { foreignFixture, python, writeTemp } from './testing/foreign_fixtures';
import { loadWorkbook } from './workbook_load';
import { findKnownForm } from '../rules/known_forms';

interface SheetRead {
  cells: Record<string, string | number>;
  merges: string[];
  widths: Record<string, number>;
  heights: Record<string, number>;
  validations: string[];
  area: string | null;
  titles: string | null;
}

/** Every sheet as openpyxl reads it, by name, in workbook order. */
function readBook(path: string): { names: string[]; sheets: Record<string, SheetRead> } {
  return JSON.parse(
    python(
      `import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def text(v):
    return ','.join(v) if isinstance(v, list) else v
out = {'names': wb.sheetnames, 'sheets': {}}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = c.value if isinstance(c.value, (int, float)) else str(c.value)
    out['sheets'][ws.title] = {
        'cells': cells,
        'merges': sorted(str(m) for m in ws.merged_cells.ranges),
        'widths': {k: d.width for k, d in ws.column_dimensions.items() if d.width},
        'heights': {str(k): d.height for k, d in ws.row_dimensions.items() if d.height},
        'validations': sorted(str(v.sqref) + ' ' + str(v.formula1) for v in ws.data_validations.dataValidation),
        'area': text(ws.print_area),
        'titles': ws.print_title_rows,
    }
print(json.dumps(out))`,
      path,
    ),
  ) as { names: string[]; sheets: Record<string, SheetRead> };
}

/** The text of every sheet as LibreOffice shows it (one CSV per sheet). */
function libreOfficeText(path: string): string {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-fill-lo-'));
  convertWithLibreOffice(path, 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1', join(dir, 'csv'), join(dir, 'profile'));
  return readdirSync(join(dir, 'csv'))
    .map((f) => readFileSync(join(dir, 'csv', f), 'utf8'))
    .join('\n');
}

const hasLibreOffice = existsSync('/usr/bin/soffice');

function row(title: string, first: boolean | null, all: boolean | null = first, companyChoices: Record<string, boolean | null> = {}): ExternalChecklistRow {
  return { title, key: '', first, all, viewpoint: '', note: '', source: '', companyChoices };
}

function workers(n: number) {
  return Array.from({ length: n }, (_, i) => ({
    worker: {
      last_name: '作業',
      first_name: `${i + 1}号`,
      last_name_kana: 'サギョウ',
      first_name_kana: `${i + 1}`,
      occupation: 'とび工',
      birth_date: '1980-04-01',
      blood_type: 'A',
    },
    qualifications: i === 0 ? [{ qualification_name: '玉掛け' }, { qualification_name: '足場' }] : [],
  }));
}

const CONTEXT = {
  project_name: '見本ビル新築工事',
  prime_name: '元請建設株式会社',
  first_company_name: '山田建設株式会社',
  project_start_date: '2026-04-01',
  project_end_date: '2027-03-31',
};

function options(extra: Partial<FillOptions> = {}): FillOptions {
  return {
    pkg: buildSubmissionPackage({
      company: { company_name: '山田建設株式会社', representative: '山田 一郎', phone: '03-1111-2222' },
      workers: workers(3),
      assignment: { contract_amount: 5000000, work_start_date: '2026-05-01' },
    }),
    tier: 1,
    companyId: 7,
    parentName: '元請建設株式会社',
    checklist: [row('作業員名簿', true), row('再下請負通知書', true), row('持込機械使用届', false)],
    bases: [],
    agePolicy: null,
    context: CONTEXT,
    mode: 'filled',
    today: '2026-06-01',
    additionalRecords: {},
    ...extra,
  };
}

describe('copy names', () => {
  it.each([
    ['short name', '名簿', [], '名簿_2'],
    ['taken names ignore case', 'Roster', ['roster_2', 'ROSTER_3'], 'Roster_4'],
    ['cut at 23 units', 'あ'.repeat(30), [], `${'あ'.repeat(23)}_2`],
    ['a surrogate pair is never split', `${'あ'.repeat(22)}𠮷𠮷`, [], `${'あ'.repeat(22)}_2`],
    ['a pair that fits stays whole', `${'あ'.repeat(21)}𠮷x`, [], `${'あ'.repeat(21)}𠮷_2`],
  ])('%s', (_name, base, taken, expected) => {
    const name = copySheetName(base, taken);
    expect(name).toBe(expected);
    expect(name.length).toBeLessThanOrEqual(31);
    expect(name).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])/u);
  });

  it('leadingUnits counts UTF-16 units', () => {
    expect(leadingUnits('𠮷𠮷', 3)).toBe('𠮷');
    expect(leadingUnits('𠮷𠮷', 4)).toBe('𠮷𠮷');
  });
});

describe('a roster with more workers than rows', () => {
  let book: ReturnType<typeof readBook>;
  let path = '';
  let result: Awaited<ReturnType<typeof fillPrimeForm>>;

  beforeAll(async () => {
    result = await fillPrimeForm(
      foreignFixture('prime_blank.xlsx'),
      options({ pkg: buildSubmissionPackage({ company: { company_name: '山田建設株式会社' }, workers: workers(25) }) }),
    );
    path = writeTemp(result.bytes!);
    book = readBook(path);
  });

  it('adds two copies and leaves out what is not a form to fill', () => {
    expect(result.addedSheets).toEqual(['作業員名簿_2', '作業員名簿_3']);
    expect(book.names).toEqual(['作業員名簿', '作業員名簿_2', '作業員名簿_3']);
    expect(result.omittedForms).toEqual(['持込機械使用届']);
    expect(result.unwritten).toEqual(
      expect.arrayContaining([
        { sheet: '体系図', field: '施工体系図', reason: READ_ONLY_FORM },
        { sheet: 'メモ', field: '不明な様式', reason: UNKNOWN_SHEET },
      ]),
    );
  });

  it('writes the workers in order over the copies, the rest of the last copy empty', () => {
    const at = (sheet: string, address: string) => book.sheets[sheet].cells[address];
    expect(at('作業員名簿', 'A8')).toBe('作業 1号');
    expect(at('作業員名簿', 'A7')).toBe('サギョウ 1');
    expect(at('作業員名簿', 'A26')).toBe('作業 10号');
    expect(at('作業員名簿_2', 'A8')).toBe('作業 11号');
    expect(at('作業員名簿_3', 'A8')).toBe('作業 21号');
    expect(at('作業員名簿_3', 'A16')).toBe('作業 25号');
    expect(at('作業員名簿_3', 'A18')).toBeUndefined();
    expect(at('作業員名簿', 'B7')).toBe('とび工');
    expect(at('作業員名簿', 'E7')).toBe('A');
    // The common cells of every page.
    for (const sheet of book.names) {
      expect(at(sheet, 'B2')).toBe('見本ビル新築工事');
      expect(at(sheet, 'B3')).toBe('山田建設株式会社');
      expect(at(sheet, 'F3')).toBe('元請建設株式会社');
    }
    expect(at('作業員名簿_3', 'A27')).toBe('注意事項：氏名は戸籍どおりに記入すること');
  });

  it('each copy keeps the merges, widths, heights, validations and print set-up', () => {
    const original = book.sheets['作業員名簿'];
    expect(original.merges).toContain('B7:B8');
    expect(original.validations).toEqual(['E7:E26 "A,B,O,AB"']);
    for (const name of ['作業員名簿_2', '作業員名簿_3']) {
      const copy = book.sheets[name];
      expect(copy.merges).toEqual(original.merges);
      expect(copy.widths.A).toBeCloseTo(original.widths.A, 1);
      expect(copy.widths.D).toBeCloseTo(original.widths.D, 1);
      expect(copy.heights['7']).toBe(15);
      expect(copy.heights['8']).toBe(21);
      expect(copy.validations).toEqual(original.validations);
      expect(copy.area).toBe('$A$1:$J$27');
      expect(copy.titles).toBe('$5:$6');
    }
  });

  it.skipIf(!hasLibreOffice)('LibreOffice opens the filled book and shows every page', () => {
    const text = libreOfficeText(path);
    for (const name of ['作業 1号', '作業 11号', '作業 25号']) expect(text).toContain(name);
  });
});

describe('a sheet named with an apostrophe', () => {
  it("keeps the print area and titles of A'B and of its copies", async () => {
    const result = await fillPrimeForm(
      foreignFixture('prime_quote.xlsx'),
      options({ pkg: buildSubmissionPackage({ company: { company_name: '甲' }, workers: workers(12) }) }),
    );
    expect(result.addedSheets).toEqual(["A'B_2"]);
    const path = writeTemp(result.bytes!);
    const xml = execFileSync('unzip', ['-p', path, 'xl/workbook.xml'], { encoding: 'utf8' });
    expect(xml).toContain('&apos;A&apos;&apos;B&apos;!');
    expect(xml).toContain('&apos;A&apos;&apos;B_2&apos;!');
    const book = readBook(path);
    expect(book.sheets["A'B"].area).toBe('$A$1:$J$27');
    expect(book.sheets["A'B"].titles).toBe('$5:$6');
    expect(book.sheets["A'B_2"].area).toBe('$A$1:$J$27');
    expect(book.sheets["A'B_2"].cells.A8).toBe('作業 11号');
    if (hasLibreOffice) expect(libreOfficeText(path)).toContain('作業 12号');
  });
});

describe('refusals and notes', () => {
  it('an empty checklist is refused before the book is read', async () => {
    await expect(fillPrimeForm(new Uint8Array([1, 2, 3]), options({ checklist: [] }))).rejects.toThrow(NO_CHECKLIST);
  });

  it.each<FillMode>(['common', 'blank'])('a filled-in form is not passed on in mode %s', async (mode) => {
    await expect(fillPrimeForm(foreignFixture('prime_filled.xlsx'), options({ mode }))).rejects.toThrow(FILLED_FORM_REFUSED);
  });

  it('a filled-in form may be filled again with the own data', async () => {
    const result = await fillPrimeForm(foreignFixture('prime_filled.xlsx'), options());
    expect(result.bytes).not.toBeNull();
  });

  it('an undetermined row is noted on the checklist and its form is not written', async () => {
    const result = await fillPrimeForm(foreignFixture('prime_blank.xlsx'), options({ checklist: [row('作業員名簿', null, true)] }));
    expect(result.bytes).toBeNull();
    expect(result.omittedForms).toEqual(['作業員名簿', '持込機械使用届']);
    expect(result.unwritten).toContainEqual({ sheet: '提出書類一覧', field: '必要区分', reason: UNDETERMINED_ROWS });
  });

  it("a company's own choice overrides its tier", async () => {
    const result = await fillPrimeForm(foreignFixture('prime_blank.xlsx'), options({ checklist: [row('作業員名簿', false, false, { '7': true })] }));
    expect(result.bytes).not.toBeNull();
  });

  it('a form without data of this project is noted and written empty', async () => {
    const result = await fillPrimeForm(
      foreignFixture('prime_blank.xlsx'),
      options({ pkg: buildSubmissionPackage({ company: { company_name: '甲' }, workers: [] }) }),
    );
    expect(result.unwritten).toContainEqual({ sheet: '作業員名簿', field: '作業員名簿', reason: NO_PROJECT_DATA });
    expect(result.addedSheets).toEqual([]);
  });
});

/** A confirmed basis for the company form, every cell with its owner. */
async function companyBasis(): Promise<FormBasis> {
  const wb = await loadWorkbook(foreignFixture('prime_company.xlsx'));
  const f = (address: string, key: string, label: string, group: number, owner: FormBasisField['owner']): FormBasisField => ({
    address,
    key,
    label,
    group,
    section: group === -1 ? '共通欄' : `明細・区画${group + 1}`,
    owner,
    requirement: 'optional',
    reason: '',
  });
  const fields = [
    f('C3', 'project_name', '工事名称', -1, 'common'),
    f('C4', 'parent_company_name', '直近上位注文者名', -1, 'parent'),
    f('C12', 'phone', '電話番号', -1, 'prime'),
    f('C6', 'company_name', '会社名', 0, 'reporter'),
    f('C7', 'representative', '代表者名', 0, 'reporter'),
    f('C8', 'contract_amount', '請負金額', 0, 'reporter'),
    f('C9', 'work_start_date', '工期開始', 0, 'reporter'),
    f('C10', 'company_name', '再下請負先', 0, 'child'),
    f('C11', 'note', '元請確認欄', 0, 'reviewer'),
  ];
  return {
    id: 'abc:1',
    form: 'subcontract',
    sheet: '通知書',
    source: 'prime_company.xlsx／SHA-256:abc',
    version: '2026年版 記入要領p.2',
    shape: sheetShape(
      wb.worksheets[0],
      fields.map((x) => x.address),
    ),
    fields,
    checkedBy: '確認 太郎',
    checkedAt: '2026-05-01',
  };
}

describe('a company form under a confirmed basis', () => {
  const RESULTS = new Map<string, { cells: Record<string, string | number>; notes: string[] }>();

  beforeAll(async () => {
    const basis = await companyBasis();
    for (const mode of ['filled', 'common', 'blank'] as const) {
      for (const withValues of [true, false]) {
        const result = await fillPrimeForm(
          foreignFixture('prime_company.xlsx'),
          options({
            mode,
            bases: [basis],
            checklist: [row('再下請負通知書', true)],
            context: withValues ? CONTEXT : { ...CONTEXT, project_name: '' },
            parentName: withValues ? '元請建設株式会社' : '',
            pkg: buildSubmissionPackage({
              company: withValues ? { company_name: '山田建設株式会社', representative: '山田 一郎' } : { company_name: '山田建設株式会社' },
              workers: [],
              assignment: withValues ? { contract_amount: 5000000, work_start_date: '2026-05-01' } : null,
            }),
          }),
        );
        const book = readBook(writeTemp(result.bytes!));
        RESULTS.set(`${mode}:${withValues}`, {
          cells: book.sheets['通知書'].cells,
          notes: result.unwritten.map((n) => `${n.field}：${n.reason}`),
        });
      }
    }
  });

  // mode, values given, cell, what the cell holds afterwards, a note expected (or null for none about that field)
  it.each<[FillMode, boolean, string, string | number | undefined, string | null]>([
    ['filled', true, 'C6', '山田建設株式会社', null],
    ['filled', true, 'C7', '山田 一郎', null],
    ['filled', false, 'C7', undefined, null],
    ['filled', true, 'C8', '=1000*2', `明細・区画1／請負金額：${FORMULA_KEPT}`],
    ['filled', false, 'C8', '=1000*2', null],
    ['filled', true, 'C9', '令和', `明細・区画1／工期開始：${SPLIT_DATE}`],
    ['filled', false, 'C9', '令和', null],
    ['filled', true, 'C10', undefined, `明細・区画1／再下請負先：${OWNER_UNDECIDED}`],
    ['filled', true, 'C11', undefined, `明細・区画1／元請確認欄：${OWNER_UNDECIDED}`],
    ['filled', true, 'C3', '見本ビル新築工事', null],
    ['filled', false, 'C3', '○○ビル新築工事', `共通欄／工事名称：${ORIGINAL_KEPT}`],
    ['filled', true, 'C4', '元請建設株式会社', null],
    ['filled', false, 'C4', undefined, null],
    ['filled', true, 'C12', undefined, `共通欄／電話番号：${NO_VALUE_FOR_OWNER}`],
    ['common', true, 'C3', '見本ビル新築工事', null],
    ['common', true, 'C6', undefined, null],
    // Outside "filled" the amount beside its label is cleared, a formula too.
    ['common', true, 'C8', undefined, null],
    ['common', true, 'C4', undefined, null],
    ['common', true, 'C10', undefined, `明細・区画1／再下請負先：${OWNER_UNDECIDED}`],
    ['blank', true, 'C3', undefined, null],
    ['blank', true, 'C9', '令和', null],
  ])('%s, values %s: %s holds %s', (mode, withValues, address, expected, note) => {
    const got = RESULTS.get(`${mode}:${withValues}`)!;
    expect(got.cells[address]).toBe(expected);
    if (note) expect(got.notes).toContain(note);
  });
});

describe.skipIf(!hasLibreOffice)('the filled company form in LibreOffice', () => {
  it('opens, with the written values and the formula still computed', async () => {
    const result = await fillPrimeForm(
      foreignFixture('prime_company.xlsx'),
      options({ bases: [await companyBasis()], checklist: [row('再下請負通知書', true)] }),
    );
    const text = libreOfficeText(writeTemp(result.bytes!));
    expect(text).toContain('山田建設株式会社');
    expect(text).toContain('2000');
  });
});

describe('records by form', () => {
  const pkg = buildSubmissionPackage({
    company: { company_name: '甲建設', employment_manager: '雇用 花子' },
    workers: [
      { worker: { last_name: '若手', first_name: '一', birth_date: '2009-06-02' }, qualifications: [{ qualification_name: '玉掛け' }] },
      { worker: { last_name: '中堅', first_name: '二', birth_date: '1980-01-01' } },
      { worker: { last_name: '年長', first_name: '三', birth_date: '1955-06-01' } },
    ],
  });
  const base: Pick<FillOptions, 'pkg' | 'tier' | 'parentName' | 'agePolicy' | 'today' | 'additionalRecords'> = {
    pkg,
    tier: 2,
    parentName: '親建設',
    agePolicy: null,
    today: '2026-06-01',
    additionalRecords: {},
  };
  const names = (id: string, extra: Partial<typeof base> = {}) => formRecords(findKnownForm(id)!, { ...base, ...extra }).map((r) => r.name ?? r.company_name);

  it.each<[string, string, Partial<typeof base>, unknown[]]>([
    ['roster: every worker', 'roster', {}, ['若手 一', '中堅 二', '年長 三']],
    ['company forms: the company once', 'subcontract', {}, ['甲建設']],
    ['qualifications: one per certificate', 'qualification', {}, ['若手 一']],
    ['age report without a policy: none', 'age', {}, []],
    ['age report: under 18 or from 70 on the date', 'age', { agePolicy: { on: '2026-06-01', under: 18, atLeast: 70 } }, ['若手 一', '年長 三']],
    ['employment manager from the company', 'employment_manager', {}, ['雇用 花子']],
    ['safety officer without a name: none', 'safety_officer', {}, []],
    ['retirement: the records read earlier', 'retirement', { additionalRecords: { retirement: [{ name: '読取 済' }] } }, ['読取 済']],
  ])('%s', (_name, id, extra, expected) => {
    expect(names(id, extra)).toEqual(expected);
  });

  it('a company record carries tier and parent', () => {
    const [record] = formRecords(findKnownForm('ledger')!, base);
    expect(record).toMatchObject({ company_name: '甲建設', tier: '2次', parent_company_name: '親建設' });
  });

  it('a worker record joins names and qualifications', () => {
    const [record] = formRecords(findKnownForm('roster')!, base);
    expect(record).toMatchObject({ name: '若手 一', qualification_name: '玉掛け' });
  });
});
