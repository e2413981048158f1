// Diagram order and organisation table from real project assignments on the test host.
import { beforeAll, describe, expect, it } from 'vitest';
import { getDb } from '../data/connection';
import { createCompany } from '../data/db_companies';
import { assignCompanyToProject, updateProjectCompany } from '../data/db_projects';
import type { ProjectRecord } from '../data/records';
import { useSharedHost } from '../data/testing/hosts';
import { row, seedProject } from '../data/testing/seed';
import { loadSubcontractorOrg } from './subcontractor_org';
import { diagramNodes } from './system_diagram';
import { useNodeFonts } from './testing/node_fonts';
import { pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';
import { FIXTURE_TODAY } from './testing/site_fixture';

beforeAll(() => {
  useSharedHost();
  useNodeFonts();
});

let serial = 0;

/** A project with companies named by letter; parents as letters, or a raw id for a parent that is not assigned. */
async function projectWith(companies: [string, string | number | null][]): Promise<number> {
  serial += 1;
  const tag = `${Date.now().toString(36)}-${serial}`;
  const projectId = await seedProject({ project_name: `体系-${tag}` });
  const ids: Record<string, number> = {};
  for (const [name] of companies) ids[name] = await createCompany({ company_name: name });
  for (const [name] of companies) await assignCompanyToProject(projectId, ids[name], name === companies[0][0] ? '元請' : '1次');
  const db = await getDb();
  for (const [name, parent] of companies) {
    if (parent === null) continue;
    const parentId = typeof parent === 'number' ? parent : ids[parent];
    await db.execute('UPDATE project_companies SET parent_company_id = $1 WHERE project_id = $2 AND company_id = $3', [parentId, projectId, ids[name]]);
  }
  return projectId;
}

describe('diagramNodes', () => {
  it.each<[string, [string, string | number | null][], [string, number][]]>([
    [
      'self parent',
      [
        ['P', null],
        ['S', 'S'],
      ],
      [
        ['P', 0],
        ['S', 0],
      ],
    ],
    [
      'two in a cycle',
      [
        ['P', null],
        ['X', 'Y'],
        ['Y', 'X'],
      ],
      [
        ['P', 0],
        ['X', 0],
        ['Y', 1],
      ],
    ],
    [
      'three in a cycle',
      [
        ['P', null],
        ['X', 'Z'],
        ['Y', 'X'],
        ['Z', 'Y'],
      ],
      [
        ['P', 0],
        ['X', 0],
        ['Y', 1],
        ['Z', 2],
      ],
    ],
    [
      'parent not assigned or deleted',
      [
        ['P', null],
        ['D', 999_999_999],
        ['E', 'D'],
      ],
      [
        ['P', 0],
        ['D', 0],
        ['E', 1],
      ],
    ],
    [
      'normal tree',
      [
        ['P', null],
        ['A', 'P'],
        ['B', 'A'],
        ['C', 'P'],
      ],
      [
        ['P', 0],
        ['A', 1],
        ['B', 2],
        ['C', 1],
      ],
    ],
  ])('%s: each company once, depths as walked', async (_, companies, expected) => {
    const projectId = await projectWith(companies);
    const nodes = await diagramNodes(await getDb(), projectId);
    expect(nodes.map((n) => [n.companyName, n.depth])).toEqual(expected);
    expect(nodes[0]).toMatchObject({ isPrime: true, engineerTitle: '主任技術者' });
  });
});

describe('subcontractor organisation table', () => {
  it('30 companies: 16 rows then 14, page numbers, chief engineer with exclusivity', async () => {
    const projectId = await seedProject({ project_name: `編成-${Date.now().toString(36)}`, start_date: '2026-04-01', end_date: '2027-03-31' });
    let prime = 0;
    for (let i = 0; i < 30; i++) {
      const id = await createCompany({ company_name: `編成社${String(i).padStart(2, '0')}` });
      await assignCompanyToProject(projectId, id, i === 0 ? '元請' : '1次', i === 0 ? null : prime);
      if (i === 0) prime = id;
      if (i === 1) await updateProjectCompany(projectId, id, { chiefEngineer: '主任 一郎', engineerExclusive: '専任' });
      if (i === 2) await updateProjectCompany(projectId, id, { chiefEngineer: '主任 二郎' });
    }
    const project = await row<ProjectRecord>('projects', projectId);
    const path = writeTemp(await loadSubcontractorOrg(await getDb(), project, { today: FIXTURE_TODAY }), 'org.pdf');
    const info = pdfInfo(path);
    expect(info).toEqual({
      pages: 2,
      sizes: [
        [841.89, 595.28],
        [841.89, 595.28],
      ],
    });
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    const numbers = pdfWords(path).filter((w) => w.xMin < 66 && w.xMin > 40 && /^\d+$/.test(w.text));
    expect([1, 2].map((p) => numbers.filter((w) => w.page === p).length)).toEqual([16, 14]);
    const text = pdfText(path);
    expect(text).toContain('1 / 2 ページ');
    expect(text).toContain('主任 一郎（専任）');
    expect(text).toContain('主任 二郎（—）');
    expect(text).toContain('元請: 編成社00');
    expect(text).toContain('2026-04-01');
    renderPages(path, 'org-30');
  });
});
