// A small construction site for output tests: a prime and three tiers below
// it (seven companies, our own company in tier 1), forty workers, and the
// awkward values forms must survive (long names, 𠮷 𩸽 𡈽, 葛󠄀 with its
// variation selector, an address with a line break, thirty qualifications).
// Seventeen general machines of two companies and one certified machine.
// `SITE_FIXTURE` holds plain values; `seedSiteFixture` writes them through
// the data layer and answers the ids. Other output tests reuse both.
// `largeSiteCompanies`/`largeSiteWorkers` make the bigger variant (a prime and
// three tiers, most of them leaves, and as many workers as asked).
import { getDb } from '../../data/connection';
import { createCompany, createQualification, createWorker, saveForeignWorkerInfo } from '../../data/db_companies';
import { assignCompanyToProject, assignWorkerToProject, createMachine, createProject, updateProjectCompany } from '../../data/db_projects';
import type { CompanyInput, MachineInput, ProjectCompanyPatch, ProjectInput, WorkerInput } from '../../data/records';

export interface FixtureCompany {
  key: string;
  values: CompanyInput;
  /** Absent: the company exists but is not assigned to the project. */
  assignment?: { role: string; parent: string | null; contractAmount: number; patch?: ProjectCompanyPatch };
}

export interface FixtureWorker {
  key: string;
  /** Company key, or null for a worker whose company row does not exist. */
  company: string | null;
  values: WorkerInput;
  role?: string;
  residenceStatus?: string;
  qualifications?: { name: string; certificate?: string }[];
}

export const FIXTURE_TODAY = '2026-06-01';

const LONG_NAME = '株式会社𠮷野𩸽川𡈽木葛󠄀飾総合建設工業ホールディングスグループ関東甲信越支店';

export const FIXTURE_PROJECT: ProjectInput = {
  project_name: '（仮称）𠮷野家ビル新築工事 第2期 𩸽川地区 共同住宅および店舗併用棟ならびに外構工事',
  client_name: '𡈽屋不動産株式会社',
  prime_contractor: '葛󠄀西建設株式会社',
  site_address: '東京都葛󠄀飾区東金町一丁目2番3号\n（旧 𠮷田倉庫跡地）',
  start_date: '2026-04-01',
  end_date: '2027-03-31',
  contract_amount: 1234567890,
  ccus_site_id: '12345678901234',
  client_address: '東京都千代田区丸の内1-1-1',
  contract_office_name: '東京本店',
  contract_office_address: '東京都港区芝5-1-1',
  subcontract_office_name: '',
  subcontract_office_address: '',
};

function company(key: string, name: string, extra: CompanyInput = {}): CompanyInput {
  return {
    company_name: name,
    representative: `代表取締役 ${key}山 太郎`,
    address: '東京都墨田区押上1-1-2',
    phone: '03-1234-5678',
    license_number: '第012345号',
    license_type: '東京都知事許可（般-5）',
    license_trades: 'とび・土工工事業、鋼構造物工事業',
    license_renewal_date: '2024-04-01',
    health_insurance_status: '加入',
    pension_status: '加入',
    emp_insurance_status: '加入',
    office_symbol: '12-ｱｲｳ',
    insurance_number: '13-1-01-123456-000',
    employment_manager: '雇用 花子',
    ccus_jigyousha_id: '98765432109876',
    ...extra,
  };
}

export const FIXTURE_COMPANIES: readonly FixtureCompany[] = [
  {
    key: 'P',
    values: company('P', '葛󠄀西建設株式会社'),
    assignment: {
      role: '元請',
      parent: null,
      contractAmount: 1234567890,
      patch: {
        managerEngineer: '監理 一郎',
        managerEngineerQual: '1級建築施工管理技士',
        engineerExclusive: '専任',
        siteAgentName: '現場 代理',
        siteAgentAuthority: '契約書のとおり',
      },
    },
  },
  {
    key: 'A',
    values: company('A', LONG_NAME, { is_own_company: 1, address: '東京都江東区豊洲3-3-3\n豊洲センタービル8階' }),
    assignment: {
      role: '1次',
      parent: 'P',
      contractAmount: 45000000,
      patch: {
        chiefEngineer: '主任 次郎',
        chiefEngineerQual: '1級とび技能士',
        engineerExclusive: '非専任',
        workContent: 'とび・土工工事',
        workStartDate: '2026-04-15',
        workEndDate: '2026-12-25',
        contractDate: '2026-03-20',
      },
    },
  },
  { key: 'B', values: company('B', '𩸽設備工業株式会社'), assignment: { role: '1次', parent: 'P', contractAmount: 30000000 } },
  { key: 'C', values: company('C', '𡈽木鉄筋有限会社'), assignment: { role: '2次', parent: 'A', contractAmount: 8000000 } },
  { key: 'D', values: company('D', '株式会社 電工テック'), assignment: { role: '2次', parent: 'B', contractAmount: Number.NaN } },
  { key: 'E', values: company('E', '内装サービス合同会社'), assignment: { role: '3次', parent: 'C', contractAmount: 1500000 } },
  { key: 'F', values: company('F', '左官工房'), assignment: { role: '3次', parent: 'D', contractAmount: 0 } },
  { key: 'U', values: company('U', '未アサイン塗装店') },
];

