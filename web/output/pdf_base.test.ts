import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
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
import { qpdfCheck, writeTemp } from './testing/pdf_tools';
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
  });

  it('embeds the translation font once per document and the sign document with both faces', async () => {
    useNodeFonts();
    const { doc } = await loadPdfBase();
    const first = await embedTranslationFont(doc);
    expect(await embedTranslationFont(doc)).toBe(first);
    const sign = await createSignDocument();
    expect(sign.bold).not.toBe(sign.font);
    expect(sign.font.widthOfTextAtSize('現場', 10)).toBeGreaterThan(0);
  });

  // Compressed by the engine's zlib when it has one, else by pdf-lib: either
  // way an independent reader must get the font file back unchanged.
  it.each([
    ['with the engine compressor', true],
    ['without it', false],
  ])('the embedded font decodes to the font file byte for byte, %s', async (_, native) => {
    if (!native) vi.stubGlobal('CompressionStream', undefined);
    try {
      useNodeFonts();
      const base = await loadPdfBase();
      base.doc.addPage().drawText('現場', { x: 50, y: 700, size: 12, font: base.font });
      const path = writeTemp(await base.doc.save(), 'font.pdf');
      expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
      const objects = (
        JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=qpdf', path], { encoding: 'utf8', maxBuffer: 1 << 26 })) as {
          qpdf: [unknown, Record<string, { value?: Record<string, unknown> }>];
        }
      ).qpdf[1];
      const descriptor = Object.values(objects).find((o) => o.value?.['/Type'] === '/FontDescriptor')?.value;
      const fontFile = String(descriptor?.['/FontFile2'] ?? '').split(' ')[0];
      const decoded = execFileSync('qpdf', [`--show-object=${fontFile}`, '--filtered-stream-data', path], { maxBuffer: 1 << 26 });
      const digest = (b: Uint8Array) => createHash('sha256').update(b).digest('hex');
      expect(digest(decoded)).toBe(digest(await nodeFontSource('jpRegular')));
    } finally {
      vi.unstubAllGlobals();
      useNodeFonts();
    }
  });
});
