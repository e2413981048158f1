// Keeping the own company's row and the shared profile in step: the applied
// state, the row writes, the push from the companies page, the start-up check
// and the review shown before a change is applied.
import { getDb, runBatch } from '../data/connection';
import { createCompany } from '../data/db_companies';
import { getSetting, setSetting } from '../data/db_requests';
import type { CompanyRecord } from '../data/records';
import { isSampleName } from '../data/sample_name';
import { deepEqual, diffBankAccounts, profileDiff, type BankAccountChange } from './profile_diff';
import { loadOwnProfile, saveOwnProfile, type OwnProfileState } from './own_profile_store';
import { OWN_ROW_COLUMNS, SECTION_LABELS, type OwnRowValues } from './own_row_columns';
import { mergeOwnRowIntoDocument, ownRowChanges, profileToOwnRow, rowHasLicence, type OwnRowChange } from './own_row_mapping';
import { ConflictError, defaultProfileOf, emptyProfileDocument, failureText, isObject, type Obj } from './profile_store';
import { loadSharedDirState, sharedDirLabel } from './shared_dir';

const KEY_SNAPSHOT = 'own_profile.applied_snapshot';
const KEY_REVISION = 'own_profile.applied_revision';
const KEY_SOURCE = 'own_profile.applied_source';
export const KEY_EXPORT_ASKED = 'own_profile.export_asked';

export const PERMIT_KEPT_TEXT = '会社の許可欄が空のため、共通の自社情報に反映していません。建設業許可を消すときは「自社情報」の画面で消してください。';

export async function loadOwnRow(): Promise<CompanyRecord | null> {
  const db = await getDb();
  const rows = await db.select<CompanyRecord>('SELECT * FROM companies WHERE is_own_company = 1 ORDER BY id LIMIT 1');
  return rows[0] ?? null;
}

/** Writes the 27 columns into the own row; a new own company when there is none, or when a real company replaces the sample. */
export async function applyRowToOwnCompany(values: OwnRowValues): Promise<void> {
  const row = await loadOwnRow();
  if (!row || (isSampleName(row.company_name) && !isSampleName(values.company_name))) {
    await createCompany({ ...values, is_own_company: 1 });
    return;
  }
  const db = await getDb();
  const sets = OWN_ROW_COLUMNS.map(([c], i) => `${c} = $${i + 1}`).join(', ');
  await db.execute(`UPDATE companies SET ${sets}, updated_at = datetime('now','localtime') WHERE id = $28`, [
    ...OWN_ROW_COLUMNS.map(([c]) => values[c]),
    row.id,
  ]);
}

export async function recordAppliedProfile(document: Obj, revision: number): Promise<void> {
  const state = await loadSharedDirState();
  if (state.error) throw new Error(state.error);
  const upsert = (n: number) =>
    `INSERT OR ROLLBACK INTO app_settings (key, value) VALUES ($${n}, $${n + 1}) ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = datetime('now','localtime')`;
  await runBatch(
    await getDb(),
    [upsert(1), upsert(3), upsert(5)],
    [KEY_SNAPSHOT, JSON.stringify(document), KEY_REVISION, String(revision), KEY_SOURCE, sharedDirLabel(state)],
  );
}

export interface AppliedState {
  revision: number | null;
  snapshot: Obj | null;
}

export async function appliedProfileState(): Promise<AppliedState> {
  const none: AppliedState = { revision: null, snapshot: null };
  const state = await loadSharedDirState();
  if (state.error) return none;
  const source = await getSetting(KEY_SOURCE);
  if (source === null && state.from_env) return none;
  if (source !== null && source !== sharedDirLabel(state)) return none;
  const revText = await getSetting(KEY_REVISION);
  const revision = revText !== null && /^[0-9]+$/.test(revText.trim()) ? Number(revText.trim()) : null;
  let snapshot: Obj | null = null;
  const snapText = await getSetting(KEY_SNAPSHOT);
  if (snapText !== null) {
    try {
      const parsed: unknown = JSON.parse(snapText);
      snapshot = isObject(parsed) ? parsed : null;
    } catch {
      snapshot = null;
    }
  }
  return { revision, snapshot };
}

export async function applySharedProfile(read: { document: Obj; revision: number }): Promise<void> {
  const profile = defaultProfileOf(read.document);
  if (!profile) return;
  await applyRowToOwnCompany(profileToOwnRow(profile));
  await recordAppliedProfile(read.document, read.revision);
}

// 'ok', 'skipped', 'conflict', or the text of a failure.
export type SyncOutcome = string;

