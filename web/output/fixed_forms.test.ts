import { beforeAll, describe, expect, it } from 'vitest';
import { PDFDocument, type PDFFont } from 'pdf-lib';
import fontkit from '@pdf-lib/fontkit';
import { tableWidth } from './draw';
import { ENTRANT_COLUMNS, planEntrantRecord, renderEntrantEducationPdf, type EntrantRow } from './entrant_record';
import { DEFAULT_ENTRANT_EDUCATION_ITEMS, DEFAULT_SAFETY_PLAN_ITEMS } from './form_options';
import { MACHINERY_COLUMNS, renderMachineryNoticePdf, type MachineRow } from './machinery_notice';
import { EMBED_OPTIONS } from './pdf_base';
import { SAFETY_PLAN_COLUMNS, TOO_MANY_FIXED_ITEMS_TEXT, renderSafetyPlanPdf } from './safety_plan';
import { nodeFontSource, useNodeFonts } from './testing/node_fonts';
import { expectWordsInColumns } from './testing/layout_checks';
import { pdfFonts, pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';

let jp: PDFFont;
let latin: PDFFont;

beforeAll(async () => {
  useNodeFonts();
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  jp = await doc.embedFont(await nodeFontSource('jpRegular'), EMBED_OPTIONS);
  latin = await doc.embedFont(await nodeFontSource('latin'), EMBED_OPTIONS);
});

function expectFormFile(path: string, pages: number, size: [number, number]) {
  const info = pdfInfo(path);
  expect(info.pages).toBe(pages);
  for (const s of info.sizes) expect(s).toEqual(size);
  expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
  const fonts = pdfFonts(path);
  for (const f of fonts) expect([f.emb, f.sub, f.uni]).toEqual(['yes', 'no', 'yes']);
  return fonts;
}

const plan = (rows = DEFAULT_SAFETY_PLAN_ITEMS.map((r) => ({ ...r })), language: '' | 'en' | 'vi' = '') => ({
  projectName: '（仮称）港北センター新築工事',
  companyName: '港北建設株式会社',
  siteAddress: '横浜市港北区1-2-3',
  startDate: '2026-04-01',
  endDate: '2027-03-31',
  safetyManager: '山田 太郎',
  healthManager: '山田 太郎',
  rows,
  language,
  today: '2026-06-01',
});

describe('safety and health plan', () => {
  it.each(['', 'en', 'vi'] as const)('language "%s": one A4 page, Noto Sans only when translated, words inside their cells', async (language) => {
    const rows = DEFAULT_SAFETY_PLAN_ITEMS.map((r) => ({ ...r }));
    rows[1] = { ...rows[1], content: '安全パトロールの実施（独自に編集）' };
    const path = writeTemp(await renderSafetyPlanPdf(plan(rows, language)), `plan-${language || 'ja'}.pdf`);
    const fonts = expectFormFile(path, 1, [595.28, 841.89]);
    expect(fonts.some((f) => /NotoSans-/.test(f.name))).toBe(language !== '');
    const words = pdfWords(path);
    const top = 801.89 - 40 - 100;
    const rowsBottom = words.filter((w) => w.text.startsWith('安全管理者署名')).map((w) => w.yMax)[0];
    expectWordsInColumns(words, SAFETY_PLAN_COLUMNS, 40, top, rowsBottom + 25);
    const text = pdfText(path);
    expect(text).toContain('安全衛生計画書');
    expect(text).toContain('衛生管理者: 山田 太郎');
    if (language === 'en') expect(text).toContain('Safety training for new workers on site');
    if (language !== '') expect(text).toContain('※対訳は参考訳です');
    // One picture per script is enough to look at; poppler's rendering of a whole CJK font costs seconds.
    if (language !== 'en') renderPages(path, `safety-plan-${language || 'ja'}`);
  });

  it('an edited row keeps 20 pt while a stock row grows by its translation lines', async () => {
    const edited = { category: 'A', content: '独自の内容', responsible: '', schedule: '' };
    const rows = [edited, edited, { ...DEFAULT_SAFETY_PLAN_ITEMS[5] }, edited];
    const path = writeTemp(await renderSafetyPlanPdf(plan(rows, 'en')));
    const words = pdfWords(path);
    const y = (t: string) => words.find((w) => w.text === t)!.yMax;
    // Row numbers sit in their own rows; the edited one is exactly 20 pt above the next.
    expect(y('1') - y('2')).toBeCloseTo(20, 0);
    // The stock row (one translation line) is 29 pt high: row 4 starts 20 + 29 below row 2.
    expect(y('2') - y('4')).toBeCloseTo(49, 0);
  });

  it('refuses 13 rows from a restored setting', async () => {
    const rows = Array.from({ length: 13 }, () => ({ ...DEFAULT_SAFETY_PLAN_ITEMS[0] }));
    await expect(renderSafetyPlanPdf(plan(rows))).rejects.toThrow(TOO_MANY_FIXED_ITEMS_TEXT);
  });
});

describe('machinery notice', () => {
  const machine = (i: number): MachineRow => ({
    machineName: `電動丸のこ${i}`,
    specification: '165mm 1050W',
    manufacturer: 'マキタ',
    inspectionDate: '2026-05-01',
    operator: '鈴木 一郎',
    qualificationName: '特別教育（丸のこ）',
    usePeriod: '2026-04-01 〜 2027-03-31',
  });

  it('17 machines: two landscape pages, notes and signatures only on page 2', async () => {
    const path = writeTemp(
      await renderMachineryNoticePdf(
        '工事',
        '協力建設',
        Array.from({ length: 17 }, (_, i) => machine(i + 1)),
        { today: '2026-06-01' },
      ),
      'machinery.pdf',
    );
    expectFormFile(path, 2, [841.89, 595.28]);
    const words = pdfWords(path);
    const onPage = (p: number, t: string) => words.some((w) => w.page === p && w.text.includes(t));
    expect([onPage(1, '注意事項'), onPage(2, '注意事項'), onPage(1, '届出者署名'), onPage(2, '元請確認')]).toEqual([false, true, false, true]);
    expect(onPage(1, '1') && onPage(2, '17')).toBe(true);
    expect(pdfText(path)).toContain('2 / 2 ページ');
    expect(tableWidth(MACHINERY_COLUMNS)).toBe(720);
    expectWordsInColumns(
      words.filter((w) => w.page === 1),
      MACHINERY_COLUMNS,
      40,
      555.28 - 64,
      40,
    );
    renderPages(path, 'machinery-17');
  });
});

describe('new-entrant education record', () => {
  const entrant = (i: number): EntrantRow => ({
    name: `作業 員${i}`,
    companyName: '協力建設',
    occupation: '型枠工',
    experienceYears: '5',
    hasHealthCheck: i % 2 === 0,
    hasSpecialEducation: false,
  });
  const record = (items: readonly string[], entrants: number, language: '' | 'en' | 'vi' = '') => ({
    projectName: '工事',
    companyName: '港北建設株式会社',
    educationDate: '2026-06-01',
    educator: '山田 太郎',
    items,
    language,
    entrants: Array.from({ length: entrants }, (_, i) => entrant(i + 1)),
  });
  const seven = ['朝礼', '安全', '手順', '緊急', '規則', '保護具', '清掃'];

  it.each([
    ['7 short items, no translation: list printed', seven, 5, '', { summaryFits: false, listed: 7, pages: 1 }, '下の「教育内容」のとおり（全7項目）'],
    ['3 short items: one summary line, no list', ['朝礼', '安全', '手順'], 5, '', { summaryFits: true, listed: 0, pages: 1 }, '朝礼、安全、手順'],
    ['40 entrants without a list: 15, 15, 10', ['朝礼', '安全', '手順'], 40, '', { summaryFits: true, listed: 0, pages: 3 }, '1 / 3 ページ'],
    [
      '7 items translated: the box points to the list instead of a cut summary',
      seven,
      5,
      'en',
      { summaryFits: false, listed: 7, pages: 1 },
      '下の「教育内容」のとおり（全7項目）',
    ],
  ] as const)('%s', async (_, items, entrants, language, expected, text) => {
    const p = language === 'en' ? planEntrantRecord(items, entrants, jp, latin, 'en') : planEntrantRecord(items, entrants, jp, null, null);
    expect({ summaryFits: p.summaryFits, listed: p.list?.length ?? 0, pages: p.pages }).toEqual(expected);
    const path = writeTemp(await renderEntrantEducationPdf(record(items, entrants, language)), 'entrant.pdf');
    expectFormFile(path, expected.pages, [595.28, 841.89]);
    expect(pdfText(path)).toContain(text);
    if (entrants === 40) {
      const numbers = pdfWords(path).filter((w) => w.xMin < 65 && /^\d+$/.test(w.text));
      expect([1, 2, 3].map((pg) => numbers.filter((w) => w.page === pg).length)).toEqual([15, 15, 10]);
    }
    // The summary-line layout is pictured once, by the 40-entrant case.
    if (!(expected.summaryFits && entrants < 15)) renderPages(path, `entrant-${items.length}-${entrants}`);
  });

  it('12 Vietnamese items: first-page rows as the formula gives', async () => {
    const items = [...DEFAULT_ENTRANT_EDUCATION_ITEMS, '新規入場者教育の実施', '足場の点検', '玉掛け合図', '火気使用', '整理整頓', '熱中症対策'];
    const p = planEntrantRecord(items, 30, jp, latin, 'vi');
    const expectedHeight = 16 + p.list!.reduce((s, it) => s + it.ja.length * 12 + it.tr.length * 10.5 + 3, 0) + 4;
    expect(p.listHeight).toBeCloseTo(expectedHeight, 6);
    expect(p.list!.some((it) => it.tr.length > 0)).toBe(true);
    expect(p.firstPageRows).toBe(Math.min(15, Math.max(1, Math.floor((676.89 - expectedHeight - 62) / 20))));
    const path = writeTemp(await renderEntrantEducationPdf(record(items, 30, 'vi')), 'entrant-vi.pdf');
    const fonts = expectFormFile(path, p.pages, [595.28, 841.89]);
    expect(fonts.filter((f) => /NotoSans-/.test(f.name))).toHaveLength(1);
    const words = pdfWords(path).filter((w) => w.page === 1);
    const headerTop = 801.89 - 40 - 85 - p.listHeight;
    expectWordsInColumns(words, ENTRANT_COLUMNS, 40, headerTop, 40);
    expect(pdfText(path)).toContain('教育内容（対訳）');
    renderPages(path, 'entrant-vi-12');
  });
});
