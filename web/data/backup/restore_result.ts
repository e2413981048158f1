// The text shown for the result of a restore.
import { tableLabel } from './backup_tables';
import { RESTORE_TEXTS } from './restore_messages';

export interface RestoreResult {
  success: boolean;
  /** Restored table → rows inserted, in table order; tables without rows do not appear. */
  tables: Record<string, number>;
  errors: string[];
  /** Tables the backup lacks, kept unchanged (on failure: as far as known). */
  keptTables: string[];
  /** Kept table → its rows removed because they pointed to replaced data. */
  orphansRemoved: Record<string, number>;
}

export interface RestoreResultMessage {
  message: string;
  type: 'success' | 'warning' | 'error';
  details: string[];
}

function countParts(counts: Record<string, number>): string {
  return Object.entries(counts)
    .map(([table, count]) => `${tableLabel(table)} ${count}件`)
    .join('、');
}

export function restoreResultMessage(result: RestoreResult): RestoreResultMessage {
  if (!result.success) {
    return { message: result.errors.length > 0 ? result.errors.join(' ') : RESTORE_TEXTS.failedPlain, type: 'error', details: [] };
  }
  const counted = Object.fromEntries(Object.entries(result.tables).filter(([, n]) => n > 0));
  const message = Object.keys(counted).length > 0 ? RESTORE_TEXTS.restoredPrefix + countParts(counted) : RESTORE_TEXTS.restoredEmpty;
  const details: string[] = [];
  if (result.keptTables.length > 0) details.push(RESTORE_TEXTS.keptTables(result.keptTables.map(tableLabel).join('・')));
  const orphans = Object.fromEntries(Object.entries(result.orphansRemoved).filter(([, n]) => n > 0));
  if (Object.keys(orphans).length > 0) details.push(RESTORE_TEXTS.orphansRemoved(countParts(orphans)));
  return { message, type: details.length > 0 ? 'warning' : 'success', details };
}
