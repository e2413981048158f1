// What the documents tab tells and what the documents print speak today's
// interface words: no superseded word of the terminology table, whether the
// site is the sample one or a project still missing its companies. The texts
// are built outside the folding (gap places, printed notes), so each one is
// read where it ends up: the tab's lines as the model gives them, the PDFs
// through poppler.
import { beforeAll, describe, expect, it } from 'vitest';
import { TERMINOLOGY_REPLACEMENTS } from '../core/terminology';
import { describeError } from '../core/errors';
import { getDb } from '../data/connection';
import { assignCompanyToProject, assignWorkerToProject } from '../data/db_projects';
import type { ProjectRecord } from '../data/records';
import { insertSampleData } from '../data/sample_data';
import { row, seedCompany, seedProject, seedWorker } from '../data/testing/seed';
import { useOwnHostForFile } from '../data/testing/hosts';
import { singleDocument } from './document_generators';
import { documentEntry, GENERATED_DOCUMENTS } from './documents_tab_model';
import { loadCcusReport, loadLegalGaps } from './documents_tab_ops';
import { buildListData } from './list_export';
import { renderLedgerPdf } from './ledger';
import { readinessCounts } from './readiness';
import { renderSubcontractorOrgPdf } from './subcontractor_org';
import { renderSystemDiagramPdf } from './system_diagram';
import { useNodeFonts } from './testing/node_fonts';
import { pdfText, writeTemp } from './testing/pdf_tools';

useOwnHostForFile();

const OLD_TERMS = TERMINOLOGY_REPLACEMENTS.map(([from]) => from);

/** The old terms a text still holds (blanks and line breaks of a PDF ignored). */
function oldTermsIn(text: string): string[] {
  const flat = text.replace(/\s/g, '');
  return OLD_TERMS.filter((term) => flat.includes(term));
}

const TODAY = '2026-06-01';

/** The projects read: the sample site, and three that leave each company text to be said. */
const projects = new Map<string, ProjectRecord>();

beforeAll(async () => {
  useNodeFonts();
  await insertSampleData();
  const db = await getDb();
  const sample = await db.select<{ id: number }>("SELECT id FROM projects WHERE project_name LIKE '%【見本】%' ORDER BY id LIMIT 1");
  projects.set('sample site', await row<ProjectRecord>('projects', sample[0].id));

  const empty = await seedProject({ project_name: '会社のまだいない工事' });
  projects.set('no companies', await row<ProjectRecord>('projects', empty));

  // A worker and no specified-skilled foreigner: the entry notice prints where to enter one.
  const primeOnly = await seedProject({ project_name: '元請だけの工事' });
  const prime = await seedCompany({ company_name: '単独建設株式会社' });
  await assignCompanyToProject(primeOnly, prime, '元請');
  await assignWorkerToProject(primeOnly, await seedWorker(prime, { last_name: '単独', first_name: '一郎' }), '作業員', TODAY);
  projects.set('a prime and no subcontractor', await row<ProjectRecord>('projects', primeOnly));

  const subOnly = await seedProject({ project_name: '下請だけの工事' });
  await assignCompanyToProject(subOnly, await seedCompany({ company_name: '協力工業株式会社' }), '1次');
  projects.set('a subcontractor and no prime', await row<ProjectRecord>('projects', subOnly));
});

const CASES = ['sample site', 'no companies', 'a prime and no subcontractor', 'a subcontractor and no prime'];

describe('no superseded interface word', () => {
  it.each(CASES)('%s: the documents tab lines', async (name) => {
    const project = projects.get(name)!;
    const db = await getDb();
    const ctx = {
      readiness: await readinessCounts(db, project.id, TODAY),
      savedThisVisit: new Set<string>(),
      inHistory: new Set<string>(),
      ccus: { status: 'ready' as const, result: await loadCcusReport(project) },
      legal: { status: 'ready' as const, result: await loadLegalGaps(project) },
    };
    const said: string[] = [];
    for (const doc of GENERATED_DOCUMENTS) {
      const entry = documentEntry(doc.type, ctx);
      said.push(doc.title, ...(entry.needs === null ? [] : [entry.needs]), ...entry.needMessages, ...entry.lines);
    }
    // The gap list names each place as the tab shows it beside the item.
    for (const gap of ctx.legal.result.issues) said.push(`${gap.item}（入力: ${gap.where}）`);
    expect(said.length).toBeGreaterThan(GENERATED_DOCUMENTS.length);
    expect(said.filter((line) => oldTermsIn(line).length > 0)).toEqual([]);
  });

  it.each(CASES)('%s: every printed document', async (name) => {
    const project = projects.get(name)!;
    const db = await getDb();
    const found: string[] = [];
    for (const doc of GENERATED_DOCUMENTS) {
      let text: string;
      try {
        const bytes = await singleDocument(db, project, doc.type, { today: TODAY });
        text = pdfText(writeTemp(bytes, `words-${doc.type}.pdf`));
      } catch (e) {
        // A document that cannot be made says why, in the same words.
        text = describeError(e);
      }
      for (const term of oldTermsIn(text)) found.push(`${doc.type}: ${term}`);
    }
    expect(found).toEqual([]);
  });
});

// The forms drawn for a project without companies (the documents tab asks for
// companies first, so these pages are reached only by a caller of its own).
const EMPTY_FORMS: readonly (readonly [string, () => Promise<Uint8Array>])[] = [
  ['ledger', () => renderLedgerPdf('工事', '', '', '', '', 0, [], '', NO_OFFICES, { today: TODAY })],
  ['system diagram', () => renderSystemDiagramPdf('工事', [], { today: TODAY })],
  ['subcontractor table', () => renderSubcontractorOrgPdf('工事', '', [], { today: TODAY })],
];
const NO_OFFICES = { clientAddress: '', contractOffice: { name: '', address: '' }, subcontractOffice: { name: '', address: '' } };

it.each(EMPTY_FORMS)('the %s without companies', async (name, render) => {
  const text = pdfText(writeTemp(await render(), `words-empty-${name.replace(/ /g, '-')}.pdf`));
  expect(text.replace(/\s/g, '')).toContain('登録されていません');
  expect(oldTermsIn(text)).toEqual([]);
});

describe('the exported lists', () => {
  it.each(['companies', 'workers', 'qualifications'] as const)('%s: title and file name', async (type) => {
    const list = await buildListData(type);
    expect(oldTermsIn(`${list.title} ${list.filenameBase}`)).toEqual([]);
  });
});
