// Backups and the restore: the module other screens import.
export * from './backup_tables';
export { backupDailyNeeded, backupList, backupOpenFolder, backupRead, backupSave, type BackupEntry, type BackupSaveResult } from './backup_store';
export { dumpAllTables, type BackupData, type BackupFile, type BackupRow } from './dump';
export { BackupFirstError, exportBackupFile, listBackups, openBackupFolder, runDailyBackup, saveBackupNow, withBackupFirst } from './backup';
export {
  clearRestoreFlag,
  getRestoreFlag,
  importBackupFile,
  parseBackupText,
  readTableColumns,
  restoreBackup,
  restoreFromBackupName,
  restoreFromText,
  runRestoreExclusive,
  type RestoreOptions,
  type RestoreResult,
} from './restore';
export { restoreResultMessage, type RestoreResultMessage } from './restore_result';
export { RESTORE_ABORTED_TEXT } from './restore_messages';
