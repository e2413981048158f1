// The law amounts of this page: the state the determination reads, its
// stored settings (the accepted update file, the highest serial, the user's
// amounts) and the actions of the settings panel.
import { todayIso } from '../data/dates';
import { deleteSetting, getSetting, setSetting } from '../data/db_requests';
import { open as openDialog } from '../host/dialog';
import { readFile, stat } from '../host/fs';
import { invoke } from '../host/invoke';
import {
  acceptLawTable,
  amountOf,
  computeLawState,
  overrideCheck,
  readStoredOverrides,
  tableInUse,
  validateLawTable,
  type LawAmountsState,
  type LawOverride,
  type LawTable,
} from './law_amounts';
import { setSettings } from '../data/settings_batch';
import { lawKeyDef, type LawAmountKey } from './law_table';

const LAW_SETTING_UPDATE_FILE = 'law.update_file';
const LAW_SETTING_MAX_SERIAL = 'law.max_serial';
const LAW_SETTING_OVERRIDES = 'law.user_overrides';

/** Files above this size are refused before they are read. */
const LAW_FILE_MAX_BYTES = 1024 * 1024;
export const LAW_FILE_TOO_LARGE = '法令データのファイルではありません（1 MB を超えています）';
const NOT_JSON = '法令データのファイルではありません（JSON として読めません）';

interface Threshold {
  general: number;
  building: number;
  basis: string;
}

function threshold(key: LawAmountKey): Threshold {
  return { general: 0, building: 0, basis: lawKeyDef(key)!.basis };
}

// Read in place by the determination; refilled by every recomputation.
export const ledgerTotalAmount: Threshold = threshold('ledger_total');
const specialContractorAmount: Threshold = threshold('special_contractor_total');
const exclusiveAmount: Threshold = threshold('exclusive_amount');
const exclusiveExceptionAmount: Threshold = threshold('exclusive_exception_amount');
const minorWorkAmount: Threshold = threshold('minor_work');
const specificSpecialtyLimit = { limit: 0, basis: lawKeyDef('specific_specialty_amount')!.basis };

let update: LawTable | null = null;
let overrides: LawOverride[] = [];
let loadError = '';
let state: LawAmountsState = computeLawState(null, [], todayIso());
const listeners = new Set<(s: LawAmountsState) => void>();

// Fill the published thresholds before anything reads them.
recompute(state.date);

function recompute(date: string): LawAmountsState {
  const next = computeLawState(update, overrides, date, loadError);
  const fill = (t: Threshold, key: LawAmountKey) => {
    const a = amountOf(next, key);
    t.general = a.general;
    t.building = a.building;
  };
  fill(ledgerTotalAmount, 'ledger_total');
  fill(specialContractorAmount, 'special_contractor_total');
  fill(exclusiveAmount, 'exclusive_amount');
  fill(exclusiveExceptionAmount, 'exclusive_exception_amount');
  fill(minorWorkAmount, 'minor_work');
  specificSpecialtyLimit.limit = amountOf(next, 'specific_specialty_amount').general;
  state = next;
  return next;
}

function tell(): void {
  for (const l of [...listeners]) l(state);
}

function rebuild(): void {
  recompute(todayIso());
  tell();
}

/**
 * The state for the date (today by default). A new date recomputes it; the
 * listeners then hear of it after the current task, so a render that asks
 * is not interrupted.
 */
export function currentLawAmounts(date: string = todayIso()): LawAmountsState {
  if (date !== state.date) {
    recompute(date);
    setTimeout(tell, 0);
  }
  return state;
}

