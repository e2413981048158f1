/**
 * Which received files are read and how: the folder walk with its file-count
 * limit, and the reader each file goes to, decided from its name and size
 * before any byte is read.
 */
import type { DirEntry } from '../host/fs';
import { OCR_LIMITS } from './ocr_limits';

const MAX_RECEIVED_FILES = 1000;
export const FOLDER_TOO_MANY_FILES_MESSAGE = 'ファイルが1,000件を超えました。提出回ごとにフォルダを分けてください';
export const PICKED_TOO_MANY_FILES_MESSAGE = 'ファイルが1,000件を超えました';

const EXCEL_MAX_BYTES = 20 * 1024 * 1024;
export const EXCEL_TOO_LARGE_WARNING = 'Excel が大きすぎます（上限は20MB）。貼り付けた画像を減らすか、シートを分けて保存し直してください';
export const EXCEL_UNREADABLE_WARNING = 'Excel を開けません。破損・パスワード・形式を確認してください';
export const HEIC_WARNING = 'HEIC・HEIFは対象外です。JPG・PNGに変換してください';
export const XLS_WARNING = '旧形式 .xls は対象外です。.xlsx に保存し直してください';
export const UNSUPPORTED_WARNING = '対応外のファイル形式です';

/** Editor lock files ("~$Book1.xlsx") are never received documents. */
const LOCK_FILE_PREFIX = '~$';

export interface WalkedFile {
  /** Full path, for reading. */
  path: string;
  /** Path relative to the chosen folder, shown as the file's name. */
  filename: string;
}

export interface FolderReader {
  readDir(path: string): Promise<DirEntry[]>;
  join(parent: string, name: string): Promise<string> | string;
}

/**
 * Walks a folder depth-first in listing order: symbolic links skipped,
 * sub-folders entered, lock files left out. Fails as soon as more than 1,000
 * files are collected, so a wrong folder is refused before anything is read.
 */
export async function walkReceivedFolder(root: string, reader: FolderReader): Promise<WalkedFile[]> {
  const files: WalkedFile[] = [];
  const walk = async (dir: string, prefix: string): Promise<void> => {
    for (const entry of await reader.readDir(dir)) {
      if (entry.isSymlink) continue;
      const path = await reader.join(dir, entry.name);
      const filename = prefix ? `${prefix}/${entry.name}` : entry.name;
      if (entry.isDirectory) {
        await walk(path, filename);
      } else if (entry.isFile && !entry.name.startsWith(LOCK_FILE_PREFIX)) {
        files.push({ path, filename });
        if (files.length > MAX_RECEIVED_FILES) throw new Error(FOLDER_TOO_MANY_FILES_MESSAGE);
      }
    }
  };
  await walk(root, '');
  return files;
}

/** A picked selection of more than 1,000 files is refused whole. */
export function assertPickedFileCount(count: number): void {
  if (count > MAX_RECEIVED_FILES) throw new Error(PICKED_TOO_MANY_FILES_MESSAGE);
}

/** The last segment of a picked path, for either separator. */
export function baseName(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? path;
}

const COPY_EXTENSIONS = new Set(['pdf', 'jpg', 'jpeg', 'png', 'webp', 'bmp', 'tif', 'tiff']);

export type ReceivedFileRoad = { road: 'excel' } | { road: 'copy'; pdf: boolean } | { road: 'unsupported'; warning: string };

function extensionOf(filename: string): string {
  const name = baseName(filename);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

/** The reader a received file goes to, from its name alone. */
export function receivedFileRoad(filename: string): ReceivedFileRoad {
  const extension = extensionOf(filename);
  if (extension === 'xlsx') return { road: 'excel' };
  if (COPY_EXTENSIONS.has(extension)) return { road: 'copy', pdf: extension === 'pdf' };
  if (extension === 'heic' || extension === 'heif') return { road: 'unsupported', warning: HEIC_WARNING };
  if (extension === 'xls') return { road: 'unsupported', warning: XLS_WARNING };
  return { road: 'unsupported', warning: UNSUPPORTED_WARNING };
}

/** A workbook over 20 MiB gets its warning and is not opened. */
export function excelTooLarge(size: number): boolean {
  return size > EXCEL_MAX_BYTES;
}

/** A PDF or image over 100 MiB is classified `limited` and never read. */
export function copyTooLargeToRead(size: number): boolean {
  return size > OCR_LIMITS.inputBytes;
}
