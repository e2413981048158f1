// Companies, workers and their data through the real host.
import { beforeAll, describe, expect, test } from 'vitest';
import { getDb } from './connection';
import {
  createCompany,
  createQualification,
  createWorker,
  deleteCompany,
  deleteWorker,
  getCompanies,
  getCompanyDeletionImpact,
  getForeignWorkerInfo,
  getQualifications,
  getWorkers,
  saveForeignWorkerInfo,
  updateCompany,
  updateWorker,
} from './db_companies';
import { assignCompanyToProject, assignWorkerToProject, createMachine, createSiteRecord } from './db_projects';
import { addRequestAttachment, saveRequest, setItemStatus } from './db_requests';
import type { CompanyRecord, WorkerRecord } from './records';
import { count, row, seedCompany, seedProject, seedWorker, uniqueName, withTrigger } from './testing/seed';
import { useSharedHost } from './testing/hosts';

beforeAll(() => useSharedHost());

async function ownCompanyIds(): Promise<number[]> {
  const db = await getDb();
  return (await db.select<{ id: number }>('SELECT id FROM companies WHERE is_own_company = 1 ORDER BY id')).map((r) => r.id);
}

describe('the own company', () => {
  test('saving one as own leaves exactly one own; saving another unmarked leaves the flag alone', async () => {
    const a = await seedCompany({ is_own_company: true });
    expect(await ownCompanyIds()).toEqual([a]);
    const b = await seedCompany({ is_own_company: 1 });
    expect(await ownCompanyIds()).toEqual([b]);

    const aRow = await row<CompanyRecord>('companies', a);
    await updateCompany(a, { ...aRow, is_own_company: 1 });
    expect(await ownCompanyIds()).toEqual([a]);

    const bRow = await row<CompanyRecord>('companies', b);
    await updateCompany(b, { ...bRow, company_name: `${bRow.company_name}改`, is_own_company: 0 });
    expect(await ownCompanyIds()).toEqual([a]);
    expect((await row<CompanyRecord>('companies', b)).company_name).toBe(`${bRow.company_name}改`);
  });

  test.each([
    ['a new own company', 'INSERT'],
    ['an existing company saved as own', 'UPDATE'],
  ])('when the write of %s fails, the old own company keeps its flag and the next write succeeds', async (_label, event) => {
    const own = await seedCompany({ is_own_company: 1 });
    const other = await seedCompany();
    const refused = uniqueName('拒否');
    await withTrigger(
      'test_refuse_company',
      `CREATE TRIGGER test_refuse_company BEFORE ${event} ON companies WHEN NEW.company_name = '${refused}' ` +
        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END",
      async () => {
        const attempt =
          event === 'INSERT'
            ? createCompany({ company_name: refused, representative: '', is_own_company: 1 })
            : updateCompany(other, { company_name: refused, representative: '', is_own_company: 1 });
        await expect(attempt).rejects.toMatch(/refused by test/);
      },
    );
    expect(await ownCompanyIds()).toEqual([own]);
    // No transaction was left holding the write lock.
    const next = await seedCompany({ is_own_company: 1 });
    expect(await ownCompanyIds()).toEqual([next]);
  });
});

describe('companies', () => {
  test('values are stored as typed: business ids as digits, SQL-looking and long text verbatim, never the earlier insurance column', async () => {
    const name = `'); DROP TABLE companies; -- ${uniqueName('')}`;
    const long = '長'.repeat(100_000);
    const id = await createCompany({
      company_name: name,
      representative: '',
      address: long,
      ccus_jigyousha_id: '１２３４-5678-9012-34',
      license_expiry: '令和8年4月1日',
      fiscal_month: 3,
      labor_insurance_number: '555',
    } as never);
    const stored = await row<CompanyRecord>('companies', id);
    expect(stored).toMatchObject({
      company_name: name,
      ccus_jigyousha_id: '12345678901234',
      license_expiry: '令和8年4月1日',
      fiscal_month: '3',
      labor_insurance_number: '',
      is_own_company: 0,
      phone: '',
    });
    expect(stored.address).toHaveLength(100_000);
    expect((await getCompanies()).some((c) => c.id === id)).toBe(true);
  });
});

