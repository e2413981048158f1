/**
 * PDF pages rendered to grey images at a resolution suited to OCR. Every
 * step of the PDF reader runs under a time limit; a PDF that makes the reader
 * hang costs its worker, never the run.
 */
import type { DocumentInitParameters, PDFDocumentProxy, PDFPageProxy, PDFWorker } from 'pdfjs-dist/types/src/display/api';
import { canvasToGray, MAX_CANVAS_SIDE, pixelCanvas, releaseCanvas } from './decode_raster';
import { abortError, withTimeout, type GrayImage } from './gray_image';
import { OCR_LIMITS, OcrLimitError, OcrTimeoutError, assertPixelLimit } from './ocr_limits';

const PDF_RENDER_START_MESSAGE = 'PDFの描画を開始できません';

/** Largest image area a page may hold, in pixels; bigger images are skipped by the reader. */
const MAX_IMAGE_PIXELS = 100_000_000;

/**
 * Images above this area are decoded at a halved size or smaller (JPEG and
 * JPEG 2000 decode straight to it, others are scaled in the reader's worker),
 * so a huge scan is never held at full size. Four times the largest page OCR
 * takes: a halved image still has every pixel the page drawn from it can use.
 */
const REDUCED_IMAGE_PIXELS = OCR_LIMITS.pixels * 4;

export interface PdfPageImage {
  image: GrayImage;
  sourceDpi: number;
  page: number;
  /** Pages in the document (more than were rendered when it was over a limit). */
  total: number;
}

export interface RasterizeOptions {
  signal?: AbortSignal;
  /** Called as each page is handed on: (page, pages that will be rendered). */
  progress?: (page: number, total: number) => void;
  /** The run's own PDF worker (one is made and ended for this call when absent). */
  worker?: PdfRunWorker;
  /** When the file's reading started (ms, `Date.now()`), for the per-file time limit. */
  startedAt?: number;
  /** Pages rendered at most, from the first: later pages are never opened. */
  maxPages?: number;
}

type PdfJs = typeof import('pdfjs-dist');

let pdfjsModule: Promise<PdfJs> | null = null;

/** The PDF reader, loaded on first use so the intake costs nothing until a PDF arrives. */
function loadPdfJs(): Promise<PdfJs> {
  pdfjsModule ??= import('pdfjs-dist');
  return pdfjsModule;
}

/**
 * The PDF worker of one intake run: made on first use, shared by the run's
 * PDFs, terminated without waiting on a time-out or cancel so that the next
 * PDF starts on a fresh one. The reader's own `destroy` would wait for the
 * worker to answer, and a stuck worker never does.
 */
export class PdfRunWorker {
  private current: { pdfWorker: PDFWorker; port: Worker } | null = null;

  /** The worker for the next document; undefined where no Web Worker exists (Node tests). */
  async acquire(): Promise<PDFWorker | undefined> {
    if (typeof Worker === 'undefined') return undefined;
    if (this.current && !this.current.pdfWorker.destroyed) return this.current.pdfWorker;
    const [{ PDFWorker }, { PDF_WORKER_URL }] = await Promise.all([loadPdfJs(), import('./pdf_assets')]);
    const port = new Worker(PDF_WORKER_URL, { type: 'module' });
    const pdfWorker = new PDFWorker({ port: port as never });
    this.current = { pdfWorker, port };
    return pdfWorker;
  }

  /** Ends the worker at once, whatever it is doing. */
  kill(): void {
    const current = this.current;
    this.current = null;
    if (!current) return;
    current.port.terminate();
    try {
      current.pdfWorker.destroy();
    } catch {
      // Already gone: the port is terminated either way.
    }
  }

  dispose(): void {
    this.kill();
  }
}

export interface OpenedPdf {
  doc: PDFDocumentProxy;
  /** Runs one reader step within the decoding limit; a time-out or cancel kills the worker. */
  step: <T>(promise: Promise<T>, onCancel?: () => void) => Promise<T>;
  /** Gives the document up with its worker at once (a time-out or cancel outside a step). */
  abandon(): void;
  /** Ends the document: destroyed normally, or abandoned with its worker after a failed step. */
  close(): Promise<void>;
}

/**
 * Opens a PDF with the reader's hardening: errors only reported, stopping at
 * errors, big images skipped, no font faces, system fonts, worker fetches,
 * XFA or scripting, binary data from the bundled assets only.
 */
