// The one statement batch that replaces the restored tables. Foreign keys are
// checked at COMMIT, so the tables can be emptied and filled in any order.
import type { SqlInput } from '../../host/sql';
import { BACKUP_TABLE_NAMES, RESTORE_FLAG_KEY } from './backup_tables';
import { sameKeys, type AcceptedRow } from './restore_check';

/** Rows per INSERT: at most 200, and at most 900 parameters per statement. */
export function insertRowLimit(keyCount: number): number {
  return Math.max(1, Math.min(200, Math.floor(900 / keyCount)));
}

export interface RestoreScript {
  sql: string;
  values: SqlInput[];
  /** Rows per INSERT statement, in order (for the figures and the tests). */
  insertSizes: number[];
}

/**
 * BEGIN IMMEDIATE; deferred foreign keys; every restored table emptied (children
 * first); the rows as multi-row INSERT OR ROLLBACK statements; the clean-up of
 * the kept tables; the restore flag deleted; COMMIT. Parameters are numbered
 * across the whole text; the last one is the flag's key.
 */
export function buildRestoreScript(restoredTables: readonly string[], rows: readonly AcceptedRow[], cleanup: readonly string[]): RestoreScript {
  const statements: string[] = ['BEGIN IMMEDIATE', 'PRAGMA defer_foreign_keys = ON'];
  const restored = new Set(restoredTables);
  for (const table of [...BACKUP_TABLE_NAMES].reverse()) {
    if (restored.has(table)) statements.push(`DELETE FROM ${table}`);
  }
  const values: SqlInput[] = [];
  const insertSizes: number[] = [];
  let i = 0;
  while (i < rows.length) {
    const first = rows[i];
    const limit = insertRowLimit(first.keys.length);
    let groups = '';
    let count = 0;
    while (i < rows.length && count < limit && rows[i].table === first.table && sameKeys(rows[i].keys, first.keys)) {
      const row = rows[i].values;
      let group = count === 0 ? '(' : ', (';
      for (let k = 0; k < row.length; k++) {
        values.push(row[k] as SqlInput);
        group += k === 0 ? `$${values.length}` : `, $${values.length}`;
      }
      groups += `${group})`;
      count++;
      i++;
    }
    statements.push(`INSERT OR ROLLBACK INTO ${first.table} (${first.keys.join(', ')}) VALUES ${groups}`);
    insertSizes.push(count);
  }
  statements.push(...cleanup);
  values.push(RESTORE_FLAG_KEY);
  statements.push(`DELETE FROM app_settings WHERE key = $${values.length}`);
  statements.push('COMMIT');
  return { sql: `${statements.join(';\n')};`, values, insertSizes };
}
