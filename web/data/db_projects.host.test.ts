// Projects, assignments, machines and site records through the real host.
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { getDb } from './connection';
import { updateCompany } from './db_companies';
import {
  assignCompanyToProject,
  assignWorkerToProject,
  createMachine,
  createProject,
  createSiteRecord,
  deleteProject,
  deleteSiteRecord,
  duplicateProject,
  getCompanyRemovalImpact,
  getProjectCompanies,
  getProjectMachines,
  getProjectWorkers,
  getProjects,
  getSiteRecords,
  primeRequestId,
  removeCompanyFromProject,
  updateMachine,
  updateProject,
  updateProjectCompany,
  updateProjectConditions,
  updateProjectKeeping,
  updateProjectRequestSettings,
  updateSiteRecord,
} from './db_projects';
import { addRequestAttachment, saveRequest, setItemStatus } from './db_requests';
import { todayIso } from './dates';
import type { CompanyRecord, ProjectRecord } from './records';
import { notRetiredSql } from './retirement';
import { count, row, seedCompany, seedProject, seedWorker, uniqueName, withTrigger } from './testing/seed';
import { useSharedHost } from './testing/hosts';

beforeAll(() => useSharedHost());
afterEach(() => vi.restoreAllMocks());

/** The SQL plugin calls made while `fn` runs. */
async function sqlCallsDuring(fn: () => Promise<unknown>): Promise<string[]> {
  await getDb();
  const spy = vi.spyOn(globalThis, 'fetch');
  spy.mockClear();
  let calls: string[];
  try {
    await fn();
  } finally {
    calls = spy.mock.calls.map(([url]) => decodeURIComponent(String(url).split('/').pop() ?? ''));
    spy.mockRestore();
  }
  return calls.filter((c) => c.startsWith('plugin:sql'));
}

const SENTINEL = '2000-01-01 00:00:00';

describe('projects', () => {
  test('createProject: amounts as numbers, conditions as 1/0/NULL, site id as digits, status active', async () => {
    const id = await createProject({
      project_name: uniqueName('工事'),
      contract_amount: '１，２００，０００円',
      public_works: '1',
      building_ichishiki: false,
      important_facility: 'どちらでも',
      ccus_site_id: 'No.1234-5678-9012-34',
    });
    expect(await row<ProjectRecord>('projects', id)).toMatchObject({
      contract_amount: 1_200_000,
      public_works: 1,
      building_ichishiki: 0,
      important_facility: null,
      ccus_site_id: '12345678901234',
      status: 'active',
      foreign_checklist_json: '[]',
    });
    expect((await getProjects())[0].id).toBe(id);
  });

  test('text where the amount belongs is refused in Japanese, and nothing is stored', async () => {
    const name = uniqueName('工事');
    await expect(createProject({ project_name: name, contract_amount: '百万円' })).rejects.toThrow('契約金額は数値で入力してください（百万円）');
    expect(await count('SELECT * FROM projects WHERE project_name = $1', [name])).toBe(0);
  });

  test('updates: the full form, the conditions, the request settings', async () => {
    const id = await seedProject({ site_agent: '前任', contract_amount: 5 });
    const before = await row<ProjectRecord>('projects', id);
    await updateProject(id, { ...before, site_agent: '後任', status: undefined });
    await updateProjectConditions(id, { public_works: 0, building_ichishiki: true, important_facility: null });
    await updateProjectRequestSettings(id, { submit_to: '元請事務所', request_email: 'a@example.jp' });
    expect(await row<ProjectRecord>('projects', id)).toMatchObject({
      site_agent: '後任',
      status: 'active',
      contract_amount: 5,
      public_works: 0,
      building_ichishiki: 1,
      important_facility: null,
      submit_to: '元請事務所',
      request_person: '',
      request_email: 'a@example.jp',
    });
  });

  test('updateProjectKeeping writes only the keys present; none present sends no statement', async () => {
    const db = await getDb();
    const id = await seedProject();
    await db.execute("UPDATE projects SET doc_folder = '/old', keeping_method = 'paper', updated_at = $1 WHERE id = $2", [SENTINEL, id]);

    expect(await sqlCallsDuring(() => updateProjectKeeping(id, {}))).toEqual([]);
    expect(await sqlCallsDuring(() => updateProjectKeeping(id, { doc_folder: undefined, handover_date: undefined }))).toEqual([]);
    expect((await row<ProjectRecord>('projects', id)).updated_at).toBe(SENTINEL);

    expect(await sqlCallsDuring(() => updateProjectKeeping(id, { handover_date: '2026-03-31', new_housing: true }))).toEqual(['plugin:sql|execute']);
    expect(await row<ProjectRecord>('projects', id)).toMatchObject({
      doc_folder: '/old',
      keeping_method: 'paper',
      handover_date: '2026-03-31',
      new_housing: 1,
    });
    expect((await row<ProjectRecord>('projects', id)).updated_at).not.toBe(SENTINEL);
  });
});

