// Long names, IDs and lists print whole inside their cells: wrapped, then
// smaller down to 5 pt, identifiers smaller still; read back with poppler.
import { beforeAll, describe, expect, it } from 'vitest';
import { renderWorkerRosterPdf, ROSTER_COLUMNS, type RosterRow } from './roster';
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
  }, 60_000);
});
