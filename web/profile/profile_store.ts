// The shared company-profile file: its adapter over the file-system plugin,
// reading with fall-back to the backup, and the save with revision checking,
// a writer lock, backup, quarantine and the monthly change history.
import { fsClientFor, type BaseDirectory, type FsClient } from '../host/fs';
import { nextProfileId } from './formats';
import { historyEntryFor, type ProfileBankAccountsChange, type ProfileChange } from './profile_diff';
import { ProfileError } from './profile_error';
import { validateProfileDocument, type ProfileIssue } from './profile_validation';
import { sharedFolderPath, type SharedDirState } from './shared_dir';

const PROFILE_FILE = 'company-profile.json';
const PROFILE_FORMAT = 'obrivan-company-profile';
const LOCK_DIR = `${PROFILE_FILE}.lock`;
const LOCK_OWNER = `${LOCK_DIR}/owner.json`;

const CONFLICT_TEXT = 'ほかの製品で自社情報が変更されました。読み直してから保存してください。';
const NEWER_FORMAT_TEXT = '新しい版の形式のため、この製品では保存できません。';
const LOCK_BUSY_TEXT = 'ほかの製品が自社情報を保存しています。少し待ってからもう一度保存してください。';

export class ConflictError extends ProfileError {
  readonly expectedRevision: number;
  readonly currentRevision: number;
  constructor(expectedRevision: number, currentRevision: number) {
    super('E_REVISION_CONFLICT', CONFLICT_TEXT);
    this.name = 'ConflictError';
    this.expectedRevision = expectedRevision;
    this.currentRevision = currentRevision;
  }
}

export type Obj = Record<string, unknown>;

export function isObject(v: unknown): v is Obj {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** The text of any thrown value (the host rejects with plain strings). */
export function failureText(e: unknown): string {
  if (e instanceof Error) return e.message;
  return typeof e === 'string' ? e : String(e);
}

// ---- Adapter ---------------------------------------------------------------

/** Timing of the adapter and the lock, injectable so tests never wait for real. */
export interface StoreTiming {
  sleep(ms: number): Promise<void>;
  nowMs(): number;
}

const REAL_TIMING: StoreTiming = {
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  nowMs: () => Date.now(),
};

export interface ProfileFileStore {
  readText(name: string): Promise<string | null>;
  writeText(name: string, text: string): Promise<void>;
  appendText(name: string, text: string): Promise<void>;
  readBytes(name: string): Promise<Uint8Array | null>;
  writeBytes(name: string, bytes: Uint8Array): Promise<void>;
  remove(name: string): Promise<void>;
  /** Creates the folder with its parents when missing; "" is the root. */
  mkdir(name: string): Promise<void>;
  /** Creates one folder whose parent exists; false when it exists already. */
  mkdirExclusive(name: string): Promise<boolean>;
  rename(from: string, to: string): Promise<void>;
  describe(): string;
  readonly timing: StoreTiming;
}

const NOT_FOUND = /\(os error 2\)|No such file or directory|not found/i;
const EXISTS = /\(os error 17\)|File exists/i;

/**
 * Whether a failed rename or removal may succeed when tried again: another
 * process holds the file (Windows refuses both while a reader has it open).
 */
function isHeldByAnother(e: unknown): boolean {
  const code = isObject(e) ? e.code : undefined;
  if (code === 'EPERM' || code === 'EACCES' || code === 'EBUSY') return true;
  const text = failureText(e);
  return /\b(?:EPERM|EACCES|EBUSY)\b/i.test(text) || /os error (?:5|32|33)(?![0-9])/i.test(text);
}

/** Runs `op` again, a little later each time, while another process holds the file; at most six tries. */
async function retryWhileHeld(timing: StoreTiming, op: () => Promise<void>): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    try {
      await op();
      return;
    } catch (e) {
      if (attempt >= 6 || !isHeldByAnother(e)) throw e;
      await timing.sleep(50 * attempt);
    }
  }
}

/** Strict UTF-8: null when the bytes are not valid UTF-8 (never replaced by U+FFFD). */
export function decodeUtf8Strict(bytes: Uint8Array): string | null {
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return null;
  }
}

