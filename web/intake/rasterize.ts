/** PDF pages rendered to grey images at a resolution suited to OCR. */
import type { GrayImage } from './grayImage';

export interface PdfPageImage {
  image: GrayImage;
  sourceDpi: number;
  page: number;
  total: number;
}

export interface RasterizeOptions {
  signal?: AbortSignal;
  /** Called before each page is handed on: (page, page count). */
  progress?: (page: number, total: number) => void;
  /** The run's own PDF worker (one is made and ended for this call when absent). */
  worker?: PdfRunWorker;
  /** When the file's reading started (ms, `Date.now()`), for the per-file time limit. */
  startedAt?: number;
}

/**
 * The PDF worker of one intake run: made on first use, shared by the run's
 * PDFs, killed without waiting on a time-out or cancel so that the next PDF
 * starts on a fresh one.
 */
export class PdfRunWorker {
  kill(): void {}
  dispose(): void {}
}

export async function rasterizePdfPages<T>(
  bytes: Uint8Array,
  onPage: (page: PdfPageImage) => Promise<T> | T,
  options: RasterizeOptions = {},
): Promise<T[]> {
  void bytes;
  void onPage;
  void options;
  throw new Error('未実装');
}
