// Typed client of the host's SQL plugin. The handle names a pool of
// connections on the native side: every call may run on a different
// connection, so a transaction exists only inside one `execute` text.
import { invoke } from './invoke';

/** The one database the interface opens. */
export const DATABASE_URL = 'sqlite:calverond.db';

/** What SQLite binds: numbers, texts and null. */
type SqlValue = string | number | null;
/** Accepted from callers and turned into a `SqlValue` before it travels. */
export type SqlInput = SqlValue | boolean | undefined;

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export type SqlRow = Record<string, unknown>;

/** The part of a database handle that the data layer needs; tests may stand in for it. */
export interface SqlHandle {
  execute(query: string, values?: readonly SqlInput[]): Promise<ExecuteResult>;
  select<T = SqlRow>(query: string, values?: readonly SqlInput[]): Promise<T[]>;
}

/** Booleans become 1/0 and undefined becomes null, so what is bound is always one of SQLite's own kinds. */
function toSqlValue(value: SqlInput): SqlValue {
  if (value === undefined) return null;
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value === 'number' && !Number.isFinite(value)) return null;
  return value;
}

function bindable(values: readonly SqlInput[]): SqlValue[] {
  return values.map(toSqlValue);
}

/** The host answers `execute` as [rowsAffected, lastInsertId]. */
function executeResult(answer: unknown): ExecuteResult {
  if (Array.isArray(answer)) {
    return { rowsAffected: Number(answer[0] ?? 0), lastInsertId: Number(answer[1] ?? 0) };
  }
  if (answer && typeof answer === 'object') {
    const a = answer as { rowsAffected?: unknown; lastInsertId?: unknown };
    return { rowsAffected: Number(a.rowsAffected ?? 0), lastInsertId: Number(a.lastInsertId ?? 0) };
  }
  return { rowsAffected: 0, lastInsertId: 0 };
}

export class SqlDatabase implements SqlHandle {
  private constructor(readonly db: string) {}

  /** Opens (creating when missing) the database named by the URL and answers its handle. */
  static async load(url: string = DATABASE_URL): Promise<SqlDatabase> {
    const handle = await invoke<string>('plugin:sql|load', { db: url });
    return new SqlDatabase(typeof handle === 'string' && handle !== '' ? handle : url);
  }

  /** Runs the whole text (several statements allowed) with $1, $2 … bound from `values`. */
  async execute(query: string, values: readonly SqlInput[] = []): Promise<ExecuteResult> {
    const answer = await invoke<unknown>('plugin:sql|execute', { db: this.db, query, values: bindable(values) });
    return executeResult(answer);
  }

  /** Rows as objects keyed by column name. */
  async select<T = SqlRow>(query: string, values: readonly SqlInput[] = []): Promise<T[]> {
    const rows = await invoke<T[] | null>('plugin:sql|select', { db: this.db, query, values: bindable(values) });
    return rows ?? [];
  }

  /** The rows as the host's JSON text in UTF-8 bytes, unparsed (for rows passed on whole, as a backup's). */
  selectAnswer(query: string, values: readonly SqlInput[] = []): Promise<Uint8Array> {
    return invoke<Uint8Array>('plugin:sql|select', { db: this.db, query, values: bindable(values) }, { answerBytes: true });
  }

  async close(): Promise<void> {
    await invoke('plugin:sql|close', { db: this.db });
  }
}
