// Long names, IDs and lists print whole inside their cells and lines: wrapped,
// then smaller down to 5 pt, identifiers smaller still; read back with poppler.
import { beforeAll, describe, expect, it } from 'vitest';
import { renderEntrantEducationPdf } from './entrant_record';
import type { CompanyFields } from './field_values';
import { renderLedgerPdf, type LedgerCompany } from './ledger';
import { renderMachineryNoticePdf } from './machinery_notice';
import { renderResubNoticePdf, type NoticeResubcontractor } from './notice';
import { renderWorkerRosterPdf, ROSTER_COLUMNS, type RosterRow } from './roster';
import { renderSafetyPlanPdf } from './safety_plan';
import { renderSubcontractorOrgPdf } from './subcontractor_org';
import { useNodeFonts } from './testing/node_fonts';
import { pdfWords, renderPages, writeTemp, type Word } from './testing/pdf_tools';

beforeAll(() => useNodeFonts());

const LONG_NAME = '勅使河原左衛門'.repeat(5) + '之助太郎次郎三郎'; // 43 characters
const FOREIGN_NAME = 'グエン ヴァン タン ホアン フック ロン アン'; // 30 characters with blanks
const COMPANY = '株式会社グローバルエンジニアリングサービス建設技術研究開発センター'.padEnd(60, '工');
const PROJECT = '（仮称）東京都千代田区丸の内三丁目再開発計画に伴う超高層複合ビル新築工事及び周辺道路整備工事'.padEnd(70, '期');
const QUALIFICATIONS = [
  '玉掛け技能講習 <T-2019-00123>',
  '足場の組立て等作業主任者',
  '職長・安全衛生責任者教育',
  'フルハーネス特別教育',
  '小型移動式クレーン <K-77881>',
  '高所作業車運転技能講習',
  '酸素欠乏危険作業主任者',
  '有機溶剤作業主任者',
].join(', ');

function row(name: string, id: string): RosterRow {
  return {
    marker: '職安女1特',
    furigana: 'テシガワラ サエモン',
    name,
    ccusId: id,
    ccusLevel: '4',
    occupation: 'とび工',
    birthDate: '1985-12-31',
    age: 40,
    healthInsurance: '協会けんぽ',
    pension: '厚生年金',
    employmentInsurance: '加入',
    kentaikyo: '有',
    chutaikyo: '無',
    qualifications: QUALIFICATIONS,
    healthCheckDate: '2026-04-15',
    emergencyContact: '勅使河原 花子（妻）',
    emergencyPhone: '090-1234-5678',
  };
}

const strip = (s: string) => s.replace(/\s/g, '');

/** The words drawn inside one column of the table's rows, row by row (top down). */
function cellTexts(words: readonly Word[], col: number, rowTops: readonly number[], rowHeight: number): { text: string; words: Word[] }[] {
  const left = 40 + ROSTER_COLUMNS.slice(0, col).reduce((n, c) => n + c.width, 0);
  const right = left + ROSTER_COLUMNS[col].width;
  return rowTops.map((top) => {
    const inside = words.filter((w) => w.page === 1 && w.xMin >= left - 0.5 && w.xMax <= right + 0.5 && w.yMin >= top - rowHeight - 0.5 && w.yMax <= top + 0.5);
    inside.sort((a, b) => b.yMax - a.yMax || a.xMin - b.xMin);
    return { text: strip(inside.map((w) => w.text).join('')), words: inside };
  });
}

