import { execFileSync } from 'node:child_process';
import fontkit from '@pdf-lib/fontkit';
import { beforeAll, describe, expect, it } from 'vitest';
import { INSPECTION_KINDS, type InspectionKind } from '../rules/checklist_titles';
import {
  BAD_MONTH_TEXT,
  INSPECTION_CHECKLISTS,
  ITEM_COLUMN,
  ITEM_TOO_LONG_TEXT,
  monthDays,
  paginateChecklist,
  renderInspectionSheetPdf,
  type Checklist,
  type InspectionSheetInput,
} from './inspection_sheets';
import { loadPdfBase } from './pdf_base';
import { expectWordsInBoxes } from './testing/layout_checks';
import { nodeFontSource, useNodeFonts } from './testing/node_fonts';
import { pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';

beforeAll(() => useNodeFonts());

function sheet(kind: InspectionKind, extra: Partial<InspectionSheetInput> = {}): InspectionSheetInput {
  return { kind, year: 2026, month: 6, projectName: '見本工事', companyName: '（見本）基礎工業', target: '', designatedInspector: '', ...extra };
}

async function regularFont() {
  return fontkit.create(await nodeFontSource('jpRegular'));
}

async function measuringFont() {
  return (await loadPdfBase()).font;
}

/** The grey level (0–255) at a point of page 1 rendered at 72 dpi (1 px = 1 pt), y from the bottom. */
function greyAt(path: string, x: number, yFromBottom: number): number {
  const out = execFileSync('pdftoppm', ['-gray', '-r', '72', '-f', '1', '-l', '1', path], { maxBuffer: 64 * 1024 * 1024 });
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(out.subarray(0, 40).toString('latin1'))!;
  const width = Number(header[1]);
  const height = Number(header[2]);
  const start = header[0].length;
  return out[start + Math.round(height - yFromBottom) * width + Math.round(x)];
}

describe('monthDays', () => {
  it.each<[number, number, number, number]>([
    [2028, 2, 29, 2], // leap February starting on a Tuesday
    [2026, 2, 28, 0],
    [2026, 12, 31, 2],
    [1900, 2, 28, 4], // 1900 is no leap year
    [9999, 12, 31, 3],
  ])('%i-%i: %i days, the first on weekday %i', (year, month, count, first) => {
    const days = monthDays(year, month);
    expect(days).toHaveLength(count);
    expect(days[0].weekday).toBe(first);
  });

  it.each<[unknown, unknown]>([
    [1899, 12],
    [10000, 1],
    [2026, 0],
    [2026, 13],
    [2026.5, 1],
    [Number.NaN, 1],
  ])('refuses %s-%s', (year, month) => {
    expect(() => monthDays(year as number, month as number)).toThrow(BAD_MONTH_TEXT);
  });
});

describe('checklists', () => {
  it('the suspended scaffold lists all nine rule items under its own heading and names 第568条', () => {
    const list = INSPECTION_CHECKLISTS.scaffold_suspended;
    expect(list.legalBasis).toContain('第568条');
    const after = list.sections.find((s) => s.id === 'after')!;
    expect(after.title).toBe('第567条第2項各号（第568条により、つり足場は毎日の作業開始前にも点検）');
    expect(after.items).toHaveLength(9);
    expect(INSPECTION_CHECKLISTS.scaffold_frame.sections.find((s) => s.id === 'after')!.items).toHaveLength(8);
    expect(INSPECTION_CHECKLISTS.scaffold_frame.legalBasis).not.toContain('第568条');
  });

  it('every fixed text of the sheets is in the Regular face', async () => {
    const font = await regularFont();
    const texts = Object.values(INSPECTION_CHECKLISTS).flatMap((c) => [c.title, c.legalBasis, ...c.sections.flatMap((s) => [s.title, ...s.items])]);
    texts.push(
      '点検項目',
      '点検者（氏名）',
      '不良の内容と処置',
      '確認者（元請）',
      '印',
      '✓ 良／× 不良（下欄に内容と処置）／― 使用せず',
      '日月火水木金土',
      '指名された点検者: ',
      '点検の対象: ',
      '_',
    );
    const missing = [...new Set(texts.join(''))].filter((c) => !font.hasGlyphForCodePoint(c.codePointAt(0)!));
    expect(missing).toEqual([]);
  });
});

describe('paginateChecklist', () => {
  const custom = (items: number, text = '手すりの点検') => ({
    title: '独自 点検表',
    legalBasis: '',
    designatedInspector: false,
    sections: [
      { id: 'a', title: '第一の区分', items: Array.from({ length: items }, (_, i) => `${text}${i + 1}`) },
      { id: 'empty', title: '空の区分', items: [] },
    ],
  });

  it('fits short lists at 8 pt on one page, skipping empty sections', async () => {
    const font = await measuringFont();
    const paged = paginateChecklist(custom(5), font);
    expect(paged.itemSize).toBe(8);
    expect(paged.pages).toHaveLength(1);
    expect(paged.pages[0].filter((r) => r.type === 'section')).toHaveLength(1);
  });

  it('a long list goes down to 7 pt, then continues on a new page with its heading repeated', async () => {
    const font = await measuringFont();
    const paged = paginateChecklist(custom(30), font);
    expect(paged.itemSize).toBe(7);
    expect(paged.pages.length).toBe(2);
    for (const page of paged.pages) {
      expect(page[0]).toEqual({ type: 'section', title: '第一の区分' });
      const used = page.reduce((h, r) => h + (r.type === 'section' ? 14 : r.height), 0);
      expect(used).toBeLessThanOrEqual(282);
    }
  });

  it('an item over 268 pt is refused', async () => {
    const font = await measuringFont();
    expect(() => paginateChecklist(custom(1, 'あ'.repeat(2000)), font)).toThrow(ITEM_TOO_LONG_TEXT);
  });
});

describe('renderInspectionSheetPdf', () => {
  it.each(INSPECTION_KINDS.map((k) => [k]))('%s: one landscape page with its title, basis and 30 day columns', async (kind) => {
    const path = writeTemp(await renderInspectionSheetPdf(sheet(kind)), `${kind}.pdf`);
    const info = pdfInfo(path);
    expect(info.pages).toBe(1);
    expect(info.sizes[0][0]).toBeCloseTo(841.89, 1);
    expect(info.sizes[0][1]).toBeCloseTo(595.28, 1);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    const text = pdfText(path);
    const list = INSPECTION_CHECKLISTS[kind];
    expect(text.replace(/\s+/g, '')).toContain(list.title.replace(/\s+/g, ''));
    expect(text).toContain(list.legalBasis);
    expect(text.includes('指名された点検者')).toBe(list.designatedInspector);
    const dayNumbers = pdfWords(path).filter((w) => /^\d+$/.test(w.text) && w.yMin > 424 && w.yMax < 451);
    expect(dayNumbers.map((w) => Number(w.text))).toEqual(Array.from({ length: 30 }, (_, i) => i + 1));
    expect(text).toMatch(/Calverond - 月間点検表\s*1\/1/);
  });

  it('February 2028: 29 columns with Saturdays and Sundays shaded by the real calendar', async () => {
    const path = writeTemp(await renderInspectionSheetPdf(sheet('distribution_board', { year: 2028, month: 2 })), 'feb2028.pdf');
    const words = pdfWords(path).filter((w) => w.yMin > 424 && w.yMax < 451);
    const numbers = words.filter((w) => /^\d+$/.test(w.text));
    expect(numbers).toHaveLength(29);
    // Columns share the width after the item column equally.
    const width = (761.89 - ITEM_COLUMN) / 29;
    numbers.forEach((w, i) => {
      expect(w.xMin).toBeGreaterThanOrEqual(40 + ITEM_COLUMN + i * width - 0.6);
      expect(w.xMax).toBeLessThanOrEqual(40 + ITEM_COLUMN + (i + 1) * width + 0.6);
    });
    const letters = words.filter((w) => w.text.length === 1 && '日月火水木金土'.includes(w.text)).map((w) => w.text);
    expect(letters.slice(0, 7).join('')).toBe('火水木金土日月');
    // Shading inside the inspector row: Friday the 4th white, Saturday the 5th and Sunday the 6th grey.
    const row = pdfWords(path).find((w) => w.text === '点検者（氏名）')!;
    const mid = (row.yMin + row.yMax) / 2;
    const centre = (day: number) => 40 + ITEM_COLUMN + (day - 0.5) * width;
    expect(greyAt(path, centre(4), mid)).toBeGreaterThan(250);
    expect(greyAt(path, centre(5), mid)).toBeLessThan(245);
    expect(greyAt(path, centre(6), mid)).toBeLessThan(245);
    expect(greyAt(path, centre(7), mid)).toBeGreaterThan(250);
    renderPages(path, 'inspection-feb2028', 60);
  });

  it('a custom checklist over one page: two pages with headings repeated and 1/2, 2/2; items stay in their column', async () => {
    const long: Checklist = {
      title: '独自 点検表',
      legalBasis: '社内基準',
      designatedInspector: false,
      sections: [{ id: 'x', title: '独自の区分', items: Array.from({ length: 22 }, (_, i) => `独自の点検項目${i + 1}`) }],
    };
    const path = writeTemp(await renderInspectionSheetPdf(sheet('ladder'), long), 'custom-long.pdf');
    expect(pdfInfo(path).pages).toBe(2);
    const text = pdfText(path);
    expect(text).toMatch(/月間点検表\s*1\/2/);
    expect(text).toMatch(/月間点検表\s*2\/2/);
    const words = pdfWords(path);
    for (const page of [1, 2]) expect(words.some((w) => w.page === page && w.text === '独自の区分')).toBe(true);
    expectWordsInBoxes(
      words.filter((w) => w.text.startsWith('独自の点検項目')),
      [{ x: 40, y: 110, width: ITEM_COLUMN, height: 424 - 110 }],
    );
  });

  it('an item too long for a page is refused; a bad month is refused before drawing', async () => {
    const huge: Checklist = { title: 'x', legalBasis: '', designatedInspector: false, sections: [{ id: 'x', title: 'x', items: ['長'.repeat(3000)] }] };
    await expect(renderInspectionSheetPdf(sheet('ladder'), huge)).rejects.toThrow(ITEM_TOO_LONG_TEXT);
    await expect(renderInspectionSheetPdf(sheet('ladder', { year: 1899 }))).rejects.toThrow(BAD_MONTH_TEXT);
  });

  it('layout: header, item rows, inspector row and the two boxes stack inside the page', async () => {
    const path = writeTemp(
      await renderInspectionSheetPdf(sheet('scaffold_suspended', { target: '東棟 外部足場', designatedInspector: '点検 太郎' })),
      'layout.pdf',
    );
    const words = pdfWords(path);
    const find = (t: string) => words.find((w) => w.text.startsWith(t))!;
    expect(find('点検項目').yMin).toBeGreaterThan(find('点検者（氏名）').yMax);
    expect(find('点検者（氏名）').yMin).toBeGreaterThan(find('不良の内容と処置').yMax);
    expect(find('不良の内容と処置').yMin).toBeGreaterThan(find('✓').yMax);
    expect(find('確認者（元請）').xMin).toBeGreaterThan(40 + 631.89);
    expect(pdfText(path)).toContain('点検の対象: 東棟 外部足場');
    expect(pdfText(path)).toContain('指名された点検者: 点検 太郎');
    for (const w of words) {
      expect(w.xMin).toBeGreaterThanOrEqual(39);
      expect(w.xMax).toBeLessThanOrEqual(802);
    }
  });
});