/**
 * The adapter for the shared folder of the record: the environment's folder
 * (absolute) or "Obrivan/Shared" below the "Data" base folder. Fails with the
 * record's error when it has one.
 */
export function profileFileStore(state: SharedDirState, fs: FsClient = fsClientFor(), timing: StoreTiming = REAL_TIMING): ProfileFileStore {
  const root = sharedFolderPath(state);
  const options: { baseDir?: BaseDirectory } = state.path === null ? { baseDir: 'Data' } : {};
  const at = (name: string) => (name === '' ? root : `${root}/${name}`);
  const store: ProfileFileStore = {
    timing,
    async readBytes(name) {
      try {
        return await fs.readFile(at(name), options);
      } catch (e) {
        if (NOT_FOUND.test(failureText(e))) return null;
        throw e;
      }
    },
    async readText(name) {
      const bytes = await store.readBytes(name);
      if (bytes === null) return null;
      const text = decodeUtf8Strict(bytes);
      if (text === null) throw new Error(`${name} は UTF-8 として読めません`);
      return text;
    },
    async writeText(name, text) {
      await fs.writeFile(at(name), new TextEncoder().encode(text), options);
    },
    async appendText(name, text) {
      await fs.writeFile(at(name), new TextEncoder().encode(text), { ...options, append: true, create: true });
    },
    async writeBytes(name, bytes) {
      await fs.writeFile(at(name), bytes, options);
    },
    async remove(name) {
      try {
        await retryWhileHeld(timing, () => fs.remove(at(name), options));
      } catch (e) {
        if (!NOT_FOUND.test(failureText(e))) throw e;
      }
    },
    async mkdir(name) {
      await fs.mkdir(at(name), { ...options, recursive: true });
    },
    async mkdirExclusive(name) {
      try {
        await fs.mkdir(at(name), { ...options, recursive: false });
        return true;
      } catch (e) {
        if (EXISTS.test(failureText(e))) return false;
        throw e;
      }
    },
    async rename(from, to) {
      await retryWhileHeld(timing, () => fs.rename(at(from), at(to), options));
    },
    describe() {
      return state.path === null ? '$DATA/Obrivan/Shared' : root;
    },
  };
  return store;
}

// ---- Documents -------------------------------------------------------------

export function emptyProfileDocument(): Obj {
  return { format: PROFILE_FORMAT, formatVersion: 1, revision: 0, updatedAt: null, updatedBy: null, defaultProfileId: null, profiles: [] };
}

export function emptyCompanyProfile(id = 'p1'): Obj {
  return {
    id,
    basic: {
      name: '',
      nameKana: '',
      nameEn: '',
      corporateNumber: '',
      entityType: 'corporation',
      representativeTitle: '',
      representativeName: '',
      postalCode: '',
      address: '',
      phone: '',
      fax: '',
      email: '',
      website: '',
      establishedOn: null,
      capital: null,
      fiscalYearEndMonth: null,
    },
    offices: [],
    construction: { permits: [], ccusBusinessId: '', keishin: { baseDate: null, notifiedOn: null, scores: [] } },
    otherLicenses: [],
    invoice: { registrationNumber: '', registeredOn: null },
    insurance: {
      laborInsuranceNumber: '',
      socialInsuranceNumber: '',
      officeSymbol: '',
      retirementFundNumber: '',
      health: null,
      pension: null,
      employment: null,
      employmentManager: '',
      optional: [],
    },
    bankAccounts: [],
    staff: [],
    documentDefaults: { estimateValidDays: 30, paymentTerms: '', transferFeeBorneBy: 'payer', invoiceNumberPrefix: '', remarks: '' },
    assets: { sealRound: '', sealSquare: '', logo: '' },
    extensions: {},
  };
}

export function emptyOffice(id: string, kind = 'main'): Obj {
  return { id, name: '', kind, postalCode: '', address: '', phone: '', fax: '', managerName: '', dedicatedEngineerIds: [] };
}

export function emptyBankAccount(id: string): Obj {
  return { id, bankName: '', bankCode: '', branchName: '', branchCode: '', accountType: 'ordinary', accountNumber: '', holderKana: '', isDefault: false };
}

