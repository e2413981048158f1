// Validation of Pellumo hand-off manifests, verification of their photos and
// the matching of a sent person name to registered workers. Pure logic.
import { isRealDate } from '../data/dates';
import { isRetired } from '../data/retirement';
import { sha256Hex } from '../data/values';
import { searchKey } from '../rules/search_key';
import {
  HANDOFF_DOC_TYPES,
  HANDOFF_FORMATS,
  HANDOFF_SCENES,
  MANIFEST_MESSAGES as M,
  PHOTO_ATTACH_TARGETS,
  VERIFY_MESSAGES,
  type HandoffFormat,
  type PhotoAttachTarget,
} from './handoff_texts';

export interface HandoffFile {
  file: string;
  sha256: string;
  width: number;
  height: number;
}

export interface HandoffItem {
  id: string;
  taken_at: string;
  files: HandoffFile[];
  scene: string;
  title: string;
  doc_hint: PhotoAttachTarget | null;
  doc_type: string;
  person_name: string;
  company_name: string;
  note: string;
  expiry_date: string;
}

export interface HandoffManifest {
  format: HandoffFormat;
  handoff_id: string;
  created_at: string;
  pellumo_version: string;
  project: { uuid: string; name: string } | null;
  items: HandoffItem[];
}

export interface HandoffBundle {
  folder: string;
  manifest: HandoffManifest | null;
  error: string | null;
}

const MAX_TEXT = 4000;
const MAX_ITEMS = 1000;
const MAX_FILES_PER_ITEM = 20;
const MAX_FILES = 2000;
const MAX_FILE_NAME = 160;
const MAX_SIDE = 50000;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u0008\u000b\u000c\u000e-\u001f]/;
const SHA256 = /^[0-9a-f]{64}$/;
const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(?:Z|[+-](\d{2}):(\d{2}))$/;
// eslint-disable-next-line no-control-regex
const NAME_REFUSED = /[\\/:*?"<>|\u0000-\u001f\u007f]/;
const DEVICE = /^(?:con|prn|aux|nul|com\d|lpt\d)(?:\..*)?$/i;
const PHOTO_NAME = /\.(?:jpe?g|png)$/i;

class ManifestError extends Error {}
const fail = (message: string): never => {
  throw new ManifestError(message);
};

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const proto: unknown = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function text(value: unknown): string {
  if (typeof value !== 'string' || value.length > MAX_TEXT || CONTROL.test(value)) fail(M.text);
  return value as string;
}

function optionalText(value: unknown): string {
  return value === undefined || value === null ? '' : text(value);
}

/** A real calendar date "YYYY-MM-DD". */
function isCalendarDate(value: string): boolean {
  const m = DATE.exec(value);
  return !!m && isRealDate(Number(m[1]), Number(m[2]), Number(m[3]));
}

/**
 * A date-time "YYYY-MM-DDTHH:MM:SS[.fff](Z|±HH:MM)" checked by our own rules:
 * engines differ on what they parse (V8 takes 2025-02-30 and 24:00:00).
 */
export function isHandoffDateTime(value: string): boolean {
  const m = DATE_TIME.exec(value);
  if (!m) return false;
  if (!isRealDate(Number(m[1]), Number(m[2]), Number(m[3]))) return false;
  if (Number(m[4]) > 23 || Number(m[5]) > 59 || Number(m[6]) > 59) return false;
  if (m[7] !== undefined && (Number(m[7]) > 23 || Number(m[8]) > 59)) return false;
  return !Number.isNaN(Date.parse(value));
}

/** The file-name rule of manifests (the native reader applies its own rule as well). */
function isManifestFileName(name: string): boolean {
  return (
    name.length >= 1 &&
    name.length <= MAX_FILE_NAME &&
    !name.includes('..') &&
    !NAME_REFUSED.test(name) &&
    !/[. ]$/.test(name) &&
    !DEVICE.test(name) &&
    PHOTO_NAME.test(name)
  );
}

function dateTime(value: unknown): string {
  const s = text(value);
  if (!isHandoffDateTime(s)) fail(M.dateTime);
  return s;
}

function side(value: unknown): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < 1 || value > MAX_SIDE) fail(M.size);
  return value as number;
}

function includes<T extends string>(list: readonly T[], value: string): value is T {
  return (list as readonly string[]).includes(value);
}