export async function openPdf(
  bytes: Uint8Array,
  runWorker: PdfRunWorker,
  options: { signal?: AbortSignal; wasm: boolean; timeoutMs?: number },
): Promise<OpenedPdf> {
  const [pdfjs, { BUNDLED_PDF_OPTIONS }] = await Promise.all([loadPdfJs(), import('./pdf_assets')]);
  const worker = await runWorker.acquire();
  const params: DocumentInitParameters = {
    ...BUNDLED_PDF_OPTIONS,
    data: bytes.slice(),
    verbosity: pdfjs.VerbosityLevel.ERRORS,
    stopAtErrors: true,
    maxImageSize: MAX_IMAGE_PIXELS,
    canvasMaxAreaInBytes: REDUCED_IMAGE_PIXELS * 4,
    disableFontFace: true,
    useSystemFonts: false,
    useWorkerFetch: false,
    enableXfa: false,
    useWasm: options.wasm,
    ...(worker ? { worker } : {}),
  };
  const task = pdfjs.getDocument(params);
  let broken = false;
  const abandon = (): void => {
    broken = true;
    runWorker.kill();
    void task.destroy().catch(() => {});
  };
  const step = <T>(promise: Promise<T>, onCancel?: () => void): Promise<T> =>
    withTimeout(promise, options.timeoutMs ?? OCR_LIMITS.decodeMs, options.signal, () => {
      onCancel?.();
      abandon();
    });
  let doc: PDFDocumentProxy;
  try {
    doc = await step(task.promise);
  } catch (error) {
    // A refused file (damaged, encrypted) leaves its loading task on the shared worker otherwise.
    if (!broken) void task.destroy().catch(() => {});
    throw error;
  }
  return {
    doc,
    step,
    abandon,
    close: async () => {
      if (broken) return;
      try {
        await withTimeout(task.destroy(), OCR_LIMITS.decodeMs, undefined, abandon);
      } catch {
        // The document is abandoned with its worker; nothing else holds it.
      }
    },
  };
}

/** Length of a 2D vector. */
function norm(x: number, y: number): number {
  return Math.hypot(x, y);
}

type Matrix = [number, number, number, number, number, number];

