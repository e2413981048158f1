// Automatic copies (the daily one and the copy before every destructive or
// importing operation) and the manual backup file.
import { save } from '../../host/dialog';
import { writeFile } from '../../host/fs';
import { assertNotBusy } from '../../core/exclusive';
import { errorToText } from '../../core/errors';
import { defaultSavePath } from '../../core/file_names';
import { todayIso } from '../dates';
import { backupDailyNeeded, backupList, backupOpenFolder, backupSave, type BackupEntry } from './backup_store';
import type { BackupKind } from './backup_tables';
import { dumpAllTables, dumpBackupBytes } from './dump';

export const BACKUP_FILE_FILTER = { name: 'JSON Backup', extensions: ['json'] };

/** Today's copy is saved at the first start of a day; "exists" when it was there already. */
export async function runDailyBackup(): Promise<'saved' | 'exists'> {
  if (!(await backupDailyNeeded())) return 'exists';
  const answer = await backupSave('daily', await dumpBackupBytes());
  return answer.saved ? 'saved' : 'exists';
}

/**
 * Saves an automatic copy of the given kind and answers its file name.
 * Refused while an exclusive operation runs, except for the copy that the
 * restore saves from inside its own exclusive operation.
 */
export async function saveBackupNow(kind: BackupKind): Promise<string> {
  if (kind !== 'restore') assertNotBusy();
  return (await backupSave(kind, await dumpBackupBytes())).name;
}

/** Thrown when the copy before an operation could not be saved: the operation did not run. */
class BackupFirstError extends Error {
  constructor(cause: unknown) {
    super(`操作の前の控え（自動バックアップ）を保存できなかったため、実行していません（${errorToText(cause)}）`, { cause });
    this.name = 'BackupFirstError';
  }
}

/**
 * Runs the operation only after a copy of the given kind is stored. It takes
 * no lock itself: an operation that needs the exclusive lock runs under
 * `runExclusive` inside `operation`.
 */
export async function withBackupFirst<T>(kind: BackupKind, operation: () => Promise<T>): Promise<T> {
  assertNotBusy();
  try {
    await saveBackupNow(kind);
  } catch (e) {
    throw new BackupFirstError(e);
  }
  return await operation();
}

export function listBackups(): Promise<BackupEntry[]> {
  return backupList();
}

export function openBackupFolder(): Promise<void> {
  return backupOpenFolder();
}

/**
 * The manual backup: the indented dump written to a file the user picks.
 * Answers the path, or null when the dialog was cancelled (nothing written).
 */
export async function exportBackupFile(today: Date = new Date()): Promise<string | null> {
  const text = await dumpAllTables(true);
  const path = await save({
    defaultPath: await defaultSavePath(`Calverond_バックアップ_${todayIso(today)}.json`),
    filters: [BACKUP_FILE_FILTER],
  });
  if (path === null) return null;
  await writeFile(path, new TextEncoder().encode(text));
  return path;
}
