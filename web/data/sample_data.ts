// One fictitious site to try every function on before real data exist. Every
// sample company and project name begins with the sample marker, and removal
// deletes exactly what hangs on those names. Statements run one by one: a
// failure halfway leaves a partial set, which the next insertion or removal
// clears first; the copy saved before is the way back.
import { withTransaction, type Db } from './connection';
import { SAMPLE_NAME_PREFIX } from './sample_name';
import { SITE_RECORD_TABLES } from './site_record_kinds';
import type { SqlInput } from '../host/sql';

const LIKE = `${SAMPLE_NAME_PREFIX}%`;

export async function hasSampleData(): Promise<boolean> {
  return await withTransaction(async (db) => (await db.select('SELECT id FROM companies WHERE company_name LIKE $1 LIMIT 1', [LIKE])).length > 0);
}

const SAMPLE_COMPANIES = '(SELECT id FROM companies WHERE company_name LIKE $1)';
const SAMPLE_PROJECTS = '(SELECT id FROM projects WHERE project_name LIKE $1)';
const SAMPLE_WORKERS = `(SELECT id FROM workers WHERE company_id IN ${SAMPLE_COMPANIES})`;
const SAMPLE_REQUESTS = `(SELECT request_id FROM submission_requests WHERE project_id IN ${SAMPLE_PROJECTS} OR company_id IN ${SAMPLE_COMPANIES})`;
const PRIME_REQUESTS = `(SELECT 'prime-' || id FROM projects WHERE project_name LIKE $1)`;

/** Deletes everything sample, children first; rows of real projects only lose their sample company. */
export async function clearSampleData(db: Db): Promise<void> {
  const handoffs = await db.select<{ handoff_id: string }>(
    'SELECT h.handoff_id FROM pellumo_handoffs h WHERE ' +
      `(EXISTS (SELECT 1 FROM pellumo_copies c WHERE c.handoff_id = h.handoff_id AND c.company_id IN ${SAMPLE_COMPANIES}) ` +
      ` OR EXISTS (SELECT 1 FROM pellumo_safety_photos p WHERE p.handoff_id = h.handoff_id AND p.project_id IN ${SAMPLE_PROJECTS})) ` +
      `AND NOT EXISTS (SELECT 1 FROM pellumo_copies c WHERE c.handoff_id = h.handoff_id AND c.company_id NOT IN ${SAMPLE_COMPANIES}) ` +
      `AND NOT EXISTS (SELECT 1 FROM pellumo_safety_photos p WHERE p.handoff_id = h.handoff_id AND p.project_id NOT IN ${SAMPLE_PROJECTS})`,
    [LIKE],
  );
  const steps = [
    `DELETE FROM pellumo_copies WHERE company_id IN ${SAMPLE_COMPANIES} OR worker_id IN ${SAMPLE_WORKERS}`,
    `DELETE FROM pellumo_safety_photos WHERE project_id IN ${SAMPLE_PROJECTS}`,
    `DELETE FROM pellumo_project_links WHERE project_id IN ${SAMPLE_PROJECTS}`,
  ];
  for (const sql of steps) await db.execute(sql, [LIKE]);
  for (const h of handoffs) await db.execute('DELETE FROM pellumo_handoffs WHERE handoff_id = $1', [h.handoff_id]);
  const rest = [
    `DELETE FROM foreign_worker_info WHERE worker_id IN ${SAMPLE_WORKERS}`,
    `DELETE FROM qualifications WHERE worker_id IN ${SAMPLE_WORKERS}`,
    `DELETE FROM project_workers WHERE project_id IN ${SAMPLE_PROJECTS} OR worker_id IN ${SAMPLE_WORKERS}`,
    ...['request_attachments', 'request_items', 'request_reminders'].map(
      (t) => `DELETE FROM ${t} WHERE request_id IN ${SAMPLE_REQUESTS} OR request_id IN ${PRIME_REQUESTS}`,
    ),
    `DELETE FROM submission_requests WHERE project_id IN ${SAMPLE_PROJECTS} OR company_id IN ${SAMPLE_COMPANIES}`,
    `DELETE FROM project_companies WHERE project_id IN ${SAMPLE_PROJECTS} OR company_id IN ${SAMPLE_COMPANIES}`,
    `DELETE FROM project_machines WHERE project_id IN ${SAMPLE_PROJECTS}`,
    ...SITE_RECORD_TABLES.map((t) => `DELETE FROM ${t} WHERE project_id IN ${SAMPLE_PROJECTS}`),
    `DELETE FROM documents WHERE project_id IN ${SAMPLE_PROJECTS}`,
    `UPDATE project_machines SET company_id = NULL WHERE company_id IN ${SAMPLE_COMPANIES}`,
    ...SITE_RECORD_TABLES.map((t) => `UPDATE ${t} SET company_id = NULL WHERE company_id IN ${SAMPLE_COMPANIES}`),
    `UPDATE project_companies SET parent_company_id = NULL WHERE parent_company_id IN ${SAMPLE_COMPANIES}`,
    `DELETE FROM workers WHERE company_id IN ${SAMPLE_COMPANIES}`,
    'DELETE FROM projects WHERE project_name LIKE $1',
    'DELETE FROM companies WHERE company_name LIKE $1',
  ];
  for (const sql of rest) await db.execute(sql, [LIKE]);
}

