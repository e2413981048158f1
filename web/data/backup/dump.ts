// The dump: every table of the backup as it stands at one moment. All rows
// are read by one SELECT statement, so the dump sees one snapshot of the
// database: a screen writing meanwhile can never leave child rows in the
// dump without the parents they point to.
import type { SqlHandle } from '../../host/sql';
import { getDb } from '../connection';
import { BACKUP_APP_NAME, BACKUP_FORMAT_VERSION, BACKUP_TABLE_NAMES, RESTORE_FLAG_KEY } from './backup_tables';

export type BackupRow = Record<string, unknown>;
export type BackupData = Record<string, BackupRow[]>;

export interface BackupFile {
  version: string;
  exported_at: string;
  app: string;
  data: BackupData;
}

/** Table → its column names in declaration order. */
export type TableColumnNames = ReadonlyMap<string, readonly string[]>;

function quoteIdentifier(name: string): string {
  return `"${name.replace(/"/g, '""')}"`;
}

function quoteText(text: string): string {
  return `'${text.replace(/'/g, "''")}'`;
}

/** The columns of every backup table, in declaration order, from one query. */
export const COLUMN_LIST_SQL =
  'SELECT m.name AS tbl, p.name AS col FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS p ' +
  `WHERE m.type = 'table' AND m.name IN (${BACKUP_TABLE_NAMES.map(quoteText).join(', ')}) ORDER BY m.name, p.cid`;

/** SQLite refuses functions with more arguments than this (127 by default); rows are built from chunks below it. */
const VALUES_PER_CHUNK = 100;

/** Below this magnitude SQLite's printf gives 17 correct digits; above it, not always (1.7976931348623157e308 comes out as …156e308). */
const PRINTF_EXACT_BELOW = '1e100';

/**
 * One column's value as JSON. SQLite's own JSON writes reals with 15
 * significant digits, which loses the last digits of some values (0.1 + 0.2);
 * 17 digits give back the same double. Very large reals are written as a
 * mantissa between 0.5 and 2 and a power of two ({"real": m, "exp2": e}):
 * dividing by a power of two is exact, and printf is exact for the mantissa.
 * Infinite reals become null, as a plain select answers them. A blob cannot
 * be JSON: it is carried as its hex text inside an object, and turned back
 * into the list of byte numbers that a plain select answers. Neither object
 * can be any other value, which are all scalars.
 */
function columnValueSql(column: string): string {
  const c = quoteIdentifier(column);
  // log2 of the largest double rounds up to 1024, whose power of two is infinite.
  const exp2 = `min(CAST(log2(abs(${c})) AS INTEGER), 1023)`;
  return (
    `CASE typeof(${c}) ` +
    `WHEN 'real' THEN CASE WHEN abs(${c}) < ${PRINTF_EXACT_BELOW} THEN json(printf('%!.17g', ${c})) ` +
    `WHEN abs(${c}) <= 1.7976931348623157e308 THEN json_object('real', json(printf('%!.17g', ${c} / pow(2.0, ${exp2}))), 'exp2', ${exp2}) END ` +
    `WHEN 'blob' THEN json_object('hex', hex(${c})) ` +
    `ELSE ${c} END`
  );
}

function rowSql(columns: readonly string[]): string {
  const chunks: string[] = [];
  for (let i = 0; i < columns.length; i += VALUES_PER_CHUNK) {
    chunks.push(`json_array(${columns.slice(i, i + VALUES_PER_CHUNK).map(columnValueSql).join(', ')})`);
  }
  return `json_array(${chunks.join(', ')})`;
}

/**
 * The one statement that reads every table: per table a column holding the
 * JSON array of its rows, each row an array of value chunks in column order.
 * The restore flag is left out of `app_settings`.
 */
export function buildDumpSql(columns: TableColumnNames): string {
  const parts = BACKUP_TABLE_NAMES.map((table) => {
    const names = columns.get(table);
    if (!names || names.length === 0) throw new Error(`no such table: ${table}`);
    const where = table === 'app_settings' ? ` WHERE "key" IS NOT ${quoteText(RESTORE_FLAG_KEY)}` : '';
    return `(SELECT json_group_array(${rowSql(names)}) FROM ${quoteIdentifier(table)}${where}) AS ${quoteIdentifier(table)}`;
  });
  return `SELECT ${parts.join(',\n')}`;
}

function hexToBytes(hex: string): number[] {
  const bytes: number[] = [];
  for (let i = 0; i + 1 < hex.length; i += 2) bytes.push(parseInt(hex.slice(i, i + 2), 16));
  return bytes;
}

/** m × 2^e in two steps, so that neither power of two overflows or underflows on its own. */
function scaledReal(m: number, e: number): number {
  const half = Math.trunc(e / 2);
  return m * 2 ** half * 2 ** (e - half);
}

function plainValue(value: unknown): unknown {
  if (value !== null && typeof value === 'object' && !Array.isArray(value)) {
    const { hex, real, exp2 } = value as { hex?: unknown; real?: unknown; exp2?: unknown };
    if (typeof hex === 'string') return hexToBytes(hex);
    if (typeof real === 'number' && typeof exp2 === 'number' && Number.isInteger(exp2)) return scaledReal(real, exp2);
    return value;
  }
  return value;
}

/** Rows of one table from its dump column: objects keyed by column name. */
export function rowsFromDump(text: unknown, columns: readonly string[]): BackupRow[] {
  const rows = JSON.parse(typeof text === 'string' ? text : '[]') as unknown[][][];
  return rows.map((chunks) => {
    const values = chunks.flat();
    return Object.fromEntries(columns.map((c, i) => [c, plainValue(values[i])]));
  });
}

export async function readColumnNames(db: SqlHandle): Promise<Map<string, string[]>> {
  const rows = await db.select<{ tbl: string; col: string }>(COLUMN_LIST_SQL);
  const map = new Map<string, string[]>();
  for (const { tbl, col } of rows) {
    const list = map.get(tbl);
    if (list) list.push(col);
    else map.set(tbl, [col]);
  }
  return map;
}

export interface DumpOptions {
  db?: SqlHandle;
  now?: () => Date;
}

/** Every table's rows, read as one snapshot. */
export async function dumpData(db: SqlHandle): Promise<BackupData> {
  const columns = await readColumnNames(db);
  const rows = await db.select<Record<string, unknown>>(buildDumpSql(columns));
  const row = rows[0] ?? {};
  const data: BackupData = {};
  for (const table of BACKUP_TABLE_NAMES) data[table] = rowsFromDump(row[table], columns.get(table) ?? []);
  return data;
}

/** The backup text: compact, or indented by two spaces with `pretty`. */
export async function dumpAllTables(pretty = false, options: DumpOptions = {}): Promise<string> {
  const db = options.db ?? (await getDb());
  const exportedAt = (options.now ?? (() => new Date()))().toISOString();
  const file: BackupFile = { version: BACKUP_FORMAT_VERSION, exported_at: exportedAt, app: BACKUP_APP_NAME, data: await dumpData(db) };
  return pretty ? JSON.stringify(file, null, 2) : JSON.stringify(file);
}
