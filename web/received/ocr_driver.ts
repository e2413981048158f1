/**
 * OCR of one received file: its pages rendered one after another, each read
 * by the page client, and the pages' evidence and fields merged into the
 * file's classification. Failures end in a classification with a message,
 * never in a lost entry; only the user's cancel is passed on.
 */
import { mergeCopyFields, type CopyFieldSet } from './copy_fields';
import {
  classifyReceivedFile,
  MESSAGE_IMAGE_UNREADABLE,
  type CopyChecklistRow,
  type CopyClassification,
  type CopyFileState,
  type CopyKind,
} from './copy_kinds';
import { mergeOcrEvidence } from './copy_page_evidence';
import { abortError, ImageDecodeError, withTimeout, type GrayImage } from './gray_image';
import { OCR_LIMITS, OcrLimitError, OcrTimeoutError } from './ocr_limits';
import type { OcrPageResult } from './ocr_page';
import type { PdfRunWorker } from './rasterize';

export const OCR_EMPTY_FILE_MESSAGE = '空のファイルなのでOCRできません。書類を確認して種類を選んでください。';
/** Pages of a TIFF read before the rest is left for the user to check. */
const TIFF_OCR_PAGES = 3;

export interface OcrPageImage {
  image: GrayImage;
  sourceDpi?: number;
}

export interface OcrProgress {
  page: number;
  pages: number;
  fraction: number;
}

export interface OcrFileOptions {
  signal?: AbortSignal;
  progress?: (progress: OcrProgress) => void;
  checklistItemName?: string | null;
  checklistRows?: readonly CopyChecklistRow[];
  /** The intake run's PDF worker, shared by its PDFs. */
  pdfWorker?: PdfRunWorker;
}

/**
 * Renders a file's pages in order, handing each to `onPage` (which may return
 * before the page is read, so the next page renders meanwhile). Answers
 * whether pages were left out.
 */
export type OcrPageSource = (
  fileName: string,
  bytes: Uint8Array,
  onPage: (page: OcrPageImage, pages: number) => Promise<void>,
  options: { signal?: AbortSignal; startedAt: number; pdfWorker?: PdfRunWorker },
) => Promise<{ partial: boolean }>;

/** What the driver needs of the page client. */
export interface OcrPageReader {
  page(image: GrayImage, sourceDpi: number, signal?: AbortSignal, progress?: (fraction: number) => void, kinds?: readonly CopyKind[]): Promise<OcrPageResult>;
  dispose(): Promise<void>;
}

/** The decoder's own reason, which says more than "could not read" (a looping TIFF, a HEIC photo). */
export function decodeFailureMessage(reason: string): string {
  return `OCRで書類を読めませんでした：${reason.replace(/。$/u, '')}。書類を確認して種類を選んでください。`;
}

const isPdfName = (fileName: string): boolean => /\.pdf$/iu.test(fileName);

function withPage(set: CopyFieldSet, page: number): CopyFieldSet {
  const fields: CopyFieldSet['fields'] = {};
  for (const [name, value] of Object.entries(set.fields) as [
    keyof CopyFieldSet['fields'],
    NonNullable<CopyFieldSet['fields'][keyof CopyFieldSet['fields']]>,
  ][]) {
    fields[name] = { ...value, evidence: value.evidence.map((e) => ({ ...e, page })) };
  }
  return { ...set, fields };
}

