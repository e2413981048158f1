// Test stand-ins for the OCR page path: a page worker run in this thread and
// a recogniser answering prepared line tables.
import type { GrayImage } from '../gray_image';
import type { OcrLine } from '../line_grouping';
import { servePageWorker, type PageWorkerMessage, type PageWorkerRequest, type PageWorkerScope } from '../ocr_page';
import type { OcrRecognizer, PageWorkerHandle } from '../ocr_page_client';

/** A recognised line at row `row` (30 px apart), boxes in the native form. */
export function at(text: string, row: number, x = 20, score = 0.95): OcrLine {
  const y = 40 + row * 30;
  return {
    text,
    score,
    box: [
      [x, y],
      [x + 20 * text.length, y],
      [x + 20 * text.length, y + 20],
      [x, y + 20],
    ],
  };
}

export const PERMIT_LINES: OcrLine[] = [
  at('建設業許可通知書', 0),
  // one visual line sent in two pieces, right piece first
  at('国土交通大臣 許可(特-5)第012345号', 1, 140),
  at('許可番号', 1, 20),
  at('許可業種 土木工事業', 2),
  at('有効期間 令和5年4月1日から令和10年3月31日まで', 3),
];

export function page(width = 300, height = 200, fill = 255): GrayImage {
  return { width, height, pixels: new Uint8Array(width * height).fill(fill) };
}

/**
 * A page worker run in this thread: messages cross in both directions on
 * later turns, as between threads, and stop once it is terminated.
 */
export class InProcessWorker implements PageWorkerHandle {
  terminated = false;
  readonly received: PageWorkerRequest[] = [];
  private readonly toClient: ((event: MessageEvent<PageWorkerMessage>) => void)[] = [];
  private readonly errorListeners: ((event: Event) => void)[] = [];
  private readonly toWorker: ((event: MessageEvent<PageWorkerRequest>) => void)[] = [];

  constructor(serve = true) {
    const scope: PageWorkerScope = {
      postMessage: (message) => {
        setTimeout(() => {
          if (!this.terminated) for (const l of this.toClient) l({ data: message } as MessageEvent<PageWorkerMessage>);
        }, 0);
      },
      addEventListener: (_type, listener) => {
        this.toWorker.push(listener);
      },
    };
    if (serve) servePageWorker(scope);
  }

  postMessage(message: PageWorkerRequest): void {
    this.received.push(message);
    setTimeout(() => {
      if (!this.terminated) for (const l of this.toWorker) l({ data: message } as MessageEvent<PageWorkerRequest>);
    }, 0);
  }

  addEventListener(type: 'message' | 'error', listener: ((event: MessageEvent<PageWorkerMessage>) => void) | ((event: Event) => void)): void {
    if (type === 'message') this.toClient.push(listener);
    else this.errorListeners.push(listener as (event: Event) => void);
  }

  /** A message from this worker as if it came late, after it was terminated. */
  answerLate(message: PageWorkerMessage): void {
    for (const l of this.toClient) l({ data: message } as MessageEvent<PageWorkerMessage>);
  }

  fail(): void {
    for (const l of this.errorListeners) l(new Event('error'));
  }

  terminate(): void {
    this.terminated = true;
  }
}

/** A recogniser answering from a list of line tables, one per call; it records the images it saw. */
export function tableRecognizer(tables: unknown[], delayMs = 0) {
  const seen: { width: number; height: number; dark: number }[] = [];
  let disposed = 0;
  const recognizer: OcrRecognizer = {
    recognize: async (image) => {
      seen.push({ width: image.width, height: image.height, dark: image.pixels.filter((v) => v < 128).length });
      if (delayMs) await new Promise((r) => setTimeout(r, delayMs));
      const next = tables.shift();
      if (next instanceof Error) throw next;
      return (next ?? []) as OcrLine[];
    },
    dispose: () => {
      disposed += 1;
    },
  };
  return { recognizer, seen, disposed: () => disposed };
}
