// Slot: the daily backup run once at start.
import { runDailyBackup as run } from '../../data/backup';

export const runDailyBackup: (() => Promise<'saved' | 'exists'>) | null = () => run();
