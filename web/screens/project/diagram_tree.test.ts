import { describe, expect, it } from 'vitest';
import type { ProjectCompanyRecord } from '../../data/records';
import { diagramSize, diagramStartsFolded, diagramTree, loopClosingCompanies, type DiagramTreeEntry } from './diagram_tree';

const pc = (company_id: number, parent_company_id: number | null, role = '1次') =>
  ({ company_id, parent_company_id, role, company_name: `会社${company_id}` }) as ProjectCompanyRecord;

const shape = (nodes: DiagramTreeEntry[]): unknown[] => nodes.map((n) => (n.children.length ? [n.companyId, shape(n.children)] : n.companyId));

describe('diagramTree', () => {
  it('hangs each company under its ordering company, in list order', () => {
    const tree = diagramTree([pc(1, null, '元請'), pc(2, 1), pc(3, 2, '2次'), pc(4, 1)], []);
    expect(shape(tree)).toEqual([[1, [[2, [3]], 4]]]);
    expect(tree[0].children[0].children[0].depth).toBe(2);
  });

  it('makes a company whose parent is not on the project a root', () => {
    expect(shape(diagramTree([pc(1, null, '元請'), pc(2, 99)], []))).toEqual([1, 2]);
  });

  it('shows every company of a parent loop once, hung from its first member', () => {
    const tree = diagramTree([pc(1, null, '元請'), pc(2, 4), pc(3, 2), pc(4, 3)], []);
    expect(shape(tree)).toEqual([1, [2, [[3, [4]]]]]);
  });

  it('groups the workers by company', () => {
    const tree = diagramTree(
      [pc(1, null, '元請')],
      [
        { worker_id: 1, company_id: 1, last_name: '山田', first_name: '太郎' },
        { worker_id: 2, company_id: null, last_name: '所属', first_name: 'なし' },
      ],
    );
    expect(tree[0].workers).toEqual(['山田 太郎']);
  });
});

describe('loopClosingCompanies', () => {
  it('names the first member of each loop only', () => {
    expect([...loopClosingCompanies([pc(1, null, '元請'), pc(2, 4), pc(3, 2), pc(4, 3), pc(5, 6), pc(6, 5)])]).toEqual([2, 5]);
  });
  it('names nobody without a loop, with a parent outside the project or pointing at itself', () => {
    expect([...loopClosingCompanies([pc(1, null, '元請'), pc(2, 1), pc(3, 99), pc(4, 4)])]).toEqual([]);
  });
});

describe('diagramSize and folding', () => {
  const workers = (n: number, company: number) =>
    Array.from({ length: n }, (_, i) => ({ worker_id: company * 1000 + i, company_id: company, last_name: '作業', first_name: `${i}` }));

  it('counts the companies and workers at every depth', () => {
    const tree = diagramTree([pc(1, null, '元請'), pc(2, 1), pc(3, 2, '2次')], [...workers(2, 1), ...workers(3, 3)]);
    expect(diagramSize(tree)).toEqual({ companies: 3, workers: 5 });
  });

  it.each([
    [5, 20, false],
    [6, 0, true],
    [2, 21, true],
    [8, 30, true],
  ])('%i companies and %i workers: folded %s', (companies, count, folded) => {
    expect(diagramStartsFolded({ companies, workers: count })).toBe(folded);
  });
});
