// The sample data set on the real test host: what it inserts, and that
// removal takes exactly what hangs on the marked names.
import { beforeEach, describe, expect, it } from 'vitest';
import { getDb } from './connection';
import { clearSampleData, hasSampleData, insertSampleData, removeSampleData } from './sample_data';
import { useOwnHostForFile } from './testing/hosts';

useOwnHostForFile();

const TABLES = [
  'pellumo_copies',
  'pellumo_safety_photos',
  'pellumo_project_links',
  'pellumo_handoffs',
  'foreign_worker_info',
  'qualifications',
  'project_workers',
  'request_items',
  'submission_requests',
  'project_companies',
  'project_machines',
  'project_vehicles',
  'project_chemicals',
  'project_fire_permits',
  'documents',
  'workers',
  'projects',
  'companies',
];

async function select<T = Record<string, unknown>>(sql: string, values: unknown[] = []): Promise<T[]> {
  return await (await getDb()).select<T>(sql, values as never[]);
}

async function count(table: string): Promise<number> {
  return (await select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table}`))[0].n;
}

beforeEach(async () => {
  const db = await getDb();
  for (const t of TABLES) await db.execute(`DELETE FROM ${t}`);
});

describe('insertSampleData', () => {
  it('inserts the set as listed', async () => {
    expect(await hasSampleData()).toBe(false);
    await insertSampleData();
    expect(await hasSampleData()).toBe(true);
    expect(
      await select(
        'SELECT company_name, representative, postal_code, license_type, license_expiry, fiscal_month, license_trades, health_insurance_status, is_own_company FROM companies ORDER BY id',
      ),
    ).toEqual([
      {
        company_name: '【見本】総合建設',
        representative: '見本 一郎',
        postal_code: '000-0000',
        license_type: '一般',
        license_expiry: '2028-03-31',
        fiscal_month: '3',
        license_trades: '建築工事業',
        health_insurance_status: '加入',
        is_own_company: 1,
      },
      {
        company_name: '【見本】基礎工業',
        representative: '見本 次郎',
        postal_code: '000-0001',
        license_type: '一般',
        license_expiry: '2027-09-30',
        fiscal_month: '9',
        license_trades: '土木工事業',
        health_insurance_status: '加入',
        is_own_company: 0,
      },
      {
        company_name: '【見本】鉄筋工業',
        representative: '見本 三郎',
        postal_code: '000-0002',
        license_type: '',
        license_expiry: '',
        fiscal_month: '6',
        license_trades: '',
        health_insurance_status: '加入',
        is_own_company: 0,
      },
    ]);
    expect(
      await select(
        "SELECT w.last_name || ' ' || w.first_name AS name, w.first_name_kana AS kana, c.company_name AS company, w.birth_date, w.gender, w.blood_type, w.health_check_date, w.health_insurance_type, w.pension_type, w.occupation, w.experience_years, w.employment_insurance FROM workers w JOIN companies c ON c.id = w.company_id ORDER BY w.id",
      ),
    ).toEqual([
      {
        name: '見本 太郎',
        kana: 'タロウ',
        company: '【見本】総合建設',
        birth_date: '1980-05-15',
        gender: '男',
        blood_type: 'A',
        health_check_date: '2026-01-10',
        health_insurance_type: '協会けんぽ',
        pension_type: '厚生年金',
        occupation: '現場監督',
        experience_years: '20年',
        employment_insurance: 1,
      },
      {
        name: '見本 花子',
        kana: 'ハナコ',
        company: '【見本】総合建設',
        birth_date: '1992-11-03',
        gender: '女',
        blood_type: 'O',
        health_check_date: '2026-02-20',
        health_insurance_type: '協会けんぽ',
        pension_type: '厚生年金',
        occupation: '',
        experience_years: '',
        employment_insurance: 1,
      },
      {
        name: '試作 健一',
        kana: 'ケンイチ',
        company: '【見本】基礎工業',
        birth_date: '1998-07-22',
        gender: '男',
        blood_type: 'B',
        health_check_date: '2025-12-05',
        health_insurance_type: '建設国保',
        pension_type: '国民年金',
        occupation: '鳶工',
        experience_years: '5年',
        employment_insurance: 1,
      },
      {
        name: '標本 良夫',
        kana: 'ヨシオ',
        company: '【見本】鉄筋工業',
        birth_date: '1975-03-18',
        gender: '男',
        blood_type: 'AB',
        health_check_date: '2026-03-01',
        health_insurance_type: '建設国保',
        pension_type: '国民年金',
        occupation: '',
        experience_years: '',
        employment_insurance: 1,
      },
      {
        name: '標本 明',
        kana: 'アキラ',
        company: '【見本】基礎工業',
        birth_date: '1996-02-10',
        gender: '男',
        blood_type: 'A',
        health_check_date: '2026-01-20',
        health_insurance_type: '協会けんぽ',
        pension_type: '厚生年金',
        occupation: '土工',
        experience_years: '3年',
        employment_insurance: 1,
      },
    ]);
    expect(
      await select('SELECT qualification_name, qualification_type, acquired_date, expiry_date, certificate_number FROM qualifications ORDER BY id'),
    ).toEqual([
      { qualification_name: '玉掛け技能講習', qualification_type: '技能講習', acquired_date: '2020-06-15', expiry_date: '', certificate_number: '玉-000001' },
      {
        qualification_name: 'フルハーネス型墜落制止用器具特別教育',
        qualification_type: '特別教育',
        acquired_date: '2022-04-01',
        expiry_date: '',
        certificate_number: 'FH-000001',
      },
    ]);
    expect(
      await select('SELECT nationality, residence_status, residence_period, ccus_id, work_category, plan_manager FROM foreign_worker_info ORDER BY id'),
    ).toEqual([
      {
        nationality: 'ベトナム',
        residence_status: '技能実習2号',
        residence_period: '2025-04-01 〜 2028-03-31',
        ccus_id: '10000000000001',
        work_category: '',
        plan_manager: '',
      },
      {
        nationality: 'フィリピン',
        residence_status: '特定技能1号',
        residence_period: '2025-10-01 〜 2027-09-30',
        ccus_id: '10000000000002',
        work_category: '土木',
        plan_manager: '見本 次郎',
      },
    ]);
    expect(await select('SELECT project_name, contract_amount, public_works, building_ichishiki, important_facility, submit_to FROM projects')).toEqual([
      {
        project_name: '【見本】サンプルビル新築工事',
        contract_amount: 50000000,
        public_works: 1,
        building_ichishiki: 1,
        important_facility: 1,
        submit_to: '【見本】総合建設 サンプルビル作業所',
      },
    ]);
    expect(
      await select(
        'SELECT c.company_name AS company, pc.role, p.company_name AS parent, pc.contract_amount, pc.engineer_exclusive, pc.foreign_worker_status, pc.company_snapshot IS NOT NULL AS snap FROM project_companies pc JOIN companies c ON c.id = pc.company_id LEFT JOIN companies p ON p.id = pc.parent_company_id ORDER BY pc.id',
      ),
    ).toEqual([
      { company: '【見本】総合建設', role: '元請', parent: null, contract_amount: 50000000, engineer_exclusive: '専任', foreign_worker_status: '無', snap: 1 },
      {
        company: '【見本】基礎工業',
        role: '1次',
        parent: '【見本】総合建設',
        contract_amount: 18000000,
        engineer_exclusive: '非専任',
        foreign_worker_status: '有',
        snap: 1,
      },
      {
        company: '【見本】鉄筋工業',
        role: '2次',
        parent: '【見本】基礎工業',
        contract_amount: 4800000,
        engineer_exclusive: '非専任',
        foreign_worker_status: '無',
        snap: 1,
      },
    ]);
    expect(
      await select('SELECT w.first_name, pw.role_in_project, pw.assigned_date FROM project_workers pw JOIN workers w ON w.id = pw.worker_id ORDER BY pw.id'),
    ).toEqual([
      { first_name: '太郎', role_in_project: '現場代理人', assigned_date: '2026-04-01' },
      { first_name: '健一', role_in_project: '作業員', assigned_date: '2026-04-01' },
      { first_name: '明', role_in_project: '作業員', assigned_date: '2026-04-01' },
    ]);
    expect((await select('SELECT machine_name FROM project_machines ORDER BY id')).map((r) => r.machine_name)).toEqual([
      'バックホウ（見本）',
      '交流アーク溶接機（見本）',
    ]);
    expect([await count('project_vehicles'), await count('project_chemicals'), await count('project_fire_permits')]).toEqual([1, 1, 1]);
  });

  it('inserting twice leaves one set; an own company already marked stays the only own one', async () => {
    await (await getDb()).execute("INSERT INTO companies (company_name, representative, is_own_company) VALUES ('自社建設', 'x', 1)");
    await insertSampleData();
    await insertSampleData();
    expect(await count('companies')).toBe(4);
    expect(await count('workers')).toBe(5);
    expect(await count('projects')).toBe(1);
    expect(await select('SELECT company_name FROM companies WHERE is_own_company = 1')).toEqual([{ company_name: '自社建設' }]);
  });
});

describe('removeSampleData', () => {
  it('takes what hangs on the marked names and leaves real data, loosening only the ties', async () => {
    await insertSampleData();
    const db = await getDb();
    const id = async (sql: string) => (await select<{ id: number }>(sql))[0].id;
    const foundation = await id("SELECT id FROM companies WHERE company_name = '【見本】基礎工業'");
    const rebar = await id("SELECT id FROM companies WHERE company_name = '【見本】鉄筋工業'");
    await db.execute("INSERT INTO companies (id, company_name, representative) VALUES (900, '見本建設', 'x'), (901, '実在工業', 'y')");
    await db.execute("INSERT INTO projects (id, project_name) VALUES (900, '実在の工事')");
    await db.execute(
      "INSERT INTO workers (company_id, last_name, first_name, last_name_kana, first_name_kana, birth_date) VALUES ($1, '追加', '作業員', '', '', '')",
      [foundation],
    );
    await db.execute("INSERT INTO project_companies (project_id, company_id, role) VALUES (900, 901, '元請'), (900, $1, '1次')", [rebar]);
    await db.execute("INSERT INTO project_companies (project_id, company_id, role, parent_company_id) VALUES (900, 900, '2次', $1)", [rebar]);
    await db.execute("INSERT INTO project_machines (project_id, company_id, machine_name) VALUES (900, $1, '実在の機械')", [rebar]);
    await db.execute("INSERT INTO pellumo_handoffs (handoff_id, format, imported_at, item_count) VALUES ('mixed', 'f', 't', 2), ('sample-only', 'f', 't', 1)");
    await db.execute(
      "INSERT INTO pellumo_copies (handoff_id, item_id, company_id, doc_type, taken_at, file_name, file_path, sha256, file_size) VALUES ('mixed', 'a', $1, 'd', 't', 'a', 'p', 's', 1), ('mixed', 'b', 901, 'd', 't', 'b', 'p', 's', 1), ('sample-only', 'c', $1, 'd', 't', 'c', 'p', 's', 1)",
      [foundation],
    );

    await removeSampleData();

    expect(await hasSampleData()).toBe(false);
    expect((await select('SELECT company_name FROM companies ORDER BY id')).map((r) => r.company_name)).toEqual(['見本建設', '実在工業']);
    expect(await count('workers')).toBe(0);
    expect(await select('SELECT company_id, parent_company_id FROM project_companies ORDER BY id')).toEqual([
      { company_id: 901, parent_company_id: null },
      { company_id: 900, parent_company_id: null },
    ]);
    expect(await select('SELECT project_id, company_id FROM project_machines')).toEqual([{ project_id: 900, company_id: null }]);
    expect((await select('SELECT handoff_id FROM pellumo_handoffs')).map((r) => r.handoff_id)).toEqual(['mixed']);
    expect((await select('SELECT item_id FROM pellumo_copies')).map((r) => r.item_id)).toEqual(['b']);
    for (const t of ['qualifications', 'foreign_worker_info', 'project_workers', 'project_vehicles', 'project_chemicals', 'project_fire_permits']) {
      expect(await count(t)).toBe(0);
    }
  });

  it('without an own company before, removal leaves none', async () => {
    await insertSampleData();
    await removeSampleData();
    expect(await select('SELECT id FROM companies WHERE is_own_company = 1')).toEqual([]);
  });

  it('clearSampleData on a database without samples changes nothing', async () => {
    await (await getDb()).execute("INSERT INTO companies (company_name, representative) VALUES ('見本建設', 'x')");
    await clearSampleData(await getDb());
    expect(await count('companies')).toBe(1);
  });
});
