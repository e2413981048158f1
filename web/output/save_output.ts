// Writing a generated PDF to the chosen path and recording it in the
// project's document history. A file that could not be written is never
// recorded; a file that was written stays even when recording fails.
import { addDocumentRecords } from '../data/db_requests';
import { writeFile } from '../host/fs';
import { describeError } from '../core/errors';
import { ui, type UiText } from '../core/terminology';
import type { ToastKind } from '../core/toast_items';

export type Toast = (message: UiText, kind?: ToastKind) => void;

export type SaveOutcome = { written: false; error: string } | { written: true; recorded: true } | { written: true; recorded: false; error: string };

/** Writes the bytes, then records one row per type; failures come back as texts, never thrown. */
export async function writeAndRecord(projectId: number, documentTypes: readonly string[], path: string, bytes: Uint8Array): Promise<SaveOutcome> {
  try {
    await writeFile(path, bytes);
  } catch (e) {
    return { written: false, error: describeError(e) };
  }
  try {
    await addDocumentRecords(projectId, documentTypes, path);
    return { written: true, recorded: true };
  } catch (e) {
    return { written: true, recorded: false, error: describeError(e) };
  }
}

interface SaveDocumentRequest {
  projectId: number;
  documentType: string;
  title: string;
  path: string;
  bytes: Uint8Array;
  toast: Toast;
  /** Reloads the history and tells the project page that something was saved. */
  onRecorded?: () => void;
}

/** The documents tab's save of one document, reported in a toast. */
export async function saveGeneratedDocument(req: SaveDocumentRequest): Promise<SaveOutcome> {
  const outcome = await writeAndRecord(req.projectId, [req.documentType], req.path, req.bytes);
  if (!outcome.written) {
    req.toast(ui`${req.title} を保存できませんでした: ${outcome.error}`, 'error');
    return outcome;
  }
  if (outcome.recorded) {
    req.onRecorded?.();
    req.toast(ui`${req.title} を保存しました: ${req.path}`, 'success');
  } else {
    req.toast(ui`${req.title} は保存しました（${req.path}）が、出力履歴に記録できませんでした: ${outcome.error}`, 'warning');
  }
  return outcome;
}
