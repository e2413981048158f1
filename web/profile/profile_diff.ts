// Structural differences between two company-profile documents, as the change
// history, the reviews and the imports show them.
import { deepEqual } from '../data/deep_equal';

export { deepEqual };
export { diffBankAccounts, type BankAccountChange } from '../data/values';

export interface ProfileChange {
  path: string;
  op: 'added' | 'removed' | 'changed';
}

export interface MaskedBankAccount {
  id: string | null;
  bankName: string | null;
  bankCode: string | null;
  branchName: string | null;
  branchCode: string | null;
  accountType: string | null;
  accountNumberLast4: string | null;
  holderKana: string | null;
  isDefault: boolean | null;
}

export interface ProfileBankAccountsChange {
  profileId: string;
  before: MaskedBankAccount[];
  after: MaskedBankAccount[];
}

const HEADER_MEMBERS = ['revision', 'updatedAt', 'updatedBy'];

type Obj = Record<string, unknown>;

function isPlainObject(v: unknown): v is Obj {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function withoutHeader(doc: unknown): unknown {
  if (!isPlainObject(doc)) return doc;
  const rest: Obj = {};
  for (const [k, v] of Object.entries(doc)) if (!HEADER_MEMBERS.includes(k)) rest[k] = v;
  return rest;
}

/** The ids of a list whose members all are objects with distinct non-empty text ids, else null. */
function uniqueIds(list: unknown[]): string[] | null {
  const ids: string[] = [];
  for (const m of list) {
    const id = isPlainObject(m) ? m.id : undefined;
    if (typeof id !== 'string' || id === '' || ids.includes(id)) return null;
    ids.push(id);
  }
  return ids;
}

function byCodeUnit(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function diffInto(a: unknown, b: unknown, path: string, out: ProfileChange[]): void {
  if (isPlainObject(a) && isPlainObject(b)) {
    const keys = [...new Set([...Object.keys(a), ...Object.keys(b)])].sort(byCodeUnit);
    for (const key of keys) {
      const sub = path === '' ? key : `${path}.${key}`;
      const inA = Object.prototype.hasOwnProperty.call(a, key);
      const inB = Object.prototype.hasOwnProperty.call(b, key);
      if (!inB) out.push({ path: sub, op: 'removed' });
      else if (!inA) out.push({ path: sub, op: 'added' });
      else diffInto(a[key], b[key], sub, out);
    }
    return;
  }
  if (Array.isArray(a) && Array.isArray(b)) {
    const idsA = uniqueIds(a);
    const idsB = uniqueIds(b);
    if (idsA && idsB) {
      const byIdA = new Map(a.map((m, i) => [idsA[i], m]));
      const byIdB = new Map(b.map((m, i) => [idsB[i], m]));
      const ids = [...new Set([...idsA, ...idsB])].sort(byCodeUnit);
      for (const id of ids) {
        const sub = `${path}[${id}]`;
        if (!byIdB.has(id)) out.push({ path: sub, op: 'removed' });
        else if (!byIdA.has(id)) out.push({ path: sub, op: 'added' });
        else diffInto(byIdA.get(id), byIdB.get(id), sub, out);
      }
      return;
    }
  }
  if (!deepEqual(a, b)) out.push({ path, op: 'changed' });
}

/** Changes between two documents, leaving out the header members revision, updatedAt and updatedBy. */
export function profileDiff(before: unknown, after: unknown): ProfileChange[] {
  const out: ProfileChange[] = [];
  diffInto(withoutHeader(before), withoutHeader(after), '', out);
  return out;
}

function textOrNull(v: unknown): string | null {
  return typeof v === 'string' ? v : null;
}

/** An account with its number reduced to the last four characters (none for four or fewer). */
export function maskBankAccount(account: unknown): MaskedBankAccount {
  const a = isPlainObject(account) ? account : {};
  const number = a.accountNumber;
  return {
    id: textOrNull(a.id),
    bankName: textOrNull(a.bankName),
    bankCode: textOrNull(a.bankCode),
    branchName: textOrNull(a.branchName),
    branchCode: textOrNull(a.branchCode),
    accountType: textOrNull(a.accountType),
    accountNumberLast4: typeof number === 'string' ? (number.length <= 4 ? '' : number.slice(-4)) : null,
    holderKana: textOrNull(a.holderKana),
    isDefault: typeof a.isDefault === 'boolean' ? a.isDefault : null,
  };
}

function accountsByProfile(doc: unknown, useIds: boolean): Map<string, unknown[]> {
  const out = new Map<string, unknown[]>();
  const profiles = isPlainObject(doc) && Array.isArray(doc.profiles) ? doc.profiles : [];
  profiles.forEach((p, i) => {
    const key = useIds ? ((p as Obj).id as string) : `#${i}`;
    const accounts = isPlainObject(p) && Array.isArray(p.bankAccounts) ? p.bankAccounts : [];
    out.set(key, accounts);
  });
  return out;
}

/** Per profile, the masked accounts before and after, where any account changed. */
export function bankAccountChanges(before: unknown, after: unknown, changes: readonly ProfileChange[]): ProfileBankAccountsChange[] {
  const listOf = (doc: unknown): unknown[] => (isPlainObject(doc) && Array.isArray(doc.profiles) ? (doc.profiles as unknown[]) : []);
  const useIds = uniqueIds(listOf(before)) !== null && uniqueIds(listOf(after)) !== null;
  const a = accountsByProfile(before, useIds);
  const b = accountsByProfile(after, useIds);
  const keys = [...new Set([...a.keys(), ...b.keys()])].sort(byCodeUnit);
  const out: ProfileBankAccountsChange[] = [];
  for (const key of keys) {
    const prefix = `profiles[${key}].bankAccounts`;
    const touched = changes.some((c) => c.path === prefix || c.path.startsWith(`${prefix}.`) || c.path.startsWith(`${prefix}[`));
    const x = a.get(key) ?? [];
    const y = b.get(key) ?? [];
    if (touched || !deepEqual(x, y)) out.push({ profileId: key, before: x.map(maskBankAccount), after: y.map(maskBankAccount) });
  }
  return out;
}

/** A history line for a save: none when nothing changed. */
export function historyEntryFor<H extends object>(
  before: unknown,
  after: unknown,
  header: H,
): (H & { changes: ProfileChange[]; bankAccounts?: ProfileBankAccountsChange[] }) | null {
  const changes = profileDiff(before, after);
  if (changes.length === 0) return null;
  const accounts = bankAccountChanges(before, after, changes);
  return accounts.length > 0 ? { ...header, changes, bankAccounts: accounts } : { ...header, changes };
}