export function emptyStaff(id: string): Obj {
  return {
    id,
    name: '',
    nameKana: '',
    title: '',
    roles: [],
    phone: '',
    email: '',
    qualifications: [],
    supervisingEngineerCard: { number: '', expiresOn: null },
    supervisingLectureOn: null,
    ccusTechnicianId: '',
    sealImage: '',
  };
}

/** The profile whose id is `defaultProfileId`, else the first profile that is an object. */
export function defaultProfileOf(doc: unknown): Obj | null {
  if (!isObject(doc) || !Array.isArray(doc.profiles)) return null;
  const profiles = doc.profiles as unknown[];
  if (typeof doc.defaultProfileId === 'string') {
    const hit = profiles.find((p) => isObject(p) && p.id === doc.defaultProfileId);
    if (isObject(hit)) return hit;
  }
  const first = profiles.find(isObject);
  return isObject(first) ? first : null;
}

/** Appends an empty default company when the document has none (the editor's starting point). */
export function withDefaultCompany(doc: Obj): Obj {
  if (defaultProfileOf(doc)) return doc;
  const copy = structuredClone(doc);
  const profiles: unknown[] = Array.isArray(copy.profiles) ? (copy.profiles as unknown[]) : [];
  const id = nextProfileId(profiles, 'p');
  copy.profiles = [...profiles, emptyCompanyProfile(id)];
  copy.defaultProfileId = id;
  return copy;
}

function isWhole(v: unknown, min: number): v is number {
  return typeof v === 'number' && Number.isInteger(v) && v >= min;
}

/** The document of a file's text, or null when it is not a readable profile document. */
export function parseProfileText(text: string): Obj | null {
  const body = text.startsWith('\uFEFF') ? text.slice(1) : text;
  let doc: unknown;
  try {
    doc = JSON.parse(body);
  } catch {
    return null;
  }
  if (!isObject(doc) || doc.format !== PROFILE_FORMAT || !isWhole(doc.formatVersion, 1) || !isWhole(doc.revision, 0) || !Array.isArray(doc.profiles)) {
    return null;
  }
  return doc;
}

/** The text written for a document: two-space indent and a final line feed. */
export function profileText(doc: unknown): string {
  return `${JSON.stringify(doc, null, 2)}\n`;
}

export type ProfileReadStatus = 'ok' | 'recovered' | 'missing' | 'corrupt';

export interface ProfileReadResult {
  status: ProfileReadStatus;
  document: Obj;
  revision: number;
  readOnly: boolean;
}

interface MainFile extends ProfileReadResult {
  /** The main file's bytes as read; null when it did not exist. */
  mainBytes: Uint8Array | null;
  mainReadable: boolean;
}

async function readMain(store: ProfileFileStore): Promise<MainFile> {
  let bytes: Uint8Array | null;
  try {
    bytes = await store.readBytes(PROFILE_FILE);
  } catch (e) {
    throw new ProfileError('E_IO', `${PROFILE_FILE} を読めません: ${failureText(e)}`);
  }
  const text = bytes === null ? null : decodeUtf8Strict(bytes);
  const doc = text === null ? null : parseProfileText(text);
  if (doc) {
    return { status: 'ok', document: doc, revision: doc.revision as number, readOnly: (doc.formatVersion as number) > 1, mainBytes: bytes, mainReadable: true };
  }
  let backup: Obj | null = null;
  try {
    const bak = await store.readBytes(`${PROFILE_FILE}.bak`);
    const bakText = bak === null ? null : decodeUtf8Strict(bak);
    backup = bakText === null ? null : parseProfileText(bakText);
  } catch {
    backup = null;
  }
  if (backup) {
    return {
      status: 'recovered',
      document: backup,
      revision: backup.revision as number,
      readOnly: (backup.formatVersion as number) > 1,
      mainBytes: bytes,
      mainReadable: false,
    };
  }
  return {
    status: bytes === null ? 'missing' : 'corrupt',
    document: emptyProfileDocument(),
    revision: 0,
    readOnly: false,
    mainBytes: bytes,
    mainReadable: false,
  };
}

