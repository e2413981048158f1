// The dump: every table of the backup as it stands at one moment. All rows
// are read inside one read transaction of one connection, so the dump sees
// one snapshot of the database: a screen writing meanwhile can never leave
// child rows in the dump without the parents they point to.
import { parseJsonAnswer } from '../../host/invoke';
import { SqlDatabase, type SqlHandle } from '../../host/sql';
import { getDb } from '../connection';
import { BACKUP_APP_NAME, BACKUP_FORMAT_VERSION, BACKUP_TABLE_NAMES, RESTORE_FLAG_KEY } from './backup_tables';
import { backupTextFromAnswer, type BackupHeader } from './dump_text';

type BackupRow = Record<string, unknown>;
export type BackupData = Record<string, BackupRow[]>;

interface BackupFile {
  version: string;
  exported_at: string;
  app: string;
  data: BackupData;
}

function quoteIdentifier(name: string): string {
  return `"${name.replace(/"/g, '""')}"`;
}

function quoteText(text: string): string {
  return `'${text.replace(/'/g, "''")}'`;
}

/**
 * Marks where a table's rows begin in the dump's answer: a one-row statement
 * of its own before each table's SELECT. No table has a column of that name.
 */
const TABLE_MARK = '\u0001table';

/**
 * One select text that reads every table inside one read transaction, so the
 * dump sees one snapshot. Rows come as a plain select answers them (columns
 * in declaration order, reals exactly, blobs as lists of byte numbers,
 * infinite reals as null), so nothing has to be taken apart again. The
 * restore flag is left out of `app_settings`.
 */
export function buildDumpSql(): string {
  const statements = ['BEGIN'];
  for (const table of BACKUP_TABLE_NAMES) {
    const where = table === 'app_settings' ? ` WHERE "key" IS NOT ${quoteText(RESTORE_FLAG_KEY)}` : '';
    statements.push(`SELECT ${quoteText(table)} AS ${quoteIdentifier(TABLE_MARK)}`);
    statements.push(`SELECT * FROM ${quoteIdentifier(table)}${where}`);
  }
  statements.push('COMMIT');
  return statements.join(';\n');
}

export interface DumpOptions {
  db?: SqlHandle;
  now?: () => Date;
}

/** Every table's rows, from the rows of the dump's select text. */
function dataFromRows(rows: readonly BackupRow[]): BackupData {
  const data: BackupData = {};
  for (const table of BACKUP_TABLE_NAMES) data[table] = [];
  let current: BackupRow[] | null = null;
  for (const row of rows) {
    const mark = row[TABLE_MARK];
    if (mark !== undefined) current = data[String(mark)] ?? null;
    else if (current) current.push(row);
  }
  return data;
}

/** Every table's rows, read as one snapshot. */
export async function dumpData(db: SqlHandle): Promise<BackupData> {
  return dataFromRows(await db.select<BackupRow>(buildDumpSql()));
}

/** The members before `data`, stamped now. */
function backupHeader(options: DumpOptions): BackupHeader {
  const exportedAt = (options.now ?? (() => new Date()))().toISOString();
  return { version: BACKUP_FORMAT_VERSION, exported_at: exportedAt, app: BACKUP_APP_NAME };
}

const encoder = new TextEncoder();

/**
 * The compact backup text as UTF-8 bytes, ready to be handed on to the store.
 * The select answer is assembled into the text in its bytes; an answer that
 * pass cannot vouch for (and a handle that answers only parsed rows) takes
 * the parsing way, which writes the same text.
 */
export async function dumpBackupBytes(options: DumpOptions = {}): Promise<Uint8Array> {
  const db = options.db ?? (await getDb());
  const header = backupHeader(options);
  let data: BackupData;
  if (db instanceof SqlDatabase) {
    const answer = await db.selectAnswer(buildDumpSql());
    const text = backupTextFromAnswer(answer, header, BACKUP_TABLE_NAMES);
    if (text) return text;
    data = dataFromRows((parseJsonAnswer(answer) as BackupRow[] | null) ?? []);
  } else {
    data = await dumpData(db);
  }
  const file: BackupFile = { ...header, data };
  return encoder.encode(JSON.stringify(file));
}

const decoder = new TextDecoder();

/** The backup text: compact, or indented by two spaces with `pretty`. */
export async function dumpAllTables(pretty = false, options: DumpOptions = {}): Promise<string> {
  if (!pretty) return decoder.decode(await dumpBackupBytes(options));
  const db = options.db ?? (await getDb());
  const file: BackupFile = { ...backupHeader(options), data: await dumpData(db) };
  return JSON.stringify(file, null, 2);
}
