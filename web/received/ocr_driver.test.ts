import { describe, expect, it } from 'vitest';
import { MESSAGE_IMAGE_UNREADABLE } from './copy_kinds';
import {
  decodeFailureMessage,
  inferOcrFile,
  inferOcrFileWith,
  OCR_EMPTY_FILE_MESSAGE,
  type OcrPageImage,
  type OcrPageSource,
  type OcrProgress,
} from './ocr_driver';
import { HEIC_MESSAGE } from './sniff_image';
import { TIFF_LOOP_MESSAGE } from './tiff_directories';
import { OCR_LIMIT_MESSAGE, OCR_LIMITS, OCR_TIME_LIMIT_MESSAGE, OcrLimitError, OcrTimeoutError } from './ocr_limits';
import { OcrPageClient } from './ocr_page_client';
import { at, InProcessWorker, page, PERMIT_LINES, tableRecognizer } from './testing/ocr_fakes';

// Pages are prepared for real in these tests; a busy machine must not fail them on time.

const BYTES = new Uint8Array([1, 2, 3]);

/** A file of `count` blank pages; `fail` throws in place of rendering that page. */
function pagesSource(count: number, options: { partial?: boolean; fail?: { page: number; error: Error }; log?: string[] } = {}): OcrPageSource {
  return async (_name, _bytes, onPage) => {
    for (let n = 1; n <= count; n += 1) {
      if (options.fail?.page === n) throw options.fail.error;
      options.log?.push(`render ${n}`);
      const image: OcrPageImage = { image: page(), sourceDpi: 200 };
      await onPage(image, count);
    }
    return { partial: options.partial ?? false };
  };
}

function clientFor(tables: unknown[], delayMs = 0, log?: string[]) {
  const workers: InProcessWorker[] = [];
  const fake = tableRecognizer(tables, delayMs);
  const recognize = fake.recognizer.recognize;
  let call = 0;
  fake.recognizer.recognize = async (image, signal) => {
    call += 1;
    const n = call;
    log?.push(`read ${n}`);
    const lines = await recognize(image, signal);
    log?.push(`read ${n} done`);
    return lines;
  };
  const client = new OcrPageClient({
    createWorker: () => {
      const w = new InProcessWorker();
      workers.push(w);
      return w;
    },
    createTransport: () => fake.recognizer,
  });
  return { client, workers, seen: fake.seen };
}

const PERIOD_ONLY = [at('有効期間 令和5年4月1日から令和10年3月31日まで', 0)];

