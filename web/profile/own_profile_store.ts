// The interface's one copy of the shared company profile: read once, cached
// for the run, replaced by each load and each successful save; images beside it.
import { getVersion } from '../host/app';
import { normalizeAssetPath } from './formats';
import { ProfileError } from './profile_error';
import {
  ConflictError,
  defaultProfileOf,
  emptyProfileDocument,
  failureText,
  isObject,
  profileFileStore,
  readProfile,
  saveProfile,
  type Obj,
  type ProfileFileStore,
  type ProfileReadResult,
  type ProfileReadStatus,
  type SaveOptions,
  type SaveResult,
} from './profile_store';
import { loadSharedDirState } from './shared_dir';

export interface OwnProfileState extends Omit<ProfileReadResult, 'status'> {
  status: ProfileReadStatus | 'error';
  /** With status "error": why the file could not be read. */
  error?: string;
}

let storePromise: Promise<ProfileFileStore> | null = null;
let cache: OwnProfileState | null = null;
const listeners = new Set<() => void>();

function setCache(state: OwnProfileState): void {
  cache = state;
  for (const l of [...listeners]) l();
}

/** The adapter for the shared folder, created once; fails with the folder's error. */
export function sharedProfileStore(): Promise<ProfileFileStore> {
  if (!storePromise) {
    storePromise = loadSharedDirState().then((state) => profileFileStore(state));
    storePromise.catch(() => {});
  }
  return storePromise;
}

/** Tests only: forget the adapter and the cached profile. */
export function resetOwnProfileForTests(): void {
  storePromise = null;
  cache = null;
}

/**
 * Reads the file and caches the result. A failure is cached as status
 * "error" with its text, never as "missing": an empty editor offering to
 * publish would overwrite a profile that exists but could not be read.
 */
export async function loadOwnProfile(): Promise<OwnProfileState> {
  try {
    const store = await sharedProfileStore();
    const result = await readProfile(store);
    setCache(result);
    return result;
  } catch (e) {
    console.error('自社情報（Obrivan 製品共通）を読めませんでした', e);
    const state: OwnProfileState = { status: 'error', error: failureText(e), document: emptyProfileDocument(), revision: 0, readOnly: false };
    setCache(state);
    return state;
  }
}

/** The default company of the cached document; none before the first load or after a failed one. */
export function currentOwnProfile(): Obj | null {
  if (!cache || cache.status === 'error') return null;
  return defaultProfileOf(cache.document);
}

export async function productNameWithVersion(): Promise<string> {
  try {
    const version = await getVersion();
    return typeof version === 'string' && version.trim() !== '' ? `Calverond ${version.trim()}` : 'Calverond';
  } catch {
    return 'Calverond';
  }
}

/** Writes an image under assets/ directly and answers its path. */
async function writeAssetTo(store: ProfileFileStore, name: string, bytes: Uint8Array): Promise<string> {
  const path = `assets/${name}`;
  if (normalizeAssetPath(path) !== path) throw new Error(`使えないファイル名です: ${name}`);
  await store.mkdir('assets');
  await store.writeBytes(path, bytes);
  return path;
}

async function readAssetFrom(store: ProfileFileStore, path: string): Promise<Uint8Array | null> {
  const normal = normalizeAssetPath(path);
  if (normal === null) return null;
  try {
    return await store.readBytes(normal);
  } catch {
    return null;
  }
}

export async function writeProfileAsset(name: string, bytes: Uint8Array): Promise<string> {
  return await writeAssetTo(await sharedProfileStore(), name, bytes);
}

export async function readProfileAsset(path: string): Promise<Uint8Array | null> {
  return await readAssetFrom(await sharedProfileStore(), path);
}

function collectAssetTexts(value: unknown, out: Set<string>): void {
  if (typeof value === 'string') {
    if (normalizeAssetPath(value) !== null) out.add(value);
  } else if (Array.isArray(value)) {
    for (const v of value) collectAssetTexts(v, out);
  } else if (isObject(value)) {
    for (const v of Object.values(value)) collectAssetTexts(v, out);
  }
}

/**
 * Saves a document with the images it references that are not in the folder
 * yet. Images written here are removed again when the save fails.
 */
export async function saveProfileWithImages(
  store: ProfileFileStore,
  document: unknown,
  expectedRevision: number,
  newImages: ReadonlyMap<string, Uint8Array>,
  productName: string,
  options: SaveOptions = {},
): Promise<SaveResult> {
  if (newImages.size > 0) {
    const current = await readProfile(store);
    if (current.revision !== expectedRevision) throw new ConflictError(expectedRevision, current.revision);
    if (current.readOnly) throw new ProfileError('E_NEWER_FORMAT', '新しい版の共通ファイルには保存できません');
  }
  const referenced = new Set<string>();
  collectAssetTexts(document, referenced);
  const written: string[] = [];
  try {
    for (const [path, bytes] of newImages) {
      if (!referenced.has(path)) continue;
      if (normalizeAssetPath(path) !== path) throw new Error('画像の保存先が不正です');
      if ((await store.readBytes(path)) !== null) throw new Error('同名の画像が既にあります。選び直してください');
      await writeAssetTo(store, path.slice('assets/'.length), bytes);
      written.push(path);
    }
    return await saveProfile(store, document, expectedRevision, productName, options);
  } catch (e) {
    for (const path of written) await store.remove(path).catch(() => {});
    throw e;
  }
}

export async function saveOwnProfile(document: unknown, expectedRevision: number, newImages: ReadonlyMap<string, Uint8Array> = new Map()): Promise<SaveResult> {
  const store = await sharedProfileStore();
  const result = await saveProfileWithImages(store, document, expectedRevision, newImages, await productNameWithVersion());
  setCache({ status: 'ok', document: result.document, revision: result.revision, readOnly: false });
  return result;
}
