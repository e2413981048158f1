// Names of the files and folders we write into project folders: valid on
// Windows (reserved characters, device names, trailing dots), within the
// Windows path budget counted in UTF-16 units, and within the 255 bytes of
// UTF-8 that Linux file systems allow per name.
import {
  NAME_BYTES_MAX,
  NAME_MIN,
  PATH_LIMIT,
  PROJECT_FOLDER_MAX,
  SEGMENT_MAX,
  SEGMENT_MIN,
  SPREADSHEET_EXTENSIONS,
  SPREADSHEET_PATH_LIMIT,
} from './project_folder_texts';
import { replaceUnsafeNameCharacters } from '../core/file_names';

// Characters Windows refuses in names; controls, bidirectional controls and
// lone surrogates go by the rule every file name of ours follows.
const REFUSED = /[\\/:*?"<>|]/g;
const TRAILING_DOTS_BLANKS = /[. ]+$/;
const DEVICE_NAME = /^(?:con|prn|aux|nul|com\d|lpt\d)(?:\..*)?$/i;
const SHORT_EXTENSION = /\.([A-Za-z0-9]{1,10})$/;

function utf8Length(text: string): number {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      n += 4;
      i += 1;
    } else n += 3;
  }
  return n;
}

/** UTF-8 length of a name: what Linux counts against its 255-byte limit. */
export function nameBytes(name: string): number {
  return utf8Length(name);
}

/** The text cut to at most `units` UTF-16 units and `bytes` UTF-8 bytes, never inside a surrogate pair. */
function cutText(text: string, units: number, bytes: number = NAME_BYTES_MAX): string {
  let end = 0;
  let used = 0;
  while (end < text.length) {
    const c = text.charCodeAt(end);
    const pair = c >= 0xd800 && c <= 0xdbff && end + 1 < text.length;
    const width = pair ? 2 : 1;
    const size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (end + width > units || used + size > bytes) break;
    end += width;
    used += size;
  }
  return text.slice(0, end);
}

function trimEnd(text: string): string {
  return text.replace(TRAILING_DOTS_BLANKS, '').trim();
}

/** A valid file-name part of at most `max` UTF-16 units (and 255 bytes of UTF-8). */
export function safeFileStem(text: string | null | undefined, max = 60): string {
  let s = replaceUnsafeNameCharacters(String(text ?? '').normalize('NFKC'))
    .replace(REFUSED, '_')
    .replace(/\s+/g, ' ')
    .trim();
  s = trimEnd(s);
  const limit = Math.max(1, Math.floor(max));
  if (s.length > limit || utf8Length(s) > NAME_BYTES_MAX) s = trimEnd(cutText(s, limit));
  if (DEVICE_NAME.test(s)) s = trimEnd(`_${cutText(s, limit - 1, NAME_BYTES_MAX - 1)}`);
  return s === '' ? '_' : s;
}

/** A valid file name of at most `max` units that keeps a short extension (1 to 10 ASCII letters or digits). */
export function safeFileName(name: string | null | undefined, max = 60): string {
  const s = String(name ?? '')
    .normalize('NFKC')
    .trim();
  const m = SHORT_EXTENSION.exec(s);
  if (m && m.index > 0) {
    const ext = m[0];
    return safeFileStem(s.slice(0, m.index), Math.max(1, max - ext.length)) + ext;
  }
  return safeFileStem(s, max);
}

/** A name not yet in `used` (compared case-insensitively); the chosen name is added, lower-cased. */
export function uniqueFileName(name: string, used: Set<string>): string {
  const m = SHORT_EXTENSION.exec(name);
  const ext = m && m.index > 0 ? m[0] : '';
  const stem = ext ? name.slice(0, -ext.length) : name;
  let candidate = name;
  for (let n = 2; used.has(candidate.toLowerCase()); n++) candidate = `${stem}_${n}${ext}`;
  used.add(candidate.toLowerCase());
  return candidate;
}

/** The last segment of a path, after "/" or "\". */
export function lastSegment(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? '';
}