function worker(last: string, first: string, extra: WorkerInput = {}): WorkerInput {
  return {
    last_name: last,
    first_name: first,
    last_name_kana: 'ヤマダ',
    first_name_kana: 'タロウ',
    birth_date: '1980-05-05',
    gender: '男',
    occupation: 'とび工',
    ccus_id: '1234-5678-9012-34',
    ccus_level: '2',
    health_insurance_type: '協会けんぽ',
    pension_type: '厚生年金',
    employment_insurance: 1,
    kentaikyo: 1,
    chutaikyo: 0,
    health_check_date: '2026-01-10',
    emergency_contact: '山田 花子',
    emergency_phone: '090-1111-2222',
    ...extra,
  };
}

function thirtyQualifications(): { name: string; certificate?: string }[] {
  return Array.from({ length: 30 }, (_, i) => ({ name: `資格${i + 1}号（足場の組立て等特別教育）`, certificate: i % 2 === 0 ? `No.${1000 + i}` : '' }));
}

function buildWorkers(): FixtureWorker[] {
  const out: FixtureWorker[] = [];
  // Twenty-five of company A: the five-mark worker first among them by name order.
  out.push({
    key: 'five',
    company: 'A',
    values: worker('阿部', '未来', { gender: '女', birth_date: '2008-12-01', retired_at: '2026-05-01' }),
    role: '現場代理人',
    residenceStatus: '技能実習2号',
  });
  out.push({ key: 'quals', company: 'A', values: worker('伊藤', '資格多', {}), role: '職長', qualifications: thirtyQualifications() });
  out.push({
    key: 'longname',
    company: 'A',
    values: worker('𠮷野𩸽川𡈽木葛󠄀飾長谷川', '寿限無寿限無五劫のすりきれ海砂利水魚', {
      last_name_kana: 'ヨシノホッケカワツチキカツシカハセガワ',
      first_name_kana: 'ジュゲムジュゲムゴコウノスリキレ',
    }),
  });
  for (let i = 4; i <= 25; i++) {
    out.push({ key: `a${i}`, company: 'A', values: worker('田中', `${String(i).padStart(2, '0')}郎`) });
  }
  out.push({ key: 'p1', company: 'P', values: worker('葛󠄀西', '監督'), role: '現場代理人' });
  out.push({ key: 'p2', company: 'P', values: worker('葛󠄀西', '補佐') });
  out.push({ key: 'b1', company: 'B', values: worker('佐藤', '一') });
  out.push({ key: 'b2', company: 'B', values: worker('佐藤', '二', { employment_insurance: 0, insurance_exempt_reason: '役員' }) });
  out.push({ key: 'b3', company: 'B', values: worker('佐藤', '三', { birth_date: '' }) });
  out.push({ key: 'intern', company: 'C', values: worker('グエン', 'ヴァン アン'), residenceStatus: '技能実習1号' });
  out.push({ key: 'c2', company: 'C', values: worker('鈴木', '二') });
  out.push({ key: 'c3', company: 'C', values: worker('鈴木', '三') });
  out.push({ key: 'ss1', company: 'D', values: worker('チャン', 'ティ ビン'), residenceStatus: '特定技能1号' });
  out.push({ key: 'ss2w', company: 'D', values: worker('レ', 'ヴァン ナム'), residenceStatus: '特定技能２号' });
  out.push({ key: 'ss2k', company: 'E', values: worker('ファム', 'ミン'), residenceStatus: '特定技能二号' });
  out.push({ key: 'ssbare', company: 'E', values: worker('ホアン', 'タオ'), residenceStatus: '特定技能' });
  out.push({ key: 'f1', company: 'F', values: worker('高橋', '一') });
  out.push({ key: 'nocompany', company: null, values: worker('無所属', '太郎') });
  out.push({ key: 'outside', company: 'U', values: worker('外部', '塗装') });
  return out;
}

export const FIXTURE_WORKERS: readonly FixtureWorker[] = buildWorkers();

export interface FixtureMachine {
  /** Company key, or null for a machine nobody claimed. */
  company: string | null;
  values: Omit<MachineInput, 'company_id'>;
}

function generalMachine(i: number): Omit<MachineInput, 'company_id'> {
  return {
    machine_name: `電動丸のこ${i}号`,
    specification: '165mm 1050W',
    manufacturer: 'マキタ',
    inspection_date: '2026-05-01',
    operator: `鈴木 ${i}郎`,
    qualification_name: '特別教育（丸のこ）',
    // The first one has no period: the notice prints the project's.
    use_period: i === 1 ? '' : '2026-05-01 〜 2026-05-31',
    machine_kind: i % 3 === 0 ? '一般（電動工具・電気溶接機等）' : '',
  };
}

/** Seventeen general machines alternating between A and B, and a mobile crane of A (certified, never on the notice). */
export const FIXTURE_MACHINES: readonly FixtureMachine[] = [
  ...Array.from({ length: 17 }, (_, i) => ({ company: i % 2 === 0 ? 'A' : 'B', values: generalMachine(i + 1) })),
  { company: 'A', values: { machine_name: '移動式クレーン 25t', machine_kind: '移動式クレーン', inspection_date: '2026-04-10' } },
];

