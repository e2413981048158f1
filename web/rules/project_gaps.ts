// What the construction-system ledger and the system diagram still lack for a
// project and its companies, and where each missing item is entered. Pure:
// callers read the rows (company values through the snapshot) and pass text.

export type ParentStatus = 'none' | 'invalid' | 'assigned';

/** Whether a company's ordering company is unset, unusable, or one of the project's other companies. */
export function parentStatus(parentId: unknown, ownId: number, projectCompanyIds: ReadonlySet<number>): ParentStatus {
  if (parentId === null || parentId === undefined) return 'none';
  if (typeof parentId === 'string' && parentId.trim() === '') return 'none';
  const n = typeof parentId === 'number' ? parentId : Number(String(parentId).trim());
  if (!Number.isFinite(n)) return 'invalid';
  if (n === ownId) return 'invalid';
  if (!projectCompanyIds.has(n)) return 'invalid';
  return 'assigned';
}

export interface ProjectGapFields {
  clientName?: string | null;
  clientAddress?: string | null;
  startDate?: string | null;
  endDate?: string | null;
  contractOfficeName?: string | null;
  contractOfficeAddress?: string | null;
  subcontractOfficeName?: string | null;
  subcontractOfficeAddress?: string | null;
}

export interface CompanyGapEntry {
  companyName?: string | null;
  role?: string | null;
  isPrime: boolean;
  hasParent: boolean;
  parentOutside: boolean;
  address?: string | null;
  representative?: string | null;
  licenseType?: string | null;
  licenseNumber?: string | null;
  licenseTrades?: string | null;
  healthInsuranceStatus?: string | null;
  pensionStatus?: string | null;
  empInsuranceStatus?: string | null;
  managerEngineer?: string | null;
  managerEngineerQual?: string | null;
  chiefEngineer?: string | null;
  chiefEngineerQual?: string | null;
  engineerExclusive?: string | null;
  assistantEngineer?: string | null;
  assistantEngineerQual?: string | null;
  specialistEngineer?: string | null;
  specialistEngineerQual?: string | null;
  specialistWork?: string | null;
  siteAgentName?: string | null;
  siteAgentAuthority?: string | null;
  supervisorName?: string | null;
  supervisorAuthority?: string | null;
  contractDate?: string | null;
  workContent?: string | null;
  workStartDate?: string | null;
  workEndDate?: string | null;
  specificSpecialtyWork?: string | null;
}

export type GapDoc = '体系図' | '台帳' | '体系図・台帳';
export type GapWhere = '工事の編集' | '体制' | '会社';

export interface ProjectGap {
  target: string;
  doc: GapDoc;
  item: string;
  where: GapWhere;
}

export interface ProjectGapResult {
  ready: boolean;
  issues: ProjectGap[];
  companiesTotal: number;
  companiesComplete: number;
}

const missing = (v: string | null | undefined) => String(v ?? '').trim() === '';
const present = (v: string | null | undefined) => !missing(v);

function companyGaps(c: CompanyGapEntry): ProjectGap[] {
  const target = missing(c.companyName) ? '（会社名なし）' : String(c.companyName).trim();
  const out: ProjectGap[] = [];
  const add = (doc: GapDoc, item: string, where: GapWhere = '体制') => out.push({ target, doc, item, where });
  const licensed = present(c.licenseNumber);
  if (!c.isPrime && !c.hasParent) {
    add(
      '体系図・台帳',
      c.parentOutside ? '上位会社（注文者）の設定（この工事に入っていない会社になっています。選び直してください）' : '上位会社（注文者）の設定',
    );
  }
  if (!c.isPrime) {
    if (missing(c.address)) add('台帳', '住所', '会社');
    if (missing(c.representative)) add('体系図', '代表者の氏名', '会社');
    if (licensed && missing(c.licenseType)) add('体系図', '一般建設業／特定建設業の別', '会社');
  }
  if (licensed && missing(c.licenseTrades)) add('台帳', '許可を受けた建設業の種類（許可業種）', '会社');
  if (missing(c.healthInsuranceStatus) || missing(c.pensionStatus) || missing(c.empInsuranceStatus)) {
    add('台帳', '健康保険等の加入状況（健康保険・厚生年金・雇用保険）', '会社');
  }
  const noEngineer = missing(c.managerEngineer) && missing(c.chiefEngineer);
  if (c.isPrime && noEngineer) add('体系図・台帳', '監理技術者又は主任技術者の氏名');
  else if (!c.isPrime && licensed && noEngineer) add('体系図・台帳', '主任技術者の氏名');
  if (present(c.managerEngineer) && missing(c.managerEngineerQual)) add('台帳', '監理技術者の資格');
  if (present(c.chiefEngineer) && missing(c.chiefEngineerQual)) add('台帳', '主任技術者の資格');
  if ((present(c.managerEngineer) || present(c.chiefEngineer)) && missing(c.engineerExclusive)) add('台帳', '専任か否かの別');
  if (present(c.assistantEngineer) && missing(c.assistantEngineerQual)) add('台帳', '監理技術者補佐の資格');
  if (present(c.specialistEngineer)) {
    if (missing(c.specialistWork)) add('体系図・台帳', '専門技術者の担当工事');
    if (missing(c.specialistEngineerQual)) add('台帳', '専門技術者の資格');
  }
  if (present(c.siteAgentName) && missing(c.siteAgentAuthority)) add('台帳', '現場代理人の権限及び意見申出方法');
  if (present(c.supervisorName) && missing(c.supervisorAuthority)) add('台帳', '監督員の権限及び意見申出方法');
  if (missing(c.contractDate)) add('台帳', c.isPrime ? '発注者との請負契約の締結日' : '下請契約の締結日');
  if (c.isPrime) {
    if (missing(c.workContent)) add('台帳', '工事の内容');
  } else {
    if (missing(c.workContent)) add('体系図・台帳', '請け負った工事の内容');
    if (missing(c.workStartDate) || missing(c.workEndDate)) add('体系図・台帳', '請け負った工事の工期');
    if (licensed && missing(c.specificSpecialtyWork)) add('体系図', '特定専門工事の該当の有無');
  }
  return out;
}

export function projectInfoGaps(project: ProjectGapFields, companies: readonly CompanyGapEntry[]): ProjectGapResult {
  const issues: ProjectGap[] = [];
  const add = (doc: GapDoc, item: string, where: GapWhere = '工事の編集') => issues.push({ target: '工事', doc, item, where });
  if (missing(project.clientName)) add('体系図・台帳', '発注者');
  if (missing(project.startDate) || missing(project.endDate)) add('体系図・台帳', '工期（着工日・竣工日）');
  if (missing(project.clientAddress)) add('台帳', '発注者の住所');
  if (missing(project.contractOfficeName) || missing(project.contractOfficeAddress)) add('台帳', '契約営業所（元請契約）の名称・所在地');
  if (companies.some((c) => !c.isPrime) && (missing(project.subcontractOfficeName) || missing(project.subcontractOfficeAddress))) {
    add('台帳', '契約営業所（下請契約）の名称・所在地');
  }
  if (companies.length === 0) add('体系図・台帳', '会社の現場への登録（元請・下請）', '体制');
  else if (!companies.some((c) => c.isPrime)) add('体系図・台帳', '元請（作成建設業者）の現場への登録', '体制');
  let complete = 0;
  for (const c of companies) {
    const gaps = companyGaps(c);
    if (gaps.length === 0) complete += 1;
    issues.push(...gaps);
  }
  return { ready: issues.length === 0, issues, companiesTotal: companies.length, companiesComplete: complete };
}
