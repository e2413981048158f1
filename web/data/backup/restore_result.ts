// The text shown for the result of a restore.
import { tableLabel } from './backup_tables';
import { RESTORE_TEXTS } from './restore_messages';
import type { RestoreResult } from './restore';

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
