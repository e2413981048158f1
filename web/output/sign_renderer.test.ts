import fontkit from '@pdf-lib/fontkit';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { PDFDocument } from 'pdf-lib';
import { beforeAll, describe, expect, it } from 'vitest';
import { fontBytes } from './pdf_base';
import { PICTOGRAMS, drawPictogram } from './sign_pictograms';
import {
  MM,
  PERMIT_CONFIRMATION_DEFAULT,
  PERMIT_INSTRUCTION_NOTE,
  PERMIT_REDUCED_NOTE,
  ROAD_NOTE,
  SCAFFOLD_LOAD_BASIS,
  renderSignPdf,
  signPageSize,
  signPanels,
  stickerPanels,
} from './sign_renderer';
import { newSignDraft, STICKER_PRESETS, type SignDraft } from './sign_templates';
import { BOARD_FIT_TEXT, INK, SIGN_FIT_TEXT } from './sign_text';
import { expectNoOverlappingWords, expectWordsInBoxes } from './testing/layout_checks';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';

const project = {
  project_name: '○○ビル新築工事',
  site_address: '東京都港区芝公園1-2-3',
  start_date: '2026-04-01',
  end_date: '2027-03-31',
  client_name: '株式会社施主',
  prime_contractor: '元請の記入',
  site_agent: '山田太郎',
};
const prime = { company_name: '元請建設株式会社', address: '東京都千代田区丸の内1-1', phone: '03-1234-5678' };

function draft(id: string, edit: Partial<SignDraft> = {}): SignDraft {
  return { ...newSignDraft(id), ...edit };
}

async function render(d: SignDraft, name: string, p = prime): Promise<string> {
  return writeTemp(await renderSignPdf(d, project, p), `${name}.pdf`);
}

/** The page's text with the blanks poppler puts between words removed. */
function flat(path: string): string {
  return pdfText(path).replace(/\s+/g, '');
}

beforeAll(() => useNodeFonts());

describe('every template', () => {
  it.each(STICKER_PRESETS.map((t) => [t.id, t] as const))('%s renders on its paper with both faces whole', (id, t) => {
    return (async () => {
      const path = await render(newSignDraft(id), `sign-${id}`);
      const [w, h] = signPageSize(t.paper, t.orientation);
      const info = pdfInfo(path);
      expect(info.pages).toBe(1);
      expect(info.sizes[0][0]).toBeCloseTo(w, 0);
      expect(info.sizes[0][1]).toBeCloseTo(h, 0);
      // Both faces go into every sign document; only the scaffold-load note draws with the Regular one.
      const fonts = pdfFonts(path);
      expect(fonts.map((f) => /Bold/.test(f.name))).toEqual(id === 'scaffold_load' ? [true, false] : [true]);
      for (const f of fonts) expect([f.emb, f.sub, f.uni]).toEqual(['yes', 'no', 'yes']);
      expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
      const title = t.id === 'road_work_notice' ? project.project_name : t.title;
      expect(flat(path)).toContain(title.replace(/\s+/g, ''));
      renderPages(path, `sign-${id}`, 40);
    })();
  });
});

describe('panels', () => {
  it.each([
    ['no_entry', 'A4', 'landscape', 2],
    ['materials', 'A4', 'landscape', 4],
    ['construction_notice', 'A3', 'landscape', 4],
    ['scaffold_load', 'A4', 'portrait', 2],
  ] as const)('%s on %s %s × %i: every word inside its panel', async (id, paper, orientation, copies) => {
    const d = draft(id, { paper, orientation, copies, subtitle: '小見出しの確認', body: ['本文の一行目', '二行目'] });
    // The works notice keeps 0.07 of its height for subtitle and body together: one line on a small panel.
    if (id === 'construction_notice') Object.assign(d, { subtitle: '', body: ['本文の一行目'] });
    const path = await render(d, `panels-${id}-${copies}`);
    const [w, h] = signPageSize(paper, orientation);
    const panels = signPanels(w, h, copies);
    const words = pdfWords(path);
    expect(words.length).toBeGreaterThan(copies * 3);
    expectWordsInBoxes(words, panels);
    // each panel carries the title
    const titleWord = id === 'construction_notice' ? '工事のお知らせ' : d.title;
    for (const p of panels) {
      const inside = words.filter((v) => v.xMin >= p.x && v.xMax <= p.x + p.width && v.yMin >= p.y && v.yMax <= p.y + p.height);
      expect(inside.map((v) => v.text).join('')).toContain(titleWord);
    }
  });

  it('four copies on A4 landscape are 2 × 2 with 13 mm margins and a 7 mm gap', () => {
    const [w, h] = signPageSize('A4', 'landscape');
    const p = signPanels(w, h, 4);
    expect(p[0].x).toBeCloseTo(13 * MM, 5);
    expect(p[1].x - (p[0].x + p[0].width)).toBeCloseTo(7 * MM, 5);
    expect(p[0].y).toBeGreaterThan(p[2].y);
    expect(p[3].x + p[3].width).toBeCloseTo(w - 13 * MM, 5);
    expect(p[2].y).toBeCloseTo(13 * MM, 5);
  });
});

