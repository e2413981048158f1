// The one database handle of the interface and the rules for writing through
// it. The handle stands for the host's pool of connections: each call may run
// on another connection, so all-or-nothing work must be one statement batch:
// `runBatch` for writes planned at once, `inOneTransaction` for work that
// reads what it wrote before it is done.
import { DATABASE_URL, SqlDatabase, type ExecuteResult, type SqlHandle, type SqlInput, type SqlRow } from '../host/sql';
import { createSchema } from './schema';
import { joinSqlPieces, type SqlPiece } from './sql_text';

export type Db = SqlHandle;

let cached: Promise<SqlDatabase> | null = null;
/** The writes of the running `inOneTransaction`, if any. */
let held: HeldWrites | null = null;

/**
 * The database handle; inside `inOneTransaction`, the writes it holds back
 * (reads through it see them).
 */
export function getDb(): Promise<SqlDatabase | HeldWrites> {
  if (held) return Promise.resolve(held);
  return openedDb();
}

/**
 * The database handle itself, opened once: loads the database, runs the
 * start-up routine, and caches the result. A failed attempt is forgotten, so
 * the next call starts again; callers that were waiting receive the failure.
 */
export function openedDb(): Promise<SqlDatabase> {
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
  // Inside `inOneTransaction` the batch joins the transaction already being gathered.
  if (db instanceof HeldWrites) return await db.execute(statements.join(';\n'), values);
  const text = ['BEGIN IMMEDIATE', ...statements, 'COMMIT'].join(';\n');
  try {
    return await db.execute(text, values);
  } catch (e) {
    await rollbackAll(db);
    throw e;
  }
}

// ---------------------------------------------------------------------------
// One transaction over many calls

/** A step done outside the database (a file written), named for the user, and what undoes it. */
interface Undo {
  what: string;
  undo: () => Promise<void>;
}

/**
 * The writes of an `inOneTransaction` call, held back until it ends. Each
 * write is tried at once (after the held ones, inside a transaction that is
 * rolled back) so that a failure shows where it happens and the caller gets
 * its row count and new id; each read sees the held writes the same way.
 * At the end all of them are sent as one "BEGIN IMMEDIATE … COMMIT" text.
 */
export class HeldWrites implements SqlHandle {
  readonly writes: SqlPiece[] = [];
  readonly undos: Undo[] = [];

  constructor(private readonly base: SqlDatabase) {}

  private withHeld(tail: readonly SqlPiece[]): SqlPiece {
    return joinSqlPieces([{ sql: 'BEGIN', values: [] }, ...this.writes, ...tail, { sql: 'ROLLBACK', values: [] }]);
  }

  async select<T = SqlRow>(query: string, values: readonly SqlInput[] = []): Promise<T[]> {
    if (this.writes.length === 0) return await this.base.select<T>(query, values);
    const text = this.withHeld([{ sql: query, values }]);
    return await this.base.select<T>(text.sql, text.values);
  }

  async execute(query: string, values: readonly SqlInput[] = []): Promise<ExecuteResult> {
    const text = this.withHeld([
      { sql: query, values },
      { sql: 'SELECT changes() AS changed, last_insert_rowid() AS id', values: [] },
    ]);
    const rows = await this.base.select<{ changed?: unknown; id?: unknown }>(text.sql, text.values);
    const last = rows[rows.length - 1] ?? {};
    this.writes.push({ sql: query, values: [...values] });
    return { rowsAffected: Number(last.changed ?? 0), lastInsertId: Number(last.id ?? 0) };
  }

  /** Sends the held writes as one all-or-nothing batch. */
  async commit(): Promise<void> {
    if (this.writes.length === 0) return;
    const text = joinSqlPieces(this.writes);
    await runBatch(this.base, [text.sql], text.values);
  }

  /** Undoes, latest first, the outside steps registered after `mark`; answers those that could not be undone. */
  async undoFrom(mark: number): Promise<string[]> {
    const left: string[] = [];
    for (const step of this.undos.splice(mark).reverse()) {
      try {
        await step.undo();
      } catch {
        left.push(step.what);
      }
    }
    return left;
  }
}

/** A transaction given up, with the outside steps that could not be undone (named as registered). */
export class UndoIncompleteError extends Error {
  constructor(
    message: string,
    readonly leftOver: readonly string[],
  ) {
    super(message);
    this.name = 'UndoIncompleteError';
  }
}

/**
 * Runs `fn` so that every database write it makes (through `getDb`) is one
 * transaction: committed together when `fn` ends, none of them when it
 * throws or the commit fails. The outside steps registered with
 * `undoOnFailure` are undone then; when one cannot be, the failure becomes
 * an `UndoIncompleteError` naming it. Called inside another, it is a part
 * of that one: its own writes and steps are dropped when it throws, the rest
 * stays held for the outer call to commit.
 *
 * While it runs, every caller of `getDb` writes into it, so it is for work
 * done under the exclusive lock.
 */
export async function inOneTransaction<T>(fn: () => Promise<T>): Promise<T> {
  const outer = held;
  const writes = outer ?? new HeldWrites(await openedDb());
  const writeMark = writes.writes.length;
  const undoMark = writes.undos.length;
  held = writes;
  try {
    const result = await fn();
    if (!outer) {
      held = null;
      await writes.commit();
    }
    return result;
  } catch (e) {
    writes.writes.splice(writeMark);
    const left = await writes.undoFrom(undoMark);
    if (left.length === 0) throw e;
    const earlier = e instanceof UndoIncompleteError ? e.leftOver : [];
    throw new UndoIncompleteError(e instanceof Error ? e.message : String(e), [...earlier, ...left]);
  } finally {
    held = outer;
  }
}

/** Inside `inOneTransaction`, registers what undoes a step done outside the database; outside one, does nothing. */
export function undoOnFailure(what: string, undo: () => Promise<void>): void {
  held?.undos.push({ what, undo });
}
