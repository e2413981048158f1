// The ledger and the re-subcontracting notice give one answer on foreign
// workers for the same company: the assignment's own answer where it is set,
// else read from its assigned workers.
import { beforeAll, describe, expect, it } from 'vitest';
import { getDb } from '../data/connection';
import { assignCompanyToProject, assignWorkerToProject } from '../data/db_projects';
import type { ProjectRecord } from '../data/records';
import { useSharedHost } from '../data/testing/hosts';
import { row, seedCompany, seedProject, seedWorker, uniqueName } from '../data/testing/seed';
import { setFormOption } from './form_options';
import { loadLedgerCompanies } from './ledger';
import { loadNoticeCompanies } from './notice';
import { useNodeFonts } from './testing/node_fonts';
import { pdfText, writeTemp } from './testing/pdf_tools';

const TODAY = '2026-06-01';
let project: ProjectRecord;
const ids: Record<string, number> = {};

useSharedHost();

beforeAll(async () => {
  useNodeFonts();
  setFormOption('subNoticeIncludeForeign', true);
  const db = await getDb();
  const projectId = await seedProject({ project_name: uniqueName('外国人の従事状況工事') });
  const prime = await seedCompany({ company_name: uniqueName('元請建設') });
  await assignCompanyToProject(projectId, prime, '元請');
  const companies: [string, string, string | null][] = [
    // key, the assignment's own answer, the residence status of its one worker
    ['set', '無', '特定技能1号'],
    ['derived', '', '特定技能1号'],
    ['none', '', null],
  ];
  for (const [key, field, status] of companies) {
    const id = await seedCompany({ company_name: uniqueName(`協力${key}`) });
    ids[key] = id;
    await assignCompanyToProject(projectId, id, '1次', prime);
    await db.execute('UPDATE project_companies SET foreign_worker_status = $1 WHERE project_id = $2 AND company_id = $3', [field, projectId, id]);
    const worker = await seedWorker(id, { last_name: '作業', first_name: key, birth_date: '1990-01-01' });
    await assignWorkerToProject(projectId, worker, '作業員', TODAY);
    if (status !== null) await db.execute('INSERT INTO foreign_worker_info (worker_id, residence_status) VALUES ($1, $2)', [worker, status]);
  }
  project = await row<ProjectRecord>('projects', projectId);
});

describe('foreign workers on the ledger and the notice', () => {
  it.each([
    ['the assignment says 無 though a 1号特定技能 worker is assigned', 'set', '無'],
    ['blank, with a 1号特定技能 worker', 'derived', '有'],
    ['blank, without foreign workers', 'none', '無'],
  ])('%s', async (_label, key, expected) => {
    const db = await getDb();
    const ledger = pdfText(writeTemp(await loadLedgerCompanies(db, project, { today: TODAY }), 'ledger-foreign.pdf')).split('\f');
    const page = ledger.find((p) => p.includes(`協力${key}`))!;
    expect(page).toMatch(new RegExp(`外国人建設就労者等の従事状況:\\s*${expected}`, 'u'));
    const notice = pdfText(writeTemp(await loadNoticeCompanies(db, project, { today: TODAY, resubId: ids[key] }), 'notice-foreign.pdf'));
    expect(notice).toMatch(new RegExp(`外国人技能実習生/1号特定技能の従事:?\\s*${expected}`, 'u'));
  });
});
