import { beforeAll, describe, expect, it, vi } from 'vitest';
import { findKnownForm } from '../intake/knownForms';
import { extractFormRecords } from './form_extract';
import { foreignFixture } from './testing/foreign_fixtures';
import { loadWorkbook } from './workbook_load';

// Workbooks are written by python and read by ExcelJS: slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });
beforeAll(() => void foreignFixture('cells.xlsx'), 60_000);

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
    expect(machines.slots.slice(0, 2).map(filled)).toEqual([
      [['machine_name', 'B7', 'バックホウ']],
      [['machine_name', 'B8', 'クローラクレーン']],
    ]);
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
      [['name', 'A11', '山田 太郎'], ['kana', 'A10', 'ヤマダ タロウ'], ['occupation', 'B10', 'とび工']],
      [['name', 'A17', '鈴木 花子'], ['kana', 'A16', 'スズキ ハナコ'], ['occupation', 'B16', '鉄筋工']],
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
});
