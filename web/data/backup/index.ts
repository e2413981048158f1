// Backups and the restore: the module other screens import.
export * from './backup_tables';
export { type BackupEntry, type BackupSaveResult } from './backup_store';
export { exportBackupFile, listBackups, openBackupFolder, runDailyBackup, saveBackupNow, withBackupFirst } from './backup';
export { clearRestoreFlag, getRestoreFlag, importBackupFile, restoreFromBackupName } from './restore';
export { restoreResultMessage } from './restore_result';
