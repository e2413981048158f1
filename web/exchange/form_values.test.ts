import { beforeAll, describe, expect, it } from 'vitest';
import type { FieldSpec } from '../rules/known_forms';
import { COMPANY_FIELD_SPECS } from '../rules/known_forms';
import { bytesToBase64, base64ToBytes, isNoteLabel, labelExtent, labelMatches, noteSkipMessage } from './form_cells';
import { readCellField, readFieldValue, readFormDate, yearsBetween } from './form_values';
import { loadWorkbook } from './workbook_load';
import { foreignFixture } from './testing/foreign_fixtures';

// Workbooks are written by python and read by ExcelJS: slow on a busy machine.
beforeAll(() => void foreignFixture('cells.xlsx'));

const TODAY = '2025-06-01';

describe('readFieldValue', () => {
  it.each([
    // key, raw, value, uncertain
    ['emp_insurance_status', '○加入・未加入', '加入', false],
    ['emp_insurance_status', '加入・未加入', '', true],
    ['foreign_worker_status', '○有・○無', '', true],
    ['health_insurance_status', '□加入 ■未加入', '未加入', false],
    ['health_insurance_status', '☐加入 ☐未加入', '', true],
    ['gender', '男・女○', '女', false],
    ['pension_type', '厚生年金 / ◯国民年金', '国民年金', false],
    ['engineer_exclusive', '専任／非専任(○)', '非専任', false],
    ['tier', '(2)', '2次', false],
    ['tier', '三次', '3次', false],
    ['tier', '下請', '', true],
    ['kentaikyo', '建', 1, false],
    ['chutaikyo', '建', 0, false],
    ['employment_insurance', '有', 1, false],
    ['employment_insurance', 'たぶん', '', true],
    ['company_name', '(株)山田建設（12345678901234）TEL 03-1234-5678', '(株)山田建設', false],
    ['company_name', '12345678901234', '', true],
    ['birth_date', '令和　年　月　日', '', false],
    ['entry_date', 'R　.　.', '', false],
    ['occupation', '（　）', '', false],
    ['first', ' ○ ', '○', false],
    ['ccus_id', '1234 5678 9012 34', '12345678901234', false],
    ['occupation', '#N/A', '#N/A', false],
    ['occupation', { error: '#N/A' }, '', false],
  ] as const)('%s %j → %j', (key, raw, value, uncertain) => {
    const r = readFieldValue(key, raw, TODAY);
    expect(r.value).toBe(value);
    expect(r.uncertain).toBe(uncertain);
  });

  it('reads a long cell without trouble', () => {
    expect(readFieldValue('occupation', 'あ'.repeat(32_767), TODAY).value).toHaveLength(32_767);
  });
});

describe('readFormDate', () => {
  it.each([
    ['birth_date', 'Ｓ５５．５．１５', '1980-05-15', undefined],
    ['birth_date', '2015/4/1', '', '生年月日の欄の日付から計算した年齢が確認範囲（15〜100歳）外です。空欄にしました'],
    ['birth_date', 1985, '', '生年月日の欄は年だけの値のため、月日を含む日付として読めませんでした。空欄にしました'],
    ['birth_date', '1985', '', '生年月日の欄は年だけの値のため、月日を含む日付として読めませんでした。空欄にしました'],
    ['entry_date', 45383, '2024-04-01', undefined],
    ['entry_date', 12.5, '', '日付の欄の数値を日付として読めませんでした。空欄にしました'],
    ['entry_date', 'あした', '', '日付の欄を日付として読めませんでした。空欄にしました'],
    ['entry_date', '1899/12/31', '', '日付の欄の日付が確認範囲（1950〜2100年）外です。空欄にしました'],
    ['entry_date', { formula: 'TODAY()', result: new Date(Date.UTC(2024, 3, 1)) }, '2024-04-01', undefined],
    ['entry_date', '', '', undefined],
  ] as const)('%s %j', (key, raw, value, reason) => {
    const r = readFormDate(key, raw, TODAY);
    expect(r.value).toBe(value);
    expect(r.reviewReason).toBe(reason);
  });

  it('counts full years', () => {
    expect(yearsBetween('1980-05-15', '2025-05-14')).toBe(44);
    expect(yearsBetween('1980-05-15', '2025-05-15')).toBe(45);
    expect(Number.isNaN(yearsBetween('x', '2025-05-15'))).toBe(true);
  });
});

describe('cells of a workbook written by openpyxl', () => {
  const spec = (key: string, labels: string, required = false): FieldSpec => ({ key, labels: labels.split('|'), required });
  const company = COMPANY_FIELD_SPECS.find((s) => s.key === 'company_name')!;

  it('reads split and era dates, and labels across cells', async () => {
    const wb = await loadWorkbook(foreignFixture('cells.xlsx'));
    const ws = wb.worksheets[0];
    const entry = spec('entry_date', '入場年月日');
    const full = readCellField(entry, ws.getCell('B3'), 20, TODAY);
    expect(full).toMatchObject({ value: '2024-04-01', splitDate: true, address: 'B3' });
    const partial = readCellField(entry, ws.getCell('B4'), 20, TODAY);
    expect(partial).toMatchObject({ value: '', uncertain: true, splitDate: true });
    const birth = spec('birth_date', '生年月日');
    expect(readCellField(birth, ws.getCell('C5'), 20, TODAY)).toMatchObject({ value: '1980-05-15', splitDate: true });
    expect(readCellField(birth, ws.getCell('C10'), 20, TODAY).value).toBe('1980-05-15');

    expect(labelMatches(ws.getCell('A7'), company)).toBe(true);
    expect(labelExtent(ws.getCell('A7'), company)).toEqual({ row: 7, col: 1, right: 2, bottom: 7 });
    expect(labelMatches(ws.getCell('A8'), company)).toBe(false);
    expect(labelMatches(ws.getCell('A9'), company)).toBe(true);
    expect(labelMatches(ws.getCell('A10'), birth)).toBe(true);
    // Downward: 生年 above 月日 in the same column; a lower part that starts in another column is not joined.
    expect(labelExtent(ws.getCell('A12'), birth)).toEqual({ row: 12, col: 1, right: 1, bottom: 13 });
    expect(labelMatches(ws.getCell('D15'), birth)).toBe(false);
    expect(readCellField(company, ws.getCell('C7'), 20, TODAY).value).toBe('(株)山田建設');
  });
});

describe('notes and Base64', () => {
  it.each([
    ['※記入しないこと', true],
    ['注1)氏名は楷書で', true],
    ['(注:', true],
    ['必ず記入してください。', true],
    ['注文者名', false],
    ['氏名', false],
  ])('isNoteLabel(%s) = %s', (text, note) => {
    expect(isNoteLabel(text)).toBe(note);
  });

  it('gives the skip message', () => {
    expect(noteSkipMessage('B12')).toBe('B12：注記とみなし、明細として取り込みません。明細の場合は元の欄を確認してください');
  });

  it('round-trips bytes longer than one chunk', () => {
    const bytes = new Uint8Array(40_000).map((_, i) => (i * 31) % 256);
    const text = bytesToBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString('base64'));
    expect(base64ToBytes(text)).toEqual(bytes);
  });
});
