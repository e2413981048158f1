/**
 * The text layer of a received PDF: its title lines, the fields of the kinds
 * it names and the body-word evidence, read within limits of size, pages,
 * characters and time.
 */
import {
  bodyWords,
  classifyReceivedFile,
  copyKindsInText,
  qualificationCertificateKinds,
  type CopyChecklistRow,
  type CopyClassification,
  type CopyEvidence,
  type CopyKind,
} from './copy_kinds';
import { extractFromText, mergeCopyFields, type CopyFieldSet } from './copy_fields';
import { titleLinesOf, wordScoreEvidence, type PageLayout } from './copy_page_evidence';
import { withTimeout } from './gray_image';
import { OcrLimitError } from './ocr_limits';
import { openPdf, PdfRunWorker, type OpenedPdf } from './rasterize';

type PdfTextState = 'text' | 'no-text' | 'limited' | 'unreadable';

export interface PdfTextResult {
  state: PdfTextState;
  titles: string[];
  fields?: CopyFieldSet[];
  bodyEvidence?: CopyEvidence[];
}

export interface PdfReaderOptions {
  /** The run's own PDF worker (one is made and ended for this call when absent). */
  worker?: PdfRunWorker;
  signal?: AbortSignal;
  /** The time allowed for the whole read (15 s; tests on a loaded machine give more). */
  timeoutMs?: number;
}

export interface PdfCopyResult extends CopyClassification {
  fields: CopyFieldSet[];
}

/** Limits for reading a text layer. */
const PDF_TEXT_LIMITS = { bytes: 20 * 1024 * 1024, pages: 100, chars: 200_000, ms: 15_000 } as const;

/** One text item as the reader gives it: its string, text matrix and advance width. */
export interface PdfTextItem {
  str: string;
  transform: readonly number[];
  width: number;
  height: number;
}

/** The page's mapping to viewport coordinates at scale 1 (y from the top) and its height. */
export interface PdfPageFrame {
  height: number;
  toViewport(x: number, y: number): [number, number];
}

interface Placed {
  text: string;
  x: number;
  y: number;
  width: number;
  size: number;
}

interface Run {
  text: string;
  y: number;
  size: number;
}

const MAX_TITLE_RUNS = 8;

/**
 * Lines of a page from its text items: items on about the same baseline form
 * a line, split into runs at wide gaps. Title lines are the first runs near
 * the top of the page and runs set larger than the body; the page text is
 * every run, one per line.
 */
export function pdfPageLines(items: readonly PdfTextItem[], frame: PdfPageFrame): { titles: string[]; text: string; layout: PageLayout } {
  const placed: Placed[] = [];
  for (const item of items) {
    if (typeof item.str !== 'string' || item.str.trim() === '') continue;
    const [a, b, c, d, e, f] = item.transform;
    const [x, y] = frame.toViewport(e, f);
    const vertical = Math.hypot(c, d);
    const size = vertical > 0 ? vertical : item.height > 0 ? item.height : 1;
    const entry = { text: item.str, x, y, width: item.width, size };
    if ([a, b, x, y, item.width, size].every(Number.isFinite)) placed.push(entry);
  }
  placed.sort((p, q) => p.y - q.y || p.x - q.x);
  const lines: Placed[][] = [];
  for (const item of placed) {
    const line = lines.find((l) => Math.abs(l[0].y - item.y) <= Math.max(2, 0.3 * Math.min(l[0].size, item.size)));
    if (line) line.push(item);
    else lines.push([item]);
  }
  const runs: Run[] = [];
  for (const line of lines) {
    line.sort((p, q) => p.x - q.x);
    let run: (Run & { end: number }) | null = null;
    for (const item of line) {
      if (run && item.x - run.end <= 3 * Math.max(run.size, item.size)) {
        run.text += item.text;
        run.size = Math.max(run.size, item.size);
        run.end = item.x + item.width;
        continue;
      }
      if (run) runs.push(run);
      run = { text: item.text, y: item.y, size: item.size, end: item.x + item.width };
    }
    if (run) runs.push(run);
  }
  const sizes = runs.map((r) => r.size).sort((p, q) => p - q);
  const median = sizes.length > 0 ? sizes[Math.floor(sizes.length / 2)] : 0;
  const titles: string[] = [];
  runs.forEach((run, index) => {
    const early = index < MAX_TITLE_RUNS && run.y <= 0.35 * frame.height;
    if (!early && !(run.size > 1.2 * median)) return;
    const text = run.text.trim();
    const length = [...text.replace(/\s/gu, '')].length;
    if (length >= 2 && length <= 40 && !titles.includes(text)) titles.push(text);
  });
  // The runs as boxes (top edge from the baseline and size), for the title lines recognised pages use.
  const layout: PageLayout = { imageHeight: frame.height, lines: runs.map((r) => ({ text: r.text, top: r.y - r.size, height: r.size })) };
  return { titles, text: runs.map((r) => r.text).join('\n'), layout };
}