describe('assignments', () => {
  test('assigning twice keeps the first row and its snapshot; reads go through the snapshot', async () => {
    const db = await getDb();
    const project = await seedProject();
    const company = await seedCompany({ insurance_number: '111' });
    const original = await row<CompanyRecord>('companies', company);
    await assignCompanyToProject(project, company, '1次', null, 300);
    await updateCompany(company, { ...original, company_name: `${original.company_name}（新）`, insurance_number: '222' });
    await assignCompanyToProject(project, company, '2次', null, 999);

    const rows = await db.select<{ role: string; contract_amount: number; company_snapshot: string }>(
      'SELECT role, contract_amount, company_snapshot FROM project_companies WHERE project_id = $1',
      [project],
    );
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ role: '1次', contract_amount: 300 });
    const snapshot = JSON.parse(rows[0].company_snapshot);
    expect(snapshot).toMatchObject({ company_name: original.company_name, insurance_number: '111', _recorded_at: todayIso() });

    // Read through the snapshot: the name of the time of assignment; without a snapshot: the live name.
    expect((await getProjectCompanies(project))[0]).toMatchObject({ company_name: original.company_name, insurance_number: '111', role: '1次' });
    await db.execute("UPDATE project_companies SET company_snapshot = '' WHERE project_id = $1", [project]);
    expect((await getProjectCompanies(project))[0]).toMatchObject({ company_name: `${original.company_name}（新）`, insurance_number: '222' });
  });

  test('a snapshot given at insert is kept', async () => {
    const db = await getDb();
    const project = await seedProject();
    const prime = await seedCompany();
    const first = await seedCompany();
    await assignCompanyToProject(project, prime, '元請');
    await db.execute("INSERT INTO project_companies (project_id, company_id, role, company_snapshot) VALUES ($1, $2, '1次', $3)", [
      project,
      first,
      JSON.stringify({ company_name: '記録の名前' }),
    ]);
    const listed = await getProjectCompanies(project);
    expect(listed.map((r) => r.role)).toEqual(['元請', '1次']);
    expect(listed[1].company_name).toBe('記録の名前');
  });

  test('companies come in tier order — the prime first, tiers by number — and in assignment order within a tier', async () => {
    const project = await seedProject();
    // Assigned deliberately out of order: text order would put 10次, 1次 and 2次 before 元請.
    const assignments: [string, string][] = [
      ['二次の会社A', '2次'],
      ['十次の会社', '10次'],
      ['一次の会社A', '1次'],
      ['元請の会社', '元請'],
      ['次数なしの会社', ''],
      ['二次の会社B', '２次'],
      ['一次の会社B', '1次'],
    ];
    const stored = new Map<string, string>();
    for (const [label, role] of assignments) {
      const name = uniqueName(label);
      stored.set(name, label);
      await assignCompanyToProject(project, await seedCompany({ company_name: name }), role);
    }
    const listed = await getProjectCompanies(project);
    expect(listed.map((r) => stored.get(String(r.company_name)))).toEqual([
      '元請の会社',
      '一次の会社A',
      '一次の会社B',
      '二次の会社A',
      '二次の会社B',
      '十次の会社',
      '次数なしの会社',
    ]);
  });

  test('updateProjectCompany sets only the keys present; an empty patch sends nothing', async () => {
    const project = await seedProject();
    const parent = await seedCompany();
    const company = await seedCompany();
    await assignCompanyToProject(project, company, '2次', parent, 100);
    const read = async () =>
      (await getDb()).select<Record<string, unknown>>('SELECT * FROM project_companies WHERE project_id = $1 AND company_id = $2', [project, company]);

    expect(await sqlCallsDuring(() => updateProjectCompany(project, company, {}))).toEqual([]);
    expect(await sqlCallsDuring(() => updateProjectCompany(project, company, { role: undefined }))).toEqual([]);

    expect(await sqlCallsDuring(() => updateProjectCompany(project, company, { managerEngineer: '主任 一郎', contractAmount: '2,500' }))).toEqual([
      'plugin:sql|execute',
    ]);
    expect((await read())[0]).toMatchObject({
      manager_engineer: '主任 一郎',
      contract_amount: 2500,
      role: '2次',
      parent_company_id: parent,
      chief_engineer: '',
    });

    await updateProjectCompany(project, company, { parentCompanyId: null, siteAgentAuthority: "'; DELETE FROM projects; --" });
    expect((await read())[0]).toMatchObject({ parent_company_id: null, manager_engineer: '主任 一郎', site_agent_authority: "'; DELETE FROM projects; --" });
  });

  test('removing a company: impact counts, children lose their parent, workers only on request, records stay', async () => {
    const project = await seedProject();
    const company = await seedCompany();
    const child = await seedCompany();
    const worker = await seedWorker(company);
    await assignCompanyToProject(project, company, '1次');
    await assignCompanyToProject(project, child, '2次', company);
    await assignWorkerToProject(project, worker);
    await createMachine(project, { machine_name: 'クレーン', company_id: company });
    await createSiteRecord('chemicals', project, { substance_name: '塗料', company_id: company });

    const childName = (await row<CompanyRecord>('companies', child)).company_name;
    expect(await getCompanyRemovalImpact(project, company)).toEqual({ children: [childName], workers: 1, records: 2 });

    await removeCompanyFromProject(project, company);
    expect(await count('SELECT * FROM project_workers WHERE project_id = $1', [project])).toBe(1);
    expect(await count('SELECT * FROM project_companies WHERE project_id = $1 AND parent_company_id IS NULL', [project])).toBe(1);
    expect(await count('SELECT * FROM project_machines WHERE project_id = $1 AND company_id = $2', [project, company])).toBe(1);

    await assignCompanyToProject(project, company, '1次');
    await removeCompanyFromProject(project, company, { withWorkers: true });
    expect(await count('SELECT * FROM project_workers WHERE project_id = $1', [project])).toBe(0);
  });

  test('project workers carry the worker, the employer and whether it is the own company', async () => {
    const project = await seedProject();
    const company = await seedCompany();
    const worker = await seedWorker(company, { blood_type: 'A', retired_at: '2030-01-01' });
    await assignWorkerToProject(project, worker, undefined, '2026-04-01');
    await assignWorkerToProject(project, worker, '職長', '2026-05-01');
    const rows = await getProjectWorkers(project);
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({
      worker_id: worker,
      assigned_date: '2026-04-01',
      role_in_project: '作業員',
      blood_type: 'A',
      retired_at: '2030-01-01',
      company_name: (await row<CompanyRecord>('companies', company)).company_name,
      company_is_own: 0,
    });
  });
});

