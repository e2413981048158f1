// The one database handle of the interface and the rules for writing through
// it. The handle stands for the host's pool of connections: each call may run
// on another connection, so all-or-nothing work must be one statement batch.
import { DATABASE_URL, SqlDatabase, type ExecuteResult, type SqlHandle, type SqlInput } from '../host/sql';
import { createSchema } from './schema';

export type Db = SqlHandle;

let cached: Promise<SqlDatabase> | null = null;

/**
 * The database handle, opened once: loads the database, runs the start-up
 * routine, and caches the result. A failed attempt is forgotten, so the next
 * call starts again; callers that were waiting receive the failure.
 */
export function getDb(): Promise<SqlDatabase> {
  if (!cached) {
    const attempt = (async () => {
      const db = await SqlDatabase.load(DATABASE_URL);
      await createSchema(db);
      return db;
    })();
    cached = attempt;
    attempt.catch(() => {
      if (cached === attempt) cached = null;
    });
  }
  return cached;
}

/** Forgets the cached handle (after pointing the interface at another host, as tests do). */
export function forgetDb(): void {
  cached = null;
}

/**
 * Hands the handle to the function and returns its result. It begins and
 * commits nothing: each statement inside commits by itself.
 */
export async function withTransaction<T>(fn: (db: Db) => Promise<T>): Promise<T> {
  const db = await getDb();
  return await fn(db);
}

/** Sends "ROLLBACK" 10 times, ignoring failures, in case a failed batch left its transaction open on a pooled connection. */
export async function rollbackAll(db: Db): Promise<void> {
  for (let i = 0; i < 10; i++) {
    try {
      await db.execute('ROLLBACK');
    } catch {
      // No transaction open on that connection: nothing to undo.
    }
  }
}

/**
 * Runs the writing statements as one all-or-nothing batch: "BEGIN IMMEDIATE",
 * the statements (which write with INSERT OR ROLLBACK / UPDATE OR ROLLBACK),
 * "COMMIT". Parameters are numbered across the whole text. On failure the
 * open transaction is rolled back and the failure rethrown.
 */
export async function runBatch(db: Db, statements: readonly string[], values: readonly SqlInput[]): Promise<ExecuteResult> {
  const text = ['BEGIN IMMEDIATE', ...statements, 'COMMIT'].join(';\n');
  try {
    return await db.execute(text, values);
  } catch (e) {
    await rollbackAll(db);
    throw e;
  }
}