export async function readProfile(store: ProfileFileStore): Promise<ProfileReadResult> {
  const { status, document, revision, readOnly } = await readMain(store);
  return { status, document, revision, readOnly };
}

/** Local time as YYYY-MM-DDTHH:MM:SS±HH:MM. */
export function localTimestamp(moment: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  const offset = -moment.getTimezoneOffset();
  const sign = offset >= 0 ? '+' : '-';
  const abs = Math.abs(offset);
  return (
    `${String(moment.getFullYear()).padStart(4, '0')}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}` +
    `T${pad(moment.getHours())}:${pad(moment.getMinutes())}:${pad(moment.getSeconds())}${sign}${pad(Math.floor(abs / 60))}:${pad(abs % 60)}`
  );
}

/** `<t>-<r>`: the time in milliseconds in base 36 and 8 random hexadecimal digits. */
export function tempSuffix(nowMs: number = Date.now()): string {
  const r = Array.from(crypto.getRandomValues(new Uint8Array(4)), (b) => b.toString(16).padStart(2, '0')).join('');
  return `${nowMs.toString(36)}-${r}`;
}

export interface SaveOptions {
  now?: string;
  warnDays?: number;
  /** Test only: runs right after the re-read of the file, while the lock is held. */
  afterReread?: () => Promise<void>;
}

interface HistoryEntry {
  at: string;
  by: string;
  revisionFrom: number;
  revisionTo: number;
  changes: ProfileChange[];
  bankAccounts?: ProfileBankAccountsChange[];
}

export interface SaveResult {
  revision: number;
  document: Obj;
  issues: ProfileIssue[];
  historyEntry: HistoryEntry | null;
  historyError: string | null;
}

// ---- Writer lock -----------------------------------------------------------

const LOCK_STEP_MS = 50;
const LOCK_WAIT_MS = 5000;
const LOCK_STALE_MS = 30000;

async function readOwner(store: ProfileFileStore): Promise<{ by: string; at: number } | null> {
  try {
    const text = await store.readText(LOCK_OWNER);
    if (text === null) return null;
    const owner: unknown = JSON.parse(text);
    if (isObject(owner) && typeof owner.at === 'number') return { by: String(owner.by ?? ''), at: owner.at };
  } catch {
    // Half-written or unreadable: treated as no owner record.
  }
  return null;
}

async function removeLock(store: ProfileFileStore): Promise<void> {
  await store.remove(LOCK_OWNER).catch(() => {});
  await store.remove(LOCK_DIR).catch(() => {});
}

/**
 * Takes the writers' lock: a folder that only one writer can create. A lock
 * whose owner record is older than 30 s, or that shows no owner record for a
 * whole wait, was left behind by a writer that stopped; it is removed.
 */
async function acquireLock(store: ProfileFileStore, by: string): Promise<void> {
  const { timing } = store;
  const started = timing.nowMs();
  let ownerSeen = false;
  for (;;) {
    let created: boolean;
    try {
      created = await store.mkdirExclusive(LOCK_DIR);
    } catch (e) {
      throw new ProfileError('E_IO', `保存できませんでした: ${failureText(e)}`);
    }
    if (created) {
      try {
        await store.writeText(LOCK_OWNER, JSON.stringify({ by, at: timing.nowMs() }));
      } catch (e) {
        await removeLock(store);
        throw new ProfileError('E_IO', `保存できませんでした: ${failureText(e)}`);
      }
      return;
    }
    const owner = await readOwner(store);
    if (owner) ownerSeen = true;
    const waited = timing.nowMs() - started;
    if (owner && timing.nowMs() - owner.at > LOCK_STALE_MS) {
      await removeLock(store);
      continue;
    }
    if (waited >= LOCK_WAIT_MS) {
      if (!ownerSeen) {
        await removeLock(store);
        ownerSeen = true; // one removal per wait
        continue;
      }
      throw new ProfileError('E_IO', LOCK_BUSY_TEXT);
    }
    await timing.sleep(LOCK_STEP_MS);
  }
}

// ---- Save ------------------------------------------------------------------