describe('machines and site records', () => {
  test('text is trimmed and the bringing company follows the id rule', async () => {
    const project = await seedProject();
    const company = await seedCompany();
    const id = await createMachine(project, { machine_name: '  バックホウ ', machine_kind: ' 車両系建設機械 ', company_id: String(company) });
    expect(await row('project_machines', id)).toMatchObject({ machine_name: 'バックホウ', machine_kind: '車両系建設機械', company_id: company, operator: '' });
    await updateMachine(id, { machine_name: 'バックホウ', company_id: '1.5' });
    expect(await row('project_machines', id)).toMatchObject({ company_id: null, machine_kind: '' });
    expect((await getProjectMachines(project)).map((m) => m.company_name)).toEqual([null]);
  });

  test('site records: every field of the kind as trimmed text, read back with the company name', async () => {
    const project = await seedProject();
    const company = await seedCompany();
    const id = await createSiteRecord('vehicles', project, { vehicle_name: ' ライトバン ', route: '自宅 → 現場', company_id: company, unknown_field: 'x' });
    const [stored] = await getSiteRecords('vehicles', project);
    expect(stored).toMatchObject({ id, vehicle_name: 'ライトバン', route: '自宅 → 現場', plate_number: '', company_id: company });
    expect(stored.company_name).toBe((await row<CompanyRecord>('companies', company)).company_name);
    expect('unknown_field' in stored).toBe(false);

    await updateSiteRecord('vehicles', id, { vehicle_name: 'トラック', company_id: '' });
    expect(await row('project_vehicles', id)).toMatchObject({ vehicle_name: 'トラック', route: '', company_id: null });
    await deleteSiteRecord('vehicles', id);
    expect(await getSiteRecords('vehicles', project)).toEqual([]);
  });

  test.each(['trucks', 'project_vehicles', "vehicles'; --"])('an undefined kind %s is refused', async (kind) => {
    await expect(getSiteRecords(kind, 1)).rejects.toThrow(`不明な届出の種類: ${kind}`);
    await expect(createSiteRecord(kind, 1, {})).rejects.toThrow(`不明な届出の種類: ${kind}`);
  });
});

