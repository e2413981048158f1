import { beforeAll, describe, expect, it } from 'vitest';
import { renderSample, type SampleItem } from './samples';
import { useNodeFonts } from './testing/node_fonts';
import { pdfInfo, pdfText, writeTemp } from './testing/pdf_tools';

beforeAll(() => useNodeFonts());

const item = (source: SampleItem['source'], extra: Partial<SampleItem>): SampleItem => ({
  id: `${source}:x`,
  title: '見本',
  paper: '',
  group: '',
  source,
  ...extra,
});

describe('renderSample', () => {
  it.each<[string, SampleItem, string[], [number, number]]>([
    [
      'inspection sheet of this month',
      item('inspection', { kind: 'welder' }),
      ['交流アーク溶接機 点検表', '2026年6月', '見本工事', '（見本）基礎工業'],
      [841.89, 595.28],
    ],
    ['posting', item('posting', { kind: 'board_manager' }), ['分電盤 管理責任者', '見本工事', '（見本）基礎工業'], [595.28, 841.89]],
    ['licence board', item('legal', { kind: 'permit_sign' }), ['（見本）基礎工業', '見本 太郎', '主任技術者の氏名'], [1190.55, 841.89]],
    ['insurance board', item('legal', { kind: 'rousai_sign' }), ['（見本）基礎工業', '見本工事'], [1190.55, 841.89]],
    ['work-chief posting', item('legal', { kind: 'work_chief_sign' }), ['元請: （見本）基礎工業', '掲示日:'], [1190.55, 841.89]],
  ])('%s', async (_, sample, texts, [w, h]) => {
    const path = writeTemp(await renderSample(sample, '2026-06-15'), 'sample.pdf');
    const info = pdfInfo(path);
    expect(info.pages).toBe(1);
    expect(info.sizes[0][0]).toBeCloseTo(w, 1);
    expect(info.sizes[0][1]).toBeCloseTo(h, 1);
    const text = pdfText(path);
    // The boards spread some titles with blanks; compare without them as well.
    for (const t of texts) expect(text.includes(t) || text.replace(/\s+/g, '').includes(t.replace(/\s+/g, ''))).toBe(true);
  });

  it('a sign card without a draft draws a new draft of its template on the sample project', async () => {
    const path = writeTemp(await renderSample(item('sign', { templateId: 'construction_notice' }), '2026-06-15'), 'sign-sample.pdf');
    expect(pdfInfo(path).pages).toBe(1);
    expect(pdfText(path)).toContain('見本工事');
  });

  it('an unknown kind is refused with a sentence', async () => {
    await expect(renderSample(item('inspection', { kind: 'nope' }))).rejects.toThrow('点検表の種類が不明です: nope');
  });
});
