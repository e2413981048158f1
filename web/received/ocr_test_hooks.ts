// Test-only: lets a journey read picked received files through OCR inside the
// page and drive the transport's time-outs. Installed only on pages served by
// the test host; the OCR code itself loads on the first call.
import type { OcrReadOptions, OcrRunSummary, OcrTimeoutRound, ReceivedRunSummary } from './ocr_test_run';

declare global {
  interface Window {
    __calverondOcrTest?: {
      readPicked(options?: OcrReadOptions): Promise<OcrRunSummary>;
      busyAfterTimeout(rounds: number, limitMs: number): Promise<OcrTimeoutRound[]>;
      pickReceived(): Promise<ReceivedRunSummary>;
    };
  }
}

export function installOcrTestHooks(): void {
  window.__calverondOcrTest = {
    readPicked: async (options) => (await import('./ocr_test_run')).readPicked(options),
    busyAfterTimeout: async (rounds, limitMs) => (await import('./ocr_test_run')).busyAfterTimeout(rounds, limitMs),
    pickReceived: async () => (await import('./ocr_test_run')).pickReceived(),
  };
}
