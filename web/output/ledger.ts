// Construction-system ledger (施工体制台帳): one portrait page per company
// of the project, with the project part repeated on each.
import { rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import type { SqlHandle } from '../host/sql';
import { formatCcusId } from '../data/ccus';
import { todayIso } from '../data/dates';
import { SNAPSHOT_COLUMNS_SQL, snapshotColumnSql } from '../data/schema';
import { drawBoldText, drawFittedText, drawTextAt, grey } from './draw';
import { foreignWorkStatus, projectForeignStatusSql } from './foreign_status';
import { formLabel } from './form_standards';
import { A4_PORTRAIT, loadPdfBase, type SharedBatch } from './pdf_base';
import { IDENTIFIER_LABELS, blank, companyFieldsOf, dash, joinBlank, str, type CompanyFields, type Row } from './field_values';
import { assertReady } from './readiness';
import type { OutputOptions, ProjectRef } from './roster';
import { formatContractYen, formatPeriod } from './text_fit';

const LEDGER_TITLE = '施工体制台帳';

export interface LedgerCompany extends CompanyFields {
  role: string;
  parentCompany: string;
  managerEngineer: string;
  managerEngineerQual: string;
  assistantEngineer: string;
  assistantEngineerQual: string;
  chiefEngineer: string;
  chiefEngineerQual: string;
  specialistEngineer: string;
  specialistEngineerQual: string;
  specialistWork: string;
  siteAgentName: string;
  siteAgentAuthority: string;
  supervisorName: string;
  supervisorAuthority: string;
  engineerExclusive: string;
  contractAmount: number;
  contractDate: string;
  workPeriod: string;
  workContent: string;
  foreignWorkerStatus: string;
}

interface NamedAddress {
  name: string;
  address: string;
}

export interface LedgerHeaderExtras {
  clientAddress: string;
  contractOffice: NamedAddress;
  subcontractOffice: NamedAddress;
}

/**
 * The project's companies ($1) with company values as of assignment, the
 * assignment's fields, and the parent's name as of the parent's own
 * assignment (only a parent assigned to the same project), in assignment order.
 */
const LEDGER_COMPANIES_SQL =
  `SELECT pc.id AS assignment_id, pc.company_id AS id, ${SNAPSHOT_COLUMNS_SQL}, ` +
  'pc.role, pc.contract_amount, pc.manager_engineer, pc.manager_engineer_qual, pc.chief_engineer, pc.chief_engineer_qual, ' +
  'pc.specialist_engineer, pc.specialist_engineer_qual, pc.assistant_engineer, pc.assistant_engineer_qual, ' +
  'pc.site_agent_name, pc.site_agent_authority, pc.supervisor_name, pc.supervisor_authority, pc.engineer_exclusive, ' +
  'pc.contract_date, pc.work_content, pc.specialist_work, pc.foreign_worker_status, pc.work_start_date, pc.work_end_date, ' +
  `(SELECT ${snapshotColumnSql('company_name', 'ppc', 'pco')} FROM project_companies ppc JOIN companies pco ON pco.id = ppc.company_id ` +
  'WHERE ppc.project_id = pc.project_id AND ppc.company_id = pc.parent_company_id AND ppc.company_id != pc.company_id) AS parent_name ' +
  'FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id';

const LEFT_X = 46;
const LEFT_W = 243.64;
const RIGHT_X = 297.64;
const RIGHT_W = 253.64;
const FULL_W = 509.28;
const CONTENT_W = 515.28;
/** Room of a line within the 14 pt step: two lines at 5.5 pt or less. */
const LINE_ROOM = 13;

/** An office as its name and address joined by an ideographic space, "—" when both are blank. */
function officeText(office: NamedAddress): string {
  const parts = [office.name, office.address].map((s) => String(s ?? '').trim()).filter((s) => s !== '');
  return parts.length === 0 ? '—' : parts.join('\u3000');
}

class LedgerPage {
  y: number;
  constructor(
    readonly page: PDFPage,
    readonly font: PDFFont,
    y: number,
  ) {
    this.y = y;
  }

  band(title: string): void {
    this.page.drawRectangle({ x: 40, y: this.y - 14, width: CONTENT_W, height: 14, color: rgb(0.9, 0.95, 0.9) });
    drawBoldText(this.page, title, 44, this.y - 11, this.font, 8);
    this.y -= 24;
  }

  full(label: string, value: string | undefined): void {
    this.text(label, value ?? '', LEFT_X, FULL_W);
    this.y -= 14;
  }

  pair(left: [string, string | undefined], right: [string, string | undefined]): void {
    this.text(left[0], left[1] ?? '', LEFT_X, LEFT_W);
    this.text(right[0], right[1] ?? '', RIGHT_X, RIGHT_W);
    this.y -= 14;
  }

  at(items: [string, string, number, number][]): void {
    for (const [label, value, x, width] of items) this.text(label, value, x, width);
    this.y -= 14;
  }

  /**
   * "label: value" fitted to the width, with room for a second, smaller line
   * within the line step; an identifier's line is never cut.
   */
  private text(label: string, value: string, x: number, width: number): void {
    drawFittedText(this.page, `${label}: ${value}`, x, this.y, this.font, 9, width, undefined, { height: LINE_ROOM, whole: IDENTIFIER_LABELS.has(label) });
  }

  endSection(): void {
    // 22 pt after a section instead of the 14 pt line step.
    this.y -= 8;
  }
}

function engineer(name: string, exclusive: string): string {
  return blank(name) ? '—' : `${name}（${dash(exclusive)}）`;
}

export async function renderLedgerPdf(
  projectName: string,
  clientName: string,
  siteAddress: string,
  startDate: string,
  endDate: string,
  totalContractAmount: number,
  companies: readonly LedgerCompany[],
  ccusSiteId: string,
  extras: LedgerHeaderExtras,
  options: OutputOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = options.today ?? todayIso();
  const { doc, font } = await loadPdfBase(batch);
  const label = formLabel(LEDGER_TITLE);
  const pages = Math.max(1, companies.length);
  for (let p = 0; p < pages; p++) {
    const c = companies[p];
    const page = doc.addPage(A4_PORTRAIT);
    const l = new LedgerPage(page, font, 801.89);
    drawBoldText(page, LEDGER_TITLE, 40, l.y, font, 16);
    drawTextAt(page, label, 150, l.y + 2, font, 9, grey(0.4));
    drawTextAt(page, `作成日: ${today}`, 455.28, l.y + 2, font, 9);
    if (pages > 1) drawTextAt(page, `(${p + 1}/${pages})`, 535.28, l.y + 2, font, 9, grey(0.5));
    l.y -= 26;

    l.band('工事概要');
    l.pair(['工事名称', projectName], ['発注者', clientName]);
    l.full('発注者の住所', dash(extras.clientAddress));
    l.full('工事場所', siteAddress);
    l.pair(['工期', formatPeriod(startDate, endDate, '—')], ['総請負金額', formatContractYen(totalContractAmount)]);
    l.full('契約営業所（元請契約）', officeText(extras.contractOffice));
    l.full('契約営業所（下請契約）', officeText(extras.subcontractOffice));
    l.full('CCUS現場ID', formatCcusId(ccusSiteId) || '—');
    l.endSection();

    if (!c) {
      drawTextAt(page, '（会社が登録されていません）', LEFT_X, l.y, font, 9, rgb(0.6, 0.2, 0.2));
      continue;
    }
    l.band('施工体制（会社）');
    l.pair(['区分', c.role], ['上位(注文者)', blank(c.parentCompany) ? '-' : c.parentCompany]);
    l.pair(['会社名', c.companyName], ['代表者', c.representative]);
    l.full('住所', c.address);
    l.pair(['電話', c.phone], ['CCUS事業者ID', formatCcusId(c.ccusJigyoushaId) || '—']);
    l.endSection();

    l.band('建設業の許可');
    l.pair(['許可番号', dash(joinBlank(c.licenseType, c.licenseNumber))], ['許可(更新)年月日', dash(c.licenseRenewalDate)]);
    l.full('許可業種', dash(c.licenseTrades));
    l.endSection();

    l.band('健康保険等の加入状況');
    const hyphen = (s: string) => (blank(s) ? '-' : s);
    l.at([
      ['健康保険', hyphen(c.healthInsuranceStatus), 46, 160],
      ['厚生年金', hyphen(c.pensionStatus), 220, 130],
      ['雇用保険', hyphen(c.empInsuranceStatus), 357.64, 193.64],
    ]);
    l.pair(['事業所整理記号', c.officeSymbol], ['労働保険番号', c.laborInsuranceNumber]);
    l.endSection();

    l.band('技術者・現場代理人・監督員');
    l.pair(['監理技術者', engineer(c.managerEngineer, c.engineerExclusive)], ['資格', dash(c.managerEngineerQual)]);
    l.pair(['監理技術者補佐', engineer(c.assistantEngineer, c.engineerExclusive)], ['資格', dash(c.assistantEngineerQual)]);
    l.pair(['主任技術者', engineer(c.chiefEngineer, c.engineerExclusive)], ['資格', dash(c.chiefEngineerQual)]);
    l.pair(['専門技術者', engineer(c.specialistEngineer, c.engineerExclusive)], ['資格', dash(c.specialistEngineerQual)]);
    l.full('専門技術者の担当工事', dash(c.specialistWork));
    l.pair(['現場代理人', dash(c.siteAgentName)], ['権限及び意見申出方法', blank(c.siteAgentName) ? '—' : dash(c.siteAgentAuthority)]);
    l.pair(['監督員', dash(c.supervisorName)], ['権限及び意見申出方法', blank(c.supervisorName) ? '—' : dash(c.supervisorAuthority)]);
    l.endSection();

    l.band('従事者に関する事項');
    l.pair(['外国人建設就労者等の従事状況', dash(c.foreignWorkerStatus)], ['作業員', '別紙「作業員名簿」のとおり']);
    l.endSection();

    l.band('契約');
    l.pair(['請負金額', formatContractYen(c.contractAmount)], ['契約日', dash(c.contractDate)]);
    l.full('工期', dash(c.workPeriod));
    l.full('担当工事内容', dash(c.workContent));
  }
  return await doc.save();
}

function amount(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export interface LedgerProject extends ProjectRef {
  client_name?: string | null;
  site_address?: string | null;
  start_date?: string | null;
  end_date?: string | null;
  contract_amount?: number | null;
  ccus_site_id?: string | null;
  client_address?: string | null;
  contract_office_name?: string | null;
  contract_office_address?: string | null;
  subcontract_office_name?: string | null;
  subcontract_office_address?: string | null;
}

/** One ledger company from a row; the prime without its own dates takes the project's period. */
function ledgerCompany(r: Row, project: LedgerProject, statuses: readonly (string | null)[]): LedgerCompany {
  const role = str(r.role);
  let workPeriod = formatPeriod(str(r.work_start_date), str(r.work_end_date));
  if (workPeriod === '' && role.trim() === '元請') workPeriod = formatPeriod(str(project.start_date), str(project.end_date));
  return {
    role,
    parentCompany: r.parent_name === null || r.parent_name === undefined ? '-' : str(r.parent_name),
    ...companyFieldsOf(r),
    managerEngineer: str(r.manager_engineer),
    managerEngineerQual: str(r.manager_engineer_qual),
    assistantEngineer: str(r.assistant_engineer),
    assistantEngineerQual: str(r.assistant_engineer_qual),
    chiefEngineer: str(r.chief_engineer),
    chiefEngineerQual: str(r.chief_engineer_qual),
    specialistEngineer: str(r.specialist_engineer),
    specialistEngineerQual: str(r.specialist_engineer_qual),
    specialistWork: str(r.specialist_work),
    siteAgentName: str(r.site_agent_name),
    siteAgentAuthority: str(r.site_agent_authority),
    supervisorName: str(r.supervisor_name),
    supervisorAuthority: str(r.supervisor_authority),
    engineerExclusive: str(r.engineer_exclusive),
    contractAmount: amount(r.contract_amount),
    contractDate: str(r.contract_date),
    workPeriod,
    workContent: str(r.work_content),
    foreignWorkerStatus: foreignWorkStatus(str(r.foreign_worker_status), statuses),
  };
}

/** Checks readiness, reads the project's companies and renders the ledger (also the lead document of the ledger bundle). */
export async function loadLedgerCompanies(db: SqlHandle, project: LedgerProject, options: OutputOptions = {}, batch?: SharedBatch): Promise<Uint8Array> {
  await assertReady(db, project.id, 'construction_ledger');
  const rows = await db.select<Row>(LEDGER_COMPANIES_SQL, [project.id]);
  const statuses = new Map<string, (string | null)[]>();
  const foreign = await db.select<{ company_id: unknown; residence_status: string | null }>(projectForeignStatusSql(options.today), [project.id]);
  for (const f of foreign) {
    const key = str(f.company_id);
    statuses.set(key, [...(statuses.get(key) ?? []), f.residence_status]);
  }
  return await renderLedgerPdf(
    project.project_name,
    str(project.client_name),
    str(project.site_address),
    str(project.start_date),
    str(project.end_date),
    amount(project.contract_amount),
    rows.map((r) => ledgerCompany(r, project, statuses.get(str(r.id)) ?? [])),
    str(project.ccus_site_id),
    {
      clientAddress: str(project.client_address),
      contractOffice: { name: str(project.contract_office_name), address: str(project.contract_office_address) },
      subcontractOffice: { name: str(project.subcontract_office_name), address: str(project.subcontract_office_address) },
    },
    options,
    batch,
  );
}