/** Validates a parsed manifest; throws one message for the first rule broken. */
export function parseHandoffManifest(value: unknown): HandoffManifest {
  if (!isPlainObject(value)) fail(M.notObject);
  const o = value as Record<string, unknown>;
  const format = text(o.format);
  if (format !== HANDOFF_FORMATS.safety && format !== HANDOFF_FORMATS.copy) fail(M.format);
  const safety = format === HANDOFF_FORMATS.safety;
  const handoffId = text(o.handoff_id);
  if (!UUID_V4.test(handoffId)) fail(M.handoffId);
  const pellumoVersion = text(o.pellumo_version);

  if (!('project' in o)) fail(M.notObject);
  let project: HandoffManifest['project'] = null;
  if (o.project !== null) {
    if (!isPlainObject(o.project)) fail(M.notObject);
    const p = o.project as Record<string, unknown>;
    const uuid = text(p.uuid);
    if (!UUID.test(uuid)) fail(M.projectId);
    project = { uuid: uuid.toLowerCase(), name: optionalText(p.name) };
  }
  if (safety && project === null) fail(M.safetyProject);

  const rawItems = o.items;
  if (!Array.isArray(rawItems) || rawItems.length === 0 || rawItems.length > MAX_ITEMS) fail(M.itemCount);
  const ids = new Set<string>();
  const names = new Set<string>();
  let fileCount = 0;
  const items: HandoffItem[] = [];
  for (const raw of rawItems as unknown[]) {
    if (!isPlainObject(raw)) fail(M.notObject);
    const it = raw as Record<string, unknown>;
    const id = typeof it.id === 'string' ? it.id.toLowerCase() : '';
    if (!UUID.test(id) || ids.has(id)) fail(M.itemId);
    ids.add(id);
    const rawFiles = it.files;
    if (!Array.isArray(rawFiles) || rawFiles.length === 0 || rawFiles.length > MAX_FILES_PER_ITEM || (safety && rawFiles.length !== 1)) fail(M.fileCount);
    fileCount += (rawFiles as unknown[]).length;
    if (fileCount > MAX_FILES) fail(M.tooManyFiles);
    const files: HandoffFile[] = [];
    for (const rf of rawFiles as unknown[]) {
      if (!isPlainObject(rf)) fail(M.notObject);
      const f = rf as Record<string, unknown>;
      const name = typeof f.file === 'string' ? f.file : '';
      if (!isManifestFileName(name) || names.has(name.toLowerCase())) fail(M.fileName);
      names.add(name.toLowerCase());
      const sha = typeof f.sha256 === 'string' ? f.sha256 : '';
      if (!SHA256.test(sha)) fail(M.sha256);
      files.push({ file: name, sha256: sha, width: side(f.width), height: side(f.height) });
    }
    const expiry = optionalText(it.expiry_date);
    if (expiry !== '' && !isCalendarDate(expiry)) fail(M.expiry);
    const docType = optionalText(it.doc_type);
    if (!safety && !includes(HANDOFF_DOC_TYPES, docType)) fail(M.docType);
    const scene = optionalText(it.scene);
    if (safety && !includes(HANDOFF_SCENES, scene)) fail(M.scene);
    const takenAt = dateTime(it.taken_at);
    const hint = optionalText(it.doc_hint);
    items.push({
      id,
      taken_at: takenAt,
      files,
      scene,
      title: optionalText(it.title),
      doc_hint: includes(PHOTO_ATTACH_TARGETS, hint) ? hint : null,
      doc_type: docType,
      person_name: optionalText(it.person_name),
      company_name: optionalText(it.company_name),
      note: optionalText(it.note),
      expiry_date: expiry,
    });
  }
  const createdAt = dateTime(o.created_at);
  return {
    format: format as HandoffFormat,
    handoff_id: handoffId.toLowerCase(),
    created_at: createdAt,
    pellumo_version: pellumoVersion,
    project,
    items,
  };
}

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
const JPEG_SIGNATURE = [0xff, 0xd8, 0xff];

function startsWith(bytes: Uint8Array, signature: readonly number[]): boolean {
  return bytes.length >= signature.length && signature.every((b, i) => bytes[i] === b);
}

export function isPngName(name: string): boolean {
  return name.toLowerCase().endsWith('.png');
}

/** Checks a photo's bytes against its manifest record: digest first, then the image signature. */
export async function verifyHandoffFile(file: Pick<HandoffFile, 'file' | 'sha256'>, bytes: Uint8Array): Promise<void> {
  if ((await sha256Hex(bytes)) !== file.sha256) throw new Error(VERIFY_MESSAGES.sha256);
  if (!startsWith(bytes, isPngName(file.file) ? PNG_SIGNATURE : JPEG_SIGNATURE)) throw new Error(VERIFY_MESSAGES.signature);
}

/** The target a safety photo goes to unless the user picks another. */
export function defaultPhotoTarget(item: Pick<HandoffItem, 'doc_hint' | 'scene'>): PhotoAttachTarget {
  if (item.doc_hint) return item.doc_hint;
  return item.scene === '新規入場者教育' ? '新規入場者教育記録' : '施工体制台帳一式';
}

export interface CandidateWorker {
  id: number;
  last_name: string;
  first_name: string;
  last_name_kana: string;
  first_name_kana: string;
  retired_at?: string | null;
}

/**
 * Workers who have not left whose name or kana equals the sent name, after
 * folding width, case, white space and hiragana/katakana.
 */
export function findWorkerCandidates<W extends CandidateWorker>(
  personName: string,
  workers: readonly W[],
  today?: string,
): { candidates: W[]; selectedId: number | null } {
  const key = searchKey(personName);
  if (key === '') return { candidates: [], selectedId: null };
  const candidates = workers.filter(
    (w) =>
      !isRetired(w, today) &&
      (searchKey(`${w.last_name ?? ''}${w.first_name ?? ''}`) === key || searchKey(`${w.last_name_kana ?? ''}${w.first_name_kana ?? ''}`) === key),
  );
  return { candidates, selectedId: candidates.length === 1 ? candidates[0].id : null };
}

/** "YYYY-MM-DD HH:MM" in local time, or the raw text when it has no such form. */
export function formatHandoffTime(value: string): string {
  if (!isHandoffDateTime(value)) return value;
  const d = new Date(value);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

/** The local date of a date-time, or its first ten characters when it cannot be read. */
export function formatHandoffDate(value: string): string {
  return formatHandoffTime(value).slice(0, 10);
}

function bundleGroup(b: HandoffBundle): number {
  if (!b.manifest) return 2;
  return b.manifest.format === HANDOFF_FORMATS.copy ? 0 : 1;
}

/** Document copies first, then safety bundles, then unreadable ones; each group oldest first. */
export function orderHandoffBundles(bundles: readonly HandoffBundle[]): HandoffBundle[] {
  const key = (b: HandoffBundle) => b.manifest?.created_at ?? b.folder;
  return [...bundles].sort((a, b) => bundleGroup(a) - bundleGroup(b) || key(a).localeCompare(key(b)));
}
