import { execFileSync } from 'node:child_process';
import fontkit from '@pdf-lib/fontkit';
import { beforeAll, describe, expect, it } from 'vitest';
import { POSTING_KIND_LABELS, type PostingKind } from '../rules/checklist_titles';
import { loadPdfBase } from './pdf_base';
import { POSTING_TOO_LONG_TEXT, fitPostingText, renderPostingPdf, type PostingInput } from './postings';
import { nodeFontSource, useNodeFonts } from './testing/node_fonts';
import { pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';
import { readFileSync } from 'node:fs';

beforeAll(() => useNodeFonts());

function posting(kind: PostingKind, extra: Partial<PostingInput> = {}): PostingInput {
  return {
    kind,
    projectName: '見本工事',
    companyName: '（見本）基礎工業',
    target: '',
    primaryName: '',
    primaryContact: '',
    deputyName: '',
    deputyContact: '',
    power: '',
    faces: 1,
    siteAddress: '',
    primeName: '',
    siteAgent: '',
    ...extra,
  };
}

describe('fixed texts', () => {
  it('every fixed text of the postings is in the face it is drawn with', async () => {
    const regular = fontkit.create(await nodeFontSource('jpRegular'));
    const bold = fontkit.create(await nodeFontSource('jpBold'));
    const source = readFileSync(new URL('./postings.ts', import.meta.url), 'utf8');
    const quoted = [...source.matchAll(/'([^'\n]*\P{ASCII}[^'\n]*)'/gu)].map((m) => m[1]);
    expect(quoted.length).toBeGreaterThan(20);
    const chars = [...new Set([...quoted, ...Object.values(POSTING_KIND_LABELS)].join(''))];
    for (const [name, font] of [
      ['Regular', regular],
      ['Bold', bold],
    ] as const) {
      expect(
        chars.filter((c) => !font.hasGlyphForCodePoint(c.codePointAt(0)!)),
        name,
      ).toEqual([]);
    }
    // The ticked box is in neither face: the chosen power is a box with a tick drawn over it.
    expect(regular.hasGlyphForCodePoint(0x2611) || bold.hasGlyphForCodePoint(0x2611)).toBe(false);
  });
});

describe('fitPostingText', () => {
  it('shrinks until the lines fit and refuses what does not fit at 5 pt', async () => {
    const { font } = await loadPdfBase();
    const fit = fitPostingText('山田 太郎', font, 300, 55, 24);
    expect(fit).toEqual({ size: 24, lines: ['山田 太郎'] });
    const long = fitPostingText('長'.repeat(40), font, 300, 55, 24);
    expect(long.size).toBeLessThan(24);
    expect(long.lines.length * (long.size + 2)).toBeLessThanOrEqual(49);
    expect(() => fitPostingText('長'.repeat(2000), font, 300, 55, 24)).toThrow(POSTING_TOO_LONG_TEXT);
  });
});

/** Grey levels of one pixel row of page 1 at 72 dpi. */
function pixelRow(path: string, yFromBottom: number): Uint8Array {
  const out = execFileSync('pdftoppm', ['-gray', '-r', '72', '-f', '1', '-l', '1', path], { maxBuffer: 64 * 1024 * 1024 });
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(out.subarray(0, 40).toString('latin1'))!;
  const width = Number(header[1]);
  const height = Number(header[2]);
  const start = header[0].length + Math.round(height - yFromBottom) * width;
  return out.subarray(start, start + width);
}

describe('renderPostingPdf', () => {
  it('board manager, one face: portrait A4, the rows, the power boxes with a tick on the chosen one', async () => {
    const input = posting('board_manager', { target: '1号分電盤', primaryName: '電気 一郎', primaryContact: '090-1111-2222', power: 'three200' });
    const path = writeTemp(await renderPostingPdf(input), 'board-one.pdf');
    const info = pdfInfo(path);
    expect(info.pages).toBe(1);
    expect(info.sizes[0][0]).toBeCloseTo(595.28, 1);
    expect(info.sizes[0][1]).toBeCloseTo(841.89, 1);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    const text = pdfText(path);
    for (const t of [
      '分電盤 管理責任者',
      '盤の番号／名称',
      '1号分電盤',
      '電気 一郎',
      '090-1111-2222',
      '無断で操作しない',
      '日付',
      '確認者',
      'Calverond - 記入式の掲示物（A4）',
    ]) {
      expect(text).toContain(t);
    }
    expect(text).not.toContain('☑');
    const words = pdfWords(path);
    const ticks = words.filter((w) => w.text.includes('✓'));
    expect(ticks).toHaveLength(1);
    const three = words.find((w) => w.text.includes('三相200V'))!;
    const single = words.find((w) => w.text.includes('単相100V'))!;
    // The tick sits on the box before 三相200V, right of 単相100V.
    expect(ticks[0].xMin).toBeGreaterThan(single.xMax - 1);
    expect(ticks[0].xMax).toBeLessThan(three.xMax);
    renderPages(path, 'posting-board-one', 60);
  });

  it('no power chosen: two empty boxes and no tick', async () => {
    const path = writeTemp(await renderPostingPdf(posting('board_manager')), 'board-none.pdf');
    expect(pdfText(path)).not.toContain('✓');
    expect((pdfText(path).match(/□/g) ?? []).length).toBe(2);
  });

  it('fire manager on two faces: the form twice, scaled, with a dashed cut line across the middle', async () => {
    const path = writeTemp(await renderPostingPdf(posting('fire_manager', { target: '資材置場', faces: 2 })), 'fire-two.pdf');
    const words = pdfWords(path);
    const titles = words.filter((w) => w.text === '火元責任者');
    expect(titles).toHaveLength(2);
    const middle = 841.89 / 2;
    expect(titles[0].yMin).toBeGreaterThan(middle);
    expect(titles[1].yMax).toBeLessThan(middle);
    expect(words.filter((w) => w.text.startsWith('火気使用後は') || w.text === '火気使用後は')).toHaveLength(2);
    // The two faces are the same form: the same words at positions shifted by the same distance.
    const shift = titles[0].yMin - titles[1].yMin;
    const places = words.filter((w) => w.text === '資材置場');
    expect(places).toHaveLength(2);
    expect(places[0].yMin - places[1].yMin).toBeCloseTo(shift, 0);
    // Text is smaller: poppler's box is about 1.45 × the size, so 30 pt would be 43 pt high, 0.64 of it 28.
    expect(titles[0].yMax - titles[0].yMin).toBeLessThan(30 * 1.45 * 0.7);
    // Dashed: along the middle row both dark and light pixels.
    const row = pixelRow(path, middle);
    const dark = row.filter((v) => v < 128).length;
    expect(dark).toBeGreaterThan(row.length / 4);
    expect(dark).toBeLessThan((row.length * 3) / 4);
    renderPages(path, 'posting-fire-two', 60);
  });

  it('emergency contacts: one face always, filled from the project, hospital and office left blank', async () => {
    const input = posting('emergency_contacts', {
      faces: 2,
      siteAddress: '東京都葛飾区東金町一丁目2番3号\n（旧倉庫跡地）',
      primeName: '葛西建設株式会社',
      siteAgent: '現場 代理',
    });
    const path = writeTemp(await renderPostingPdf(input), 'emergency.pdf');
    const text = pdfText(path);
    expect(text.match(/緊急連絡先/g)).toHaveLength(1);
    for (const t of [
      '東京都葛飾区東金町一丁目2番3号',
      '（旧倉庫跡地）',
      '葛西建設株式会社',
      '現場 代理',
      '救急 119',
      '警察 110',
      '最寄りの病院',
      '労働基準監督署',
    ]) {
      expect(text).toContain(t);
    }
    expect(text).not.toContain('会社名');
    renderPages(path, 'posting-emergency', 60);
  });

  it('a name too long for its cell even at 5 pt is refused', async () => {
    await expect(renderPostingPdf(posting('fire_manager', { primaryName: '長'.repeat(1500) }))).rejects.toThrow(POSTING_TOO_LONG_TEXT);
  });
});
