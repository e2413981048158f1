// The flag of a restore that was started and never finished.
export { clearRestoreFlag, getRestoreFlag } from '../../../data/backup';