describe('notRetiredSql on the host', () => {
  test('selects empty and valid future dates only, including against impossible dates', async () => {
    const company = await seedCompany();
    const today = '2026-05-15';
    const cases: [string, boolean][] = [
      ['', true],
      ['2026-05-16', true],
      ['2026-05-15', false],
      ['2026/05/16', false],
      ['2026-02-30', false],
      ['2027-02-29', false],
      ['2028-02-29', true],
    ];
    const ids = new Map<number, boolean>();
    for (const [retired, active] of cases) ids.set(await seedWorker(company, { retired_at: retired }), active);
    const db = await getDb();
    const selected = await db.select<{ id: number }>(`SELECT w.id FROM workers w WHERE w.company_id = $1 AND ${notRetiredSql('w', today)}`, [company]);
    expect(selected.map((r) => r.id).sort((a, b) => a - b)).toEqual([...ids].filter(([, a]) => a).map(([id]) => id));
  });
});

/** A project with companies, workers (one retired), machines, site records, requests, documents and hand-off rows. */
async function projectWithEverything() {
  const db = await getDb();
  const project = await seedProject({ client_name: '発注者', contract_amount: 1000, public_works: 1, ccus_site_id: '12345678901234' });
  await updateProjectKeeping(project, { doc_folder: '/docs', keeping_method: 'data' });
  await updateProjectRequestSettings(project, { submit_to: '提出先' });
  const prime = await seedCompany();
  const sub = await seedCompany();
  await assignCompanyToProject(project, prime, '元請');
  await assignCompanyToProject(project, sub, '1次', prime, 500);
  await updateProjectCompany(project, sub, { managerEngineer: '技術 太郎' });
  const active = await seedWorker(sub);
  const retired = await seedWorker(sub, { retired_at: '2020-01-01' });
  await assignWorkerToProject(project, active, '職長', '2025-01-01');
  await assignWorkerToProject(project, retired);
  await createMachine(project, { machine_name: 'クレーン', company_id: sub });
  await createSiteRecord('vehicles', project, { vehicle_name: 'バン', company_id: sub });
  await createSiteRecord('chemicals', project, { substance_name: '塗料' });
  await createSiteRecord('fire_permits', project, { work_content: '溶接' });
  const requestId = uniqueName('REQ-');
  await saveRequest({ requestId, projectId: project, companyId: sub, requestJson: '{}' });
  await setItemStatus({ requestId, itemKey: 'k', docKey: 'k', label: 'k', status: 'received' });
  await db.execute("INSERT INTO request_reminders (request_id, sent_on) VALUES ($1, '2026-01-01')", [requestId]);
  await addRequestAttachment({ requestId, docKey: 'k', fileName: 'f', filePath: '/f', fileSize: 1, sha256: '' });
  const prime_id = primeRequestId(project);
  await setItemStatus({ requestId: prime_id, itemKey: 'p', docKey: 'p', label: 'p', status: 'pending' });
  await addRequestAttachment({ requestId: prime_id, docKey: 'p', fileName: 'p', filePath: '/p', fileSize: 1, sha256: '' });
  await db.execute("INSERT INTO documents (project_id, document_type, status) VALUES ($1, 'worker_roster', 'final')", [project]);
  const handoff = uniqueName('h-');
  await db.execute("INSERT INTO pellumo_handoffs (handoff_id, format, imported_at, item_count) VALUES ($1, 'f', 't', 1)", [handoff]);
  await db.execute(
    "INSERT INTO pellumo_safety_photos (handoff_id, item_id, project_id, scene, taken_at, attach_to, file_name, file_path, sha256, file_size) VALUES ($1, 'i', $2, 's', 't', 'a', 'f', '/f', 's', 1)",
    [handoff, project],
  );
  await db.execute("INSERT INTO pellumo_project_links (pellumo_uuid, project_id, linked_at) VALUES ($1, $2, 't')", [uniqueName('u-'), project]);
  return { project, prime, sub, active, retired, requestId };
}

const PROJECT_TABLES = [
  'project_companies',
  'project_workers',
  'project_machines',
  'project_vehicles',
  'project_chemicals',
  'project_fire_permits',
  'submission_requests',
  'documents',
  'pellumo_safety_photos',
  'pellumo_project_links',
];