describe('values print whole', () => {
  it('roster: long Japanese and foreign names, 14-digit IDs, eight qualifications, long company and project names', async () => {
    const rows = [row(LONG_NAME, '12345678901234'), row(FOREIGN_NAME, '98765432109876')];
    const path = writeTemp(await renderWorkerRosterPdf(PROJECT, [{ companyName: COMPANY, rows }], { today: '2026-06-01' }), 'whole-roster.pdf');
    renderPages(path, 'whole-roster', 100);
    const words = pdfWords(path);
    // Header rows: 20 pt band below the title line (595.28 − 60), table from 20 pt lower.
    const tableTop = 595.28 - 40 - 20 - 20 - 20;
    const rowTops = [tableTop, tableTop - 34];
    const cases: [string, number, string[]][] = [
      ['氏名', 3, [LONG_NAME, FOREIGN_NAME]],
      ['技能者ID', 4, ['12345678901234', '98765432109876']],
      ['※', 1, ['職安女1特', '職安女1特']],
      ['免許・資格・教育', 14, [QUALIFICATIONS, QUALIFICATIONS]],
      ['緊急連絡先', 16, ['勅使河原 花子（妻）090-1234-5678', '勅使河原 花子（妻）090-1234-5678']],
      ['生年月日', 7, ['1985-12-31', '1985-12-31']],
    ];
    for (const [label, col, expected] of cases) {
      const cells = cellTexts(words, col, rowTops, 34);
      cells.forEach((cell, i) => {
        expect(cell.text, label).toBe(strip(expected[i]));
        // Text at 5 pt gives poppler boxes about 5 pt tall; identifiers may be smaller.
        if (col === 3 || col === 14) for (const w of cell.words) expect(w.yMax - w.yMin, `${label} ${w.text}`).toBeGreaterThanOrEqual(4.9);
      });
    }
    const header = words.filter((w) => w.page === 1 && w.yMin > tableTop + 20 && w.yMax < 595.28 - 45);
    const projectWords = header.filter((w) => w.xMax <= 40 + 292 + 0.5);
    const companyWords = header.filter((w) => w.xMin >= 340 - 0.5 && w.xMax <= 340 + 252 + 0.5);
    expect(strip(projectWords.map((w) => w.text).join(''))).toBe(strip(`工事名称:${PROJECT}`));
    expect(strip(companyWords.map((w) => w.text).join(''))).toBe(strip(`事業所名:${COMPANY}`));
  });
});

const COMPANY_FIELDS: CompanyFields = {
  companyName: COMPANY,
  representative: '代表取締役 勅使河原 左衛門',
  address: '東京都千代田区丸の内一丁目2番3号 グランドタワー45階',
  phone: '03-1234-5678（代表）内線 12345',
  licenseNumber: '第012345号',
  licenseType: '国土交通大臣許可（特-5）',
  licenseTrades: '土木・建築・とび土工・鋼構造物',
  licenseRenewalDate: '2025-04-01',
  healthInsuranceStatus: '加入',
  pensionStatus: '加入',
  empInsuranceStatus: '加入',
  officeSymbol: 'チヨダ ニ 12345 アイウエオカキクケコ',
  laborInsuranceNumber: '13-1-01-123456-000 / 13-1-02-654321-000',
  ccusJigyoushaId: '12345678901234',
};

interface Expected {
  /** Left edge and width of the line's column. */
  x: number;
  width: number;
  text: string;
  identifier?: boolean;
}

/**
 * The words of the line that begins with the expected text's first word:
 * those inside the column and within the line step below its top (poppler's
 * boxes reach a little lower than the glyphs), read line by line.
 * The whole text must be there (nothing cut, nothing outside the column), and
 * only an identifier may be under 5 pt.
 */
function expectLine(words: readonly Word[], page: number, e: Expected, step: number): void {
  const head = e.text.split(/\s/)[0];
  const first = words.find((w) => w.page === page && w.text.startsWith(head) && Math.abs(w.xMin - e.x) < 1);
  expect(first, e.text).toBeDefined();
  const inside = words.filter(
    (w) => w.page === page && w.xMin >= e.x - 0.5 && w.xMax <= e.x + e.width + 0.5 && w.yMax <= first!.yMax + 0.5 && w.yMin >= first!.yMax - step - 3,
  );
  inside.sort((a, b) => b.yMax - a.yMax || a.xMin - b.xMin);
  expect(strip(inside.map((w) => w.text).join('')), e.text).toBe(strip(e.text));
  if (!e.identifier) for (const w of inside) expect(w.yMax - w.yMin, `${e.text}: ${w.text}`).toBeGreaterThanOrEqual(4.9);
}

