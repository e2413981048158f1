// The daily backup run once at start.
export { runDailyBackup } from '../../../data/backup';
