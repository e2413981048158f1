import { beforeAll, describe, expect, it } from 'vitest';
import { foreignFixture } from './testing/foreign_fixtures';
import { loadWorkbook } from './workbook_load';
import { applyExternalChecklist, checklistRowsFromSheets, type ChecklistRequest } from './external_checklist';
import { analyzeExternalWorkbook, CONTINUATION_WARNING, HIDDEN_SKIPPED, NOT_XLSX, XLS_REFUSED } from './external_workbook';

// Workbooks are written by python and read by ExcelJS: slow on a busy machine.
beforeAll(() => void foreignFixture('cells.xlsx'));

const TODAY = '2025-06-01';

describe('analyzeExternalWorkbook', () => {
  it('gives every sheet its status, form and warnings', async () => {
    const a = await analyzeExternalWorkbook(foreignFixture('recognition.xlsx'), '返送.XLSX', [], null, { skipHidden: true, today: TODAY });
    expect(a.sheets.map((s) => [s.sheet, s.form, s.status, s.title, s.records.length])).toEqual([
      ['記入要領', 'unknown', 'reference', '説明・参考資料', 0],
      ['作業員名簿', 'roster', 'received', '作業員名簿', 1],
      ['持込機械', 'machine', 'received', '持込機械使用届', 1],
      ['非表示の名簿', 'roster', 'reference', '作業員名簿', 0],
      ['メモ', 'unknown', 'unresolved', '不明な様式', 0],
      ['Sheet1 (2)', 'roster', 'received', '作業員名簿', 1],
      ['提出書類', 'checklist', 'received', '提出書類一覧', 1],
    ]);
    expect(a.warnings).toEqual([`非表示の名簿：${HIDDEN_SKIPPED}`, 'メモ：不明な様式：特徴的な見出しの組を確定できません']);
    expect(a.sheets[4].readDiagnostics).toEqual({ 様式の特徴不足: 1 });
    // The 記入例 row is an example; the row without a number ends the list.
    expect(a.sheets[2].diagnostics).toEqual({
      名称欄なし: 0,
      行位置未確定: 0,
      記入例として除外: 1,
      注記として除外: 0,
      名称が空: 0,
      名称がひな形: 0,
      名称が未確定: 0,
      記入主体が対象外: 0,
      採用: 1,
    });
    expect(a.sheets[2].records[0].values).toEqual({ machine_name: 'クローラクレーン' });
    const name = a.sheets[1].records[0].cells.find((c) => c.key === 'name');
    expect(name).toMatchObject({ address: 'A8', verified: true, required: true, section: '標準記入欄', basis: '作業員名簿の標準必須欄（見出し一致）' });
    expect(checklistRowsFromSheets(a.sheets)).toMatchObject([{ title: '作業員名簿', key: 'worker_roster', first: true, all: true, source: '提出書類／A4' }]);
  });

  it('reads a hidden sheet when not skipping, and never reads a sheet stored as reference', async () => {
    const first = await analyzeExternalWorkbook(foreignFixture('recognition.xlsx'), 'a.xlsx', [], null, { today: TODAY });
    const hidden = first.sheets[3];
    expect([hidden.status, hidden.hidden, hidden.records.length]).toEqual(['received', true, 1]);
    const choice = { shape: first.sheets[1].choiceShape, form: 'reference' };
    const again = await analyzeExternalWorkbook(foreignFixture('recognition.xlsx'), 'a.xlsx', [], [choice], { today: TODAY });
    expect(again.sheets[1]).toMatchObject({ status: 'reference', chosenForm: 'reference', title: '説明・参考資料', records: [] });
  });

  it('stops a roster at a filled block after a blank one, keeping the earlier person, and checks the age', async () => {
    const a = await analyzeExternalWorkbook(foreignFixture('messy.xlsx'), 'messy.xlsx', [], null, { today: TODAY });
    const sheet = a.sheets[0];
    expect(sheet.records.map((r) => r.values.name)).toEqual(['山田 太郎']);
    expect(sheet.records[0].values.birth_date).toBe('1980-05-15');
    expect(sheet.warnings).toEqual([CONTINUATION_WARNING, '年齢欄の30歳と生年月日から計算した45歳が一致しません（基準日：2025-06-01）']);
    expect(sheet.status).toBe('received');
  });

  it('reads a ledger: the label 会社 + 名, the business id in the company cell, tiers from the headings above', async () => {
    const a = await analyzeExternalWorkbook(foreignFixture('ledger.xlsx'), 'ledger.xlsx', [], null, { today: TODAY });
    const sheet = a.sheets[0];
    expect([sheet.form, sheet.status, sheet.warnings]).toEqual(['ledger', 'received', []]);
    expect(sheet.records.map((r) => r.values)).toEqual([
      { company_name: '(株)山田建設', chief_engineer: '山田 一郎', tier: '1次', ccus_jigyousha_id: '12345678901234' },
      { company_name: '田中工業株式会社', chief_engineer: '田中 次郎', tier: '2次' },
    ]);
    const id = sheet.records[0].cells.find((c) => c.key === 'ccus_jigyousha_id');
    expect(id).toMatchObject({ address: 'C3', label: 'CCUS事業者ID', derived: true, required: false });
    expect(sheet.records[0].cells.find((c) => c.key === 'tier')).toMatchObject({ derived: true, label: '次数' });
  });

  it('counts a verdict per machine row: example, template, note, empty and taken', async () => {
    const a = await analyzeExternalWorkbook(foreignFixture('machines.xlsx'), 'machines.xlsx', [], null, { today: TODAY });
    const [numbered, twoRows] = a.sheets;
    expect(numbered.diagnostics).toEqual({
      名称欄なし: 0,
      行位置未確定: 0,
      記入例として除外: 1,
      注記として除外: 1,
      名称が空: 1,
      名称がひな形: 1,
      名称が未確定: 0,
      記入主体が対象外: 0,
      採用: 2,
    });
    expect(numbered.records.map((r) => r.values)).toEqual([
      { machine_name: 'クローラクレーン', specification: '50t', manufacturer: '日立', operator: '山田 太郎', inspection_date: '2024-05-01' },
      { machine_name: '高所作業車', specification: '10m', manufacturer: 'アイチ', operator: '鈴木 一郎', inspection_date: '2024-05-02' },
    ]);
    // The ※ note matches the note pattern itself, so no skip message is added.
    expect([numbered.status, numbered.warnings]).toEqual(['received', []]);
    expect(twoRows.records.map((r) => r.values.machine_name)).toEqual(['移動式クレーン', '発電機']);
    expect(twoRows.diagnostics?.['採用']).toBe(2);
  });

  it.each([
    {
      file: 'subcontract.xlsx',
      form: 'subcontract',
      records: [
        {
          company_name: '(株)山田建設',
          representative: '山田 一郎',
          health_insurance_status: '加入',
          chief_engineer: '山田 次郎',
          tier: '1次',
          ccus_jigyousha_id: '12345678901234',
        },
        { company_name: '田中工業株式会社', representative: '田中 三郎', health_insurance_status: '未加入', chief_engineer: '田中 四郎', tier: '2次' },
      ],
    },
    {
      // Tier 1 from its 次数 field, 2 from the heading above, 3 from its label; parents from the tier above.
      file: 'organization.xlsx',
      form: 'organization',
      records: [
        { company_name: '山田建設株式会社', representative: '山田 一郎', tier: '1次' },
        { company_name: '田中工業株式会社', safety_officer: '田中 次郎', tier: '2次', parent_company_name: '山田建設株式会社' },
        { company_name: '佐藤鉄筋', representative: '佐藤 三郎', tier: '3次', parent_company_name: '田中工業株式会社' },
      ],
    },
    {
      // Dates as R8.3.31, split over seven cells, and a date cell.
      file: 'vehicle.xlsx',
      form: 'vehicle',
      records: [
        {
          vehicle_name: 'ハイエース',
          plate_number: '品川 400 あ 12-34',
          driver_name: '山田 太郎',
          inspection_expiry: '2026-03-31',
          cmp_insurance_expiry: '2026-04-30',
          vol_insurance_expiry: '2026-05-31',
        },
      ],
    },
  ])('reads $file as $form', async ({ file, form, records }) => {
    const a = await analyzeExternalWorkbook(foreignFixture(file), file, [], null, { today: TODAY });
    expect(a.sheets.map((s) => [s.form, s.status, s.warnings])).toEqual([[form, 'received', []]]);
    expect(a.sheets[0].records.map((r) => r.values)).toEqual(records);
  });

  it('applies a checklist workbook: a locked document marked ー stays, ◎ and blanks change nothing, all ー switch off', async () => {
    const a = await analyzeExternalWorkbook(foreignFixture('checklist.xlsx'), 'checklist.xlsx', [], null, { today: TODAY });
    const rows = checklistRowsFromSheets(a.sheets);
    expect(rows.map((r) => [r.title, r.key, r.first, r.all, r.source])).toEqual([
      ['作業員名簿', 'worker_roster', false, false, '提出書類一覧／A4'],
      ['持込機械使用届', 'machinery', true, null, '提出書類一覧／A5'],
      ['車両使用届', 'vehicles', false, false, '提出書類一覧／A6'],
      ['火気使用届', 'fire_use', null, true, '提出書類一覧／A7'],
    ]);
    const doc = (key: string, requested: boolean, locked = false) => ({ key, title: key, requested, locked, condition: '' });
    const request: ChecklistRequest = {
      docs: [doc('worker_roster', true, true), doc('machinery', true), doc('vehicles', true), doc('fire_use', false)],
      foreign_checklist: rows,
    };
    const requested = (tier: number) => applyExternalChecklist(request, tier, 7).docs.map((d) => [d.key, d.requested]);
    expect(requested(1)).toEqual([
      ['worker_roster', true],
      ['machinery', true],
      ['vehicles', false],
      ['fire_use', false],
    ]);
    expect(requested(2)).toEqual([
      ['worker_roster', true],
      ['machinery', true],
      ['vehicles', false],
      ['fire_use', true],
    ]);
  });

  it('gives each unreadable cell its text and keeps the rest of the person: #N/A, a formula without result, 1899, 32,767 characters', async () => {
    const a = await analyzeExternalWorkbook(foreignFixture('bad_cells.xlsx'), 'bad.xlsx', [], null, { today: TODAY });
    const sheet = a.sheets[0];
    expect(sheet.warnings).toEqual([
      'C7：生年月日の欄がエラー値（#N/A）のため読めませんでした。空欄にしました',
      'I7：入場年月日の欄の計算式の結果が保存されていないため読めませんでした。空欄にしました',
      'C9：生年月日の欄の日付から計算した年齢が確認範囲（15〜100歳）外です。空欄にしました',
      'I9：日付の欄の日付が確認範囲（1950〜2100年）外です。空欄にしました',
    ]);
    expect(sheet.status).toBe('received');
    expect(sheet.records.map((r) => [r.values.name, r.values.birth_date, String(r.values.address ?? '').length])).toEqual([
      ['山田 太郎', undefined, 32767],
      ['鈴木 花子', undefined, 0],
    ]);
  });

  it('loads pictures as openpyxl writes them, and a sheet that only its picture makes an example is reference', async () => {
    const bytes = foreignFixture('pictures.xlsx');
    const wb = await loadWorkbook(bytes);
    expect(wb.worksheets.map((w) => [w.name, w.getImages().length])).toEqual([
      ['記入要領', 1],
      ['体制図', 1],
    ]);
    const a = await analyzeExternalWorkbook(bytes, 'pictures.xlsx', [], null, { today: TODAY });
    expect(a.sheets.map((s) => [s.sheet, s.status, s.title])).toEqual([
      ['記入要領', 'reference', '説明・参考資料'],
      ['体制図', 'reference', '説明・参考資料'],
    ]);
  });

  it.each([
    ['古い様式.XLS', XLS_REFUSED],
    ['様式.csv', NOT_XLSX],
    ['様式', NOT_XLSX],
  ])('refuses %s before reading a byte', async (name, text) => {
    await expect(analyzeExternalWorkbook(new Uint8Array([0xd0, 0xcf, 0x11, 0xe0]), name)).rejects.toThrow(text);
  });

  it('refuses OLE bytes named .xlsx, and bytes that are no workbook, each with its text', async () => {
    const ole = new Uint8Array(4096);
    ole.set([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
    await expect(analyzeExternalWorkbook(ole, 'x.xlsx')).rejects.toThrow(/パスワードで保護されたファイルか、古い形式（\.xls）のファイル/);
    await expect(analyzeExternalWorkbook(new TextEncoder().encode('not a workbook'), 'x.xlsx')).rejects.toThrow(
      'Excelファイル（.xlsx）ではないため読み込めません。',
    );
  });
});
