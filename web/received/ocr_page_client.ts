/**
 * The interface thread's side of the OCR page worker: it owns the worker and
 * the native transport, runs one page at a time, and answers the worker's
 * recognition requests through the transport.
 */
import type { CopyKind } from './copy_kinds';
import { abortError, withTimeout, type GrayImage } from './gray_image';
import type { OcrLine } from './line_grouping';
import { OCR_LIMITS } from './ocr_limits';
import type { OcrPageResult, PageWorkerMessage, PageWorkerRequest } from './ocr_page';
import { NativeOcrTransport } from './ocr_transport';

export const OCR_PAGE_BUSY_MESSAGE = 'OCRの処理中です';
export const OCR_PAGE_FAILED_MESSAGE = 'OCRの認識に失敗しました。書類を確認して種類を選んでください。';
export const OCR_WORKER_START_MESSAGE = 'OCRワーカーを起動できません。種類を選んでください。';
/** How long a closing client waits for its worker's "closed" before terminating it. */
const WORKER_CLOSE_MS = 1000;

/** What the client needs of a worker (a module `Worker` in the page). */
export interface PageWorkerHandle {
  postMessage(message: PageWorkerRequest, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<PageWorkerMessage>) => void): void;
  addEventListener(type: 'error', listener: (event: Event) => void): void;
  terminate(): void;
}

export interface OcrRecognizer {
  recognize(image: GrayImage, signal?: AbortSignal): Promise<OcrLine[]>;
  /** Readies the recogniser (its engine build) before a page's time starts. */
  prepare?(signal?: AbortSignal): Promise<void>;
  dispose(): void;
}

export interface OcrPageClientOptions {
  createWorker?: () => PageWorkerHandle;
  createTransport?: () => OcrRecognizer;
  /** Time for one page. */
  limitMs?: number;
}

function moduleWorker(): PageWorkerHandle {
  return new Worker(new URL('./ocr_page_worker.ts', import.meta.url), { type: 'module', name: 'ocr-page' });
}

interface RunningPage {
  resolve(result: OcrPageResult): void;
  reject(error: unknown): void;
  progress?: (fraction: number) => void;
  signal?: AbortSignal;
}

export class OcrPageClient {
  private readonly createWorker: () => PageWorkerHandle;
  private readonly createTransport: () => OcrRecognizer;
  private readonly limitMs: number;
  private worker: PageWorkerHandle | null = null;
  private transport: OcrRecognizer | null = null;
  private running: RunningPage | null = null;
  private busy = false;
  private closing: Promise<void> | null = null;
  private closed: (() => void) | null = null;

  constructor(options: OcrPageClientOptions = {}) {
    this.createWorker = options.createWorker ?? moduleWorker;
    this.createTransport = options.createTransport ?? (() => new NativeOcrTransport());
    this.limitMs = options.limitMs ?? OCR_LIMITS.pageMs;
  }

  /**
   * Reads one page. The image's pixel buffer is handed over to the worker and
   * is unusable here afterwards. Any failure closes the client before it is
   * passed on, so the next page starts with a fresh worker.
   */
  async page(
    image: GrayImage,
    sourceDpi: number,
    signal?: AbortSignal,
    progress?: (fraction: number) => void,
    kinds: readonly CopyKind[] = [],
  ): Promise<OcrPageResult> {
    if (this.busy || this.closing) throw new Error(OCR_PAGE_BUSY_MESSAGE);
    this.busy = true;
    try {
      // The engine is built outside the page's time: a busy PC may take minutes over it.
      this.transport ??= this.createTransport();
      if (this.transport.prepare) await this.transport.prepare(signal);
      if (signal?.aborted) throw abortError();
      return await withTimeout(this.run(image, sourceDpi, signal, progress, kinds), this.limitMs, signal, () => void this.dispose());
    } catch (error) {
      await this.dispose();
      throw error;
    } finally {
      this.busy = false;
    }
  }

  /** Closes the transport and the worker (asked to stop, then terminated); the next page starts afresh. */
  dispose(): Promise<void> {
    if (this.closing) return this.closing;
    this.closing = this.close().finally(() => {
      this.closing = null;
    });
    return this.closing;
  }

  private async close(): Promise<void> {
    this.transport?.dispose();
    this.transport = null;
    const worker = this.worker;
    if (worker) {
      await new Promise<void>((resolve) => {
        const timer = setTimeout(done, WORKER_CLOSE_MS);
        function done(): void {
          clearTimeout(timer);
          resolve();
        }
        this.closed = done;
        worker.postMessage({ action: 'cancel' });
      });
      this.closed = null;
      worker.terminate();
      if (this.worker === worker) this.worker = null;
    }
    const running = this.running;
    this.running = null;
    running?.reject(abortError());
  }

  private run(
    image: GrayImage,
    sourceDpi: number,
    signal: AbortSignal | undefined,
    progress: ((fraction: number) => void) | undefined,
    kinds: readonly CopyKind[],
  ): Promise<OcrPageResult> {
    return new Promise<OcrPageResult>((resolve, reject) => {
      let worker: PageWorkerHandle;
      try {
        worker = this.worker ?? this.startWorker();
      } catch {
        reject(new Error(OCR_WORKER_START_MESSAGE));
        return;
      }
      this.transport ??= this.createTransport();
      this.running = { resolve, reject, progress, signal };
      const message: Extract<PageWorkerRequest, { action: 'page' }> = { action: 'page', image, sourceDpi };
      if (kinds.length > 0) message.kinds = [...kinds];
      worker.postMessage(message, [image.pixels.buffer]);
    }).finally(() => {
      this.running = null;
    });
  }

  private startWorker(): PageWorkerHandle {
    const worker = this.createWorker();
    this.worker = worker;
    worker.addEventListener('message', (event: MessageEvent<PageWorkerMessage>) => this.onMessage(worker, event.data));
    worker.addEventListener('error', () => {
      if (this.worker !== worker) return;
      this.running?.reject(new Error(OCR_WORKER_START_MESSAGE));
    });
    return worker;
  }

  private onMessage(worker: PageWorkerHandle, message: PageWorkerMessage): void {
    if (message?.kind === 'closed') {
      this.closed?.();
      return;
    }
    // A worker that has been replaced may still answer; nothing of it counts.
    if (this.worker !== worker) return;
    const running = this.running;
    switch (message?.kind) {
      case 'recognize': {
        const transport = this.transport;
        // Without a transport the client is closing: the worker has been told to stop.
        if (!transport) return;
        transport.recognize(message.image, running?.signal).then(
          (lines) => {
            if (this.worker === worker) worker.postMessage({ action: 'reply', lines });
          },
          () => {
            if (this.worker === worker) worker.postMessage({ action: 'error' });
          },
        );
        return;
      }
      case 'progress':
        running?.progress?.(message.fraction);
        return;
      case 'result':
        running?.resolve(message.result);
        return;
      case 'error':
        running?.reject(new Error(OCR_PAGE_FAILED_MESSAGE));
        return;
      default:
    }
  }
}