/** After the companies page saved the own company: push its row into the shared file. */
export async function syncOwnRowToShared(): Promise<SyncOutcome> {
  try {
    const row = await loadOwnRow();
    if (!row) return 'skipped';
    const read = await loadOwnProfile();
    if (read.status === 'error') return read.error ?? '';
    if (read.readOnly) return '新しい版の Obrivan 製品が作ったファイルのため書けません';
    const current = defaultProfileOf(read.document);
    const applied = await appliedProfileState();
    if (current && read.revision > 0 && (applied.revision === null || applied.revision < read.revision)) return 'conflict';
    // Emptied licence fields in the company form must not delete the shared
    // permit, which the other products print; removing it is the editor's job.
    const permits = current && isObject(current.construction) && Array.isArray(current.construction.permits) ? current.construction.permits : [];
    if (!rowHasLicence(row as unknown as Record<string, unknown>) && permits.length > 0) return PERMIT_KEPT_TEXT;
    const saved = await saveOwnProfile(mergeOwnRowIntoDocument(read.document, row as unknown as Record<string, unknown>), read.revision);
    await recordAppliedProfile(saved.document, saved.revision);
    return 'ok';
  } catch (e) {
    if (e instanceof ConflictError) return 'conflict';
    return failureText(e);
  }
}

// ---- Reviews -----------------------------------------------------------------

function escapeRegExp(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

const SECTION_PATTERNS = SECTION_LABELS.map(([key, label]) => [new RegExp(`${escapeRegExp(key)}(?![A-Za-z0-9_])`), label] as const);

export interface SectionSummary {
  sections: string[];
  bank: ReturnType<typeof bankChanges>;
  changeCount: number;
}

function bankChanges(before: unknown, after: unknown): BankAccountChange[] {
  return diffBankAccounts(before, after);
}

function sectionLabelOf(path: string): string {
  if (path === 'defaultProfileId') return '既定の会社';
  return SECTION_PATTERNS.find(([re]) => re.test(path))?.[1] ?? 'そのほか';
}

export function sectionSummary(old: Obj | null, next: Obj): SectionSummary {
  const changes = profileDiff(old ?? emptyProfileDocument(), next);
  const sections: string[] = [];
  for (const c of changes) {
    const label = sectionLabelOf(c.path);
    if (!sections.includes(label)) sections.push(label);
  }
  return { sections, bank: bankChanges(defaultProfileOf(old), defaultProfileOf(next)), changeCount: changes.length };
}

export interface ProfileChangeReviewData {
  document: Obj;
  rows: OwnRowChange[];
  sections: string[];
  bank: BankAccountChange[];
}

export function reviewProfileChange(current: Obj | null, snapshot: Obj | null, row: Record<string, unknown> | null, next: Obj): ProfileChangeReviewData {
  const nextDefault = defaultProfileOf(next);
  const shared = diffBankAccounts(defaultProfileOf(current), nextDefault).map((c) => ({ ...c, id: `shared:${c.id}` }));
  const applied = diffBankAccounts(defaultProfileOf(snapshot), nextDefault)
    .filter((c) => !shared.some((s) => deepEqual(s.before, c.before) && deepEqual(s.after, c.after)))
    .map((c) => ({ ...c, id: `applied:${c.id}` }));
  return {
    document: structuredClone(next),
    rows: nextDefault ? ownRowChanges(row, profileToOwnRow(nextDefault)) : [],
    sections: sectionSummary(current, next).sections,
    bank: [...shared, ...applied],
  };
}

export function bankChangeConfirmed(bank: readonly unknown[], checked: boolean): boolean {
  return bank.length === 0 || checked;
}

// ---- Start-up check ------------------------------------------------------------

export type StartupOffer =
  | { kind: 'export'; name: string; read: OwnProfileState }
  | { kind: 'apply'; read: OwnProfileState; rows: OwnRowChange[]; sections: string[]; bank: BankAccountChange[] }
  | null;

export async function startupCheck(): Promise<StartupOffer> {
  const state = await loadSharedDirState();
  if (state.error) return null;
  const read = await loadOwnProfile();
  if (read.status === 'error') return null;
  const row = await loadOwnRow();
  const applied = await appliedProfileState();
  const fileDefault = defaultProfileOf(read.document);
  if (applied.revision === null && (!fileDefault || read.revision === 0)) {
    const name = (row?.company_name ?? '').trim();
    if (row && name !== '' && !isSampleName(name) && (await getSetting(KEY_EXPORT_ASKED)) === null) return { kind: 'export', name, read };
    return null;
  }
  if (!fileDefault || (applied.revision !== null && read.revision <= applied.revision)) return null;
  const sections = sectionSummary(applied.snapshot, read.document).sections;
  const rows = ownRowChanges(row as unknown as Record<string, unknown> | null, profileToOwnRow(fileDefault));
  const bank = diffBankAccounts(defaultProfileOf(applied.snapshot), fileDefault);
  if (sections.length === 0 && rows.length === 0 && bank.length === 0) {
    await recordAppliedProfile(read.document, read.revision);
    return null;
  }
  return { kind: 'apply', read, rows, sections, bank };
}

/** The prompt's "書き出す": publishes the own row as the shared profile. */
export async function publishOwnRow(read: OwnProfileState): Promise<boolean> {
  const row = await loadOwnRow();
  if (!row) return false;
  const saved = await saveOwnProfile(mergeOwnRowIntoDocument(read.document, row as unknown as Record<string, unknown>), read.revision);
  await recordAppliedProfile(saved.document, saved.revision);
  await setSetting(KEY_EXPORT_ASKED, 'yes');
  return true;
}
