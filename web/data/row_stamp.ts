// Saving over a row that changed since it was read. Each row carries
// `updated_at`; an update names the stamp it read and touches the row only
// while it still has it, so a save from a page opened earlier never drops what
// another page saved in between, and a row deleted elsewhere is never
// reported as saved.
import type { SqlHandle } from '../host/sql';

export const RECORD_CHANGED_MESSAGE = 'ほかの画面で先に変更されています。読み直してから、もう一度入れてください';

/** The row was saved elsewhere after it was read: nothing was written. */
export class RecordChangedError extends Error {
  constructor() {
    super(RECORD_CHANGED_MESSAGE);
    this.name = 'RecordChangedError';
  }
}

/** The row is gone (deleted elsewhere): nothing was written. */
export class RecordGoneError extends Error {
  constructor(noun: string) {
    super(`この${noun}はもう登録されていません（ほかの画面で削除されています）。一覧を読み直してください`);
    this.name = 'RecordGoneError';
  }
}

/**
 * The stamp an update writes: now, or one second past the old stamp when now
 * is not later (two saves within one second, or a clock set back), so every
 * save leaves a stamp no earlier reader holds.
 */
export const NEXT_STAMP = "max(datetime('now','localtime'), coalesce(datetime(updated_at, '+1 second'), ''))";

/** The WHERE addition that holds the update to the stamp as read; none when no stamp is given. */
export function stampCondition(expected: string | null | undefined, param: string): string {
  return expected === undefined ? '' : ` AND updated_at IS ${param}`;
}

/** Why an update touched no row: changed since it was read, or gone. Always throws. */
export async function refuseUnchangedRow(db: SqlHandle, table: 'companies' | 'workers' | 'projects', id: number, noun: string): Promise<never> {
  const rows = await db.select<{ id: number }>(`SELECT id FROM ${table} WHERE id = $1`, [id]);
  if (rows.length > 0) throw new RecordChangedError();
  throw new RecordGoneError(noun);
}
