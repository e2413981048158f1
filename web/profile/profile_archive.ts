// The `.obprofile` archive: export of the profile on disk (with a choice of
// bank accounts, staff and images), reading with strict bounds, and the import
// plan that merges an archive into the current profile without losing what
// the archive left out.
import type { FsClient } from '../host/fs';
import { hasUnsafeNameCharacter, replaceUnsafeNameCharacters } from '../core/file_names';
import { normalizeAssetPath } from './formats';
import { bankAccountChanges, profileDiff, type ProfileBankAccountsChange, type ProfileChange } from './profile_diff';
import { productNameWithVersion } from './own_profile_store';
import { ProfileError } from './profile_error';
import {
  decodeUtf8Strict,
  failureText,
  isObject,
  localTimestamp,
  parseProfileText,
  profileText,
  readProfile,
  saveProfile,
  tempSuffix,
  type Obj,
  type ProfileFileStore,
  type SaveResult,
} from './profile_store';
import { validateProfileDocument, type ProfileIssue } from './profile_validation';
import { listZipEntries, readZipEntry, writeZip, type ZipInput } from './zip';

const ARCHIVE_FORMAT = 'obrivan-company-profile-export';
export const ARCHIVE_FILE_NAME = '自社情報.obprofile';
export const ARCHIVE_FILTER = { name: 'Obrivan 自社情報', extensions: ['obprofile'] };
const MAX_ENTRIES = 1000;
const MAX_CONTENT_BYTES = 64 * 1024 * 1024;
/** A picked file above this is refused unread (the content bound plus room for headers). */
const MAX_ARCHIVE_FILE_BYTES = 68 * 1024 * 1024;

interface ArchiveIncludes {
  bankAccounts: boolean;
  staff: boolean;
  assets: boolean;
}

export interface ArchiveOptions {
  includeBankAccounts?: unknown;
  includeStaff?: unknown;
  includeAssets?: unknown;
  now?: string;
  /** The writer named in the manifest; the product name with its version when absent. */
  appName?: string;
}

interface ArchiveManifest {
  format: string;
  formatVersion: number;
  exportedAt: string;
  exportedBy: string;
  sourceRevision: number;
  includes: ArchiveIncludes;
  assets: string[];
  [member: string]: unknown;
}

const invalid = (text: string) => new ProfileError('E_OBPROFILE_INVALID', text);

