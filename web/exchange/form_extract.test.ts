import { beforeAll, describe, expect, it } from 'vitest';
import { findKnownForm } from '../rules/known_forms';
import { extractFormRecords } from './form_extract';
import { foreignFixture } from './testing/foreign_fixtures';
import { loadWorkbook } from './workbook_load';

// Workbooks are written by python and read by ExcelJS: slow on a busy machine.
beforeAll(() => void foreignFixture('cells.xlsx'));

const TODAY = '2025-06-01';

function filled(slot: { key: string; address: string; value: string | number }[]) {
  return slot.filter((f) => f.value !== '').map((f) => [f.key, f.address, f.value]);
}

describe('extraction by layout, on a workbook written by openpyxl', () => {
  it('reads a roster with the kana above the name and marked choices', async () => {
    const wb = await loadWorkbook(foreignFixture('recognition.xlsx'));
    const ex = extractFormRecords(wb.getWorksheet('作業員名簿')!, findKnownForm('roster')!, TODAY);
    expect(ex.warnings).toEqual([]);
    expect(ex.context.map((f) => [f.key, f.address, f.value])).toEqual([['company_name', 'B3', '株式会社山田建設']]);
    expect(filled(ex.slots[0])).toEqual([
      ['name', 'A8', '山田 太郎'],
      ['kana', 'A7', 'ヤマダ タロウ'],
      ['occupation', 'B7', 'とび工'],
      ['birth_date', 'C7', '1980-05-15'],
      ['address', 'D7', '東京都千代田区1-1'],
      ['blood_type', 'E7', 'A'],
      ['health_insurance_type', 'F7', '協会けんぽ'],
      ['pension_type', 'G7', '厚生年金'],
      ['employment_insurance', 'H7', 1],
      ['entry_date', 'I7', '2024-04-01'],
    ]);
  });

  it('reads the rows of a machine table and of a checklist', async () => {
    const wb = await loadWorkbook(foreignFixture('recognition.xlsx'));
    const machines = extractFormRecords(wb.getWorksheet('持込機械')!, findKnownForm('machine')!, TODAY);
    expect(machines.context.map((f) => [f.key, f.value])).toEqual([
      ['company_name', '山田建設'],
      ['project_name', '○○ビル新築工事'],
    ]);
    expect(machines.slots.slice(0, 2).map(filled)).toEqual([[['machine_name', 'B7', 'バックホウ']], [['machine_name', 'B8', 'クローラクレーン']]]);
    const list = extractFormRecords(wb.getWorksheet('提出書類')!, findKnownForm('checklist')!, TODAY);
    expect(filled(list.slots[0])).toEqual([
      ['title', 'A4', '作業員名簿'],
      ['first', 'B4', '○'],
      ['all', 'C4', '○'],
    ]);
  });

  it('reads persons of 6 rows under a 5-row band, and ends at a single-row name cell', async () => {
    const wb = await loadWorkbook(foreignFixture('six_rows.xlsx'));
    const ex = extractFormRecords(wb.worksheets[0], findKnownForm('roster')!, TODAY);
    expect(ex.warnings.filter((w) => w.includes('行数'))).toEqual([]);
    expect(ex.slots.map(filled)).toEqual([
      [
        ['name', 'A11', '山田 太郎'],
        ['kana', 'A10', 'ヤマダ タロウ'],
        ['occupation', 'B10', 'とび工'],
      ],
      [
        ['name', 'A17', '鈴木 花子'],
        ['kana', 'A16', 'スズキ ハナコ'],
        ['occupation', 'B16', '鉄筋工'],
      ],
    ]);
  });

  it('warns when the roster headings are missing', async () => {
    const wb = await loadWorkbook(foreignFixture('recognition.xlsx'));
    const ex = extractFormRecords(wb.getWorksheet('メモ')!, findKnownForm('roster')!, TODAY);
    expect(ex.slots).toEqual([]);
    expect(ex.warnings).toEqual([
      '氏名・職種の見出しが見つからず、作業員の位置を確定できません',
      '氏名の位置が未確定です',
      '職種の位置が未確定です',
      '生年月日の位置が未確定です',
      '健康保険の位置が未確定です',
      '年金保険の位置が未確定です',
    ]);
  });

  it('reads machines under a numbered header block until the number column stops', async () => {
    const wb = await loadWorkbook(foreignFixture('machines.xlsx'));
    const ex = extractFormRecords(wb.getWorksheet('持込機械')!, findKnownForm('machine')!, TODAY);
    expect(ex.warnings).toEqual([]);
    // The example row (記入例 in the number column) continues the list; the row without a number ends it,
    // so ダンプトラック in row 14 is not read.
    expect(ex.slots.map((s) => s.map((f) => f.address))).toEqual([7, 8, 9, 10, 11, 12].map((r) => ['B', 'C', 'D', 'E', 'F'].map((c) => `${c}${r}`)));
    expect(filled(ex.slots[1])).toEqual([
      ['machine_name', 'B8', 'クローラクレーン'],
      ['specification', 'C8', '50t'],
      ['manufacturer', 'D8', '日立'],
      ['operator', 'E8', '山田 太郎'],
      ['inspection_date', 'F8', '2024-05-01'],
    ]);
  });

  // A value far below the form: the reader walks only the rows written, so no row between is made,
  // and what it reads above the gap is what it reads without the far value.
  it.each([
    ['recognition.xlsx', '作業員名簿', 'roster'],
    ['recognition.xlsx', '提出書類', 'checklist'],
    ['machines.xlsx', '持込機械', 'machine'],
    ['machines.xlsx', '機械(2段)', 'machine'],
  ])('%s %s: a value in row 19,000 makes no rows between', async (file, name, form) => {
    const plain = extractFormRecords((await loadWorkbook(foreignFixture(file))).getWorksheet(name)!, findKnownForm(form)!, TODAY);
    const sheet = (await loadWorkbook(foreignFixture(file))).getWorksheet(name)!;
    sheet.getCell('K19000').value = '欄外';
    const far = extractFormRecords(sheet, findKnownForm(form)!, TODAY);
    expect(far.slots.slice(0, plain.slots.length).map(filled)).toEqual(plain.slots.map(filled));
    // At most one empty record stands for the gap, and one for the band of the far value.
    expect(far.slots.length).toBeLessThanOrEqual(plain.slots.length + 2);
    for (const r of [100, 5_000, 18_000]) expect(sheet.findRow(r), `row ${r}`).toBeUndefined();
  });

  it('a roster reads a person written after a gap of empty bands as the next record after one blank', async () => {
    const wb = await loadWorkbook(foreignFixture('recognition.xlsx'));
    const sheet = wb.getWorksheet('作業員名簿')!;
    // Persons take two rows (kana over name) from row 7; the name of the 1,001st band is in A2008.
    sheet.getCell('A2008').value = '鈴木 花子';
    const ex = extractFormRecords(sheet, findKnownForm('roster')!, TODAY);
    expect(ex.slots.map((slot) => slot.find((f) => f.key === 'name')).map((n) => [n?.address, n?.value])).toEqual([
      ['A8', '山田 太郎'],
      ['A10', ''],
      ['A2008', '鈴木 花子'],
    ]);
    expect(sheet.findRow(1000)).toBeUndefined();
  });

  it('reads a two-row block without numbers: skips a note merged over the block and stops at a label', async () => {
    const wb = await loadWorkbook(foreignFixture('machines.xlsx'));
    const ex = extractFormRecords(wb.getWorksheet('機械(2段)')!, findKnownForm('machine')!, TODAY);
    expect(ex.slots.map(filled)).toEqual([
      [
        ['machine_name', 'A5', '移動式クレーン'],
        ['specification', 'B5', '25t'],
        ['manufacturer', 'C5', 'タダノ'],
        ['operator', 'B6', '山田 太郎'],
        ['inspection_date', 'C6', '2024-06-01'],
      ],
      [
        ['machine_name', 'A7', '発電機'],
        ['specification', 'B7', '60kVA'],
        ['manufacturer', 'C7', 'デンヨー'],
        ['operator', 'B8', '鈴木 一郎'],
        ['inspection_date', 'C8', '2024-06-02'],
      ],
    ]);
  });

  it.each([
    // A machine or substance written label over label is one record beside its labels, not a table.
    [
      '機械1台',
      'machine',
      [],
      [
        [
          ['machine_name', 'B3', 'バックホウ'],
          ['specification', 'B4', '0.45m3'],
          ['operator', 'B5', '山田 太郎'],
        ],
      ],
    ],
    [
      '溶剤1品',
      'chemical',
      [],
      [
        [
          ['substance_name', 'B3', 'ウレタン塗料'],
          ['quantity', 'B4', '16L×2缶'],
          ['use_location', 'B5', '2階事務室'],
        ],
      ],
    ],
    // With labels to the right of the substance label it stays a table.
    [
      '溶剤一覧',
      'chemical',
      [],
      [
        [
          ['substance_name', 'A4', 'ウレタン塗料'],
          ['quantity', 'B4', '16L'],
          ['use_location', 'C4', '2階'],
        ],
        [
          ['substance_name', 'A5', 'シンナー'],
          ['quantity', 'B5', '4L'],
          ['use_location', 'C5', '3階'],
        ],
      ],
    ],
    [
      '名称欄なし',
      'machine',
      ['機械の名称欄の位置が未確定です', '機械名の位置が未確定です'],
      [
        [
          ['specification', 'A4', '50t'],
          ['manufacturer', 'B4', '日立'],
        ],
      ],
    ],
  ])('%s read as %s', async (sheet, form, warnings, slots) => {
    const wb = await loadWorkbook(foreignFixture('single_forms.xlsx'));
    const ex = extractFormRecords(wb.getWorksheet(sheet)!, findKnownForm(form)!, TODAY);
    expect(ex.warnings).toEqual(warnings);
    expect(ex.slots.map(filled)).toEqual(slots);
  });

  it('reads the messy twin: names merged over two columns and a 生年/月日 label broken over two lines', async () => {
    const wb = await loadWorkbook(foreignFixture('messy.xlsx'));
    const ex = extractFormRecords(wb.worksheets[0], findKnownForm('roster')!, TODAY);
    expect(ex.context.map((f) => [f.key, f.address, f.value])).toEqual([['company_name', 'C3', '株式会社山田建設']]);
    expect(ex.slots.map(filled)).toEqual([
      [
        ['name', 'A8', '山田 太郎'],
        ['kana', 'A7', 'ヤマダ タロウ'],
        ['occupation', 'C7', 'とび工'],
        ['birth_date', 'D7', '1980-05-15'],
        ['age', 'K7', '30歳'],
        ['address', 'E7', '東京都千代田区1-1'],
        ['employment_insurance', 'I7', 1],
      ],
      [],
      [
        ['name', 'A12', '鈴木 花子'],
        ['kana', 'A11', 'スズキ ハナコ'],
        ['occupation', 'C11', '鉄筋工'],
      ],
    ]);
  });
});