describe('stickers', () => {
  it.each([
    ['A4', 'portrait', 'medium', 3],
    ['A4', 'landscape', 'large', 4],
    ['A4', 'landscape', 'small', 5],
    ['A3', 'landscape', 'small', 5],
    ['A4', 'portrait', 'large', 3],
  ] as const)('%s %s %s: %i panels', (paper, orientation, size, count) => {
    const [w, h] = signPageSize(paper, orientation);
    const panels = stickerPanels(w, h, size);
    expect(panels).toHaveLength(count);
    const left = panels[0].x;
    const right = w - (panels[count - 1].x + panels[count - 1].width);
    expect(left).toBeCloseTo(right, 5);
    expect(panels[0].y).toBeCloseTo(h - panels[0].y - panels[0].height, 5);
  });

  /** The vertical texts of each sticker, read back left to right. */
  function stickerColumns(path: string, panels: { x: number; width: number }[]): string[] {
    const words = pdfWords(path);
    return panels.map((p) =>
      words
        .filter((v) => v.xMin >= p.x + 0.5 * p.width && v.xMax <= p.x + p.width && v.yMin > 0.5 * v.pageHeight)
        .sort((a, b) => b.yMax - a.yMax)
        .map((v) => v.text)
        .join(''),
    );
  }

  it('kinds A and B on three stickers print A, B, A; names go below', async () => {
    const d = draft('responsible', { overrides: { kinds: '火元\n足場\n\n', deputy: '佐藤', primary: '鈴木' } });
    const path = await render(d, 'sticker-kinds');
    const [w, h] = signPageSize('A4', 'portrait');
    const panels = stickerPanels(w, h, 'medium');
    expect(stickerColumns(path, panels)).toEqual(['火元', '足場', '火元']);
    const text = flat(path);
    expect(text.match(/佐藤/g)).toHaveLength(3);
    expect(text.match(/鈴木/g)).toHaveLength(3);
    renderPages(path, 'sticker-kinds', 60);
  });

  it('no kinds lines leave every kinds box empty', async () => {
    const path = await render(draft('responsible', { overrides: { kinds: '\n\n' } }), 'sticker-blank');
    const [w, h] = signPageSize('A4', 'portrait');
    expect(stickerColumns(path, stickerPanels(w, h, 'medium'))).toEqual(['', '', '']);
  });
});