/**
 * A page's evidence beyond its titles, weighed as for a recognised page: a page
 * whose titles name nothing is judged by the word profiles when one fires,
 * else by its body words (certificates always by their words).
 */
function textLayerBodyEvidence(pageTitles: readonly string[], runText: string, itemText: string): CopyEvidence[] {
  const words = bodyWords(itemText);
  if (qualificationCertificateKinds(itemText).length > 0) return words;
  const titled = classifyReceivedFile('', pageTitles, 'text', []).evidence.length > 0;
  if (titled) return words;
  const scored = wordScoreEvidence(runText).map((e): CopyEvidence => ({ ...e, source: 'body' }));
  return scored.length > 0 ? scored : words;
}

function isTextItem(item: unknown): item is PdfTextItem {
  return typeof item === 'object' && item !== null && typeof (item as { str?: unknown }).str === 'string';
}

/** Reads the text layer of a PDF; never throws except for a cancelled run. */
export async function inferPdfText(bytes: Uint8Array, options: PdfReaderOptions = {}): Promise<PdfTextResult> {
  if (bytes.length > PDF_TEXT_LIMITS.bytes) return { state: 'limited', titles: [] };
  if (bytes.length === 0) return { state: 'unreadable', titles: [] };
  const runWorker = options.worker ?? new PdfRunWorker();
  const titles: string[] = [];
  let opened: OpenedPdf | null = null;
  let stop = false;
  const read = async (): Promise<PdfTextResult> => {
    opened = await openPdf(bytes, runWorker, { signal: options.signal, wasm: false, timeoutMs: options.timeoutMs ?? PDF_TEXT_LIMITS.ms });
    const { doc, step } = opened;
    if (doc.numPages > PDF_TEXT_LIMITS.pages) return { state: 'limited', titles };
    let chars = 0;
    const fieldSets: CopyFieldSet[] = [];
    const evidence: CopyEvidence[] = [];
    let kindsSoFar: CopyKind[] = [];
    for (let number = 1; number <= doc.numPages && !stop; number += 1) {
      const page = await step(doc.getPage(number));
      try {
        const content = await step(page.getTextContent());
        const items = (content.items as unknown[]).filter(isTextItem);
        chars += items.reduce((sum, item) => sum + item.str.length, 0);
        if (chars > PDF_TEXT_LIMITS.chars) return { state: 'limited', titles };
        const viewport = page.getViewport({ scale: 1 });
        const lines = pdfPageLines(items, { height: viewport.height, toViewport: (x, y) => viewport.convertToViewportPoint(x, y) as [number, number] });
        // A title need not be among the first runs (a licence prints its name and dates before
        // 運転免許証): the title lines of a recognised page count as well.
        const pageTitles = [...lines.titles, ...titleLinesOf(lines.text, lines.layout)];
        for (const title of pageTitles) if (!titles.includes(title)) titles.push(title);
        const named = copyKindsInText(lines.text);
        const kinds = named.length > 0 ? named : kindsSoFar;
        kindsSoFar = [...new Set([...kindsSoFar, ...named])];
        fieldSets.push(...extractFromText(lines.text, number, 'pdf', kinds));
        for (const found of textLayerBodyEvidence(pageTitles, lines.text, items.map((item) => item.str).join('\n'))) {
          if (!evidence.some((e) => e.key === found.key && e.term === found.term)) evidence.push(found);
        }
      } finally {
        page.cleanup();
      }
    }
    const fields = mergeCopyFields(fieldSets);
    return {
      state: chars > 0 ? 'text' : 'no-text',
      titles,
      ...(fields.length > 0 ? { fields } : {}),
      ...(evidence.length > 0 ? { bodyEvidence: evidence } : {}),
    };
  };
  try {
    return await withTimeout(read(), options.timeoutMs ?? PDF_TEXT_LIMITS.ms, options.signal, () => {
      stop = true;
      // Waiting for a stuck worker to agree to close would cost the time saved.
      if (opened) opened.abandon();
      else runWorker.kill();
    });
  } catch (error) {
    if (error instanceof DOMException && error.name === 'AbortError') throw error;
    if (error instanceof OcrLimitError) return { state: 'limited', titles };
    return { state: 'unreadable', titles: [] };
  } finally {
    await (opened as OpenedPdf | null)?.close();
    if (!options.worker) runWorker.dispose();
  }
}

/** The classification of a received PDF from its name and text layer, with the fields it gave. */
export async function inferPdfCopy(
  fileName: string,
  bytes: Uint8Array,
  rows: readonly CopyChecklistRow[] = [],
  options: PdfReaderOptions = {},
): Promise<PdfCopyResult> {
  const text = await inferPdfText(bytes, options);
  const classification = classifyReceivedFile(fileName, text.titles, text.state, text.bodyEvidence ?? [], rows);
  return { ...classification, fields: text.fields ?? [] };
}
