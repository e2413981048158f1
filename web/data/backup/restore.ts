// The restore: a backup replaces the tables it contains, in one all-or-nothing
// batch, after every row was checked against the current schema. Tables the
// backup lacks stay, minus their rows that would point to replaced data. A
// flag row tells the next start that a restore stopped halfway.
import { open } from '../../host/dialog';
import { readTextFile } from '../../host/fs';
import type { SqlHandle } from '../../host/sql';
import { ExclusiveBusyError, runExclusive } from '../../core/exclusive';
import { EXCLUSIVE_LABELS } from '../../core/exclusive_labels';
import { getDb, rollbackAll } from '../connection';
import { BACKUP_FILE_FILTER, saveBackupNow } from './backup';
import { backupRead } from './backup_store';
import { BACKUP_TABLE_NAMES, RESTORE_FLAG_KEY, tableLabel } from './backup_tables';
import { checkTableRows, columnMap, keyText, parseBackupText, type AcceptedRow, type ColumnInfo, type TableInfoRow } from './restore_check';
import { RESTORE_TEXTS, undoneDetail } from './restore_messages';
import { buildRestoreScript, type RestoreScript } from './restore_script';

export { restoreResultMessage, type RestoreResult } from './restore_result';
import type { RestoreResult } from './restore_result';

export interface RestoreOptions {
  /** Runs after every check passed and before anything is written (the copy of kind "restore"). */
  beforeApply?: () => Promise<unknown>;
  db?: SqlHandle;
  now?: () => Date;
}