describe('boards', () => {
  it('hide_designer drops the designer row only while the designer is blank', async () => {
    const hidden = flat(await render(draft('construction_notice', { overrides: { hide_designer: '1' } }), 'notice-hidden'));
    expect(hidden).not.toContain('設計者・工事監理者');
    expect(hidden).toContain('施工者');
    const kept = flat(await render(draft('construction_notice', { overrides: { hide_designer: '1', designer: '設計事務所A\n監理B' } }), 'notice-kept'));
    expect(kept).toContain('設計者・工事監理者');
    expect(kept).toContain('設計事務所A');
    const shown = flat(await render(draft('construction_notice'), 'notice-default'));
    expect(shown).toContain('設計者・工事監理者');
    expect(shown).toContain('電話03-1234-5678');
    expect(shown).toContain('お問い合わせ');
  });

  it('the works notice without a prime company prints the project text and blank lines', async () => {
    const text = flat(await render(draft('construction_notice', { overrides: { emergency_contact: '090-1111-2222' } }), 'notice-no-prime', null as never));
    expect(text).toContain('元請の記入');
    expect(text).not.toContain('03-1234-5678');
    expect(text).toContain('夜間・緊急090-1111-2222');
  });

  it('the road-works headline is the project name while the title is the template own, else the title', async () => {
    const own = await render(draft('road_work_notice', { body: ['下水道管の布設替え'] }), 'road-own');
    const ownText = flat(own);
    expect(ownText).toContain(project.project_name);
    expect(ownText).not.toContain('道路・土木の工事説明看板');
    expect(ownText).toContain('下水道管の布設替え');
    expect(ownText).toContain('2026年4月1日〜2027年3月31日');
    expect(ownText).toContain(ROAD_NOTE);
    const renamed = flat(await render(draft('road_work_notice', { title: '舗装工事のお知らせ' }), 'road-renamed'));
    expect(renamed).toContain('舗装工事のお知らせ');
    expect(renamed).not.toContain(project.project_name);
    const override = flat(await render(draft('road_work_notice', { overrides: { project_name: '水道工事' } }), 'road-override'));
    expect(override).toContain('水道工事');
  });

  it.each([
    ['A3', 1, PERMIT_INSTRUCTION_NOTE],
    ['A4', 1, PERMIT_REDUCED_NOTE],
    ['A3', 2, PERMIT_REDUCED_NOTE],
  ] as const)('the building-confirmation board on %s × %i carries its note', async (paper, copies, note) => {
    const text = flat(
      await render(
        draft('building_permit_notice', { paper, copies, overrides: { designer_name: '設計太郎', designer_class: '一級建築士' } }),
        `permit-${paper}-${copies}`,
      ),
    );
    expect(text).toContain(note);
    expect(text).toContain('設計太郎／一級建築士');
    expect(text).toContain(PERMIT_CONFIRMATION_DEFAULT.replace(/\s+/g, '').replace(/　/g, '') === '' ? '' : '年月日第号');
  });

  it('a long value refuses the works notice on A4 × 4 and fits on A3 × 1', async () => {
    const overrides = {
      site_address: '東京都千代田区丸の内一丁目一番一号から二丁目三番四号までの区間、及び隣接する歩道部分とその周辺の仮設ヤード用地一帯を含む区域の全体',
    };
    await expect(renderSignPdf(draft('construction_notice', { paper: 'A4', copies: 4, overrides }), project, prime)).rejects.toThrow(BOARD_FIT_TEXT);
    const text = flat(await render(draft('construction_notice', { paper: 'A3', copies: 1, overrides }), 'notice-long'));
    expect(text).toContain('仮設ヤード');
  });

  // An address typed on two lines takes two lines of its row: measured as one, its second
  // line was printed across the next row (工事期間, the phone number).
  it.each([
    ['construction_notice', 'A3', 1],
    ['construction_notice', 'A4', 1],
    ['road_work_notice', 'A3', 1],
    ['road_work_notice', 'A4', 2],
  ] as const)('%s on %s × %i: a two-line address stays in its row', async (id, paper, copies) => {
    const site = { ...project, site_address: '東京都港区芝公園1-2-3\n芝公園ビル3階' };
    const twoLinePrime = { ...prime, address: '東京都千代田区丸の内1-1\r\n丸の内タワー45階' };
    const path = writeTemp(await renderSignPdf(draft(id, { paper, copies }), site, twoLinePrime), `two-line-${id}-${paper}.pdf`);
    renderPages(path, `two-line-${id}-${paper}`, 40);
    const words = pdfWords(path);
    expectNoOverlappingWords(words);
    const text = flat(path);
    expect(text).toContain('東京都港区芝公園1-2-3芝公園ビル3階');
    if (id === 'construction_notice') expect(text).toContain('東京都千代田区丸の内1-1丸の内タワー45階');
  });

  it('the scaffold-load sign prints its legal basis and the units', async () => {
    const text = flat(await render(draft('scaffold_load', { overrides: { span_load: '250' } }), 'scaffold'));
    expect(text).toContain(SCAFFOLD_LOAD_BASIS[0].replace(/\s+/g, ''));
    expect(text).toContain('250kg');
    expect(text).toContain('1スパンあたり');
    expect(text).toContain('作業床1層あたり');
    expect(text).not.toContain('（任意）');
  });
});