// Windows' reserved characters; controls, bidirectional controls and lone
// surrogates go by the rule every file name of ours follows.
const RESERVED = /[\\:*?"<>|]/u;
const MAX_NAME_BYTES = 255;

/** Whether every part of an asset path can be a file name, checked before anything of an import is written. */
function assetNameWritable(path: string): boolean {
  return path
    .split('/')
    .every(
      (part) =>
        part !== '' &&
        part !== '.' &&
        part !== '..' &&
        !RESERVED.test(part) &&
        !hasUnsafeNameCharacter(part) &&
        new TextEncoder().encode(part).length <= MAX_NAME_BYTES,
    );
}

/** A refused name as it can be shown: controls as "�", at most 60 characters. */
function shownName(name: string): string {
  const clean = replaceUnsafeNameCharacters(name, '\uFFFD').replace(new RegExp(RESERVED.source, 'gu'), '\uFFFD');
  return clean.length > 60 ? `${clean.slice(0, 60)}…` : clean;
}

function jsonBytes(value: unknown): Uint8Array {
  return new TextEncoder().encode(profileText(value));
}

function profilesOf(doc: Obj): unknown[] {
  return Array.isArray(doc.profiles) ? doc.profiles : [];
}

function stripUnincluded(doc: Obj, includes: { bankAccounts?: unknown; staff?: unknown }): void {
  for (const p of profilesOf(doc)) {
    if (!isObject(p)) continue;
    if (includes.bankAccounts !== true) delete p.bankAccounts;
    if (includes.staff !== true) delete p.staff;
  }
}

function byCodeUnit(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** The images the archive would carry: profile assets, and staff seals when staff are included. */
function archiveImageCandidates(doc: Obj, includeStaff: boolean): string[] {
  const out = new Set<string>();
  for (const p of profilesOf(doc)) {
    if (!isObject(p)) continue;
    if (isObject(p.assets)) {
      for (const v of Object.values(p.assets)) {
        const path = normalizeAssetPath(v);
        if (path) out.add(path);
      }
    }
    if (includeStaff && Array.isArray(p.staff)) {
      for (const s of p.staff) {
        const path = isObject(s) ? normalizeAssetPath(s.sealImage) : null;
        if (path) out.add(path);
      }
    }
  }
  return [...out].sort(byCodeUnit);
}

export function writeProfileArchive(document: unknown, images: ReadonlyMap<string, Uint8Array>, options: ArchiveOptions): Uint8Array {
  if (!isObject(document)) throw new ProfileError('E_INVALID_DOCUMENT', '文書が JSON のオブジェクトではありません。');
  const includes: ArchiveIncludes = {
    bankAccounts: options.includeBankAccounts === true,
    staff: options.includeStaff === true,
    assets: options.includeAssets === true,
  };
  const doc = structuredClone(document);
  stripUnincluded(doc, includes);
  const assets = includes.assets ? archiveImageCandidates(doc, includes.staff).filter((p) => images.has(p)) : [];
  const manifest: ArchiveManifest = {
    format: ARCHIVE_FORMAT,
    formatVersion: 1,
    exportedAt: options.now ?? localTimestamp(),
    exportedBy: typeof options.appName === 'string' && options.appName.trim() !== '' ? options.appName : 'Calverond',
    sourceRevision: Number.isInteger(doc.revision) ? (doc.revision as number) : 0,
    includes,
    assets,
  };
  const entries: ZipInput[] = [
    { name: 'manifest.json', data: jsonBytes(manifest) },
    { name: 'company-profile.json', data: jsonBytes(doc) },
    ...assets.map((path) => ({ name: path, data: images.get(path)! })),
  ];
  return writeZip(entries);
}

export async function exportProfileArchive(store: ProfileFileStore, given: ArchiveOptions): Promise<Uint8Array> {
  const named = typeof given.appName === 'string' && given.appName.trim() !== '';
  const options: ArchiveOptions = named ? given : { ...given, appName: await productNameWithVersion() };
  const { document } = await readProfile(store);
  const images = new Map<string, Uint8Array>();
  if (options.includeAssets === true) {
    for (const path of archiveImageCandidates(document, options.includeStaff === true)) {
      let bytes: Uint8Array | null;
      try {
        bytes = await store.readBytes(path);
      } catch (e) {
        throw new ProfileError('E_IO', `${path} を読めません: ${failureText(e)}`);
      }
      if (bytes) images.set(path, bytes);
    }
  }
  return writeProfileArchive(document, images, options);
}

export interface ProfileArchive {
  manifest: ArchiveManifest;
  document: Obj;
  assets: Map<string, Uint8Array>;
}

function parseJsonBytes(bytes: Uint8Array): unknown {
  const text = decodeUtf8Strict(bytes);
  if (text === null) throw new Error('not UTF-8');
  return JSON.parse(text.startsWith('\uFEFF') ? text.slice(1) : text);
}

export async function readProfileArchive(bytes: Uint8Array): Promise<ProfileArchive> {
  const entries = listZipEntries(bytes);
  if (entries.length > MAX_ENTRIES || entries.reduce((s, e) => s + e.size, 0) > MAX_CONTENT_BYTES) throw invalid('中身が大きすぎます。');
  const seen = new Set<string>();
  const read = new Map<string, Uint8Array>();
  for (const entry of entries) {
    const name = entry.name;
    if (name.startsWith('/') || name.includes(':') || name.split('/').includes('..')) {
      throw new ProfileError('E_OBPROFILE_UNSAFE_PATH', `不正な名前: ${name}`);
    }
    if (name.endsWith('/')) continue;
    if (seen.has(name)) throw invalid(`同じ名前が2つあります: ${name}`);
    seen.add(name);
    if (entry.flags & 1) throw new ProfileError('E_OBPROFILE_UNSUPPORTED', '暗号化された zip は読めません。');
    if (entry.method !== 0 && entry.method !== 8) throw new ProfileError('E_OBPROFILE_UNSUPPORTED', '無圧縮・deflate 以外の圧縮は読めません。');
    if (name === 'manifest.json' || name === 'company-profile.json' || normalizeAssetPath(name) === name) {
      read.set(name, await readZipEntry(bytes, entry));
    }
  }
  for (const name of read.keys()) {
    if (name !== 'manifest.json' && name !== 'company-profile.json' && !assetNameWritable(name)) {
      throw invalid(`画像の名前がファイル名に使えません: ${shownName(name)}`);
    }
  }
  const manifestBytes = read.get('manifest.json');
  if (!manifestBytes) throw invalid('manifest.json がありません。');
  let manifest: unknown;
  try {
    manifest = parseJsonBytes(manifestBytes);
  } catch {
    throw invalid('manifest.json が壊れています。');
  }
  if (!isObject(manifest) || manifest.format !== ARCHIVE_FORMAT) throw invalid('自社情報の書き出しファイルではありません。');
  const version = manifest.formatVersion;
  if (typeof version !== 'number' || !Number.isInteger(version) || version < 1) throw invalid('manifest.json の formatVersion が不正です。');
  if (version > 1) throw new ProfileError('E_OBPROFILE_UNSUPPORTED', '新しい版の書き出しファイルです。製品を更新してください。');
  const docBytes = read.get('company-profile.json');
  if (!docBytes) throw invalid('company-profile.json がありません。');
  const docText = decodeUtf8Strict(docBytes);
  const document = docText === null ? null : parseProfileText(docText);
  if (!document) throw invalid('company-profile.json が壊れています。');
  const includes = isObject(manifest.includes) ? manifest.includes : {};
  stripUnincluded(document, includes);
  const assets = new Map<string, Uint8Array>();
  if (includes.assets === true) {
    for (const [name, data] of read) if (name !== 'manifest.json' && name !== 'company-profile.json') assets.set(name, data);
  }
  return { manifest: manifest as ArchiveManifest, document, assets };
}

// ---- Import ----------------------------------------------------------------

function byId(list: unknown): Map<string, Obj> {
  const out = new Map<string, Obj>();
  if (Array.isArray(list)) for (const m of list) if (isObject(m) && typeof m.id === 'string' && !out.has(m.id)) out.set(m.id, m);
  return out;
}

/**
 * The archive's images that the merged document may point at: without images
 * every asset path keeps the current value of the same profile or staff id
 * (else it is emptied), so the document never names a file that was not sent.
 */
function keepCurrentImages(merged: Obj, current: Obj): void {
  const currentProfiles = byId(current.profiles);
  for (const p of profilesOf(merged)) {
    if (!isObject(p)) continue;
    const old = typeof p.id === 'string' ? currentProfiles.get(p.id) : undefined;
    if (isObject(p.assets)) {
      const oldAssets = old && isObject(old.assets) ? old.assets : {};
      for (const key of Object.keys(p.assets)) p.assets[key] = typeof oldAssets[key] === 'string' ? oldAssets[key] : '';
    }
    if (Array.isArray(p.staff)) {
      const oldStaff = byId(old?.staff);
      for (const s of p.staff) {
        if (!isObject(s) || !('sealImage' in s)) continue;
        const prev = typeof s.id === 'string' ? oldStaff.get(s.id) : undefined;
        s.sealImage = prev && typeof prev.sealImage === 'string' ? prev.sealImage : '';
      }
    }
  }
}

/**
 * Without staff in the archive, each office keeps the current engineer ids of
 * the same office id, limited to the staff kept; offices new to this PC get
 * none (their ids would name people the archive did not carry).
 */
function keepCurrentEngineers(merged: Obj, current: Obj): void {
  const currentProfiles = byId(current.profiles);
  for (const p of profilesOf(merged)) {
    if (!isObject(p) || !Array.isArray(p.offices)) continue;
    const old = typeof p.id === 'string' ? currentProfiles.get(p.id) : undefined;
    const oldOffices = byId(old?.offices);
    const staffIds = new Set(Array.isArray(p.staff) ? p.staff.map((s) => (isObject(s) ? s.id : undefined)) : []);
    for (const o of p.offices) {
      if (!isObject(o)) continue;
      const prev = typeof o.id === 'string' ? oldOffices.get(o.id) : undefined;
      const ids = prev && Array.isArray(prev.dedicatedEngineerIds) ? prev.dedicatedEngineerIds : [];
      o.dedicatedEngineerIds = ids.filter((id) => staffIds.has(id));
    }
  }
}

export function mergeImportedProfile(current: Obj, imported: Obj, includes: { bankAccounts?: unknown; staff?: unknown; assets?: unknown }): Obj {
  const merged = structuredClone(current);
  for (const [k, v] of Object.entries(imported)) {
    if (k === 'revision' || k === 'updatedAt' || k === 'updatedBy' || k === 'profiles') continue;
    merged[k] = structuredClone(v);
  }
  const currentProfiles = byId(current.profiles);
  const importedIds = new Set<string>();
  const profiles: unknown[] = [];
  for (const p of profilesOf(imported)) {
    const copy = structuredClone(p);
    if (isObject(copy) && typeof copy.id === 'string') {
      importedIds.add(copy.id);
      const old = currentProfiles.get(copy.id);
      if (old) {
        if (includes.bankAccounts !== true && 'bankAccounts' in old) copy.bankAccounts = structuredClone(old.bankAccounts);
        if (includes.staff !== true && 'staff' in old) copy.staff = structuredClone(old.staff);
        const oldExt = isObject(old.extensions) ? old.extensions : null;
        if (oldExt) copy.extensions = isObject(copy.extensions) ? { ...structuredClone(oldExt), ...copy.extensions } : structuredClone(oldExt);
      }
    }
    profiles.push(copy);
  }
  for (const p of profilesOf(current)) {
    if (!isObject(p) || typeof p.id !== 'string' || !importedIds.has(p.id)) profiles.push(structuredClone(p));
  }
  merged.profiles = profiles;
  // Only the imported profiles are touched by the reference rules below.
  const importedOnly: Obj = { profiles: profiles.filter((p) => isObject(p) && typeof p.id === 'string' && importedIds.has(p.id)) };
  if (includes.assets !== true) keepCurrentImages(importedOnly, current);
  if (includes.staff !== true) keepCurrentEngineers(importedOnly, current);
  return merged;
}

interface ImportAsset {
  path: string;
  status: 'added' | 'replaced' | 'same';
}

export interface ProfileImportPlan {
  manifest: ArchiveManifest;
  baseRevision: number;
  document: Obj;
  changes: ProfileChange[];
  bankAccounts: ProfileBankAccountsChange[];
  assets: ImportAsset[];
  assetData: Map<string, Uint8Array>;
  issues: ProfileIssue[];
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Empties every image path of the merged document that is neither in the archive nor in the folder. */
async function dropMissingImages(doc: Obj, archive: ReadonlyMap<string, Uint8Array>, store: ProfileFileStore): Promise<void> {
  const known = new Map<string, boolean>();
  const present = async (path: string) => {
    if (archive.has(path)) return true;
    if (!known.has(path)) known.set(path, (await store.readBytes(path).catch(() => null)) !== null);
    return known.get(path)!;
  };
  const check = async (value: unknown) => {
    const path = normalizeAssetPath(value);
    return typeof value === 'string' && value !== '' && (path === null || !(await present(path)));
  };
  for (const p of profilesOf(doc)) {
    if (!isObject(p)) continue;
    if (isObject(p.assets)) for (const key of Object.keys(p.assets)) if (await check(p.assets[key])) p.assets[key] = '';
    if (Array.isArray(p.staff)) for (const s of p.staff) if (isObject(s) && (await check(s.sealImage))) s.sealImage = '';
  }
}

export async function planProfileImport(store: ProfileFileStore, bytes: Uint8Array, options: { today?: string } = {}): Promise<ProfileImportPlan> {
  const current = await readProfile(store);
  const archive = await readProfileArchive(bytes);
  const assets: ImportAsset[] = [];
  for (const [path, data] of archive.assets) {
    const now = await store.readBytes(path).catch(() => null);
    assets.push({ path, status: now === null ? 'added' : sameBytes(now, data) ? 'same' : 'replaced' });
  }
  const includes: Obj = isObject(archive.manifest.includes) ? archive.manifest.includes : {};
  const document = mergeImportedProfile(current.document, archive.document, includes);
  if (includes.assets === true) await dropMissingImages(document, archive.assets, store);
  const changes = profileDiff(current.document, document);
  return {
    manifest: archive.manifest,
    baseRevision: Number.isInteger(current.document.revision) ? (current.document.revision as number) : 0,
    document,
    changes,
    bankAccounts: bankAccountChanges(current.document, document, changes),
    assets,
    assetData: archive.assets,
    issues: validateProfileDocument(document, options.today ? { today: options.today } : {}),
  };
}

export async function applyProfileImport(
  store: ProfileFileStore,
  plan: ProfileImportPlan,
  productName: string,
  options: { now?: string; bankConfirmed?: boolean } = {},
): Promise<SaveResult> {
  if (plan.bankAccounts.length > 0 && options.bankConfirmed !== true) {
    throw new ProfileError('E_BANK_UNCONFIRMED', '振込先口座の変更を確かめてチェックを入れてください。');
  }
  const result = await saveProfile(store, plan.document, plan.baseRevision, productName, { now: options.now });
  for (const asset of plan.assets) {
    if (asset.status === 'same') continue;
    const data = plan.assetData.get(asset.path)!;
    const temp = `${asset.path}.tmp-${tempSuffix(store.timing.nowMs())}`;
    try {
      await store.mkdir(asset.path.slice(0, asset.path.lastIndexOf('/')));
      await store.writeBytes(temp, data);
      await store.rename(temp, asset.path);
    } catch (e) {
      await store.remove(temp).catch(() => {});
      throw new ProfileError('E_IO', `${asset.path} を書けませんでした: ${failureText(e)}`);
    }
  }
  return result;
}

/**
 * Reads a picked archive file; a file above the bound is refused unread, so a
 * huge file never fills the memory of the page.
 */
export async function readArchiveFile(fs: Pick<FsClient, 'stat' | 'readFile'>, path: string): Promise<Uint8Array> {
  const info = await fs.stat(path);
  if (info.size > MAX_ARCHIVE_FILE_BYTES) throw invalid('中身が大きすぎます。');
  return await fs.readFile(path);
}
