// The spreadsheet templates users register once and merge again: file names,
// sizes, the stored Base64 and every message the template panel shows.
import { base64ToBytes } from '../exchange/form_cells';
import { MAX_WORKBOOK_FILE_BYTES } from '../exchange/workbook_load';
import { ui, type UiText } from '../core/terminology';

/** Every backup carries the registered templates, so they are kept small. */
export const MAX_TEMPLATE_BYTES = 5 * 1024 * 1024;
export const MAX_MERGE_BYTES = MAX_WORKBOOK_FILE_BYTES;

export const TEMPLATE_TOO_LARGE_TEXT = 'テンプレートとして登録できるのは5MBまでです。差込だけなら「Excelを選んで差込」を使ってください';
export const MERGE_FILE_TOO_LARGE_TEXT = 'ファイルが32MBを超えるため読み込めません。';
export const TEMPLATE_BODY_MISSING_TEXT = 'テンプレート本体が見つかりませんでした（削除して登録し直してください）';
export const WORKBOOK_ADVICE =
  '（パスワード付きのファイルや古い .xls 形式は読めません。Excel でパスワードを外し、「Excel ブック（*.xlsx）」で保存し直したファイルを選んでください）';

/** The file name without its folder and without ".xlsx" or ".xls" in any case. */
export function templateBaseName(path: string): string {
  const file = path.split(/[\\/]/u).pop() ?? path;
  return file.replace(/\.xlsx?$/iu, '');
}

export function fileNameOf(path: string): string {
  return path.split(/[\\/]/u).pop() ?? path;
}

const STRICT_BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/u;

/** The stored workbook, or null when nothing usable is stored (absent, empty or damaged Base64). */
export function decodeTemplateData(data: string | null | undefined): Uint8Array | null {
  if (typeof data !== 'string') return null;
  const clean = data.replace(/\s+/gu, '');
  if (clean === '' || !STRICT_BASE64.test(clean)) return null;
  try {
    return base64ToBytes(clean);
  } catch {
    return null;
  }
}

/** "Excel差込完了: …", with up to three of the keys not recognised. */
export function mergeReport(filled: number, unknownKeys: readonly string[]): { message: UiText; kind: 'success' | 'warning' } {
  if (unknownKeys.length === 0) return { message: ui`Excel差込完了: ${filled}件差込`, kind: 'success' };
  const shown = unknownKeys.slice(0, 3).join(', ') + (unknownKeys.length > 3 ? '…' : '');
  return { message: ui`Excel差込完了: ${filled}件差込・未対応 ${unknownKeys.length}件（${shown}）`, kind: 'warning' };
}