describe('duplicateProject', () => {
  test('copies the project data, companies with fresh snapshots, active workers, machines and site records only', async () => {
    const g = await projectWithEverything();
    const subRow = await row<CompanyRecord>('companies', g.sub);
    await updateCompany(g.sub, { ...subRow, company_name: `${subRow.company_name}（改称）` });

    const copy = await duplicateProject(g.project, '2026-05-15');
    const source = await row<ProjectRecord>('projects', g.project);
    expect(await row<ProjectRecord>('projects', copy)).toMatchObject({
      project_name: `${source.project_name}（複製）`,
      client_name: '発注者',
      contract_amount: 1000,
      public_works: 1,
      status: 'active',
      ccus_site_id: '',
      doc_folder: '',
      keeping_method: '',
      submit_to: '',
    });

    const companies = await getProjectCompanies(copy);
    expect(companies.map((c) => [c.company_id, c.role, c.parent_company_id, c.contract_amount, c.manager_engineer])).toEqual([
      [g.prime, '元請', null, 0, ''],
      [g.sub, '1次', g.prime, 500, '技術 太郎'],
    ]);
    // The copy's snapshot records the company as it is now.
    expect(companies[1].company_name).toBe(`${subRow.company_name}（改称）`);

    expect((await getProjectWorkers(copy)).map((w) => [w.worker_id, w.role_in_project, w.assigned_date])).toEqual([[g.active, '職長', '2025-01-01']]);
    expect(await count('SELECT * FROM project_machines WHERE project_id = $1 AND company_id = $2', [copy, g.sub])).toBe(1);
    for (const kind of ['vehicles', 'chemicals', 'fire_permits']) expect(await getSiteRecords(kind, copy)).toHaveLength(1);
    for (const table of ['submission_requests', 'documents', 'pellumo_project_links', 'pellumo_safety_photos']) {
      expect(await count(`SELECT * FROM ${table} WHERE project_id = $1`, [copy])).toBe(0);
    }
    expect(await count('SELECT * FROM request_items WHERE request_id = $1', [primeRequestId(copy)])).toBe(0);
  });

  test('a failure while copying machines leaves no partial copy behind and reports the failure', async () => {
    const g = await projectWithEverything();
    const name = (await row<ProjectRecord>('projects', g.project)).project_name;
    const error = vi.spyOn(console, 'error');
    await withTrigger(
      'test_refuse_machine_copy',
      `CREATE TRIGGER test_refuse_machine_copy BEFORE INSERT ON project_machines WHEN NEW.project_id != ${g.project} ` +
        "BEGIN SELECT RAISE(ABORT, 'machine copy refused'); END",
      async () => {
        await expect(duplicateProject(g.project)).rejects.toMatch(/machine copy refused/);
      },
    );
    expect(await count('SELECT * FROM projects WHERE project_name = $1', [`${name}（複製）`])).toBe(0);
    expect(await count('SELECT * FROM project_companies WHERE project_id NOT IN (SELECT id FROM projects)')).toBe(0);
    expect(await count('SELECT * FROM project_workers WHERE project_id NOT IN (SELECT id FROM projects)')).toBe(0);
    expect(error).not.toHaveBeenCalled();
  });

  test('a project that does not exist cannot be copied', async () => {
    await expect(duplicateProject(99_999_999)).rejects.toThrow('複製元の工事が見つかりません');
  });
});

describe('deleteProject', () => {
  test('removes everything of the project, its requests and its own prime items, and nothing of other projects', async () => {
    const g = await projectWithEverything();
    const other = await projectWithEverything();
    await deleteProject(g.project);

    const db = await getDb();
    expect(await db.select('PRAGMA foreign_key_check')).toEqual([]);
    expect(await count('SELECT * FROM projects WHERE id = $1', [g.project])).toBe(0);
    for (const table of PROJECT_TABLES) expect(await count(`SELECT * FROM ${table} WHERE project_id = $1`, [g.project])).toBe(0);
    for (const requestId of [g.requestId, primeRequestId(g.project)]) {
      for (const table of ['request_items', 'request_attachments', 'request_reminders']) {
        expect(await count(`SELECT * FROM ${table} WHERE request_id = $1`, [requestId])).toBe(0);
      }
    }
    // The other project is whole.
    for (const table of ['project_companies', 'project_workers', 'submission_requests', 'documents', 'pellumo_safety_photos']) {
      expect(await count(`SELECT * FROM ${table} WHERE project_id = $1`, [other.project])).toBeGreaterThan(0);
    }
    expect(await count('SELECT * FROM request_items WHERE request_id = $1', [primeRequestId(other.project)])).toBe(1);
    // Companies and workers are master data and stay.
    expect(await count('SELECT * FROM workers WHERE id IN ($1, $2)', [g.active, g.retired])).toBe(2);
  });
});
