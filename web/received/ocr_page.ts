/**
 * One page inside the OCR page worker: prepare the image, have it recognised
 * (the worker cannot call the host, so recognition is a request to the
 * interface thread), group the boxes into lines, and derive the page's
 * document-kind evidence and fields. Only evidence terms and fields leave the
 * worker; nothing recognised is logged.
 */
import { extractFromText, type CopyFieldSet } from './copy_fields';
import type { CopyEvidence, CopyKind } from './copy_kinds';
import { ocrPageEvidence, type PageLayout } from './copy_page_evidence';
import { abortError, type GrayImage } from './gray_image';
import { checkOcrLines, groupOcrLines, type OcrLine, type Recognition } from './line_grouping';
import { assertPixelLimit } from './ocr_limits';
import { preparePage } from './page_prepare';

const OCR_IMAGE_MESSAGE = 'OCR画像が不正です';
const OCR_RECOGNITION_FAILED = 'OCRの認識に失敗しました';
const OCR_STOPPED = 'OCRを停止しました';

export interface OcrPageResult {
  fields: CopyFieldSet[];
  evidence: CopyEvidence[];
  milliseconds: number;
  /** 0–100. */
  confidence: number;
  /** The prepared image gave no text and the page was read again unprepared. */
  retried: boolean;
  scale: 1;
  /** Degrees the page was straightened by, 0 when not. */
  angle: number;
}

// Messages between the page client (interface thread) and the page worker.
export type PageWorkerRequest =
  | { action: 'page'; image: GrayImage; sourceDpi: number; kinds?: CopyKind[] }
  | { action: 'reply'; lines: unknown }
  | { action: 'error' }
  | { action: 'cancel' };

export type PageWorkerMessage =
  | { kind: 'progress'; fraction: number }
  | { kind: 'recognize'; image: GrayImage }
  | { kind: 'result'; result: OcrPageResult }
  | { kind: 'error' }
  | { kind: 'closed' };

/** Within the pixel limit and exactly one byte per pixel, else no recognition. */
function checkPageImage(image: GrayImage): void {
  assertPixelLimit(image.width, image.height);
  if (!(image.pixels instanceof Uint8Array) || image.pixels.length !== image.width * image.height) throw new Error(OCR_IMAGE_MESSAGE);
}

/** A box as it lies on the page turned by 180°. */
function turnedBox(box: readonly [number, number][], image: GrayImage): [number, number][] {
  return box.map(([x, y]): [number, number] => [image.width - x, image.height - y]);
}

/**
 * The recogniser gives each line's corners from the text's own top left: a
 * line it read turned by 180° begins at its box's lower right.
 */
function readTurned(line: OcrLine): boolean {
  const [start, , end] = line.box;
  return start[0] > end[0] && start[1] > end[1];
}

/**
 * The lines grouped in reading order. On a page the recogniser found upside
 * down (most of its lines read turned) the boxes lie bottom to top and right
 * to left, so no label would precede its value: they are grouped as they lie
 * on the page turned by 180°.
 */
export function readingOrder(lines: readonly OcrLine[], image: GrayImage): Recognition {
  const turned = lines.filter(readTurned).length;
  if (2 * turned <= lines.length) return groupOcrLines(lines, image.height);
  return groupOcrLines(
    lines.map((l) => ({ ...l, box: turnedBox(l.box, image) })),
    image.height,
  );
}

function layoutOf(recognition: Recognition): PageLayout {
  return {
    imageHeight: recognition.layout.height,
    lines: recognition.layout.lines.map((l) => ({ text: l.text, top: l.bbox.y0, height: l.bbox.y1 - l.bbox.y0 })),
  };
}

/** Fields for the kinds the text names; failing that, for the evidence's kinds, else the kinds found on earlier pages. */
function pageFields(text: string, evidence: readonly CopyEvidence[], earlier: readonly CopyKind[]): CopyFieldSet[] {
  const named = extractFromText(text);
  if (named.length > 0) return named;
  const evidenceKinds = [...new Set(evidence.flatMap((e) => (e.kind ? [e.kind] : [])))];
  if (evidenceKinds.length > 0) {
    const sets = extractFromText(text, 1, 'ocr', evidenceKinds);
    if (sets.length > 0) return sets;
  }
  return earlier.length > 0 ? extractFromText(text, 1, 'ocr', earlier) : [];
}

export interface OcrPageIo {
  /** Sends a copy of the image for recognition and answers the native lines (unchecked). */
  recognize(image: GrayImage): Promise<unknown>;
  progress(fraction: number): void;
  signal: AbortSignal;
}