describe('refusals', () => {
  it('an unfittable title is refused before any byte is written', async () => {
    await expect(renderSignPdf(draft('no_entry', { copies: 4, title: 'あ'.repeat(80) }), project, prime)).rejects.toThrow(SIGN_FIT_TEXT);
  });
  it('an invalid draft is refused with the validation message', async () => {
    await expect(renderSignPdf(draft('no_entry', { copies: 3 as never }), project, prime)).rejects.toThrow('表示物の入力を確認してください');
  });

  it('a two-line title splits where the halves balance, never before 、 or 。', async () => {
    const title = '足場の上では必ず、安全帯を使用';
    const path = await render(draft('no_entry', { copies: 4, title }), 'balanced');
    const lines = pdfText(path)
      .split('\n')
      .map((l) => l.trim())
      .filter((l) => l !== '' && title.includes(l));
    expect(lines.join('')).toContain(title);
    for (const l of lines) expect(l.startsWith('、') || l.startsWith('。')).toBe(false);
  });
});

describe('pictograms and glyphs', () => {
  it('every pictogram is drawn large and as an icon, with ink inside its box', async () => {
    const doc = await PDFDocument.create();
    const page = doc.addPage([16 * 130, 260]);
    PICTOGRAMS.forEach((icon, i) => {
      drawPictogram(page, icon, 10 + i * 130, 130, 110, INK);
      drawPictogram(page, icon, 10 + i * 130, 40, 20 * MM * 0.62, INK);
    });
    const path = writeTemp(await doc.save(), 'pictograms.pdf');
    renderPages(path, 'pictograms', 72);
    // Read back as a grey map: each large box must hold dark pixels, the strokes not filling it.
    const pgm = execFileSync('pdftoppm', ['-gray', '-r', '72', '-singlefile', path], { maxBuffer: 64 << 20 });
    const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.subarray(0, 40).toString('latin1'))!;
    const width = Number(header[1]);
    const pixels = pgm.subarray(header[0].length);
    PICTOGRAMS.forEach((icon, i) => {
      let dark = 0;
      let total = 0;
      for (let y = 260 - 240; y < 260 - 130; y++) {
        for (let xx = 10 + i * 130; xx < 120 + i * 130; xx++) {
          total++;
          if (pixels[y * width + xx] < 128) dark++;
        }
      }
      expect(dark / total, icon).toBeGreaterThan(0.02);
      expect(dark / total, icon).toBeLessThan(0.5);
    });
  });

  it('every fixed text of the signs has a glyph in its face', async () => {
    const bold = fontkit.create(await fontBytes('jpBold'));
    const regular = fontkit.create(await fontBytes('jpRegular'));
    const fixed = [
      ...STICKER_PRESETS.flatMap((t) => [t.title, ...t.body, ...t.fields.map((f) => `${f.label}${f.defaultValue}${f.unit}`)]),
      '工事名称工事場所工事期間作業時間休工日建築主（発注者）設計者・工事監理者施工者現場責任者電話お問い合わせ夜間・緊急',
      '発注者施工者工事場所確認年月日番号確認済証交付者建築主又は築造主氏名設計者氏名工事監理者氏名工事施工者氏名工事現場管理者氏名建築確認に係るその他の事項',
      PERMIT_CONFIRMATION_DEFAULT,
      PERMIT_INSTRUCTION_NOTE,
      PERMIT_REDUCED_NOTE,
      ROAD_NOTE,
      '副正____ ／〜',
    ];
    for (const text of fixed) for (const ch of text) expect(bold.hasGlyphForCodePoint(ch.codePointAt(0)!), `${ch} in ${text}`).toBe(true);
    for (const ch of SCAFFOLD_LOAD_BASIS.join('')) expect(regular.hasGlyphForCodePoint(ch.codePointAt(0)!), ch).toBe(true);
    void readFileSync;
  });
});
