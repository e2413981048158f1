// The spreadsheet template merge away from the page's thread: a module
// worker runs `mergeTemplateWorkbook` and tells where it is, so a sheet of
// twenty thousand rows neither freezes the window nor leaves the clerk
// guessing. Both ends are here; the worker's own file only starts its end.
import { mergeTemplateWorkbook, type MergeProgress, type MergeResult, type RowLists } from './excel_template_merge';

export interface MergeRequest {
  bytes: Uint8Array;
  values: Readonly<Record<string, string>>;
  rows: RowLists | null;
}

export type MergeWorkerMessage = { kind: 'progress'; progress: MergeProgress } | { kind: 'done'; result: MergeResult } | { kind: 'failed'; message: string };

/** What the worker's end needs of its global scope (a test passes its own). */
export interface MergeWorkerScope {
  postMessage(message: MergeWorkerMessage, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<MergeRequest>) => void): void;
}

/** What the page's end needs of a worker (a test passes one run in its own thread). */
export interface MergeWorkerHandle {
  postMessage(message: MergeRequest): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<MergeWorkerMessage>) => void): void;
  addEventListener(type: 'error', listener: (event: Event) => void): void;
  terminate(): void;
}

export const MERGE_WORKER_START_TEXT = 'Excel差込の処理を始められませんでした。Calverond を再起動してから、もう一度お試しください';

/** The worker's end: one merge per request, its progress, then the result or the failure's own sentence. */
export function serveTemplateMerge(scope: MergeWorkerScope): void {
  scope.addEventListener('message', (event) => {
    const { bytes, values, rows } = event.data;
    mergeTemplateWorkbook(bytes, values, rows, (progress) => scope.postMessage({ kind: 'progress', progress })).then(
      (result) => scope.postMessage({ kind: 'done', result }, [result.bytes.buffer]),
      (e: unknown) => scope.postMessage({ kind: 'failed', message: e instanceof Error ? e.message : String(e) }),
    );
  });
}

function moduleWorker(): MergeWorkerHandle {
  return new Worker(new URL('./template_merge_worker.ts', import.meta.url), { type: 'module', name: 'template-merge' });
}

/**
 * Merges in a worker of its own, which is ended when the merge ends. A
 * failure comes back as an error with the merge's own sentence.
 */
export function mergeOffPage(
  request: MergeRequest,
  onProgress: (progress: MergeProgress) => void = () => {},
  createWorker: () => MergeWorkerHandle = moduleWorker,
): Promise<MergeResult> {
  return new Promise<MergeResult>((resolve, reject) => {
    let worker: MergeWorkerHandle;
    try {
      worker = createWorker();
    } catch {
      reject(new Error(MERGE_WORKER_START_TEXT));
      return;
    }
    const end = (settle: () => void) => {
      worker.terminate();
      settle();
    };
    worker.addEventListener('message', (event) => {
      const message = event.data;
      if (message.kind === 'progress') onProgress(message.progress);
      else if (message.kind === 'done') end(() => resolve(message.result));
      else end(() => reject(new Error(message.message)));
    });
    worker.addEventListener('error', () => end(() => reject(new Error(MERGE_WORKER_START_TEXT))));
    worker.postMessage(request);
  });
}

/** The progress as the panel shows it. */
export function mergeProgressText(progress: MergeProgress): string {
  switch (progress.stage) {
    case 'read':
      return 'Excelを読み込んでいます';
    case 'rows':
      return `繰り返し行を書いています（${progress.done.toLocaleString('ja-JP')} / ${progress.total.toLocaleString('ja-JP')} 行）`;
    case 'fill':
      return '差込項目を埋めています';
    case 'write':
      return '差込後のファイルを作っています';
  }
}
