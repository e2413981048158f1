// The on-screen tree of a project's companies by ordering company. Built from
// the depth-first company order, so a parent loop in stored data hangs from its
// first member and every company appears exactly once.
import type { ProjectCompanyRecord } from '../../data/records';
import type { DiagramWorker } from '../../data/project_diagram';
import { walkCompanyOrder } from '../../output/diagram_layout';

export interface DiagramTreeEntry {
  companyId: number;
  name: string;
  representative: string;
  role: string;
  licenseNumber: string;
  licenseType: string;
  parentId: number | null;
  depth: number;
  children: DiagramTreeEntry[];
  workers: string[];
}

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v).trim());

export function diagramTree(companies: readonly ProjectCompanyRecord[], workers: readonly DiagramWorker[]): DiagramTreeEntry[] {
  const byCompany = new Map<number, string[]>();
  for (const w of workers) {
    const key = w.company_id === null ? 0 : Number(w.company_id);
    const list = byCompany.get(key) ?? [];
    list.push([text(w.last_name), text(w.first_name)].filter((p) => p !== '').join(' '));
    byCompany.set(key, list);
  }
  const order = walkCompanyOrder(
    companies,
    (c) => c.company_id,
    (c) => (c.parent_company_id === null || c.parent_company_id === undefined ? null : Number(c.parent_company_id)),
  );
  const roots: DiagramTreeEntry[] = [];
  const stack: DiagramTreeEntry[] = [];
  for (const { item: c, depth } of order) {
    const node: DiagramTreeEntry = {
      companyId: c.company_id,
      name: text(c.company_name),
      representative: text(c.representative),
      role: text(c.role),
      licenseNumber: text(c.license_number),
      licenseType: text(c.license_type),
      parentId: c.parent_company_id === null ? null : Number(c.parent_company_id),
      depth,
      children: [],
      workers: byCompany.get(c.company_id) ?? [],
    };
    while (stack.length > depth) stack.pop();
    if (depth === 0 || stack.length === 0) roots.push(node);
    else stack[stack.length - 1].children.push(node);
    stack.push(node);
  }
  return roots;
}

export const TIER_BADGE: Readonly<Record<string, string>> = {
  元請: 'bg-blue-100 text-blue-800',
  '1次': 'bg-green-100 text-green-800',
  '2次': 'bg-yellow-100 text-yellow-800',
  '3次': 'bg-orange-100 text-orange-800',
};

const DEPTH_EDGE = ['border-l-blue-500', 'border-l-green-500', 'border-l-yellow-500', 'border-l-orange-500', 'border-l-red-500'];

export function depthEdge(depth: number): string {
  return DEPTH_EDGE[Math.min(Math.max(0, depth), DEPTH_EDGE.length - 1)];
}

/**
 * The companies whose stored ordering company closes a loop: the first member of
 * each loop, from which the tree hangs the others. Their parent link is the one
 * the tree cannot draw, so the structure tab asks to choose it again.
 */
export function loopClosingCompanies(companies: readonly { company_id: number; parent_company_id: number | null }[]): Set<number> {
  const ids = new Set(companies.map((c) => c.company_id));
  const out = new Set<number>();
  const order = walkCompanyOrder(
    companies,
    (c) => c.company_id,
    (c) => (c.parent_company_id === null || c.parent_company_id === undefined ? null : Number(c.parent_company_id)),
  );
  for (const { item, depth } of order) {
    const parent = item.parent_company_id === null ? null : Number(item.parent_company_id);
    if (depth === 0 && parent !== null && parent !== item.company_id && ids.has(parent)) out.add(item.company_id);
  }
  return out;
}

/** Companies and workers a tree shows. */
export function diagramSize(tree: readonly DiagramTreeEntry[]): { companies: number; workers: number } {
  let companies = 0;
  let workers = 0;
  const walk = (nodes: readonly DiagramTreeEntry[]) => {
    for (const n of nodes) {
      companies += 1;
      workers += n.workers.length;
      walk(n.children);
    }
  };
  walk(tree);
  return { companies, workers };
}

/**
 * Whether the diagram starts folded: past about half a screen it would push
 * the lists of the structure tab below the window.
 */
export function diagramStartsFolded(size: { companies: number; workers: number }): boolean {
  return size.companies > 5 || size.workers > 20;
}