function multiply(m: Matrix, n: readonly number[]): Matrix {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

/** The operator codes `rasterDpiOf` follows (from the reader's `OPS`). */
interface DpiOps {
  save: number;
  restore: number;
  transform: number;
  paintImageXObject: number;
  paintInlineImageXObject: number;
  paintFormXObjectBegin: number;
  paintFormXObjectEnd: number;
}

/**
 * The scan resolution of a page from its operator list: the dpi of the
 * largest image covering at least a quarter of the page, divided by the
 * page's user unit, clamped to 150–300; 200 when no image is that large.
 */
function rasterDpiOf(fnArray: readonly number[], argsArray: readonly unknown[], ops: DpiOps, pageView: readonly number[], userUnit = 1): number {
  const pageArea = Math.abs((pageView[2] - pageView[0]) * (pageView[3] - pageView[1]));
  let ctm: Matrix = [1, 0, 0, 1, 0, 0];
  const stack: Matrix[] = [];
  let best: { area: number; dpi: number } | null = null;
  for (let i = 0; i < fnArray.length; i += 1) {
    const fn = fnArray[i];
    const args = argsArray[i] as unknown[] | null;
    if (fn === ops.save) stack.push(ctm);
    else if (fn === ops.restore) ctm = stack.pop() ?? ctm;
    else if (fn === ops.transform && args && args.length >= 6) ctm = multiply(ctm, args as number[]);
    else if (fn === ops.paintFormXObjectBegin) {
      // A form is drawn inside a saved state under its own matrix.
      stack.push(ctm);
      const matrix = args?.[0];
      if (Array.isArray(matrix) && matrix.length >= 6) ctm = multiply(ctm, matrix as number[]);
    } else if (fn === ops.paintFormXObjectEnd) ctm = stack.pop() ?? ctm;
    else if (fn === ops.paintImageXObject || fn === ops.paintInlineImageXObject) {
      let width: unknown;
      let height: unknown;
      if (fn === ops.paintImageXObject) [, width, height] = args ?? [];
      else {
        const image = (args?.[0] ?? {}) as { width?: unknown; height?: unknown };
        width = image.width;
        height = image.height;
      }
      if (typeof width !== 'number' || typeof height !== 'number') continue;
      const scaleX = norm(ctm[0], ctm[1]);
      const scaleY = norm(ctm[2], ctm[3]);
      const area = Math.abs(ctm[0] * ctm[3] - ctm[1] * ctm[2]);
      if (!(scaleX > 0) || !(scaleY > 0) || !Number.isFinite(area)) continue;
      const dpi = Math.max(width / scaleX, height / scaleY) * 72;
      if (area >= pageArea / 4 && Number.isFinite(dpi) && (!best || area > best.area)) best = { area, dpi };
    }
  }
  if (!best) return 200;
  const unit = userUnit > 0 && Number.isFinite(userUnit) ? userUnit : 1;
  return Math.min(300, Math.max(150, best.dpi / unit));
}

/** The raster resolution of a page (its operator list read within the decoding limit). */
async function rasterDpi(page: PDFPageProxy, step: <T>(promise: Promise<T>) => Promise<T> = (p) => p): Promise<number> {
  const { OPS } = await loadPdfJs();
  const list = await step(page.getOperatorList());
  return rasterDpiOf(list.fnArray, list.argsArray, OPS, page.view, page.userUnit);
}

/**
 * The viewport scale for a page at `dpi`, shrunk so that the canvas holds at
 * most the OCR pixel limit and no side beyond what the canvas draws.
 */
function fitPageDpi(widthAtOne: number, heightAtOne: number, dpi: number): number {
  let used = dpi;
  const product = Math.ceil((widthAtOne * used) / 72) * Math.ceil((heightAtOne * used) / 72);
  if (product > OCR_LIMITS.pixels) used *= Math.sqrt(OCR_LIMITS.pixels / product) * 0.99;
  const longest = (Math.max(widthAtOne, heightAtOne) * used) / 72;
  if (longest > MAX_CANVAS_SIDE) used *= (MAX_CANVAS_SIDE / longest) * 0.99;
  return used;
}

async function renderPage(page: PDFPageProxy, dpi: number, step: OpenedPdf['step']): Promise<{ image: GrayImage; dpi: number }> {
  const atOne = page.getViewport({ scale: 1 });
  const used = fitPageDpi(atOne.width, atOne.height, dpi);
  const viewport = page.getViewport({ scale: used / 72 });
  const width = Math.ceil(viewport.width - 1e-7);
  const height = Math.ceil(viewport.height - 1e-7);
  assertPixelLimit(width, height);
  const { canvas, context } = pixelCanvas(width, height);
  try {
    if (!context) throw new Error(PDF_RENDER_START_MESSAGE);
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, width, height);
    const task = page.render({ canvas, canvasContext: context, viewport, background: '#ffffff' });
    await step(task.promise, () => task.cancel());
    return { image: canvasToGray(context, width, height), dpi: used };
  } finally {
    releaseCanvas(canvas);
  }
}

/**
 * Renders the pages of a PDF (the first three only when it is over the page
 * or size limit) and hands each to `onPage` in order, collecting its results.
 */
export async function rasterizePdfPages<T>(bytes: Uint8Array, onPage: (page: PdfPageImage) => Promise<T> | T, options: RasterizeOptions = {}): Promise<T[]> {
  if (bytes.length === 0 || bytes.length > OCR_LIMITS.inputBytes) throw new OcrLimitError();
  const { signal, progress } = options;
  const startedAt = options.startedAt ?? Date.now();
  const runWorker = options.worker ?? new PdfRunWorker();
  try {
    const opened = await openPdf(bytes, runWorker, { signal, wasm: true });
    try {
      const total = opened.doc.numPages;
      const allowed = total > OCR_LIMITS.pages || bytes.length > OCR_LIMITS.bytes ? Math.min(total, OCR_LIMITS.prefixPages) : total;
      const count = options.maxPages !== undefined ? Math.min(allowed, Math.max(0, Math.floor(options.maxPages))) : allowed;
      const results: T[] = [];
      for (let number = 1; number <= count; number += 1) {
        if (signal?.aborted) throw abortError();
        if (Date.now() - startedAt > OCR_LIMITS.fileMs) throw new OcrTimeoutError();
        const page = await opened.step(opened.doc.getPage(number));
        let rendered: { image: GrayImage; dpi: number };
        try {
          const dpi = await rasterDpi(page, opened.step);
          rendered = await renderPage(page, dpi, opened.step);
        } finally {
          page.cleanup();
        }
        progress?.(number, count);
        results.push(await onPage({ image: rendered.image, sourceDpi: rendered.dpi, page: number, total }));
      }
      return results;
    } finally {
      await opened.close();
    }
  } finally {
    if (!options.worker) runWorker.dispose();
  }
}