export function onLawAmountsChange(listener: (s: LawAmountsState) => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export interface LawKeyStatus {
  configured: boolean;
  fingerprint: string;
  message?: string;
}

export async function lawKeyStatus(): Promise<LawKeyStatus> {
  try {
    return await invoke<LawKeyStatus>('law_key_status');
  } catch (e) {
    return { configured: false, fingerprint: '', message: e instanceof Error ? e.message : String(e) };
  }
}

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Verifies a whole file text with the host and validates the signed payload. */
async function verifiedTable(content: string): Promise<LawTable> {
  const canonical = await invoke<string>('verify_law_data', { content });
  const check = validateLawTable(JSON.parse(canonical));
  if (!check.ok) throw new Error(`中身が正しくありません: ${check.errors.join(' / ')}`);
  return check.table;
}

/** Whole decimal text ≥ 0, else 0. */
function readSerial(text: string | null): number {
  if (text === null || !/^\d+$/.test(text.trim())) return 0;
  const n = Number(text.trim());
  return Number.isSafeInteger(n) ? n : 0;
}

/**
 * Rebuilds the state from the settings. A stored update is verified again
 * with the key of this build; when it fails, or anything cannot be read, the
 * built-in amounts are used and the reason is kept as the load error.
 */
export async function loadLawData(): Promise<void> {
  loadError = '';
  update = null;
  overrides = [];
  try {
    const stored = await getSetting(LAW_SETTING_UPDATE_FILE);
    const overrideText = await getSetting(LAW_SETTING_OVERRIDES);
    if (stored !== null && stored !== '') {
      try {
        update = await verifiedTable(stored);
      } catch (e) {
        loadError = `保存されている法令データの更新ファイルを使えません（${errorText(e)}）。アプリに入っている基準額で判定しています。`;
      }
    }
    // Checked against the table chosen above, so the guard compares with the amounts in use.
    const { table, source } = tableInUse(update);
    overrides = readStoredOverrides(overrideText, table, source, todayIso());
  } catch (e) {
    loadError = `法令の基準額の設定を読めませんでした（${errorText(e)}）。アプリに入っている基準額で判定しています。`;
  }
  rebuild();
}

function decodeLawFile(bytes: Uint8Array): string {
  try {
    // A byte-order mark is kept, so the host refuses it as not JSON.
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    throw new Error(NOT_JSON);
  }
}

/**
 * Asks for a law-data file, verifies and accepts it, and stores its text as
 * read together with the highest serial, in one batch: both or neither.
 * Answers the accepted table, or null when the dialog was cancelled.
 */
export async function importLawDataFile(): Promise<LawTable | null> {
  const picked = await openDialog({ multiple: false, filters: [{ name: 'Calverond 法令データ', extensions: ['cvlaw', 'json'] }] });
  const path = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (path === null) return null;
  const info = await stat(path);
  if (info.size > LAW_FILE_MAX_BYTES) throw new Error(LAW_FILE_TOO_LARGE);
  const content = decodeLawFile(await readFile(path));
  const table = await verifiedTable(content);
  const maxSerial = readSerial(await getSetting(LAW_SETTING_MAX_SERIAL).catch(() => null));
  const refusal = acceptLawTable(table, update, maxSerial);
  if (refusal) throw new Error(refusal);
  await setSettings([
    [LAW_SETTING_UPDATE_FILE, content],
    [LAW_SETTING_MAX_SERIAL, String(Math.max(maxSerial, table.serial))],
  ]);
  update = table;
  loadError = '';
  rebuild();
  return table;
}

/** Stops using the update; the highest serial stays, so older files remain refused. */
export async function revertToBuiltinLaw(): Promise<void> {
  await deleteSetting(LAW_SETTING_UPDATE_FILE);
  update = null;
  loadError = '';
  rebuild();
}

function randomBase36(count: number): string {
  const bytes = crypto.getRandomValues(new Uint8Array(count));
  return [...bytes].map((b) => (b % 36).toString(36)).join('');
}

function newOverrideId(now: number = Date.now()): string {
  return `ov-${now.toString(36)}-${randomBase36(4)}`;
}

async function storeOverrides(list: LawOverride[]): Promise<void> {
  await setSetting(LAW_SETTING_OVERRIDES, JSON.stringify(list));
  overrides = list;
  rebuild();
}

export async function addLawOverride(key: string, from: string, general: number, building: number, basis: string, note: string): Promise<LawOverride> {
  const today = todayIso();
  const { table, source } = tableInUse(update);
  const errors = overrideCheck({ key, from, general, building, basis }, table, source, today);
  if (errors.length > 0) throw new Error(errors.join(' / '));
  const entry: LawOverride = {
    key: key as LawAmountKey,
    from,
    general,
    building,
    basis: basis.trim(),
    note: note.trim(),
    id: newOverrideId(),
    entered_on: today,
  };
  await storeOverrides([...overrides.filter((o) => !(o.key === entry.key && o.from === entry.from)), entry]);
  return entry;
}

export async function removeLawOverride(id: string): Promise<void> {
  await storeOverrides(overrides.filter((o) => o.id !== id));
}
