// Checks of a backup against the current schema, made before anything is
// touched: a file that does not fit is refused whole.
import { RESTORE_FLAG_KEY, tableLabel } from './backup_tables';
import { RESTORE_TEXTS, rowRef } from './restore_messages';

export interface ColumnInfo {
  name: string;
  /** Declared type in upper case. */
  type: string;
  notnull: boolean;
  hasDefault: boolean;
  /** The table's single INTEGER primary key, which is the row id. */
  rowidAlias: boolean;
  /** Part of the primary key. */
  primaryKey: boolean;
}

export interface TableInfoRow {
  name: string;
  type: string | null;
  notnull: number;
  dflt_value: unknown;
  pk: number;
}

/** The column map from the rows of "PRAGMA table_info". */
export function columnMap(rows: readonly TableInfoRow[]): ColumnInfo[] {
  const keys = rows.filter((r) => Number(r.pk) > 0);
  return rows.map((r) => {
    const type = String(r.type ?? '').toUpperCase();
    return {
      name: r.name,
      type,
      notnull: Number(r.notnull) === 1,
      hasDefault: r.dflt_value !== null && r.dflt_value !== undefined,
      rowidAlias: keys.length === 1 && keys[0] === r && type === 'INTEGER',
      primaryKey: Number(r.pk) > 0,
    };
  });
}

export type ParsedBackup = { ok: true; data: Record<string, unknown> } | { ok: false; error: string };

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The `data` object of a backup text, or the refusal. */
export function parseBackupText(text: string): ParsedBackup {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ok: false, error: RESTORE_TEXTS.unreadableFile };
  }
  if (!isPlainObject(parsed) || !isPlainObject(parsed.data)) return { ok: false, error: RESTORE_TEXTS.notABackup };
  return { ok: true, data: parsed.data };
}

/** One accepted row: its keys in the object's order and the values in that order. */
export interface AcceptedRow {
  table: string;
  keys: readonly string[];
  values: readonly unknown[];
}

export type TableCheck = { ok: true; rows: AcceptedRow[] } | { ok: false; error: string };

const COLUMN_KEY = /^[a-z_][a-z0-9_]*$/;
const INTEGER_TEXT = /^-?[0-9]+$/;

/** A surrogate half without its partner: such a text has no UTF-8 form and cannot be stored. */
const LONE_SURROGATE = /\p{Cs}/u;

/** Native where the engine has it: one call instead of a regular expression over each text. */
const isWellFormed = (String.prototype as { isWellFormed?: (this: string) => boolean }).isWellFormed;

function hasLoneSurrogate(text: string): boolean {
  return isWellFormed ? !isWellFormed.call(text) : LONE_SURROGATE.test(text);
}

/** Whether two rows name the same columns in the same order. */
export function sameKeys(a: readonly string[], b: readonly string[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function isRowIdValue(value: unknown): boolean {
  return (typeof value === 'number' && Number.isInteger(value)) || (typeof value === 'string' && INTEGER_TEXT.test(value));
}

/**
 * The rows of one table member, checked against the table's columns. The
 * member must already be known to be an array.
 */
export function checkTableRows(table: string, member: readonly unknown[], columns: readonly ColumnInfo[]): TableCheck {
  const label = tableLabel(table);
  const byName = new Map(columns.map((c) => [c.name, c]));
  // Only these columns can refuse a row whatever else it holds.
  const constrained = columns.filter((c) => c.rowidAlias || c.primaryKey || c.notnull);
  const rows: AcceptedRow[] = [];
  /** The keys of the last row, already found to be columns: most rows of a table share them. */
  let knownKeys: string[] | null = null;
  for (let i = 0; i < member.length; i++) {
    const element = member[i];
    if (!isPlainObject(element)) return { ok: false, error: RESTORE_TEXTS.unreadableRow(rowRef(label, i + 1)) };
    if (table === 'app_settings' && element.key === RESTORE_FLAG_KEY) continue;
    let keys = Object.keys(element);
    if (keys.length === 0) continue;
    if (knownKeys && sameKeys(keys, knownKeys)) {
      keys = knownKeys;
    } else {
      for (const key of keys) {
        if (!COLUMN_KEY.test(key) || !byName.has(key)) return { ok: false, error: RESTORE_TEXTS.unknownColumn(label, key) };
      }
      knownKeys = keys;
    }
    const values = new Array<unknown>(keys.length);
    for (let k = 0; k < keys.length; k++) {
      const key = keys[k];
      const value = element[key];
      // JSON reads 1e400 as Infinity, which the database would keep as NULL.
      if (typeof value === 'number' && !Number.isFinite(value)) return { ok: false, error: RESTORE_TEXTS.numberOutOfRange(rowRef(label, i + 1), key) };
      if (typeof value === 'string' && hasLoneSurrogate(value)) return { ok: false, error: RESTORE_TEXTS.brokenText(rowRef(label, i + 1), key) };
      values[k] = value;
    }
    for (const column of constrained) {
      const present = Object.prototype.hasOwnProperty.call(element, column.name);
      const value = present ? element[column.name] : undefined;
      if (column.rowidAlias && present && value !== null && !isRowIdValue(value)) {
        return { ok: false, error: RESTORE_TEXTS.badRowId(rowRef(label, i + 1), column.name) };
      }
      // A primary key other than the row id accepts NULL in SQLite, but no reader could reach such a row.
      const keyMissing = column.primaryKey && !column.rowidAlias && (value === null || value === undefined);
      if (keyMissing || (column.notnull && (present ? value === null : !column.hasDefault && !column.rowidAlias))) {
        return { ok: false, error: RESTORE_TEXTS.missingRequired(rowRef(label, i + 1), column.name) };
      }
    }
    rows.push({ table, keys, values });
  }
  return { ok: true, rows };
}

/**
 * A key as the database compares it with its neighbours: numbers and integer
 * texts in decimal form (7, "7" and "007" all give "7"), other texts as they are.
 */
export function keyText(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'number') return Number.isInteger(value) ? BigInt(value).toString() : String(value);
  if (typeof value === 'string') return INTEGER_TEXT.test(value) ? BigInt(value).toString() : value;
  if (typeof value === 'boolean') return value ? '1' : '0';
  return String(value);
}
