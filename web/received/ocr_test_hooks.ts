// Test-only: lets a journey read picked received files through OCR inside the
// page and drive the transport's time-outs. Installed only on pages served by
// the test host; the OCR code itself loads on the first call.
import type { OcrReadOptions, OcrRunSummary, OcrTimeoutRound, ReceivedRunSummary } from './ocr_test_run';

declare global {
  interface Window {
    __calverondOcrTest?: {
      readPicked(options?: OcrReadOptions): Promise<OcrRunSummary>;
      busyAfterTimeout(rounds: number, limitMs: number, waitMs: number): Promise<OcrTimeoutRound[]>;
      pickReceived(options?: Pick<OcrReadOptions, 'pageLimitMs'>): Promise<ReceivedRunSummary>;
    };
  }
}

export function installOcrTestHooks(): void {
  window.__calverondOcrTest = {
    readPicked: async (options) => (await import('./ocr_test_run')).readPicked(options),
    busyAfterTimeout: async (rounds, limitMs, waitMs) => (await import('./ocr_test_run')).busyAfterTimeout(rounds, limitMs, waitMs),
    pickReceived: async (options) => (await import('./ocr_test_run')).pickReceived(options),
  };
}
