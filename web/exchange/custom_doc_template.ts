// The template file of one of the prime's own documents, chosen in a dialog
// and kept as Base64 in the database. The size is asked of the file system
// first: a file over the limit is refused without being read into memory.
import { lastSegment } from '../data/file_name_rules';
import { open } from '../host/dialog';
import { readFile, stat } from '../host/fs';
import { describeError } from '../core/errors';
import { bytesToBase64 } from './form_cells';

export const CUSTOM_TEMPLATE_MAX_BYTES = 10 * 1024 * 1024;
export const CUSTOM_TEMPLATE_TITLE = '同封する様式のファイルを選んでください';
export const CUSTOM_TEMPLATE_TOO_LARGE = '様式のファイルが大きすぎます（10MB まで）';
export const CUSTOM_TEMPLATE_FILTERS = [
  { name: '様式（PDF・Excel・Word）', extensions: ['pdf', 'xlsx', 'xls', 'docx', 'doc'] },
  { name: 'すべてのファイル', extensions: ['*'] },
];

export interface CustomDocTemplate {
  name: string;
  /** The file bytes as Base64. */
  data: string;
}

function unreadable(e: unknown): Error {
  return new Error(`ファイルを読めませんでした: ${describeError(e)}`, { cause: e });
}

/** Asks for the template file; null when cancelled. Fails with the size refusal or "ファイルを読めませんでした: …". */
export async function pickCustomDocTemplate(): Promise<CustomDocTemplate | null> {
  const picked = await open({ multiple: false, title: CUSTOM_TEMPLATE_TITLE, filters: CUSTOM_TEMPLATE_FILTERS });
  const path = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (path === null) return null;
  let size: number;
  try {
    size = (await stat(path)).size;
  } catch (e) {
    throw unreadable(e);
  }
  if (size > CUSTOM_TEMPLATE_MAX_BYTES) throw new Error(CUSTOM_TEMPLATE_TOO_LARGE);
  let bytes: Uint8Array;
  try {
    bytes = await readFile(path);
  } catch (e) {
    throw unreadable(e);
  }
  // The file may have grown between the two calls.
  if (bytes.byteLength > CUSTOM_TEMPLATE_MAX_BYTES) throw new Error(CUSTOM_TEMPLATE_TOO_LARGE);
  return { name: lastSegment(path), data: bytesToBase64(bytes) };
}
