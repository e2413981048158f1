// Every document the documents tab makes, from a site holding long and odd
// values: a 38-character legal company name, addresses on two lines, 𠮷 and 葛󠄀
// with its variation selector, a 14-digit ID. Each file is read back with
// poppler and checked by qpdf: sound, its fonts embedded, nothing cut.
import { beforeAll, describe, expect, it } from 'vitest';
import { getDb } from '../data/connection';
import { createSiteRecord } from '../data/db_projects';
import type { ProjectRecord } from '../data/records';
import { row } from '../data/testing/seed';
import { useOwnHostForFile } from '../data/testing/hosts';
import { singleDocument } from './document_generators';
import { GENERATED_DOCUMENTS } from './documents_tab_model';
import { FIXTURE_COMPANIES, FIXTURE_PROJECT, FIXTURE_TODAY, seedSiteFixture, type SeededSite } from './testing/site_fixture';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfText, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';

/** 38 characters: 𠮷 is one, and so is 葛 with its variation selector. */
const LEGAL_NAME = '𠮷野葛󠄀飾総合建設工業株式会社グローバルエンジニアリング関東甲信越統括支店本部';
const strip = (s: string) => s.replace(/\s/g, '');

/** Every character of `wanted` appears in `text`, in order, starting where its first does. */
function inOrder(text: string, wanted: string): boolean {
  let at = text.indexOf(wanted.slice(0, 4));
  if (at < 0) return false;
  for (const c of wanted) {
    at = text.indexOf(c, at);
    if (at < 0) return false;
    at += c.length;
  }
  return true;
}

useOwnHostForFile();

let site: SeededSite;
let project: ProjectRecord;

beforeAll(async () => {
  useNodeFonts();
  // Our own company (A) carries the legal name and its two-line address.
  const companies = FIXTURE_COMPANIES.map((c) => (c.key === 'A' ? { ...c, values: { ...c.values, company_name: LEGAL_NAME } } : c));
  site = await seedSiteFixture({ companies });
  project = await row<ProjectRecord>('projects', site.projectId);
  const company = site.companyIds.A;
  await createSiteRecord('vehicles', site.projectId, {
    company_id: company,
    vehicle_name: '𠮷野号',
    plate_number: '品川 500 あ 12-34',
    owner: LEGAL_NAME,
    driver_name: '葛󠄀西 太郎',
  });
  await createSiteRecord('chemicals', site.projectId, { company_id: company, substance_name: '塗料用シンナー', category: '有機溶剤' });
  await createSiteRecord('fire_permits', site.projectId, { company_id: company, work_content: '溶接', fire_type: 'アーク' });
});

it('the legal name is 38 characters', () => {
  expect([...new Intl.Segmenter('ja', { granularity: 'grapheme' }).segment(LEGAL_NAME)]).toHaveLength(38);
});

/** Documents that print the subcontractor's (or our own company's) name somewhere. */
const NAMES_COMPANY = new Set([
  'worker_roster',
  'subcontract_notice',
  'construction_ledger',
  'safety_health_plan',
  'machinery_notice',
  'vehicle_notice',
  'chemical_notice',
  'fire_permit',
  'new_entrant_record',
  'subcontractor_org',
  'system_diagram',
]);

describe('every document of the documents tab, none cut', () => {
  it.each(GENERATED_DOCUMENTS.map((d) => [d.type, d.title] as const))('%s (%s)', async (type) => {
    const db = await getDb();
    const bytes = await singleDocument(db, project, type, { today: FIXTURE_TODAY });
    const path = writeTemp(bytes, `odd-${type}.pdf`);
    renderPages(path, `odd-${type}`, 60, [1, 1]);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    const fonts = pdfFonts(path);
    expect(fonts.length).toBeGreaterThan(0);
    for (const f of fonts) expect([f.emb, f.uni], f.name).toEqual(['yes', 'yes']);
    const text = pdfText(path);
    expect(
      text.split('\n').filter((line) => line.includes('…')),
      `${type}: lines cut with …`,
    ).toEqual([]);
    const flat = strip(text);
    if (NAMES_COMPANY.has(type)) expect(flat, type).toContain(strip(LEGAL_NAME));
    // Where the project's name is printed, all of it is, in order (beside a second column
    // poppler may read its wrapped lines apart).
    if (flat.includes('𠮷野家ビル')) expect(inOrder(flat, strip(String(FIXTURE_PROJECT.project_name))), type).toBe(true);
  });
});
