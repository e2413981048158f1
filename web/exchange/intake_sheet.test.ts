import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import {
  answerQuestionFields,
  COMPANY_SHEET_FIELDS,
  FOREIGN_SHEET_FIELDS,
  MACHINE_SHEET_FIELDS,
  QUALIFICATION_SHEET_FIELDS,
  siteRecordSheetFields,
  WORKER_SHEET_FIELDS,
  ASSIGNMENT_SHEET_FIELDS,
} from './intake_sheet_fields';
import { readIntakeSheet } from './intake_sheet_read';
import { buildIntakeWorkbook, writeIntakeSheet } from './intake_sheet_write';
import { blankIntakeFileName } from './intake_files';
import { fullRequest } from './testing/request_fixture';

const NOW = new Date('2026-04-02T00:00:00.000Z');

async function filled(edit: (wb: ExcelJS.Workbook) => void): Promise<Uint8Array> {
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(
    (
      await writeIntakeSheet({
        request: fullRequest(),
        projectName: '見本ビル新築工事',
        requesterName: '元請建設株式会社',
        createdAt: '2026-04-01',
        plannedWorks: ['none'],
      })
    ).buffer as ArrayBuffer,
  );
  edit(wb);
  return new Uint8Array(await wb.xlsx.writeBuffer());
}

function setCompany(wb: ExcelJS.Workbook, label: string, value: ExcelJS.CellValue) {
  const ws = wb.getWorksheet('会社情報')!;
  ws.eachRow((row) => {
    if (String(row.getCell(1).value).replace(/[＊*]/g, '') === label) row.getCell(2).value = value;
  });
}

