/** The text layer of a received PDF: its title lines, fields and body-word evidence. */
import type { CopyChecklistRow, CopyClassification, CopyEvidence } from './copyKinds';
import type { CopyFieldSet } from './copyFields';
import type { PdfRunWorker } from './rasterize';

export type PdfTextState = 'text' | 'no-text' | 'limited' | 'unreadable';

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
}

export interface PdfCopyResult extends CopyClassification {
  fields: CopyFieldSet[];
}

export async function inferPdfText(bytes: Uint8Array, options: PdfReaderOptions = {}): Promise<PdfTextResult> {
  void bytes;
  void options;
  throw new Error('未実装');
}

export async function inferPdfCopy(
  fileName: string,
  bytes: Uint8Array,
  rows: readonly CopyChecklistRow[] = [],
  options: PdfReaderOptions = {},
): Promise<PdfCopyResult> {
  void fileName;
  void bytes;
  void rows;
  void options;
  throw new Error('未実装');
}
