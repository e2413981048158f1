import { afterEach, describe, expect, it } from 'vitest';
import {
  BATCH_NOT_STARTED_TEXT,
  beginSharedBatch,
  createSignDocument,
  embedTranslationFont,
  endSharedBatch,
  finishSharedBatch,
  fontBytes,
  loadPdfBase,
  setFontSource,
} from './pdf_base';
import { nodeFontSource, useNodeFonts } from './testing/node_fonts';
import type { FontFileKey } from './font_files';

afterEach(() => useNodeFonts());

describe('font bytes', () => {
  it.each<[FontFileKey, string]>([
    ['jpRegular', '日本語フォントの読み込みに失敗しました'],
    ['jpBold', '日本語太字フォントの読み込みに失敗しました'],
    ['latin', '対訳用フォント(Noto Sans)の読み込みに失敗しました'],
  ])('%s: a failed fetch gives its text and is not kept', async (key, text) => {
    let calls = 0;
    setFontSource(async (k) => {
      calls += 1;
      if (calls === 1) throw new Error('フォント読み込み失敗: HTTP 404');
      if (calls === 2) return new Uint8Array(0);
      return await nodeFontSource(k);
    });
    await expect(fontBytes(key)).rejects.toThrow(`${text}: フォント読み込み失敗: HTTP 404`);
    await expect(fontBytes(key)).rejects.toThrow(`${text}: フォントデータが空です`);
    const bytes = await fontBytes(key);
    expect(bytes.byteLength).toBeGreaterThan(100_000);
    expect(await fontBytes(key)).toBe(bytes);
    expect(calls).toBe(3);
  });
});

describe('bases and batches', () => {
  it('a batch base draws into one document and saves zero bytes; outside it a new document', async () => {
    useNodeFonts();
    const batch = await beginSharedBatch();
    try {
      const a = await loadPdfBase(batch);
      const b = await loadPdfBase(batch);
      expect(b.doc).toBe(a.doc);
      expect(a.boldFont).toBe(a.font);
      a.doc.addPage();
      expect((await a.doc.save()).byteLength).toBe(0);
      const own = await loadPdfBase();
      expect(own.doc).not.toBe(a.doc);
      expect((await own.doc.save()).byteLength).toBeGreaterThan(1_000_000);
      const file = await finishSharedBatch(batch);
      expect(new TextDecoder().decode(file.subarray(0, 5))).toBe('%PDF-');
    } finally {
      endSharedBatch(batch);
    }
    await expect(finishSharedBatch(batch)).rejects.toThrow(BATCH_NOT_STARTED_TEXT);
  }, 60_000);

  it('embeds the translation font once per document and the sign document with both faces', async () => {
    useNodeFonts();
    const { doc } = await loadPdfBase();
    const first = await embedTranslationFont(doc);
    expect(await embedTranslationFont(doc)).toBe(first);
    const sign = await createSignDocument();
    expect(sign.bold).not.toBe(sign.font);
    expect(sign.font.widthOfTextAtSize('現場', 10)).toBeGreaterThan(0);
  }, 60_000);
});