describe('intake sheet', () => {
  it('lists the sheets in order and keeps option lists short and plain', () => {
    const wb = buildIntakeWorkbook({ request: fullRequest(), projectName: 'p' });
    expect(wb.worksheets.map((w) => w.name)).toEqual([
      '提出依頼',
      '記入のしかた',
      '会社情報',
      'この工事での体制',
      '作業員',
      '資格',
      '外国人',
      '持込機械',
      '作業と資格',
      '車両',
      '有機溶剤等',
      '火気使用',
      '_calverond',
    ]);
    const all = [
      COMPANY_SHEET_FIELDS,
      ASSIGNMENT_SHEET_FIELDS,
      answerQuestionFields(),
      WORKER_SHEET_FIELDS,
      QUALIFICATION_SHEET_FIELDS,
      FOREIGN_SHEET_FIELDS,
      MACHINE_SHEET_FIELDS,
      ...(['vehicles', 'chemicals', 'fire_permits'] as const).map(siteRecordSheetFields),
    ].flat();
    for (const f of all.filter((f) => f.kind === 'list')) {
      const joined = (f.options ?? []).join(',');
      expect(joined.length, f.key).toBeLessThanOrEqual(255);
      for (const o of f.options ?? []) expect(o, f.key).not.toMatch(/[,"]/);
    }
    expect(COMPANY_SHEET_FIELDS).toHaveLength(26);
  });

  it('a blank sheet has neither request nor optional sheets', () => {
    const wb = buildIntakeWorkbook({ projectName: 'p', companyName: ' 見本 ' });
    expect(wb.worksheets.map((w) => w.name)).toEqual(['記入のしかた', '会社情報', 'この工事での体制', '作業員', '資格', '外国人', '_calverond']);
    expect(wb.getWorksheet('会社情報')!.getCell('B3').value).toBe('見本');
  });

  it.each([
    ['見本/工事', '株式会社 A:B', '2026-04-01', '入力用シート_見本_工事_株式会社 A_B_2026-04-01.xlsx'],
    ['', '  ', '2026-04-01', '入力用シート_工事_2026-04-01.xlsx'],
  ])('file name %s %s', (p, c, d, expected) => {
    expect(blankIntakeFileName(p, c, d)).toBe(expected);
  });

  it('reads a filled sheet with moved labels, reordered columns and odd values', async () => {
    const bytes = await filled((wb) => {
      setCompany(wb, '会社名（商号）', '株式会社 見本工業');
      setCompany(wb, '代表者の氏名', '見本 一郎');
      setCompany(wb, '許可区分', '特定建設業');
      setCompany(wb, 'CCUS事業者ID', '1234-5678-9012-34');
      const workers = wb.getWorksheet('作業員')!;
      // Swap the first two columns: labels find them.
      workers.getCell('A1').value = '名';
      workers.getCell('B1').value = '姓*';
      const put = (row: number, values: Record<string, ExcelJS.CellValue>) => {
        const header = workers.getRow(1);
        header.eachCell((cell, col) => {
          const label = String(cell.value).replace(/[＊*\s]/g, '');
          if (label in values) workers.getCell(row, col).value = values[label];
        });
      };
      put(2, { 名: '太郎', 姓: '山田', 生年月日: 'S55.5.15', 雇用保険: '', 建退共: 'たぶん' });
      put(3, { 名: '次郎', 姓: '山田', 生年月日: 29221, 雇用保険: '未加入' });
      put(75, { 名: '三郎', 姓: '山田', 生年月日: new Date(Date.UTC(1990, 0, 2)), 雇用保険: 'たぶん' });
      const q = wb.getWorksheet('資格')!;
      q.getCell('A2').value = '山田';
      q.getCell('B2').value = '太郎';
      q.getCell('D2').value = '玉掛け技能講習';
      q.getCell('E2').value = '技能講習';
      const works = wb.getWorksheet('作業と資格')!;
      works.getCell('C3').value = '';
      works.getCell('C4').value = '✔';
      works.getCell('C5').value = '?';
    });
    const read = await readIntakeSheet(bytes, NOW);
    expect(read.errors).toEqual([]);
    expect(read.ok).toBe(true);
    const pkg = read.pkg!;
    expect(pkg.company).toMatchObject({ company_name: '株式会社 見本工業', license_type: '特定', ccus_jigyousha_id: '12345678901234' });
    expect(pkg.company_absent).toEqual(['fiscal_month']);
    expect(pkg.workers.map((w) => [w.worker.last_name, w.worker.first_name, w.worker.birth_date, w.worker.employment_insurance, w.worker.kentaikyo])).toEqual([
      ['山田', '太郎', '1980-05-15', 1, 0],
      ['山田', '次郎', '1980-01-01', 0, 0],
      ['山田', '三郎', '1990-01-02', 1, 0],
    ]);
    expect(pkg.workers[0].qualifications).toEqual([expect.objectContaining({ qualification_name: '玉掛け技能講習', qualification_type: '技能講習' })]);
    expect(pkg.assignment).toMatchObject({ work_content: '鉄筋工事', contract_amount: 1500000, specific_specialty_work: '非該当' });
    expect(pkg.response?.request_id).toBe('REQ-20260401-ABC123');
    expect(pkg.app_version).toBe('入力用シート 1.3.0');
    expect(read.warnings).toContain('作業員 2行目: 「たぶん」を読み取れないため「無」として取り込みました（「有」か「無」で記入してもらってください）');
    expect(read.warnings).toContain(
      '作業員 75行目: 「たぶん」を読み取れないため「加入」として取り込みました（「加入」か「未加入」で記入してもらってください）',
    );
    expect(read.warnings).toContain('作業員 2行目: 「雇用保険」が空欄のため「加入」として取り込みました');
    expect(read.warnings.some((w) => w.startsWith('「作業と資格」シートの次の印は読み取れないため'))).toBe(true);
  });

  it('refuses a workbook without the metadata sheet', async () => {
    const bytes = await filled((wb) => wb.removeWorksheet(wb.getWorksheet('_calverond')!.id));
    const read = await readIntakeSheet(bytes, NOW);
    expect(read.errors[0]).toMatch(/^Calverond の入力用シートではありません/);
  });

  it.each([
    [
      '会社情報',
      (wb: ExcelJS.Workbook) => setCompany(wb, '本店の住所', 'あ'.repeat(1001)),
      /^「会社情報」シートのB\d+の「本店の住所」が長すぎます（1,001 文字。1,000 文字までです）/u,
    ],
    [
      '作業員',
      (wb: ExcelJS.Workbook) => (wb.getWorksheet('作業員')!.getCell('A2').value = '山'.repeat(2000)),
      /^「作業員」シートのA2の「.+」が長すぎます（2,000 文字/u,
    ],
  ])('refuses a text over 1,000 characters on the %s sheet, naming the sheet, cell and field', async (_sheet, edit, message) => {
    const read = await readIntakeSheet(await filled(edit), NOW);
    expect(read.ok).toBe(false);
    expect(read.errors[0]).toMatch(message);
  });

  it('a works sheet whose marks were all removed clears the earlier answer', async () => {
    const bytes = await filled((wb) => {
      setCompany(wb, '会社名（商号）', '見本');
      wb.getWorksheet('作業と資格')!.getCell('C3').value = null;
    });
    const read = await readIntakeSheet(bytes, NOW);
    expect(read.pkg?.response?.cleared).toEqual(['planned_works']);
  });
});

describe('intake sheet people and sheets', () => {
  const workersAnd = (edit: (wb: ExcelJS.Workbook) => void) =>
    filled((wb) => {
      setCompany(wb, '会社名（商号）', '見本');
      const w = wb.getWorksheet('作業員')!;
      w.getCell('A2').value = '山田';
      w.getCell('B2').value = '太郎';
      w.getCell('E2').value = '1980-05-15';
      edit(wb);
    });

  it("finds a qualification's person without a birth date only when the name is unique", async () => {
    const one = await readIntakeSheet(
      await workersAnd((wb) => {
        const q = wb.getWorksheet('資格')!;
        q.getCell('A2').value = '山田';
        q.getCell('B2').value = '太郎';
        q.getCell('D2').value = '玉掛け';
      }),
      NOW,
    );
    expect(one.pkg?.workers[0].qualifications).toHaveLength(1);
    const two = await readIntakeSheet(
      await workersAnd((wb) => {
        const w = wb.getWorksheet('作業員')!;
        w.getCell('A3').value = '山田';
        w.getCell('B3').value = '太郎';
        w.getCell('E3').value = '1990-01-01';
        const q = wb.getWorksheet('資格')!;
        q.getCell('A2').value = '山田';
        q.getCell('B2').value = '太郎';
        q.getCell('D2').value = '玉掛け';
      }),
      NOW,
    );
    expect(two.pkg?.workers.map((w) => w.qualifications.length)).toEqual([0, 0]);
    expect(two.warnings).toContain(
      '資格 2行目: 「山田 太郎」が作業員シートに見つからないため取り込みません（姓・名・生年月日を作業員シートと同じにしてください）',
    );
  });

  it('names a renamed sheet and missing headers', async () => {
    const renamed = await readIntakeSheet(await workersAnd((wb) => (wb.getWorksheet('作業員')!.name = '作業員一覧')), NOW);
    expect(renamed.errors).toEqual(['「作業員」シートが見つかりません（シート名を変えないでください）']);
    const headers = await readIntakeSheet(
      await workersAnd((wb) => {
        const w = wb.getWorksheet('作業員')!;
        w.getCell('A1').value = '氏';
        w.getCell('E1').value = '誕生日';
      }),
      NOW,
    );
    expect(headers.errors).toEqual(['「作業員」の見出し「姓」「生年月日」が見つかりません（見出しの文字を変えないでください）']);
  });

  it('reads a metadata version 1.0.0 normally and a later foreign row replaces an earlier one', async () => {
    const read = await readIntakeSheet(
      await workersAnd((wb) => {
        wb.getWorksheet('_calverond')!.getCell('B2').value = '1.0.0';
        const f = wb.getWorksheet('外国人')!;
        for (const [row, nationality] of [
          [2, '中国'],
          [3, 'ベトナム'],
        ] as const) {
          f.getCell(row, 1).value = '山田';
          f.getCell(row, 2).value = '太郎';
          f.getCell(row, 4).value = nationality;
          f.getCell(row, 5).value = '1号特定技能';
        }
      }),
      NOW,
    );
    expect(read.ok).toBe(true);
    expect(read.pkg?.app_version).toBe('入力用シート 1.0.0');
    expect(read.pkg?.workers[0].foreign).toMatchObject({ nationality: 'ベトナム', residence_status: '特定技能1号' });
  });
});