describe('labelled lines print whole', () => {
  it('ledger: the 70-character project name, the 60-character company name and every identifier', async () => {
    const company: LedgerCompany = {
      ...COMPANY_FIELDS,
      role: '1次',
      parentCompany: COMPANY,
      managerEngineer: '',
      managerEngineerQual: '',
      assistantEngineer: '',
      assistantEngineerQual: '',
      chiefEngineer: '勅使河原 左衛門',
      chiefEngineerQual: '1級建築施工管理技士',
      specialistEngineer: '',
      specialistEngineerQual: '',
      specialistWork: '',
      siteAgentName: '',
      siteAgentAuthority: '',
      supervisorName: '',
      supervisorAuthority: '',
      engineerExclusive: '専任',
      contractAmount: 123456789012,
      contractDate: '2026-04-01',
      workPeriod: '2026-04-01 〜 2028-03-31',
      workContent: 'とび・土工工事',
      foreignWorkerStatus: '',
    };
    const bytes = await renderLedgerPdf(
      PROJECT,
      COMPANY,
      '東京都千代田区丸の内三丁目',
      '2026-04-01',
      '2028-03-31',
      9876543210987,
      [company],
      '98765432109876',
      { clientAddress: '', contractOffice: { name: '', address: '' }, subcontractOffice: { name: '', address: '' } },
      { today: '2026-06-01' },
    );
    const path = writeTemp(bytes, 'whole-ledger.pdf');
    renderPages(path, 'whole-ledger', 100);
    const words = pdfWords(path);
    const left = { x: 46, width: 243.64 };
    const right = { x: 297.64, width: 253.64 };
    const full = { x: 46, width: 509.28 };
    const lines: Expected[] = [
      { ...left, text: `工事名称: ${PROJECT}` },
      { ...right, text: `発注者: ${COMPANY}` },
      { ...left, text: '工期: 2026-04-01 〜 2028-03-31', identifier: true },
      { ...right, text: '総請負金額: 9,876,543,210,987 円', identifier: true },
      { ...full, text: 'CCUS現場ID: 9876-5432-1098-76', identifier: true },
      { ...left, text: `会社名: ${COMPANY}` },
      { ...right, text: `上位(注文者): ${COMPANY}` },
      { ...left, text: `電話: ${COMPANY_FIELDS.phone}`, identifier: true },
      { ...right, text: 'CCUS事業者ID: 1234-5678-9012-34', identifier: true },
      { ...left, text: '許可番号: 国土交通大臣許可（特-5） 第012345号', identifier: true },
      { ...right, text: '許可(更新)年月日: 2025-04-01', identifier: true },
      { ...left, text: `事業所整理記号: ${COMPANY_FIELDS.officeSymbol}`, identifier: true },
      { ...right, text: `労働保険番号: ${COMPANY_FIELDS.laborInsuranceNumber}`, identifier: true },
      { ...left, text: '請負金額: 123,456,789,012 円', identifier: true },
    ];
    for (const e of lines) expectLine(words, 1, e, 14);
  });

  it('re-subcontracting notice: the addressee, company names and identifiers in the company boxes', async () => {
    const resub: NoticeResubcontractor = {
      ...COMPANY_FIELDS,
      employmentManager: '勅使河原 左衛門',
      contractAmount: 123456789012,
      workContent: 'とび・土工工事',
      startDate: '2026-04-01',
      endDate: '2028-03-31',
      contractDate: '2026-03-15',
      chiefEngineer: '',
      chiefEngineerQual: '',
      chiefEngineerExclusive: '',
      supervisorName: '',
      siteAgentName: '',
      specialistEngineer: '',
      specialistWork: '',
      specialistEngineerQual: '',
      foreignStatus: '無',
    };
    const path = writeTemp(
      await renderResubNoticePdf(
        PROJECT,
        COMPANY,
        COMPANY,
        '東京都',
        { ...COMPANY_FIELDS, employmentManager: '' },
        resub,
        { ordererName: COMPANY, contractDate: '2026-03-01' },
        { today: '2026-06-01' },
      ),
      'whole-notice.pdf',
    );
    renderPages(path, 'whole-notice', 100);
    const words = pdfWords(path);
    const left = { x: 50, width: 252 };
    const right = { x: 310, width: 237.28 };
    expectLine(words, 1, { x: 40, width: 367.28 + 12, text: `${COMPANY} 殿` }, 20);
    const lines: Expected[] = [
      { ...left, text: `工事名称: ${PROJECT}` },
      { ...left, text: `会社名: ${COMPANY}` },
      { ...right, text: `電話: ${COMPANY_FIELDS.phone}`, identifier: true },
      { ...left, text: `事業所整理記号: ${COMPANY_FIELDS.officeSymbol}`, identifier: true },
      { ...right, text: `労働保険番号: ${COMPANY_FIELDS.laborInsuranceNumber}`, identifier: true },
      { ...right, text: '請負金額: 123,456,789,012 円', identifier: true },
    ];
    for (const e of lines) expectLine(words, 1, e, 14);
  });

  it('one-company forms: the project and company names in their headers', async () => {
    const entrant = writeTemp(
      await renderEntrantEducationPdf({
        projectName: PROJECT,
        companyName: COMPANY,
        educationDate: '2026-06-01',
        educator: '勅使河原 左衛門之助太郎次郎三郎',
        items: ['安全注意事項'],
        entrants: [],
      }),
      'whole-entrant.pdf',
    );
    const plan = writeTemp(
      await renderSafetyPlanPdf({
        projectName: PROJECT,
        companyName: COMPANY,
        siteAddress: '東京都千代田区丸の内三丁目',
        startDate: '2026-04-01',
        endDate: '2028-03-31',
        safetyManager: '勅使河原 左衛門',
        healthManager: '勅使河原 左衛門',
        rows: [],
        today: '2026-06-01',
      }),
      'whole-plan.pdf',
    );
    const machinery = writeTemp(await renderMachineryNoticePdf(PROJECT, COMPANY, [], { today: '2026-06-01' }), 'whole-machinery.pdf');
    const org = writeTemp(await renderSubcontractorOrgPdf(PROJECT, COMPANY, [], { today: '2026-06-01' }), 'whole-org.pdf');
    // Each form with the room below a header line's top.
    const cases: [string, Expected[], number][] = [
      [
        entrant,
        [
          { x: 50, width: 282, text: `工事名称: ${PROJECT}` },
          { x: 50, width: 282, text: `施工会社: ${COMPANY}` },
        ],
        15,
      ],
      [
        plan,
        [
          { x: 50, width: 282, text: `工事名称: ${PROJECT}` },
          { x: 50, width: 282, text: `施工会社: ${COMPANY}` },
        ],
        15,
      ],
      [
        machinery,
        [
          { x: 40, width: 342, text: `工事名称: ${PROJECT}` },
          { x: 390, width: 253.89, text: `持込会社: ${COMPANY}` },
        ],
        24,
      ],
      [
        org,
        [
          { x: 40, width: 352, text: `工事名称: ${PROJECT}` },
          { x: 400, width: 401.89, text: `元請: ${COMPANY}` },
        ],
        22,
      ],
    ];
    for (const [path, lines, step] of cases) {
      renderPages(path, path.split('/').pop()!.replace('.pdf', ''), 100);
      const words = pdfWords(path);
      for (const e of lines) expectLine(words, 1, e, step);
    }
  });

  it('new-entrant record: an item too long for two lines at 9 pt is printed whole, smaller', async () => {
    const long = '高所作業時の墜落制止用器具（フルハーネス型）の正しい装着方法と使用前点検、'.repeat(4).slice(0, 150);
    const items = ['安全注意事項', long, ...Array.from({ length: 6 }, (_, i) => `作業手順${i + 1}`)];
    const path = writeTemp(
      await renderEntrantEducationPdf({ projectName: '工事', companyName: '会社', educationDate: '2026-06-01', educator: '山田', items, entrants: [] }),
      'whole-entrant-items.pdf',
    );
    renderPages(path, 'whole-entrant-items', 100);
    const words = pdfWords(path);
    // The list: item text from x 56 across 499.28 pt, each item's lines together.
    const listed = words.filter((w) => w.page === 1 && w.xMin >= 55.5 && w.yMax < 801.89 - 40 - 85 - 10);
    listed.sort((a, b) => b.yMax - a.yMax || a.xMin - b.xMin);
    const text = strip(listed.map((w) => w.text).join(''));
    expect(text).toContain(strip(long));
    for (const w of listed) {
      expect(w.xMax, w.text).toBeLessThanOrEqual(56 + 499.28 + 0.5);
      expect(w.yMax - w.yMin, w.text).toBeGreaterThanOrEqual(4.9);
    }
    // Nothing of one item runs into the next: the items follow in order.
    expect(text.indexOf(strip(long))).toBeLessThan(text.indexOf('作業手順1'));
  });
});
