// A ledger project for request tests: the own company as prime, two
// first-tier companies of one name, a second-tier child under the first, a
// company recorded as a receipt, and a custom document with a template.
import { getDb } from '../../data/connection';
import { createCustomDoc } from '../../data/db_requests';
import { assignCompanyToProject, assignWorkerToProject, updateProjectCompany } from '../../data/db_projects';
import { saveForeignWorkerInfo, createQualification } from '../../data/db_companies';
import { seedCompany, seedProject, seedWorker, uniqueName } from '../../data/testing/seed';

export interface RequestProject {
  projectId: number;
  projectName: string;
  primeId: number;
  firstA: number;
  firstB: number;
  child: number;
  receipt: number;
  customDocId: number;
  firstName: string;
}

/** A tiny real .xlsx would do, but the kit only copies the bytes: any content shows the copy. */
export const TEMPLATE_BYTES = new TextEncoder().encode('独自様式の中身');

function base64(bytes: Uint8Array): string {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s);
}

export async function seedRequestProject(): Promise<RequestProject> {
  const projectName = uniqueName('見本ビル新築工事');
  const projectId = await seedProject({
    project_name: projectName,
    client_name: '見本不動産',
    site_address: '東京都千代田区1-1',
    start_date: '2026-04-01',
    end_date: '2027-03-31',
    public_works: 1,
    building_ichishiki: 0,
    contract_amount: 300000000,
    site_agent: '現場 太郎',
  });
  const db0 = await getDb();
  await db0.execute("UPDATE projects SET submit_to = '現場事務所' WHERE id = $1", [projectId]);
  const primeId = await seedCompany({ company_name: uniqueName('元請建設'), is_own_company: 1, phone: '03-0000-0000', license_number: '大臣（特-1）第1号' });
  const firstName = uniqueName('見本工業');
  const firstA = await seedCompany({ company_name: firstName });
  const firstB = await seedCompany({ company_name: firstName });
  const child = await seedCompany({ company_name: uniqueName('孫請設備') });
  const receipt = await seedCompany({ company_name: uniqueName('受領のみ') });
  await assignCompanyToProject(projectId, primeId, '元請');
  await assignCompanyToProject(projectId, firstA, '1次', primeId, 50000000);
  await assignCompanyToProject(projectId, firstB, '1次', primeId, 30000000);
  await assignCompanyToProject(projectId, child, '2次', firstA, 5000000);
  await assignCompanyToProject(projectId, receipt, '1次', primeId, 0);
  await updateProjectCompany(projectId, firstA, {
    workContent: '鉄筋工事',
    contractDate: '2026-03-20',
    workStartDate: '2026-04-10',
    workEndDate: '2026-09-30',
  });
  for (const [last, first] of [
    ['山田', '太郎'],
    ['安藤', '花子'],
  ]) {
    const w = await seedWorker(firstA, { last_name: last, first_name: first });
    await assignWorkerToProject(projectId, w);
    await createQualification({ worker_id: w, qualification_name: '玉掛け技能講習', qualification_type: '技能講習', acquired_date: '2010-04-01' });
  }
  const foreign = await seedWorker(firstA, { last_name: 'NGUYEN', first_name: 'AN' });
  await assignWorkerToProject(projectId, foreign);
  await saveForeignWorkerInfo(foreign, { nationality: 'ベトナム', residence_status: '特定技能1号' });
  const retired = await seedWorker(firstA, { last_name: '退職', first_name: '者', retired_at: '2020-01-01' });
  await assignWorkerToProject(projectId, retired);
  await assignWorkerToProject(projectId, await seedWorker(child, { last_name: '孫', first_name: '一郎' }));
  const db = await getDb();
  await db.execute(
    "INSERT INTO submission_requests (request_id, record_kind, project_id, company_id, status, due_date, request_json) VALUES ($1, 'receipt', $2, $3, 'complete', '', '')",
    [uniqueName('receipt-'), projectId, receipt],
  );
  const customDocId = await createCustomDoc({
    title: '新規入場者アンケート',
    what: '全員分',
    target: 'worker',
    defaultOn: true,
    templateName: 'アンケート様式.xlsx',
    templateData: base64(TEMPLATE_BYTES),
  });
  return { projectId, projectName, primeId, firstA, firstB, child, receipt, customDocId, firstName };
}
