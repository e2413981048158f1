// Several settings written together: all of them or none.
import { getDb, runBatch } from './connection';

const UPSERT = (a: number, b: number) =>
  `INSERT OR ROLLBACK INTO app_settings (key, value) VALUES ($${a}, $${b}) ` +
  "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = datetime('now','localtime')";

export async function setSettings(entries: readonly (readonly [string, string])[]): Promise<void> {
  await runBatch(
    await getDb(),
    entries.map((_, i) => UPSERT(2 * i + 1, 2 * i + 2)),
    entries.flatMap(([k, v]) => [k, v]),
  );
}