async function insert(db: Db, table: string, row: Record<string, SqlInput>): Promise<number> {
  const columns = Object.keys(row);
  const result = await db.execute(
    `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${columns.map((_, i) => `$${i + 1}`).join(', ')})`,
    columns.map((c) => row[c]),
  );
  return result.lastInsertId;
}

const P = SAMPLE_NAME_PREFIX;
const JOINED = '加入';

/** Removes any earlier sample set, then inserts the set afresh. */
export async function insertSampleData(): Promise<void> {
  await withTransaction(async (db) => {
    await clearSampleData(db);
    const ownExists = (await db.select('SELECT id FROM companies WHERE is_own_company = 1 LIMIT 1')).length > 0;
    const insured = { health_insurance_status: JOINED, pension_status: JOINED, emp_insurance_status: JOINED };
    const prime = await insert(db, 'companies', {
      company_name: `${P}総合建設`,
      representative: '見本 一郎',
      postal_code: '000-0000',
      address: '（サンプル）市区町村1-1-1',
      phone: '00-0000-0001',
      license_number: '（サンプル）国土交通大臣許可（般-6）第000001号',
      license_type: '一般',
      license_expiry: '2028-03-31',
      insurance_number: '00-0-000000',
      social_insurance_number: '00-0000000',
      retirement_fund_number: '000000',
      fiscal_month: '3',
      license_trades: '建築工事業',
      ...insured,
      is_own_company: ownExists ? 0 : 1,
    });
    const foundation = await insert(db, 'companies', {
      company_name: `${P}基礎工業`,
      representative: '見本 次郎',
      postal_code: '000-0001',
      address: '（サンプル）市区町村2-2-2',
      phone: '00-0000-0002',
      license_number: '（サンプル）県知事許可（般-5）第000002号',
      license_type: '一般',
      license_expiry: '2027-09-30',
      fiscal_month: '9',
      license_trades: '土木工事業',
      ...insured,
    });
    const rebar = await insert(db, 'companies', {
      company_name: `${P}鉄筋工業`,
      representative: '見本 三郎',
      postal_code: '000-0002',
      address: '（サンプル）市区町村3-3-3',
      phone: '00-0000-0003',
      fiscal_month: '6',
      ...insured,
    });

    const worker = (company: number, last: string, first: string, lastKana: string, firstKana: string, more: Record<string, SqlInput>) =>
      insert(db, 'workers', {
        company_id: company,
        last_name: last,
        first_name: first,
        last_name_kana: lastKana,
        first_name_kana: firstKana,
        employment_insurance: 1,
        ...more,
      });
    const taro = await worker(prime, '見本', '太郎', 'ミホン', 'タロウ', {
      birth_date: '1980-05-15',
      gender: '男',
      blood_type: 'A',
      health_check_date: '2026-01-10',
      health_insurance_type: '協会けんぽ',
      pension_type: '厚生年金',
      phone: '090-0000-0001',
      emergency_contact: '見本 花子',
      emergency_phone: '090-0000-0002',
      address: '（サンプル）市区町村1-1-1',
      occupation: '現場監督',
      experience_years: '20年',
    });
    await worker(prime, '見本', '花子', 'ミホン', 'ハナコ', {
      birth_date: '1992-11-03',
      gender: '女',
      blood_type: 'O',
      health_check_date: '2026-02-20',
      health_insurance_type: '協会けんぽ',
      pension_type: '厚生年金',
    });
    const kenichi = await worker(foundation, '試作', '健一', 'シサク', 'ケンイチ', {
      birth_date: '1998-07-22',
      gender: '男',
      blood_type: 'B',
      health_check_date: '2025-12-05',
      health_insurance_type: '建設国保',
      pension_type: '国民年金',
      occupation: '鳶工',
      experience_years: '5年',
    });
    await worker(rebar, '標本', '良夫', 'ヒョウホン', 'ヨシオ', {
      birth_date: '1975-03-18',
      gender: '男',
      blood_type: 'AB',
      health_check_date: '2026-03-01',
      health_insurance_type: '建設国保',
      pension_type: '国民年金',
    });
    const akira = await worker(foundation, '標本', '明', 'ヒョウホン', 'アキラ', {
      birth_date: '1996-02-10',
      gender: '男',
      blood_type: 'A',
      health_check_date: '2026-01-20',
      health_insurance_type: '協会けんぽ',
      pension_type: '厚生年金',
      occupation: '土工',
      experience_years: '3年',
    });

    await insert(db, 'qualifications', {
      worker_id: kenichi,
      qualification_name: '玉掛け技能講習',
      qualification_type: '技能講習',
      acquired_date: '2020-06-15',
      expiry_date: '',
      certificate_number: '玉-000001',
    });
    await insert(db, 'qualifications', {
      worker_id: kenichi,
      qualification_name: 'フルハーネス型墜落制止用器具特別教育',
      qualification_type: '特別教育',
      acquired_date: '2022-04-01',
      expiry_date: '',
      certificate_number: 'FH-000001',
    });

    await insert(db, 'foreign_worker_info', {
      worker_id: kenichi,
      nationality: 'ベトナム',
      residence_status: '技能実習2号',
      residence_period: '2025-04-01 〜 2028-03-31',
      residence_card_number: 'AB00000000CD',
      ccus_id: '10000000000001',
      passport_number: 'M0000001',
    });
    await insert(db, 'foreign_worker_info', {
      worker_id: akira,
      nationality: 'フィリピン',
      residence_status: '特定技能1号',
      residence_period: '2025-10-01 〜 2027-09-30',
      residence_card_number: 'CD00000000EF',
      ccus_id: '10000000000002',
      passport_number: 'P0000002',
      work_category: '土木',
      residence_expiry: '2027-09-30',
      ccus_checked_date: '2026-03-20',
      plan_period: '2025-10-01 〜 2030-09-30',
      plan_manager: '見本 次郎',
    });

    const project = await insert(db, 'projects', {
      project_name: `${P}サンプルビル新築工事`,
      client_name: '（サンプル）発注者',
      prime_contractor: `${P}総合建設`,
      site_address: '（サンプル）市区町村1-1-1',
      start_date: '2026-04-01',
      end_date: '2026-12-20',
      contract_amount: 50000000,
      site_agent: '見本 太郎',
      status: 'active',
      client_address: '（サンプル）市区町村9-9-9',
      contract_office_name: `${P}総合建設 本店`,
      contract_office_address: '（サンプル）市区町村1-1-1',
      subcontract_office_name: `${P}総合建設 本店`,
      subcontract_office_address: '（サンプル）市区町村1-1-1',
      public_works: 1,
      building_ichishiki: 1,
      important_facility: 1,
      submit_to: `${P}総合建設 サンプルビル作業所`,
      request_person: '見本 太郎',
      request_phone: '00-0000-0001',
    });

    const structure = (company: number, row: Record<string, SqlInput>) =>
      insert(db, 'project_companies', { project_id: project, company_id: company, specific_specialty_work: '非該当', ...row });
    await structure(prime, {
      role: '元請',
      parent_company_id: null,
      contract_amount: 50000000,
      manager_engineer: '見本 太郎',
      manager_engineer_qual: '1級建築施工管理技士',
      engineer_exclusive: '専任',
      site_agent_name: '見本 太郎',
      site_agent_authority: '請負契約書に定めるとおり',
      supervisor_name: '（サンプル）監督員',
      supervisor_authority: '請負契約書に定めるとおり',
      contract_date: '2026-03-16',
      work_content: '建築一式工事',
      work_start_date: '2026-04-01',
      work_end_date: '2026-12-20',
      foreign_worker_status: '無',
    });
    await structure(foundation, {
      role: '1次',
      parent_company_id: prime,
      contract_amount: 18000000,
      chief_engineer: '見本 次郎',
      chief_engineer_qual: '2級土木施工管理技士',
      engineer_exclusive: '非専任',
      site_agent_name: '見本 次郎',
      site_agent_authority: '下請契約書に定めるとおり',
      supervisor_name: '見本 太郎',
      supervisor_authority: '下請契約書に定めるとおり',
      contract_date: '2026-03-25',
      work_content: '基礎・土工事',
      work_start_date: '2026-04-01',
      work_end_date: '2026-08-31',
      foreign_worker_status: '有',
    });
    await structure(rebar, {
      role: '2次',
      parent_company_id: foundation,
      contract_amount: 4800000,
      chief_engineer: '標本 良夫',
      chief_engineer_qual: '実務経験（10年以上）',
      engineer_exclusive: '非専任',
      site_agent_name: '標本 良夫',
      site_agent_authority: '下請契約書に定めるとおり',
      supervisor_name: '見本 次郎',
      supervisor_authority: '下請契約書に定めるとおり',
      contract_date: '2026-04-15',
      work_content: '鉄筋工事',
      work_start_date: '2026-05-01',
      work_end_date: '2026-07-31',
      foreign_worker_status: '無',
    });

    for (const [workerId, role] of [
      [taro, '現場代理人'],
      [kenichi, '作業員'],
      [akira, '作業員'],
    ] as const) {
      await insert(db, 'project_workers', { project_id: project, worker_id: workerId, assigned_date: '2026-04-01', role_in_project: role });
    }

    await insert(db, 'project_machines', {
      project_id: project,
      company_id: foundation,
      machine_name: 'バックホウ（見本）',
      specification: '0.45m3 クローラ式',
      manufacturer: '（サンプル）重機工業',
      inspection_date: '2026-03-25',
      operator: '試作 健一',
      qualification_name: '車両系建設機械運転技能講習',
      use_period: '2026-04-01 〜 2026-08-31',
      machine_kind: '車両系建設機械',
      self_inspection_date: '2025-11-10',
      insurance_company: '（サンプル）損害保険',
      insurance_expiry: '2027-03-31',
    });
    await insert(db, 'project_machines', {
      project_id: project,
      company_id: rebar,
      machine_name: '交流アーク溶接機（見本）',
      specification: '200A 自動電撃防止装置付',
      manufacturer: '（サンプル）電機',
      inspection_date: '2026-04-20',
      operator: '標本 良夫',
      qualification_name: 'アーク溶接特別教育',
      use_period: '2026-05-01 〜 2026-07-31',
      machine_kind: '一般（電動工具・電気溶接機等）',
    });

    await insert(db, 'project_vehicles', {
      project_id: project,
      company_id: foundation,
      usage: '工事・通勤兼用',
      vehicle_name: 'ライトバン（見本）',
      plate_number: '○○ 400 あ 00-00',
      owner_name: `${P}基礎工業`,
      driver_name: '試作 健一',
      license_type: '普通',
      license_expiry: '2028-05-31',
      inspection_expiry: '2027-02-28',
      cmp_insurance_company: '（サンプル）損害保険',
      cmp_insurance_expiry: '2027-03-31',
      vol_insurance_company: '（サンプル）損害保険',
      vol_policy_number: '0000000000',
      vol_insurance_expiry: '2026-10-31',
      bodily_coverage: '無制限',
      property_coverage: '無制限',
      passenger_coverage: '1,000万円',
      use_period: '2026-04-01 〜 2026-08-31',
      route: '（サンプル）資材置場 → 県道 → 現場北側の駐車場',
    });

    await insert(db, 'project_chemicals', {
      project_id: project,
      company_id: rebar,
      substance_name: 'さび止め塗料（見本）',
      category: '第2種有機溶剤',
      main_component: 'キシレン',
      quantity: '4L × 2缶',
      use_period: '2026-06-01 〜 2026-06-10',
      use_location: '1階 ピット',
      storage_location: '資材置場の危険物保管庫',
      work_chief: '標本 良夫',
      handler: '標本 良夫',
      protective_equipment: '防毒マスク・保護手袋',
      ventilation: '送風機による換気',
      sds: 'あり',
    });

    await insert(db, 'project_fire_permits', {
      project_id: project,
      company_id: rebar,
      work_content: '鉄筋の溶接（見本）',
      fire_type: 'アーク溶接',
      equipment: '交流アーク溶接機 1台',
      location: '1階 柱脚まわり',
      use_period: '2026-05-10 〜 2026-05-20',
      use_hours: '8:00〜17:00',
      fire_manager: '標本 良夫',
      watcher: '見本 次郎',
      extinguisher: '粉末消火器 2本・水バケツ',
      measures: '周囲の可燃物を撤去し不燃シートで養生。作業後30分は残り火を確認する',
    });
  });
}

export async function removeSampleData(): Promise<void> {
  await withTransaction(clearSampleData);
}