describe('workers', () => {
  test.each([
    [{}, { employment_insurance: 1, kentaikyo: 0, chutaikyo: 0 }],
    [
      { employment_insurance: 0, kentaikyo: 1, chutaikyo: true },
      { employment_insurance: 0, kentaikyo: 1, chutaikyo: 1 },
    ],
    [
      { ccus_id: '１２３４ ５６７８ ９０１２ ３４', ccus_level: 'レベル３', retired_at: ' 2026-03-31 ', insurance_exempt_reason: ' 役員 ' },
      { ccus_id: '12345678901234', ccus_level: '3', retired_at: '2026-03-31', insurance_exempt_reason: '役員' },
    ],
    [
      { ccus_level: '5', birth_date: 'S60.6.1' },
      { ccus_level: '', birth_date: 'S60.6.1' },
    ],
  ])('createWorker %o stores %o', async (input, expected) => {
    const company = await seedCompany();
    const id = await seedWorker(company, input);
    expect(await row('workers', id)).toMatchObject(expected);
  });

  test('updateWorker rewrites the 26 columns and the listing carries the employer name', async () => {
    const company = await seedCompany();
    const other = await seedCompany();
    const id = await seedWorker(company, { occupation: '鳶' });
    const before = await row<WorkerRecord>('workers', id);
    await updateWorker(id, { ...before, company_id: other, occupation: '', ccus_level: 'Lv2' });
    const after = await row<WorkerRecord>('workers', id);
    expect(after).toMatchObject({ company_id: other, occupation: '', ccus_level: '2', last_name: before.last_name });
    const listed = (await getWorkers()).find((w) => w.id === id)!;
    expect(listed.company_name).toBe((await row<CompanyRecord>('companies', other)).company_name);
  });

  test('a worker of a company that does not exist is refused', async () => {
    await expect(createWorker({ company_id: 99_999_999, last_name: 'x', first_name: 'y', birth_date: '1990-01-01' })).rejects.toMatch(/FOREIGN KEY/);
  });

  test('qualifications by name; foreign-worker data saved twice stays one row', async () => {
    const worker = await seedWorker(await seedCompany());
    await createQualification({ worker_id: worker, qualification_name: '足場の組立て等作業主任者', expiry_date: '' });
    await createQualification({ worker_id: worker, qualification_name: '玉掛け技能講習' });
    expect((await getQualifications(worker)).map((q) => q.qualification_name)).toEqual(['玉掛け技能講習', '足場の組立て等作業主任者']);

    expect(await getForeignWorkerInfo(worker)).toBeNull();
    await saveForeignWorkerInfo(worker, { nationality: 'ベトナム', ccus_id: '１２３' });
    await saveForeignWorkerInfo(worker, { nationality: 'フィリピン', residence_expiry: '2027-01-31' });
    const info = (await getForeignWorkerInfo(worker))!;
    expect(info).toMatchObject({ nationality: 'フィリピン', residence_expiry: '2027-01-31', ccus_id: '' });
    expect(await count('SELECT * FROM foreign_worker_info WHERE worker_id = $1', [worker])).toBe(1);
  });
});