describe('inferOcrFileWith', () => {
  it('reads a permit scan page by page: kind, fields with their pages, summary, progress', async () => {
    // page 2 gives no text at all (read twice), page 3 only the period
    const { client } = clientFor([PERMIT_LINES, [], [], PERIOD_ONLY]);
    const progress: OcrProgress[] = [];
    const c = await inferOcrFileWith('scan.pdf', BYTES, client, { progress: (p) => progress.push(p) }, pagesSource(3));
    expect(c.state).toBe('no-text');
    expect(c.docKey).toBe('license_copy');
    expect(c.conflict).toBe(false);
    expect(c.ocr).toMatchObject({ pages: 3 });
    expect(c.ocr?.partial).toBeUndefined();
    expect(c.ocr?.confidence).toBeCloseTo((95 + 0 + 95) / 3);
    const permit = c.fields?.find((f) => f.kind === 'construction_license');
    expect(permit?.fields.licenseNumber).toMatchObject({ value: '(特-5)第012345号' });
    expect(permit?.fields.licenseNumber?.evidence.map((e) => e.page)).toEqual([1]);
    // the period was read on page 1 and again on page 3, through the kind found earlier
    expect(permit?.fields.endDate?.value).toBe('2028-03-31');
    expect(permit?.fields.endDate?.evidence.map((e) => e.page).sort()).toEqual([1, 3]);
    expect(progress.filter((p) => p.fraction === 0)).toEqual([1, 2, 3].map((n) => ({ page: n, pages: 3, fraction: 0 })));
    expect(progress.filter((p) => p.page === 2).map((p) => p.fraction)).toEqual([0, 0.2, 0.9, 0.2, 0.9, 1]);
    await client.dispose();
  });

  it('renders the next page while the current one is read, and reads them in order', async () => {
    const log: string[] = [];
    const { client } = clientFor([PERMIT_LINES, PERIOD_ONLY, PERIOD_ONLY], 30, log);
    await inferOcrFileWith('scan.pdf', BYTES, client, {}, pagesSource(3, { log }));
    expect(log.indexOf('render 2')).toBeLessThan(log.indexOf('read 1 done'));
    expect(log.filter((l) => l.startsWith('read'))).toEqual(['read 1', 'read 1 done', 'read 2', 'read 2 done', 'read 3', 'read 3 done']);
    await client.dispose();
  });

  it('marks a file read in part', async () => {
    const { client } = clientFor([PERMIT_LINES, PERMIT_LINES, PERMIT_LINES]);
    const c = await inferOcrFileWith('scan.tif', BYTES, client, {}, pagesSource(3, { partial: true }));
    expect(c.state).toBe('image');
    expect(c.ocr).toMatchObject({ pages: 3, partial: true });
    expect(c.message).toContain('先頭3頁だけで判定しました');
    await client.dispose();
  });

  it.each([
    ['an empty PDF', 'a.PDF', new Uint8Array(0), { state: 'no-text', message: OCR_EMPTY_FILE_MESSAGE }],
    ['an empty image', '建設業許可.png', new Uint8Array(0), { state: 'image', message: OCR_EMPTY_FILE_MESSAGE, docKey: 'license_copy' }],
    ['a file over 100 MiB', 'a.pdf', { length: OCR_LIMITS.inputBytes + 1 } as Uint8Array, { state: 'limited' }],
  ])('answers %s by its name without reading it', async (_name, fileName, bytes, expected) => {
    const { client, seen } = clientFor([PERMIT_LINES]);
    let rendered = false;
    const c = await inferOcrFileWith(fileName, bytes, client, {}, async () => {
      rendered = true;
      return { partial: false };
    });
    expect(c).toMatchObject(expected);
    expect(rendered).toBe(false);
    expect(seen).toEqual([]);
  });

  it.each([
    [
      'a damaged file',
      pagesSource(2, { fail: { page: 1, error: new Error('TIFFが破損しています') } }),
      [],
      { state: 'image', message: MESSAGE_IMAGE_UNREADABLE },
    ],
    ['a limit before any page', pagesSource(2, { fail: { page: 1, error: new OcrLimitError() } }), [], { state: 'limited', message: OCR_LIMIT_MESSAGE }],
    // running out of time is told as such, not as a page too big to read
    [
      'a time-out before any page',
      pagesSource(2, { fail: { page: 1, error: new OcrTimeoutError() } }),
      [],
      { state: 'limited', message: OCR_TIME_LIMIT_MESSAGE },
    ],
    ['a malformed answer', pagesSource(1), [[{ text: 1 }]], { state: 'image', message: MESSAGE_IMAGE_UNREADABLE }],
  ])('ends %s with its message', async (_name, source, tables, expected) => {
    const { client } = clientFor(tables);
    const c = await inferOcrFileWith('scan.png', BYTES, client, {}, source);
    expect(c).toMatchObject(expected);
    expect(c.ocr).toBeUndefined();
  });

  const ascii = (text: string) => [...text].map((c) => c.charCodeAt(0));
  it.each([
    // A phone's HEIC photo saved under a .jpg name: an ISO media "ftyp" box of brand heic.
    ['a HEIC photo named .jpg', 'photo.jpg', [0, 0, 0, 24, ...ascii('ftypheic'), 0, 0, 0, 0, ...ascii('mif1heic'), 0, 0, 0, 8], HEIC_MESSAGE],
    // A TIFF whose only directory names itself as the next one.
    ['a TIFF whose pages loop', 'fax.tif', [0x49, 0x49, 42, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0], TIFF_LOOP_MESSAGE],
  ])('tells the decoder’s own reason for %s', async (_name, fileName, bytes, reason) => {
    const { client, seen } = clientFor([PERMIT_LINES]);
    const c = await inferOcrFile(fileName, new Uint8Array(bytes), client);
    expect(c.message).toBe(decodeFailureMessage(reason));
    expect(c.message).toContain(reason);
    expect(seen).toEqual([]);
  });

  it('advises saving a HEIC photo as JPEG', () => {
    expect(decodeFailureMessage(HEIC_MESSAGE)).toContain('JPEGで保存し直して');
  });

  it('keeps the pages read before a limit as a partial result', async () => {
    const { client } = clientFor([PERMIT_LINES]);
    const c = await inferOcrFileWith('scan.pdf', BYTES, client, {}, pagesSource(3, { fail: { page: 2, error: new OcrLimitError() } }));
    expect(c.docKey).toBe('license_copy');
    expect(c.ocr).toMatchObject({ pages: 1, partial: true });
  });

  it('passes on a cancel as the abort error, and the same client reads the next file', async () => {
    const { client, workers } = clientFor([PERMIT_LINES, PERMIT_LINES], 300);
    const abort = new AbortController();
    const run = inferOcrFileWith('scan.pdf', BYTES, client, { signal: abort.signal }, pagesSource(2));
    setTimeout(() => abort.abort(), 50);
    await expect(run).rejects.toMatchObject({ name: 'AbortError', message: '読取を中止しました' });
    expect(workers[0].terminated).toBe(true);
    const next = await inferOcrFileWith('scan.pdf', BYTES, client, {}, pagesSource(1));
    expect(next.docKey).toBe('license_copy');
    await client.dispose();
  });
});
