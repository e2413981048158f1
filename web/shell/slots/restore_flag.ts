// Slot: the flag of an interrupted restore.
import { clearRestoreFlag as clear, getRestoreFlag as read } from '../../data/backup';

export const getRestoreFlag: (() => Promise<string | null>) | null = () => read();
export const clearRestoreFlag: (() => Promise<void>) | null = () => clear();