/** A page's reading before its evidence and fields: the recognition, and how it was reached. */
export interface PageReading {
  recognition: Recognition;
  retried: boolean;
  angle: number;
}

/**
 * Prepares the page, has it recognised and puts the lines in reading order;
 * reads it once more unprepared when the prepared image gave no text.
 */
export async function readPage(page: { image: GrayImage }, io: OcrPageIo, options: { deskew?: boolean } = {}): Promise<PageReading> {
  const stopped = (): void => {
    if (io.signal.aborted) throw abortError();
  };
  const recognizeOnce = async (image: GrayImage): Promise<Recognition> => {
    checkPageImage(image);
    io.progress(0.2);
    const answer = await io.recognize(image);
    stopped();
    io.progress(0.9);
    return readingOrder(checkOcrLines(answer), image);
  };
  checkPageImage(page.image);
  // The source dpi reaches this far but the page is read at the size it came in.
  const prepared = preparePage(page.image, options);
  stopped();
  const recognition = await recognizeOnce(prepared.image);
  if (recognition.text.trim() !== '') return { recognition, retried: false, angle: prepared.angle };
  return { recognition: await recognizeOnce(page.image), retried: true, angle: 0 };
}

/** The document-kind evidence and the fields of a page's reading. */
export function pageFindings(recognition: Recognition, kinds: readonly CopyKind[] = []): { evidence: CopyEvidence[]; fields: CopyFieldSet[] } {
  const evidence = ocrPageEvidence(recognition.text, layoutOf(recognition));
  return { evidence, fields: pageFields(recognition.text, evidence, kinds) };
}

async function runOcrPage(
  page: { image: GrayImage; sourceDpi: number; kinds?: readonly CopyKind[] },
  io: OcrPageIo,
  options: { deskew?: boolean } = {},
): Promise<OcrPageResult> {
  const started = performance.now();
  const { recognition, retried, angle } = await readPage(page, io, options);
  const { evidence, fields } = pageFindings(recognition, page.kinds ?? []);
  io.progress(1);
  const confidence = Number.isFinite(recognition.confidence) ? Math.min(100, Math.max(0, recognition.confidence)) : 0;
  return { fields, evidence, milliseconds: performance.now() - started, confidence, retried, scale: 1, angle };
}

/** What the page worker needs of its global scope. */
export interface PageWorkerScope {
  postMessage(message: PageWorkerMessage, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<PageWorkerRequest>) => void): void;
}

/** The page worker's message loop: one page at a time; "cancel" stops it and answers "closed". */
export function servePageWorker(scope: PageWorkerScope): void {
  let running: AbortController | null = null;
  let pending: { resolve(lines: unknown): void; reject(error: Error): void } | null = null;

  const settle = (outcome: { lines: unknown } | Error): void => {
    const p = pending;
    pending = null;
    if (!p) return;
    if (outcome instanceof Error) p.reject(outcome);
    else p.resolve(outcome.lines);
  };

  const start = (page: { image: GrayImage; sourceDpi: number; kinds?: CopyKind[] }): void => {
    const controller = new AbortController();
    running = controller;
    const io: OcrPageIo = {
      signal: controller.signal,
      progress: (fraction) => scope.postMessage({ kind: 'progress', fraction }),
      recognize: (image) =>
        new Promise((resolve, reject) => {
          if (controller.signal.aborted) {
            reject(new Error(OCR_STOPPED));
            return;
          }
          pending = { resolve, reject };
          // The page keeps its own pixels for a second reading; the host gets a copy.
          const copy = new Uint8Array(image.pixels);
          scope.postMessage({ kind: 'recognize', image: { width: image.width, height: image.height, pixels: copy } }, [copy.buffer]);
        }),
    };
    runOcrPage(page, io).then(
      (result) => {
        if (running === controller) running = null;
        if (!controller.signal.aborted) scope.postMessage({ kind: 'result', result });
      },
      () => {
        if (running === controller) running = null;
        if (!controller.signal.aborted) scope.postMessage({ kind: 'error' });
      },
    );
  };

  scope.addEventListener('message', (event) => {
    const message = event.data;
    switch (message?.action) {
      case 'page':
        if (running || !message.image) return;
        start(message);
        return;
      case 'reply':
        settle({ lines: message.lines });
        return;
      case 'error':
        settle(new Error(OCR_RECOGNITION_FAILED));
        return;
      case 'cancel':
        running?.abort();
        running = null;
        settle(new Error(OCR_STOPPED));
        scope.postMessage({ kind: 'closed' });
        return;
      default:
    }
  });
}