/** A company with everything that can hang on it, in one project with a sub-contractor below it. */
async function companyWithEverything() {
  const db = await getDb();
  const company = await seedCompany();
  const sub = await seedCompany();
  const project = await seedProject();
  const worker = await seedWorker(company);
  const keptWorker = await seedWorker(sub);
  await createQualification({ worker_id: worker, qualification_name: '職長教育' });
  await createQualification({ worker_id: worker, qualification_name: '玉掛け' });
  await saveForeignWorkerInfo(worker, { nationality: 'ベトナム' });
  await assignCompanyToProject(project, company, '1次');
  await assignCompanyToProject(project, sub, '2次', company);
  await assignWorkerToProject(project, worker);
  await assignWorkerToProject(project, keptWorker);
  const requestId = uniqueName('REQ-');
  await saveRequest({ requestId, projectId: project, companyId: company, dueDate: '2026-06-01', requestJson: '{}' });
  await setItemStatus({ requestId, itemKey: 'roster', docKey: 'roster', label: '名簿', status: 'pending' });
  await addRequestAttachment({ requestId, docKey: 'roster', fileName: 'a.pdf', filePath: '/tmp/a.pdf', fileSize: 10, sha256: 'x', itemKey: 'roster' });
  await db.execute("INSERT INTO request_reminders (request_id, sent_on) VALUES ($1, '2026-05-01')", [requestId]);
  const machine = await createMachine(project, { machine_name: 'バックホウ', company_id: company });
  const vehicle = await createSiteRecord('vehicles', project, { vehicle_name: 'バン', company_id: company });
  const fire = await createSiteRecord('fire_permits', project, { work_content: '溶接', company_id: String(company) });
  const handoff = uniqueName('h-');
  await db.execute("INSERT INTO pellumo_handoffs (handoff_id, format, imported_at, item_count) VALUES ($1, 'f', 't', 2)", [handoff]);
  await db.execute(
    "INSERT INTO pellumo_copies (handoff_id, item_id, worker_id, company_id, doc_type, taken_at, file_name, file_path, sha256, file_size) VALUES ($1, 'i1', $2, $3, 'card', 't', 'a.jpg', '/a', 's', 1), ($1, 'i2', NULL, $3, 'card', 't', 'b.jpg', '/b', 's', 1)",
    [handoff, worker, company],
  );
  return { company, sub, project, worker, keptWorker, requestId, machine, vehicle, fire };
}

describe('deletions', () => {
  test('deleteCompany removes its rows child-first, keeps machines and site records without company, and leaves no orphan', async () => {
    const g = await companyWithEverything();
    expect(await getCompanyDeletionImpact(g.company)).toEqual({ workers: 1, qualifications: 2, requests: 1, assignedProjects: 1 });

    await deleteCompany(g.company);

    const db = await getDb();
    expect(await db.select('PRAGMA foreign_key_check')).toEqual([]);
    expect(await count('SELECT * FROM companies WHERE id = $1', [g.company])).toBe(0);
    expect(await count('SELECT * FROM workers WHERE id = $1', [g.worker])).toBe(0);
    for (const table of ['qualifications', 'foreign_worker_info', 'project_workers', 'pellumo_copies']) {
      expect(await count(`SELECT * FROM ${table} WHERE worker_id = $1`, [g.worker])).toBe(0);
    }
    expect(await count('SELECT * FROM pellumo_copies WHERE company_id = $1', [g.company])).toBe(0);
    for (const table of ['request_items', 'request_attachments', 'request_reminders', 'submission_requests']) {
      expect(await count(`SELECT * FROM ${table} WHERE request_id = $1`, [g.requestId])).toBe(0);
    }
    expect(await row('project_machines', g.machine)).toMatchObject({ company_id: null, machine_name: 'バックホウ' });
    expect(await row('project_vehicles', g.vehicle)).toMatchObject({ company_id: null, vehicle_name: 'バン' });
    expect(await row('project_fire_permits', g.fire)).toMatchObject({ company_id: null });
    const subAssignment = (
      await db.select<{ parent_company_id: number | null }>('SELECT parent_company_id FROM project_companies WHERE project_id = $1 AND company_id = $2', [
        g.project,
        g.sub,
      ])
    )[0];
    expect(subAssignment.parent_company_id).toBeNull();
    // The sub-contractor's worker stays assigned.
    expect(await count('SELECT * FROM project_workers WHERE worker_id = $1', [g.keptWorker])).toBe(1);
  });

  test('deleteWorker removes the worker with their data only', async () => {
    const g = await companyWithEverything();
    await deleteWorker(g.worker);
    const db = await getDb();
    expect(await db.select('PRAGMA foreign_key_check')).toEqual([]);
    for (const table of ['qualifications', 'foreign_worker_info', 'project_workers', 'pellumo_copies']) {
      expect(await count(`SELECT * FROM ${table} WHERE worker_id = $1`, [g.worker])).toBe(0);
    }
    // The company's own hand-off copy (no worker) and the company stay.
    expect(await count('SELECT * FROM pellumo_copies WHERE company_id = $1', [g.company])).toBe(1);
    expect(await count('SELECT * FROM companies WHERE id = $1', [g.company])).toBe(1);
  });
});