/** Lower-case extension of the path's last segment; "" when none (".env" has none). */
export function fileExtension(path: string): string {
  const name = lastSegment(path);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

export function isSpreadsheetPath(path: string): boolean {
  return SPREADSHEET_EXTENSIONS.includes(fileExtension(path));
}

export function pathLimitFor(path: string): number {
  return isSpreadsheetPath(path) ? SPREADSHEET_PATH_LIMIT : PATH_LIMIT;
}

export type ViewerKind = 'pdf' | 'image';
const IMAGE_TYPES: Readonly<Record<string, string>> = {
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  gif: 'image/gif',
  webp: 'image/webp',
  bmp: 'image/bmp',
};

export function viewerKind(path: string): ViewerKind | null {
  const ext = fileExtension(path);
  if (ext === 'pdf') return 'pdf';
  return ext in IMAGE_TYPES ? 'image' : null;
}

export function mimeTypeFor(path: string): string {
  const ext = fileExtension(path);
  if (ext === 'pdf') return 'application/pdf';
  return IMAGE_TYPES[ext] ?? 'application/octet-stream';
}

/** The separator the path already uses ("\" for a Windows path, else "/"). */
export function separatorOf(path: string): string {
  return path.includes('\\') && !path.includes('/') ? '\\' : '/';
}

/** Segments joined onto a base folder with the base's own separator. */
export function joinPath(base: string, ...segments: string[]): string {
  const sep = separatorOf(base);
  const trimmed = base.endsWith(sep) && base.length > 1 ? base.slice(0, -1) : base;
  return [trimmed, ...segments].join(sep);
}

export function projectFolderName(projectName: string): string {
  return `${safeFileStem(projectName, 50)}_安全書類`;
}

export interface FolderPlan {
  companySegment: string;
  documentSegment: string;
  /** The folder the item's files go into. */
  itemFolder: string;
  /** Room left for a file name (UTF-16 units) within the path limit. */
  nameBudget: number;
}

const clamp = (n: number) => Math.min(SEGMENT_MAX, Math.max(SEGMENT_MIN, n));

/** Company and document folders of one item, or null when the project folder leaves too little room. */
export function planItemFolder(projectFolder: string, companyName: string, documentTitle: string): FolderPlan | null {
  const f = projectFolder.length;
  if (f > PROJECT_FOLDER_MAX) return null;
  const companyBudget = clamp(PATH_LIMIT - f - 3 - SEGMENT_MAX - SEGMENT_MAX);
  let companySegment = safeFileStem(companyName, companyBudget);
  const documentBudget = clamp(PATH_LIMIT - f - 3 - companySegment.length - SEGMENT_MAX);
  companySegment = safeFileStem(companyName, companyBudget);
  const documentSegment = safeFileStem(documentTitle, documentBudget);
  const nameBudget = PATH_LIMIT - (f + 1 + companySegment.length + 1 + documentSegment.length) - 1;
  if (nameBudget < NAME_MIN) return null;
  return { companySegment, documentSegment, itemFolder: joinPath(projectFolder, companySegment, documentSegment), nameBudget };
}

/** The extension kept on a placed file: lower case, 1 to 10 ASCII letters or digits, else none. */
export function keptExtension(path: string): string {
  const ext = fileExtension(path);
  return /^[a-z0-9]{1,10}$/.test(ext) ? ext : '';
}

/**
 * The name of the n-th file of an item: target, title, number and extension,
 * shortened to `budget` units and 255 bytes by cutting the title first (60
 * down to 8) and then the target (30 down to 4). Null when even the shortest
 * form does not fit.
 */
export function placedFileName(target: string, title: string, n: number, extension: string, budget: number): string | null {
  const tail = (n > 1 ? `_${n}` : '') + (extension ? `.${extension}` : '');
  const build = (t: number, ti: number) => `${safeFileStem(target, t)}_${safeFileStem(title, ti)}${tail}`;
  const fits = (name: string) => name.length <= budget && utf8Length(name) <= NAME_BYTES_MAX;
  for (let ti = 60; ti >= 8; ti--) {
    const name = build(30, ti);
    if (fits(name)) return name;
  }
  for (let t = 29; t >= 4; t--) {
    const name = build(t, 8);
    if (fits(name)) return name;
  }
  return null;
}
