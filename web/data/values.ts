// Small value functions shared by many screens.
import { deepEqual } from './deep_equal';

/** SHA-256 of the bytes as 64 lower-case hexadecimal digits. */
export async function sha256Hex(bytes: Uint8Array | ArrayBuffer): Promise<string> {
  const data = bytes instanceof Uint8Array ? new Uint8Array(bytes) : new Uint8Array(bytes);
  const digest = await crypto.subtle.digest('SHA-256', data);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

export function formatBytes(size: number): string {
  if (!(size > 0)) return '0 B';
  if (size < 1024) return `${size} B`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / (1024 * 1024)).toFixed(1)} MB`;
}

/** The last segment after "\" or "/"; the whole text when that segment is empty. */
export function baseName(path: string): string {
  const segment = path.split(/[\\/]/).pop() ?? '';
  return segment === '' ? path : segment;
}

export interface BankAccountChange {
  id: string;
  before: unknown;
  after: unknown;
}

function keyedAccounts(profile: unknown): Map<string, unknown> {
  const list = (profile as { bankAccounts?: unknown } | null | undefined)?.bankAccounts;
  const keyed = new Map<string, unknown>();
  if (!Array.isArray(list)) return keyed;
  const seen = new Map<string, number>();
  list.forEach((account, position) => {
    const id = (account as { id?: unknown } | null)?.id;
    const base = id === undefined || id === null || id === '' ? `#${position}` : String(id);
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    // Repeated ids stay apart through their occurrence number.
    keyed.set(`${base}#${n}`, account);
  });
  return keyed;
}

/** The bank accounts that differ between two company profiles, keys of `before` first. */
export function diffBankAccounts(before: unknown, after: unknown): BankAccountChange[] {
  const a = keyedAccounts(before);
  const b = keyedAccounts(after);
  const keys = [...a.keys(), ...[...b.keys()].filter((k) => !a.has(k))];
  const changes: BankAccountChange[] = [];
  for (const key of keys) {
    const x = a.has(key) ? a.get(key) : null;
    const y = b.has(key) ? b.get(key) : null;
    if (!deepEqual(x, y)) changes.push({ id: key, before: x ?? null, after: y ?? null });
  }
  return changes;
}
