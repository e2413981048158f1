// The one-company forms' data on the real test host, and the five-document batch with the real generators.
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { getDb } from '../data/connection';
import { createCompany } from '../data/db_companies';
import { assignCompanyToProject } from '../data/db_projects';
import type { ProjectRecord } from '../data/records';
import { useOwnHostForFile } from '../data/testing/hosts';
import { row, seedProject } from '../data/testing/seed';
import { batchDocuments } from './batch';
import { documentGenerator } from './document_generators';
import { setFormOption } from './form_options';
import { bringInCompanyName, loadMachineryNotice, ownCompanyName } from './one_company_forms';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfText, pdfWords, qpdfCheck, writeTemp } from './testing/pdf_tools';
import { FIXTURE_TODAY, seedSiteFixture } from './testing/site_fixture';

let projectId: number;
let a: number;
let b: number;
let unassigned: number;

// The site fixture plants a worker of a deleted company: it stays out of the shared database.
const host = useOwnHostForFile();

beforeAll(async () => {
  useNodeFonts();
  const tag = Date.now().toString(36);
  projectId = await seedProject({ project_name: `持込-${tag}`, start_date: '2026-04-01', end_date: '2027-03-31' });
  a = await createCompany({ company_name: `甲工業-${tag}` });
  b = await createCompany({ company_name: `乙電設-${tag}` });
  unassigned = await createCompany({ company_name: `丙建材-${tag}` });
  await createCompany({ company_name: `自社-${tag}`, is_own_company: 1 });
  await assignCompanyToProject(projectId, a, '元請');
  await assignCompanyToProject(projectId, b, '1次', a);
});

describe('bringInCompanyName', () => {
  it.each<[string, () => Record<string, unknown>[], 'a' | 'own']>([
    ['no records', () => [], 'own'],
    [
      'all of one assigned company',
      () => [
        { company_id: a, name: ' 甲 ' },
        { company_id: a, name: '甲' },
      ],
      'a',
    ],
    [
      'two companies',
      () => [
        { company_id: a, name: '甲' },
        { company_id: b, name: '乙' },
      ],
      'own',
    ],
    ['a company not assigned', () => [{ company_id: unassigned, name: '丙' }], 'own'],
    ['missing company id', () => [{ company_id: null, name: '甲' }, { name: '甲' }], 'own'],
    ['blank name', () => [{ company_id: a, name: '  ' }], 'own'],
  ])('%s', async (_, records, expected) => {
    const db = await getDb();
    const own = await ownCompanyName(db);
    expect(await bringInCompanyName(db, projectId, records(), 'name')).toBe(expected === 'a' ? '甲' : own);
  });
});

describe('machinery notice data', () => {
  it('site fixture: 17 general machines of two companies → 2 pages under the own company, the crane left out', async () => {
    const db = await getDb();
    const seeded = await seedSiteFixture({ suffix: `-machines-${Date.now().toString(36)}` });
    const project = await row<ProjectRecord>('projects', seeded.projectId);
    const path = writeTemp(await loadMachineryNotice(db, project, { today: FIXTURE_TODAY }), 'machinery.pdf');
    expect(pdfInfo(path).pages).toBe(2);
    const text = pdfText(path);
    // Machines of A and B: neither company alone, so the notice names our own company (long, so cut with "…").
    const own = await ownCompanyName(db);
    expect(text).toContain(`持込会社: ${[...own].slice(0, 10).join('')}`);
    expect(text).toContain('電動丸のこ17号');
    expect(text).not.toContain('移動式クレーン');
    // The machine without a period takes the project's.
    expect(text).toContain('2026-04-01 〜 2027-03-31');
  });

  it('no machine → one blank row with the project period', async () => {
    const db = await getDb();
    const empty = await seedProject({ project_name: 'machines-none', start_date: '2026-01-01', end_date: '2026-02-28' });
    const path = writeTemp(await loadMachineryNotice(db, await row<ProjectRecord>('projects', empty), { today: FIXTURE_TODAY }));
    const words = pdfWords(path);
    expect(pdfInfo(path).pages).toBe(1);
    expect(words.some((w) => w.text === '2026-01-01')).toBe(true);
    expect(words.some((w) => w.text === '1')).toBe(true);
  });
});

describe('five-document batch with the real generators', () => {
  it('pages in batch order, Noto Sans embedded once with translations on', async () => {
    const seeded = await seedSiteFixture({ suffix: `-five-${Date.now().toString(36)}` });
    const site = await row<ProjectRecord>('projects', seeded.projectId);
    setFormOption('translationLang', 'en');
    const path = join(host.home, `five-${Date.now().toString(36)}.pdf`);
    const res = await fetch(`${host.base.replace(/\/ipc$/, '')}/__test/dialog`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
      body: JSON.stringify({ answers: [path] }),
    });
    expect(res.ok).toBe(true);
    try {
      const db = await getDb();
      const result = await batchDocuments({
        projectId: site.id,
        projectName: site.project_name,
        generate: documentGenerator(db, site, { today: FIXTURE_TODAY }),
        toast: () => {},
        today: FIXTURE_TODAY,
      });
      expect(result).toMatchObject({
        kind: 'saved',
        included: ['worker_roster', 'subcontract_notice', 'construction_ledger', 'safety_health_plan', 'new_entrant_record'],
      });
      expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
      const pages = pdfText(path).split('\f');
      const firstPageOf = (title: string) => pages.findIndex((p) => p.includes(title));
      const order = ['作業員名簿', '再下請負通知書', '施工体制台帳', '安全衛生計画書', '新規入場者教育記録'].map(firstPageOf);
      expect(order.every((p) => p >= 0)).toBe(true);
      expect([...order].sort((x, y) => x - y)).toEqual(order);
      expect(pdfFonts(path).filter((f) => /NotoSans-/.test(f.name))).toHaveLength(1);
      const rows = await db.select<{ document_type: string }>('SELECT document_type FROM documents WHERE project_id = $1', [site.id]);
      expect(rows).toHaveLength(5);
    } finally {
      setFormOption('translationLang', '');
    }
  });
});
