// Test-only: a project as the import of received documents meets it: a prime,
// one first-tier company, the document folder set, and (when asked) the
// request the company answers and the prime's checklist.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { getDb } from '../../data/connection';
import { assignCompanyToProject } from '../../data/db_projects';
import { getProjectRequests, saveRequest } from '../../data/db_requests';
import type { ProjectRecord, SubmissionRequestRecord } from '../../data/records';
import { seedCompany, seedProject, uniqueName } from '../../data/testing/seed';
import type { ExternalChecklistRow } from '../../exchange/external_types';
import { buildCompanyRequest, loadRequestProjectData, requesterFor } from '../../exchange/request_workflow';

export interface ReceivingSite {
  project: ProjectRecord;
  primeName: string;
  firstName: string;
  firstId: number;
  /** The first-tier company's request; an empty record when none was asked for. */
  row: SubmissionRequestRecord;
  folder: string;
}

export interface ReceivingSiteOptions {
  /** The folder under which the project's document folder is made. */
  root: string;
  today: string;
  withRequest?: boolean;
  checklist?: readonly ExternalChecklistRow[];
  projectName?: string;
  companyName?: string;
}

export async function seedReceivingSite(o: ReceivingSiteOptions): Promise<ReceivingSite> {
  const projectId = await seedProject({
    project_name: uniqueName(o.projectName ?? '受領テスト工事'),
    contract_amount: 300000000,
    start_date: '2026-04-01',
    end_date: '2027-03-31',
  });
  const primeName = uniqueName('大手建設株式会社');
  const primeId = await seedCompany({ company_name: primeName, is_own_company: 1 });
  const firstName = `${uniqueName(o.companyName ?? '山田建設')}株式会社`;
  const firstId = await seedCompany({ company_name: firstName });
  await assignCompanyToProject(projectId, primeId, '元請');
  await assignCompanyToProject(projectId, firstId, '1次', primeId, 50000000);
  const folder = join(o.root, `out-${projectId}`);
  mkdirSync(folder, { recursive: true });
  const db = await getDb();
  await db.execute('UPDATE projects SET doc_folder = $1 WHERE id = $2', [folder, projectId]);
  const checklist = o.checklist ?? [];
  if (checklist.length > 0) await db.execute('UPDATE projects SET foreign_checklist_json = $1 WHERE id = $2', [JSON.stringify(checklist), projectId]);
  let row = {} as SubmissionRequestRecord;
  if (o.withRequest ?? true) {
    const reqs = await loadRequestProjectData(projectId);
    const company = reqs.determination.companies.find((c) => c.companyId === firstId)!;
    const request = await buildCompanyRequest({ reqs, company, party: requesterFor(reqs), today: o.today });
    await saveRequest({ requestId: request.request_id, projectId, companyId: firstId, dueDate: '', requestJson: JSON.stringify(request) });
    row = (await getProjectRequests(projectId)).find((r) => r.company_id === firstId)!;
  }
  const project = (await db.select<ProjectRecord>('SELECT * FROM projects WHERE id = $1', [projectId]))[0];
  return { project, primeName, firstName, firstId, row, folder };
}
