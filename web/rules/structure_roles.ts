// Tiers of the companies on a project, the roster role tags of its workers,
// and the ordering relations between the project's companies.

/** Prime contractor, then first to fifth tier. */
export const STRUCTURE_ROLES = ['元請', '1次', '2次', '3次', '4次', '5次'] as const;

export const PRIME_ROLE = '元請';

/** The roles the roster marks in its ※ column, in the order they are stored and printed. */
export const ROSTER_ROLE_TAGS: readonly { tag: string; mark: string }[] = [
  { tag: '現場代理人', mark: '現' },
  { tag: '作業主任者', mark: '作' },
  { tag: '主任技術者', mark: '主' },
  { tag: '職長', mark: '職' },
  { tag: '安全衛生責任者', mark: '安' },
];

export const DEFAULT_WORKER_ROLE = '作業員';

/** A tag counts as chosen when the stored role text contains it. */
export function hasRoleTag(stored: string | null | undefined, tag: string): boolean {
  return String(stored ?? '').includes(tag);
}

const PART_SEPARATORS = /[,、，・\s]+/u;

function tagRank(part: string): number {
  const i = ROSTER_ROLE_TAGS.findIndex((t) => part.includes(t.tag));
  return i < 0 ? ROSTER_ROLE_TAGS.length : i;
}

/**
 * Turns one roster tag on or off in a stored role text and keeps every other
 * part the user or an import put there ("鉄筋工, 職長" plus 安 keeps 鉄筋工).
 * Parts holding a tag come first in table order, the others after in their
 * stored order; "作業員" stands alone for an empty role.
 */
export function toggleRoleTag(stored: string | null | undefined, tag: string): string {
  const parts: string[] = [];
  for (const part of String(stored ?? '').split(PART_SEPARATORS)) {
    if (part === '' || part === DEFAULT_WORKER_ROLE || parts.includes(part)) continue;
    parts.push(part);
  }
  const on = parts.some((p) => p.includes(tag));
  const kept = on ? parts.filter((p) => !p.includes(tag)) : [...parts, tag];
  const tagged = kept
    .map((part, index) => ({ part, index, rank: tagRank(part) }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map((x) => x.part);
  return tagged.length === 0 ? DEFAULT_WORKER_ROLE : tagged.join(', ');
}

interface ParentLink {
  company_id: number;
  parent_company_id: number | null;
}

/** The companies that order from `companyId`, directly or further down; a loop in stored data ends the walk. */
export function companyDescendants(rows: readonly ParentLink[], companyId: number): Set<number> {
  const children = new Map<number, number[]>();
  for (const r of rows) {
    const p = r.parent_company_id === null ? null : Number(r.parent_company_id);
    if (p === null || !Number.isFinite(p)) continue;
    const list = children.get(p) ?? [];
    list.push(r.company_id);
    children.set(p, list);
  }
  const found = new Set<number>();
  const stack = [...(children.get(companyId) ?? [])];
  while (stack.length > 0) {
    const id = stack.pop()!;
    if (found.has(id)) continue;
    found.add(id);
    stack.push(...(children.get(id) ?? []));
  }
  return found;
}

/**
 * A contract amount as typed: full-width forms, commas, blanks and a trailing
 * 円 are accepted as `money` accepts them; blank, negative, exponent or any
 * other non-decimal text answers null, so nothing unreadable is stored.
 */
export function parseContractAmount(text: string | null | undefined): number | null {
  const s = String(text ?? '')
    .normalize('NFKC')
    .replace(/[,\s]/gu, '')
    .replace(/円$/u, '');
  if (!/^\d+(?:\.\d+)?$/u.test(s)) return null;
  const n = Number(s);
  return Number.isFinite(n) ? n : null;
}

/** The tier and ordering company of a company newly put on a project. */
export function newCompanyPlacement(rows: readonly { company_id: number; role: string | null }[]): { role: string; parent: number | null } {
  if (rows.length === 0) return { role: PRIME_ROLE, parent: null };
  const prime = rows.find((r) => r.role === PRIME_ROLE);
  return { role: '1次', parent: prime ? prime.company_id : null };
}