function failure(error: string, keptTables: string[] = []): RestoreResult {
  return { success: false, tables: {}, errors: [error], keptTables, orphansRemoved: {} };
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

const PLAIN_IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

/** The column map of a table of the current database. */
async function readTableColumns(table: string, db?: SqlHandle): Promise<ColumnInfo[]> {
  if (!PLAIN_IDENTIFIER.test(table)) throw new Error(`no such table: ${table}`);
  const handle = db ?? (await getDb());
  const rows = await handle.select<TableInfoRow>(`PRAGMA table_info(${table})`);
  if (rows.length === 0) throw new Error(`no such table: ${table}`);
  return columnMap(rows);
}

export async function getRestoreFlag(db?: SqlHandle): Promise<string | null> {
  const handle = db ?? (await getDb());
  const rows = await handle.select<{ value: unknown }>('SELECT value FROM app_settings WHERE key = $1', [RESTORE_FLAG_KEY]);
  if (rows.length === 0) return null;
  const value = rows[0].value;
  return value === null || value === undefined ? '' : String(value);
}

export async function clearRestoreFlag(db?: SqlHandle): Promise<void> {
  const handle = db ?? (await getDb());
  await handle.execute('DELETE FROM app_settings WHERE key = $1', [RESTORE_FLAG_KEY]);
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** Local time as YYYY-MM-DD HH:MM. */
function restoreStamp(moment: Date): string {
  return `${moment.getFullYear()}-${pad2(moment.getMonth() + 1)}-${pad2(moment.getDate())} ${pad2(moment.getHours())}:${pad2(moment.getMinutes())}`;
}

interface CleanupPlan {
  statements: string[];
  counts: Record<string, number>;
}

const REQUEST_TABLES = ['request_attachments', 'request_items', 'request_reminders'];

interface ForeignKeyRow {
  table: string;
  from: string;
  to: string | null;
}

/** The key texts of one column among the backup's accepted rows of a table. */
function backupKeys(rows: readonly AcceptedRow[], table: string, column: string): Set<string> {
  const keys = new Set<string>();
  for (const row of rows) {
    if (row.table !== table) continue;
    const at = row.keys.indexOf(column);
    const key = at < 0 ? null : keyText(row.values[at]);
    if (key !== null) keys.add(key);
  }
  return keys;
}

/**
 * The deletes that take from the kept tables the rows pointing to data the
 * restore replaces, and how many rows each will remove (a row caught by
 * several rules counts once).
 *
 * The deletes run one after another in table order, so a row removed from one
 * kept table takes with it the rows of later kept tables that point to it (a
 * request its items, reminders and attachments; a worker its qualifications,
 * foreign-worker row and assignments). The counts follow the same order: the
 * keys a statement sees are those of the backup for a restored table, and
 * otherwise those of the database without the rows removed before it.
 */
async function planOrphanCleanup(
  db: SqlHandle,
  keptTables: readonly string[],
  restored: ReadonlySet<string>,
  rows: readonly AcceptedRow[],
): Promise<CleanupPlan> {
  const statements: string[] = [];
  const counts: Record<string, number> = {};
  const known = new Set(BACKUP_TABLE_NAMES);
  /** Kept table → row ids its statements will have removed so far. */
  const gone = new Map<string, Set<string>>();

  /** The key texts a statement finds in `column` of `table` at its turn in the batch. */
  const keysAtTurn = async (table: string, column: string | null): Promise<Set<string>> => {
    if (restored.has(table)) return backupKeys(rows, table, column ?? 'id');
    const removed = gone.get(table);
    const current = await db.select<{ r: number; v: unknown }>(`SELECT rowid AS r, ${column ?? 'rowid'} AS v FROM ${table}`);
    const keys = new Set<string>();
    for (const { r, v } of current) {
      if (removed?.has(String(r))) continue;
      const key = keyText(v);
      if (key !== null) keys.add(key);
    }
    return keys;
  };

  for (const table of keptTables) {
    const removed = new Set<string>();
    gone.set(table, removed);
    const foreignKeys = await db.select<ForeignKeyRow>(`PRAGMA foreign_key_list(${table})`);
    for (const fk of foreignKeys) {
      const to = fk.to ?? null;
      if (!known.has(fk.table) || !PLAIN_IDENTIFIER.test(fk.from) || (to !== null && !PLAIN_IDENTIFIER.test(to))) continue;
      statements.push(`DELETE FROM ${table} WHERE ${fk.from} IS NOT NULL AND ${fk.from} NOT IN (SELECT ${to ?? 'rowid'} FROM ${fk.table})`);
      const keys = await keysAtTurn(fk.table, to);
      const current = await db.select<{ r: number; v: unknown }>(`SELECT rowid AS r, ${fk.from} AS v FROM ${table} WHERE ${fk.from} IS NOT NULL`);
      for (const { r, v } of current) {
        const key = keyText(v);
        if (key !== null && !keys.has(key)) removed.add(String(r));
      }
    }
    if (REQUEST_TABLES.includes(table)) {
      statements.push(
        `DELETE FROM ${table} WHERE request_id NOT IN (SELECT request_id FROM submission_requests) ` +
          "AND request_id NOT IN (SELECT 'prime-' || id FROM projects)",
      );
      const requestIds = await keysAtTurn('submission_requests', 'request_id');
      const projectIds = await keysAtTurn('projects', 'id');
      const current = await db.select<{ r: number; v: unknown }>(`SELECT rowid AS r, request_id AS v FROM ${table}`);
      for (const { r, v } of current) {
        const key = keyText(v);
        if (key === null || requestIds.has(key)) continue;
        if (key.startsWith('prime-') && projectIds.has(keyText(key.slice('prime-'.length)) ?? '')) continue;
        removed.add(String(r));
      }
    }
    if (removed.size > 0) counts[table] = removed.size;
  }
  return { statements, counts };
}

/** Lets a request just started leave before a long stretch of work on this thread. */
function yieldToEventLoop(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** Checks the backup, saves the pre-step copy, writes the flag and runs the one batch. */
export async function restoreBackup(data: Record<string, unknown>, options: RestoreOptions = {}): Promise<RestoreResult> {
  const db = options.db ?? (await getDb());
  const kept: string[] = [];
  const restoredTables: string[] = [];
  const rows: AcceptedRow[] = [];

  for (const table of BACKUP_TABLE_NAMES) {
    if (!Object.prototype.hasOwnProperty.call(data, table)) {
      kept.push(table);
      continue;
    }
    const member = data[table];
    if (!Array.isArray(member)) return failure(RESTORE_TEXTS.notATable(tableLabel(table)), kept);
    // One table after another on purpose: requests sent at once are served on
    // several host threads, each with its own heap, and the host's memory
    // peak during the restore then doubles.
    let columns: ColumnInfo[];
    try {
      columns = await readTableColumns(table, db);
    } catch (e) {
      return failure(RESTORE_TEXTS.schemaUnreadable(errorText(e)), kept);
    }
    restoredTables.push(table);
    const checked = checkTableRows(table, member, columns);
    if (!checked.ok) return failure(checked.error, kept);
    rows.push(...checked.rows);
  }
  if (restoredTables.length === 0) return failure(RESTORE_TEXTS.nothingToRestore, kept);

  let plan: CleanupPlan;
  try {
    plan = await planOrphanCleanup(db, kept, new Set(restoredTables), rows);
  } catch (e) {
    return failure(RESTORE_TEXTS.schemaUnreadable(errorText(e)), kept);
  }

  let script: RestoreScript | null = null;
  if (options.beforeApply) {
    // The batch is built while the host takes the copy: nothing is written
    // before the copy is stored, and a failed copy drops the batch unused.
    const copying = (async () => options.beforeApply!())().then(
      () => null,
      (error: unknown) => ({ error }),
    );
    await yieldToEventLoop();
    script = buildRestoreScript(restoredTables, rows, plan.statements);
    const failed = await copying;
    if (failed) return failure(RESTORE_TEXTS.preBackupFailed(errorText(failed.error)), kept);
  }

  const stamp = restoreStamp((options.now ?? (() => new Date()))());
  try {
    await db.execute(
      "INSERT INTO app_settings (key, value, updated_at) VALUES ($1, $2, datetime('now','localtime')) " +
        'ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at',
      [RESTORE_FLAG_KEY, stamp],
    );
  } catch (e) {
    return failure(RESTORE_TEXTS.flagFailed(errorText(e)), kept);
  }

  script ??= buildRestoreScript(restoredTables, rows, plan.statements);
  try {
    await db.execute(script.sql, script.values);
  } catch (e) {
    const error = errorText(e);
    await rollbackAll(db);
    let flag: string | null;
    try {
      flag = await getRestoreFlag(db);
    } catch {
      return failure(RESTORE_TEXTS.stateUnknown(error), kept);
    }
    if (flag !== null) {
      try {
        await clearRestoreFlag(db);
      } catch {
        // The notice at the next start tells about it; the data itself is unchanged.
      }
      return failure(RESTORE_TEXTS.undone + undoneDetail(error), kept);
    }
    return failure(RESTORE_TEXTS.committedUnconfirmed(error), kept);
  }

  const tables: Record<string, number> = {};
  for (const row of rows) tables[row.table] = (tables[row.table] ?? 0) + 1;
  return { success: true, tables, errors: [], keptTables: kept, orphansRemoved: plan.counts };
}

/**
 * Runs restore work as the exclusive operation "データの復元". A refusal
 * because another operation runs, and any failure thrown by the work, become
 * a failed result.
 */
export async function runRestoreExclusive(work: () => Promise<RestoreResult>): Promise<RestoreResult> {
  try {
    return await runExclusive(EXCLUSIVE_LABELS.restore, work);
  } catch (e) {
    if (e instanceof ExclusiveBusyError) return failure(e.message);
    return failure(RESTORE_TEXTS.failedGeneric(errorText(e)));
  }
}

/** Restores an automatic copy of the native store, saving a copy of kind "restore" first. */
export function restoreFromBackupName(name: string): Promise<RestoreResult> {
  return runRestoreExclusive(async () => {
    const parsed = parseBackupText(await backupRead(name));
    if (!parsed.ok) return failure(parsed.error);
    return await restoreBackup(parsed.data, { beforeApply: () => saveBackupNow('restore') });
  });
}

/** Restores a backup text; a text that is no backup is answered at once, without the lock. */
export async function restoreFromText(text: string, options: RestoreOptions = {}): Promise<RestoreResult> {
  const parsed = parseBackupText(text);
  if (!parsed.ok) return failure(parsed.error);
  return await runRestoreExclusive(() => restoreBackup(parsed.data, options));
}

const BYTE_ORDER_MARK = '\uFEFF';

/**
 * The manual restore from a file the user picks. Null when the dialog was
 * cancelled; rejects only when the dialog or the reading of the file fails.
 */
export async function importBackupFile(): Promise<RestoreResult | null> {
  const picked = await open({ multiple: false, filters: [BACKUP_FILE_FILTER] });
  const path = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (path === null) return null;
  const text = await readTextFile(path);
  // An editor that re-saved the file may have put a byte-order mark before the JSON.
  return await restoreFromText(text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text, { beforeApply: () => saveBackupNow('restore') });
}
