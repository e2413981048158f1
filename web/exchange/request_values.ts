// Small values of the request workflow: due dates, amounts, record
// comparison, file-name stems of request kits and the browser-view storage
// that keeps a screen's inputs between visits.
import { NAME_BYTES_MAX } from '../data/project_folder_texts';
import { nameBytes } from '../data/file_name_rules';

/** The date 14 calendar days after the given one (default today), "YYYY-MM-DD". */
export function dueDateDefault(date?: string | null, now: Date = new Date()): string {
  let y: number;
  let m: number;
  let d: number;
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date ?? '');
  if (match) {
    y = Number(match[1]);
    m = Number(match[2]);
    d = Number(match[3]);
  } else {
    y = now.getFullYear();
    m = now.getMonth() + 1;
    d = now.getDate();
  }
  const moment = new Date(Date.UTC(y, m - 1, d + 14));
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${moment.getUTCFullYear()}-${pad(moment.getUTCMonth() + 1)}-${pad(moment.getUTCDate())}`;
}

/** A finite amount of at least 0 (full-width digits, separators and 円 allowed), or null. */
export function parseAmount(text: string | null | undefined): number | null {
  const s = String(text ?? '')
    .normalize('NFKC')
    .replace(/[,\s円]/gu, '');
  if (s === '' || !/^\d+(?:\.\d+)?$/.test(s)) return null;
  const n = Number(s);
  return Number.isFinite(n) && n >= 0 ? n : null;
}

function cellText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

/** Whether b holds the same texts as a under every key of either (missing counts as empty). */
export function sameRecord(a: Readonly<Record<string, unknown>> | null | undefined, b: Readonly<Record<string, unknown>> | null | undefined): boolean {
  if (!b) return false;
  const left = a ?? {};
  const keys = new Set([...Object.keys(left), ...Object.keys(b)]);
  for (const k of keys) if (cellText(left[k]) !== cellText(b[k])) return false;
  return true;
}

/** The chosen first-tier companies whose stored record is not a receipt. */
export function firstTierUnrequested(
  chosenIds: readonly number[],
  companies: readonly { companyId: number; tier: number }[],
  isReceipt: (companyId: number) => boolean,
): number[] {
  const firstTier = new Set(companies.filter((c) => c.tier === 1).map((c) => c.companyId));
  return chosenIds.filter((id) => firstTier.has(id) && !isReceipt(id));
}

// File-name stems.

// eslint-disable-next-line no-control-regex
const REFUSED = /[\\/:*?"<>|\u0000-\u001f\u007f]/g;
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/** At most `max` code points; a surrogate pair is never split. */
function cutCodePoints(text: string, max: number): string {
  return Array.from(text).slice(0, max).join('');
}

function stripEnd(text: string): string {
  return text.replace(/[. ]+$/u, '');
}

/** One part of a stem: refused and broken characters as "_", white space as one blank, cut, no trailing dots. */
export function stemPart(text: string | null | undefined, max: number): string {
  const s = String(text ?? '')
    .replace(LONE_SURROGATE, '_')
    .replace(REFUSED, '_')
    .replace(/\s+/gu, ' ')
    .trim();
  return stripEnd(cutCodePoints(s, max).trim());
}

export interface StemParts {
  project: string;
  company: string;
  date: string;
}

export function requestStemParts(projectName: string | null | undefined, companyName: string | null | undefined, date: string | null | undefined): StemParts {
  return {
    project: stemPart(projectName, 40) || '工事',
    company: stemPart(companyName, 40) || '会社',
    date: stemPart(date, 20),
  };
}

function stemOf(parts: StemParts): string {
  return `提出依頼_${parts.project}_${parts.company}_${parts.date}`;
}

/** "提出依頼_{project}_{company}_{date}" with each part cleaned. */
export function requestFileStem(projectName: string | null | undefined, companyName: string | null | undefined, date: string | null | undefined): string {
  return stemOf(requestStemParts(projectName, companyName, date));
}

/** Room kept for a "_n" that makes a stem unique. */
const UNIQUE_SUFFIX_BYTES = 8;

/**
 * The stem with the project part, then the company part, shortened one code
 * point at a time until the stem followed by each of the suffixes fits the
 * 255 bytes of UTF-8 that Linux allows per file name.
 */
export function fittedStem(parts: StemParts, suffixes: readonly string[], build: (parts: StemParts) => string = stemOf): string {
  const longest = Math.max(0, ...suffixes.map((s) => nameBytes(s)));
  const budget = NAME_BYTES_MAX - longest - UNIQUE_SUFFIX_BYTES;
  const project = Array.from(parts.project);
  const company = Array.from(parts.company);
  const current = () => build({ project: stripEnd(project.join('')) || '工', company: stripEnd(company.join('')) || '会', date: parts.date });
  while (nameBytes(current()) > budget && project.length > 1) project.pop();
  while (nameBytes(current()) > budget && company.length > 1) company.pop();
  return current();
}

/** The stem of a request kit's files, fitted to the kit's longest file name. */
export function requestKitStem(projectName: string, companyName: string, date: string, suffixes: readonly string[]): string {
  return fittedStem(requestStemParts(projectName, companyName, date), suffixes);
}

// Browser-view storage: a lost or unreadable entry is never an error.

type StorageArea = 'local' | 'session';

function storageOf(area: StorageArea): Storage | null {
  try {
    const g = globalThis as { localStorage?: Storage; sessionStorage?: Storage };
    return (area === 'session' ? g.sessionStorage : g.localStorage) ?? null;
  } catch {
    return null;
  }
}

export function readStoredJson<T>(key: string, fallback: T, area: StorageArea = 'local'): T {
  try {
    const text = storageOf(area)?.getItem(key);
    if (text === null || text === undefined) return fallback;
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

export function writeStoredJson(key: string, value: unknown, area: StorageArea = 'local'): void {
  try {
    storageOf(area)?.setItem(key, JSON.stringify(value));
  } catch {
    // A full or disabled storage only loses the remembered inputs.
  }
}

export function removeStoredJson(key: string, area: StorageArea = 'local'): void {
  try {
    storageOf(area)?.removeItem(key);
  } catch {
    // Nothing to keep consistent.
  }
}