export async function inferOcrFileWith(
  fileName: string,
  bytes: Uint8Array,
  client: OcrPageReader,
  options: OcrFileOptions,
  source: OcrPageSource,
): Promise<CopyClassification> {
  const rows = options.checklistRows ?? [];
  const base: CopyFileState = isPdfName(fileName) ? 'no-text' : 'image';
  const byName = (state: CopyFileState, message?: string): CopyClassification => {
    const c = classifyReceivedFile(fileName, [], state, [], rows);
    return message === undefined ? c : { ...c, message };
  };
  if (bytes.length === 0) return byName(base, OCR_EMPTY_FILE_MESSAGE);
  if (bytes.length > OCR_LIMITS.inputBytes) return byName('limited');

  const done: OcrPageResult[] = [];
  let partial = false;
  const startedAt = Date.now();
  const stop = new AbortController();
  const forward = (): void => stop.abort();
  options.signal?.addEventListener('abort', forward, { once: true });

  // One page is read while the next renders; pages are still read in order.
  let reading: Promise<void> = Promise.resolve();
  const settled = (): Promise<void> => reading.catch(() => undefined);
  let handed = 0;
  const onPage = async (page: OcrPageImage, pages: number): Promise<void> => {
    await reading;
    if (stop.signal.aborted) throw abortError();
    if (Date.now() - startedAt > OCR_LIMITS.fileMs) throw new OcrTimeoutError();
    handed += 1;
    const number = handed;
    options.progress?.({ page: number, pages, fraction: 0 });
    const kinds = [...new Set(done.flatMap((r) => r.fields.map((f) => f.kind)))];
    reading = client
      .page(page.image, page.sourceDpi ?? 0, stop.signal, (fraction) => options.progress?.({ page: number, pages, fraction }), kinds)
      .then((result) => {
        done.push(result);
      });
    // A failure of this page is seen when the next page (or the end) awaits it.
    reading.catch(() => undefined);
  };
  const run = async (): Promise<void> => {
    let outcome: { partial: boolean };
    try {
      outcome = await source(fileName, bytes, onPage, { signal: stop.signal, startedAt, pdfWorker: options.pdfWorker });
    } catch (error) {
      // The page in hand was rendered before the failure: it still counts.
      await settled();
      throw error;
    }
    await reading;
    partial = outcome.partial;
  };

  try {
    await withTimeout(run(), OCR_LIMITS.fileMs, options.signal, () => {
      stop.abort();
      void client.dispose();
    });
  } catch (error) {
    // Whatever ended the file, the page in hand is stopped and the client is
    // idle again before the next file comes.
    stop.abort();
    await settled();
    if (options.signal?.aborted) throw abortError();
    if (error instanceof ImageDecodeError) return byName(base, decodeFailureMessage(error.message));
    if (!(error instanceof OcrLimitError)) return byName(base, MESSAGE_IMAGE_UNREADABLE);
    await client.dispose();
    if (done.length === 0) return byName('limited', error.message);
    partial = true;
  } finally {
    options.signal?.removeEventListener('abort', forward);
  }

  const pages = [...done];
  const milliseconds = pages.reduce((sum, p) => sum + p.milliseconds, 0);
  const confidence = pages.length === 0 ? 0 : pages.reduce((sum, p) => sum + p.confidence, 0) / pages.length;
  const summary = { pages: pages.length, milliseconds, confidence, ...(partial ? { partial: true } : {}) };
  const classification = mergeOcrEvidence(
    fileName,
    pages.map((p) => p.evidence),
    base,
    summary,
    options.checklistItemName,
    rows,
  );
  const fields = mergeCopyFields(pages.flatMap((p, i) => p.fields.map((set) => withPage(set, i + 1))));
  return { ...classification, fields };
}

// ---------------------------------------------------------------------------
// Pages of the file kinds the intake reads

/** PDFs page by page, TIFFs for their first pages, other images as one page. */
const readOcrPages: OcrPageSource = async (fileName, bytes, onPage, options) => {
  const { signal, startedAt, pdfWorker } = options;
  const name = fileName.toLowerCase();
  if (name.endsWith('.pdf')) {
    const { rasterizePdfPages } = await import('./rasterize');
    let handed = 0;
    let total = 0;
    let reading = 0;
    await rasterizePdfPages(
      bytes,
      async (page) => {
        handed += 1;
        total = page.total;
        await onPage({ image: page.image, sourceDpi: page.sourceDpi }, reading || page.total);
      },
      {
        signal,
        startedAt,
        // the pages that will be read: all, or the first few of a file over the limits
        progress: (_page, count) => {
          reading = count;
        },
        ...(pdfWorker ? { worker: pdfWorker } : {}),
      },
    );
    return { partial: handed < total };
  }
  if (name.endsWith('.tif') || name.endsWith('.tiff')) {
    const [{ decodeTiffPages }, { readTiffDirectories }] = await Promise.all([import('./tiff_pages'), import('./tiff_directories')]);
    const pages = Math.min(TIFF_OCR_PAGES, readTiffDirectories(bytes).directories.length);
    let hasMore = false;
    for await (const page of decodeTiffPages(bytes, signal, { maxPages: TIFF_OCR_PAGES })) {
      hasMore = page.hasMore;
      await onPage({ image: page.image, sourceDpi: page.sourceDpi }, pages);
    }
    return { partial: hasMore };
  }
  const { decodeRasterImage } = await import('./decode_raster');
  const decoded = await decodeRasterImage(bytes, signal);
  await onPage(decoded, 1);
  return { partial: false };
};

/** One received file through OCR, with the intake's own page readers. */
export function inferOcrFile(fileName: string, bytes: Uint8Array, client: OcrPageReader, options: OcrFileOptions = {}): Promise<CopyClassification> {
  return inferOcrFileWith(fileName, bytes, client, options, readOcrPages);
}
