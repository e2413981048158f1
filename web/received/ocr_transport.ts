/**
 * The road from a grey page image to the native recogniser: one request at a
 * time, each with its own job id that a time-out or cancel can stop.
 */
import { invoke } from '../host/invoke';
import { abortError, withTimeout, type GrayImage } from './gray_image';
import type { OcrLine } from './line_grouping';
import { OCR_LIMITS } from './ocr_limits';

export const OCR_TRANSPORT_BUSY_MESSAGE = 'OCRの処理中または停止済みです';
/** The native side's answer while it still runs another job. */
export const NATIVE_OCR_BUSY_TEXT = 'OCRの処理中です';
/** Wait before the one retry after a busy answer. */
const BUSY_RETRY_MS = 500;

// ---------------------------------------------------------------------------
// Request

const JOB_ID = /^[0-9A-Za-z-]{1,64}$/u;

/** What `ocr_recognize` is sent: the pixels as the raw body, the rest as request headers. */
export interface RecognizeRequest {
  headers: { id: string; width: string; height: string };
  pixels: Uint8Array;
}

/**
 * The `ocr_recognize` request for one grey page: its pixels go as they are
 * (one byte each, where JSON numbers took four), id and size beside them.
 */
export function recognizeRequest(id: string, image: GrayImage): RecognizeRequest {
  // The id is ours (a UUID) and travels in a header; anything else is a fault.
  if (!JOB_ID.test(id)) throw new Error(`OCRの処理番号が不正です（${id}）`);
  return { headers: { id, width: String(image.width), height: String(image.height) }, pixels: image.pixels };
}

// ---------------------------------------------------------------------------
// Time inside the native recogniser, for the benchmark

let nativeCalls = 0;
let nativeMilliseconds = 0;

/** Calls of `ocr_recognize` and the time spent waiting for them since the last reset. */
export function ocrNativeTime(): { calls: number; milliseconds: number } {
  return { calls: nativeCalls, milliseconds: nativeMilliseconds };
}

export function resetOcrNativeTime(): void {
  nativeCalls = 0;
  nativeMilliseconds = 0;
}

// ---------------------------------------------------------------------------
// Transport

/** Sends a command to the host: JSON arguments, or a recognition request of raw pixels. */
export type OcrHostCall = (command: string, args: Record<string, unknown> | RecognizeRequest) => Promise<unknown>;

function isRecognizeRequest(args: Record<string, unknown> | RecognizeRequest): args is RecognizeRequest {
  return args.pixels instanceof Uint8Array;
}

const hostCall: OcrHostCall = (command, args) => (isRecognizeRequest(args) ? invoke(command, args.pixels, { headers: args.headers }) : invoke(command, args));

/**
 * The last native recognition of this page, whoever started it. A call that
 * timed out here goes on in the host until its job notices the cancel; a new
 * request sent before then would only be told the recogniser is busy.
 */
let lastNativeCall: Promise<unknown> = Promise.resolve();

export interface NativeOcrTransportOptions {
  call?: OcrHostCall;
  /** Time for one recognition, waiting for an earlier job included. */
  limitMs?: number;
}

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** A blank scrap: recognising it costs the host little beyond building its engine. */
const BUILD_PAGE_SIDE = 32;

/**
 * Whether the host has answered a recognition since this page loaded: its
 * engine is built once per process, on the first recognition, and that build
 * can take minutes on a busy PC.
 */
let engineReady = false;

export class NativeOcrTransport {
  private readonly call: OcrHostCall;
  private readonly limitMs: number;
  private running = false;
  private closed = false;
  private currentId: string | null = null;

  constructor(options: NativeOcrTransportOptions = {}) {
    this.call = options.call ?? hostCall;
    this.limitMs = options.limitMs ?? OCR_LIMITS.pageMs;
  }

  async recognize(image: GrayImage, signal?: AbortSignal): Promise<OcrLine[]> {
    if (this.running || this.closed) throw new Error(OCR_TRANSPORT_BUSY_MESSAGE);
    this.running = true;
    const stop = new AbortController();
    try {
      return await withTimeout(this.run(image, stop.signal), this.limitMs, signal, () => {
        stop.abort();
        this.cancelCurrent();
      });
    } finally {
      this.running = false;
    }
  }

  /**
   * Has the host build its engine by reading a blank scrap, under the file's
   * time rather than a page's, so no page's limit pays for the build. Once
   * the host has answered anything, there is nothing to do. A build that
   * fails is left for the page to report; a time-out or cancel is passed on.
   */
  async prepare(signal?: AbortSignal): Promise<void> {
    if (engineReady) return;
    if (this.running || this.closed) throw new Error(OCR_TRANSPORT_BUSY_MESSAGE);
    this.running = true;
    const stop = new AbortController();
    const scrap = { width: BUILD_PAGE_SIDE, height: BUILD_PAGE_SIDE, pixels: new Uint8Array(BUILD_PAGE_SIDE * BUILD_PAGE_SIDE).fill(255) };
    try {
      await withTimeout(
        this.run(scrap, stop.signal, false).then(
          () => undefined,
          (error: unknown) => {
            if (stop.signal.aborted || this.closed) throw error;
          },
        ),
        OCR_LIMITS.fileMs,
        signal,
        () => {
          stop.abort();
          this.cancelCurrent();
        },
      );
      engineReady = true;
    } finally {
      this.running = false;
    }
  }

  dispose(): void {
    this.closed = true;
    this.cancelCurrent();
  }

  private cancelCurrent(): void {
    const id = this.currentId;
    if (id === null) return;
    this.call('ocr_cancel', { id }).catch(() => undefined);
  }

  /** Sends the page (once more after a busy answer); `counted` adds the call to the benchmark's figures. */
  private async run(image: GrayImage, stop: AbortSignal, counted = true): Promise<OcrLine[]> {
    await lastNativeCall;
    const id = crypto.randomUUID();
    const request = recognizeRequest(id, image);
    for (let attempt = 0; ; attempt += 1) {
      if (stop.aborted || this.closed) throw abortError();
      this.currentId = id;
      const started = performance.now();
      const call = this.call('ocr_recognize', request);
      lastNativeCall = call.then(
        () => undefined,
        () => undefined,
      );
      try {
        const lines = (await call) as OcrLine[];
        engineReady = true;
        return lines;
      } catch (error) {
        if (error !== NATIVE_OCR_BUSY_TEXT || attempt > 0) throw error;
      } finally {
        if (counted) {
          nativeCalls += 1;
          nativeMilliseconds += performance.now() - started;
        }
        if (this.currentId === id) this.currentId = null;
      }
      await delay(BUSY_RETRY_MS);
      await lastNativeCall;
    }
  }
}
