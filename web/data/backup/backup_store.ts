// Typed client of the native backup store: rotating copies in the `backups`
// folder of the application-data folder. A refusal arrives as the host's
// Japanese text (a plain string).
import { invoke } from '../../host/invoke';
import { jsonObjectBytes } from '../../host/json_bytes';
import type { BackupKind } from './backup_tables';

export interface BackupEntry {
  name: string;
  /** "daily" or "before-" and the kind argument. */
  kind: string;
  /** YYYY-MM-DD or YYYY-MM-DD HH:MM:SS, local time, from the name. */
  taken_at: string;
  size: number;
}

export interface BackupSaveResult {
  /** False only when today's daily copy already existed and nothing was written. */
  saved: boolean;
  name: string;
  removed: string[];
}

/**
 * Stores a backup text. Given as UTF-8 bytes (the dump's own form), the text
 * is escaped into the request in its bytes and never becomes a string.
 */
export function backupSave(kind: BackupKind, json: string | Uint8Array): Promise<BackupSaveResult> {
  if (typeof json === 'string') return invoke<BackupSaveResult>('backup_save', { kind, json });
  return invoke<BackupSaveResult>(
    'backup_save',
    {},
    {
      preparedBody: jsonObjectBytes([
        ['kind', kind],
        ['json', json],
      ]),
    },
  );
}

/** Newest first. */
export async function backupList(): Promise<BackupEntry[]> {
  return (await invoke<BackupEntry[] | null>('backup_list')) ?? [];
}

export function backupRead(name: string): Promise<string> {
  return invoke<string>('backup_read', { name });
}

export async function backupDailyNeeded(): Promise<boolean> {
  return (await invoke<boolean>('backup_daily_needed')) === true;
}

export async function backupOpenFolder(): Promise<void> {
  await invoke('backup_open_folder');
}