function sameBytes(a: Uint8Array | null, b: Uint8Array): boolean {
  if (a === null || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** The given document with the header rewritten, other members after it in their order. */
function withHeader(doc: Obj, revision: number, now: string, product: string): Obj {
  const out: Obj = { format: PROFILE_FORMAT, formatVersion: 1, revision, updatedAt: now, updatedBy: product };
  const copy = structuredClone(doc);
  for (const [k, v] of Object.entries(copy)) {
    if (!(k in out)) out[k] = v;
  }
  return out;
}

export async function saveProfile(
  store: ProfileFileStore,
  document: unknown,
  expectedRevision: number,
  productName: string,
  options: SaveOptions = {},
): Promise<SaveResult> {
  if (!isObject(document)) throw new ProfileError('E_INVALID_DOCUMENT', '文書が JSON のオブジェクトではありません。');
  if (productName.trim() === '') throw new Error('saveProfile: product name is blank');
  if (isWhole(document.formatVersion, 2)) throw new ProfileError('E_NEWER_FORMAT', NEWER_FORMAT_TEXT);
  const now = options.now ?? localTimestamp();
  const issues = validateProfileDocument(document, { today: now.slice(0, 10), warnDays: options.warnDays ?? 90 });
  const firstError = issues.find((i) => i.severity === 'error');
  if (firstError) throw new ProfileError(firstError.code, firstError.message, issues);
  try {
    await store.mkdir('');
  } catch (e) {
    throw new ProfileError('E_IO', `共通フォルダを作れません: ${failureText(e)}`);
  }

  await acquireLock(store, `${productName} ${tempSuffix(store.timing.nowMs())}`);
  try {
    const found = await readMain(store);
    await options.afterReread?.();
    if (found.revision !== expectedRevision) throw new ConflictError(expectedRevision, found.revision);
    if (found.readOnly) throw new ProfileError('E_NEWER_FORMAT', NEWER_FORMAT_TEXT);

    const revision = found.revision + 1;
    const next = withHeader(document, revision, now, productName);
    const text = profileText(next);
    const bytes = new TextEncoder().encode(text);
    const temp = `${PROFILE_FILE}.tmp-${tempSuffix(store.timing.nowMs())}`;
    let quarantined = false;
    try {
      await store.writeBytes(temp, bytes);
      if (found.mainBytes !== null) {
        if (found.mainReadable) {
          const bakTemp = `${PROFILE_FILE}.bak.tmp-${tempSuffix(store.timing.nowMs())}`;
          try {
            await store.writeBytes(bakTemp, found.mainBytes);
            await store.rename(bakTemp, `${PROFILE_FILE}.bak`);
          } catch (e) {
            await store.remove(bakTemp).catch(() => {});
            throw e;
          }
        } else {
          await store.rename(PROFILE_FILE, `${PROFILE_FILE}.corrupt`);
          quarantined = true;
        }
      }
      await store.rename(temp, PROFILE_FILE);
    } catch (e) {
      if (quarantined) await store.rename(`${PROFILE_FILE}.corrupt`, PROFILE_FILE).catch(() => {});
      throw new ProfileError('E_IO', `保存できませんでした: ${failureText(e)}`);
    } finally {
      await store.remove(temp).catch(() => {});
    }

    // A writer that ignores the lock may have replaced the file meanwhile:
    // then this save did not win, and no history line claims it did.
    const published = await readMain(store).catch(() => null);
    if (published && !sameBytes(published.mainBytes, bytes)) throw new ConflictError(expectedRevision, published.revision);

    let historyEntry: HistoryEntry | null = null;
    let historyError: string | null = null;
    historyEntry = historyEntryFor(found.document, next, { at: now, by: productName, revisionFrom: found.revision, revisionTo: revision });
    if (historyEntry) {
      try {
        await store.mkdir('history');
        await store.appendText(`history/${now.slice(0, 7)}.jsonl`, `${JSON.stringify(historyEntry)}\n`);
      } catch (e) {
        historyError = failureText(e);
      }
    }
    return { revision, document: next, issues, historyEntry, historyError };
  } finally {
    await removeLock(store);
  }
}