/**
 * A prime and three tiers: `tier1` first tiers, three second tiers under each,
 * and the rest as third tiers spread over the second tiers (most companies
 * are leaves). The first tier-1 company is our own.
 */
export function largeSiteCompanies(total = 30, tier1 = 3): FixtureCompany[] {
  const out: FixtureCompany[] = [FIXTURE_COMPANIES[0]];
  const second: string[] = [];
  for (let i = 0; i < tier1 && out.length < total; i++) {
    const key = `L1-${i}`;
    out.push({
      key,
      values: company(key, `第一協力工業${String(i + 1).padStart(2, '0')}株式会社`, i === 0 ? { is_own_company: 1 } : {}),
      assignment: { role: '1次', parent: 'P', contractAmount: 20000000, patch: { chiefEngineer: `主任 ${i + 1}郎`, engineerExclusive: '専任' } },
    });
  }
  for (let i = 0; i < tier1 * 3 && out.length < total; i++) {
    const key = `L2-${i}`;
    second.push(key);
    out.push({
      key,
      values: company(key, `二次設備${String(i + 1).padStart(2, '0')}有限会社`),
      assignment: { role: '2次', parent: `L1-${Math.floor(i / 3)}`, contractAmount: 5000000 },
    });
  }
  for (let i = 0; out.length < total; i++) {
    const key = `L3-${i}`;
    out.push({
      key,
      values: company(key, `三次工房${String(i + 1).padStart(3, '0')}`),
      assignment: { role: '3次', parent: second[i % second.length], contractAmount: 800000 },
    });
  }
  return out;
}

/** `count` workers, twelve to a company (a full roster page each) over the companies in order. */
export function largeSiteWorkers(count: number, companies: readonly FixtureCompany[]): FixtureWorker[] {
  return Array.from({ length: count }, (_, i) => ({
    key: `w${i}`,
    company: companies[Math.floor(i / 12) % companies.length].key,
    values: worker('作業', `${String(i + 1).padStart(3, '0')}郎`),
    role: i % 12 === 0 ? '職長' : undefined,
  }));
}

export interface SeededSite {
  projectId: number;
  companyIds: Record<string, number>;
  workerIds: Record<string, number>;
}

/** Writes the fixture through the data layer; names get `suffix` so several seeds share one database. */
export async function seedSiteFixture(
  options: { suffix?: string; companies?: readonly FixtureCompany[]; workers?: readonly FixtureWorker[]; machines?: readonly FixtureMachine[] } = {},
): Promise<SeededSite> {
  const suffix = options.suffix ?? '';
  const companies = options.companies ?? FIXTURE_COMPANIES;
  const workers = options.workers ?? FIXTURE_WORKERS;
  const machines = options.machines ?? (options.companies ? [] : FIXTURE_MACHINES);
  const db = await getDb();
  const projectId = await createProject({ ...FIXTURE_PROJECT, project_name: `${FIXTURE_PROJECT.project_name}${suffix}` });
  const companyIds: Record<string, number> = {};
  for (const c of companies) {
    companyIds[c.key] = await createCompany({ ...c.values, company_name: `${c.values.company_name}${suffix}` });
  }
  for (const c of companies) {
    if (!c.assignment) continue;
    const parent = c.assignment.parent ? companyIds[c.assignment.parent] : null;
    await assignCompanyToProject(
      projectId,
      companyIds[c.key],
      c.assignment.role,
      parent,
      Number.isFinite(c.assignment.contractAmount) ? c.assignment.contractAmount : 0,
    );
    if (c.assignment.patch) await updateProjectCompany(projectId, companyIds[c.key], c.assignment.patch);
  }
  const workerIds: Record<string, number> = {};
  for (const w of workers) {
    let id: number;
    if (w.company === null) {
      // Old data can hold a worker whose company row is gone; the checks that would refuse it are off for this one row.
      const result = await db.execute(
        "PRAGMA foreign_keys = OFF; INSERT INTO workers (company_id, last_name, first_name, birth_date, gender) VALUES (-1, $1, $2, $3, '男'); PRAGMA foreign_keys = ON",
        [String(w.values.last_name), String(w.values.first_name), String(w.values.birth_date)],
      );
      id = result.lastInsertId;
    } else {
      id = await createWorker({ ...w.values, company_id: companyIds[w.company] });
    }
    workerIds[w.key] = id;
    if (w.residenceStatus) await saveForeignWorkerInfo(id, { residence_status: w.residenceStatus, nationality: 'ベトナム' });
    for (const q of w.qualifications ?? []) await createQualification({ worker_id: id, qualification_name: q.name, certificate_number: q.certificate ?? '' });
    await assignWorkerToProject(projectId, id, w.role ?? '作業員', FIXTURE_TODAY);
  }
  for (const m of machines) await createMachine(projectId, { ...m.values, company_id: m.company === null ? null : companyIds[m.company] });
  return { projectId, companyIds, workerIds };
}
