// Re-subcontracting notice (再下請負通知書): one portrait page naming the
// notifying company, the company it subcontracts to, and their contract.
import type { PDFFont, PDFPage } from 'pdf-lib';
import type { SqlHandle } from '../host/sql';
import { formatCcusId } from '../data/ccus';
import { todayIso } from '../data/dates';
import { notRetiredSql } from '../data/retirement';
import { SNAPSHOT_COLUMNS_SQL } from '../data/schema';
import { drawBoldText, drawFittedText, drawTextAt, grey } from './draw';
import { foreignWorkPresence, foreignWorkStatus } from './foreign_status';
import { formOptions } from './form_options';
import { formLabel } from './form_standards';
import { A4_PORTRAIT, loadPdfBase, type SharedBatch } from './pdf_base';
import { DocNotReadyError, assertReady, requirementMessage } from './readiness';
import type { OutputOptions, ProjectRef } from './roster';
import { fitCell, formatContractYen } from './text_fit';
import { IDENTIFIER_LABELS, blank, companyFieldsOf, dash, joinBlank, str, type CompanyFields, type Row } from './field_values';

const NOTICE_TITLE = '再下請負通知書';
export const SAME_NOTICE_COMPANY_TEXT = '再下請負通知書の通知人と再下請負人が同じ会社です。書類の画面で、再下請負を出す会社と受ける会社を選び直してください。';

export interface NoticeCompany extends CompanyFields {
  employmentManager: string;
}

export interface NoticeResubcontractor extends NoticeCompany {
  contractAmount: number;
  workContent: string;
  startDate: string;
  endDate: string;
  contractDate: string;
  chiefEngineer: string;
  chiefEngineerQual: string;
  chiefEngineerExclusive: string;
  supervisorName: string;
  siteAgentName: string;
  specialistEngineer: string;
  specialistWork: string;
  specialistEngineerQual: string;
  /** The assignment's own answer, or "有"/"無" read from its workers. */
  foreignStatus: string;
}

export interface NoticeOrderer {
  ordererName: string;
  contractDate: string;
}

/** The project's companies ($1), company values as of assignment, with their assignment's fields, in assignment order. */
const NOTICE_COMPANIES_SQL =
  `SELECT pc.id AS assignment_id, pc.company_id AS id, ${SNAPSHOT_COLUMNS_SQL}, ` +
  'pc.chief_engineer, pc.chief_engineer_qual, pc.engineer_exclusive, pc.work_content, pc.contract_amount, ' +
  'pc.parent_company_id, pc.role, pc.contract_date, pc.work_start_date, pc.work_end_date, pc.site_agent_name, ' +
  'pc.supervisor_name, pc.specialist_engineer, pc.specialist_work, pc.specialist_engineer_qual, pc.foreign_worker_status ' +
  'FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id';

/** Residence statuses of a company's ($2) foreign workers on the project ($1) who are not retired. */
export function FOREIGN_STATUS_SQL(today: string = todayIso()): string {
  return (
    'SELECT f.residence_status FROM project_workers pw JOIN workers w ON w.id = pw.worker_id ' +
    'JOIN foreign_worker_info f ON f.worker_id = w.id ' +
    `WHERE pw.project_id = $1 AND w.company_id = $2 AND ${notRetiredSql('w', today)}`
  );
}

export { foreignWorkPresence };

export interface PairCandidate {
  id: number;
  parentId: number | null;
  role: string;
  name: string;
}

export interface NoticePair {
  notifierId: number;
  resubId: number | null;
}

/** The pair to propose: a sub-pair below a non-prime parent first, then any sub-pair, then the first two. */
export function defaultNoticePair(companies: readonly PairCandidate[]): NoticePair | null {
  if (companies.length === 0) return null;
  if (companies.length === 1) return { notifierId: companies[0].id, resubId: null };
  const byId = new Map(companies.map((c) => [c.id, c]));
  const withParent = companies.filter((c) => c.parentId !== null && c.parentId !== c.id && byId.has(c.parentId));
  const belowSub = withParent.find((c) => !byId.get(c.parentId as number)!.role.includes('元請'));
  const pick = belowSub ?? withParent[0];
  if (pick) return { notifierId: pick.parentId as number, resubId: pick.id };
  return { notifierId: companies[0].id, resubId: companies[1].id };
}

/** The first prime's trimmed name, else the project's prime-contractor text. */
export function noticeAddressee(companies: readonly { role: string; name: string }[], primeContractor: string): string {
  const prime = companies.find((c) => c.role.trim() === '元請' && c.name.trim() !== '');
  return prime ? prime.name.trim() : String(primeContractor ?? '');
}

function companyOf(r: Row): NoticeCompany {
  return { ...companyFieldsOf(r), employmentManager: str(r.employment_manager) };
}

function positiveAmount(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

function resubOf(r: Row, foreignStatus: string): NoticeResubcontractor {
  return {
    ...companyOf(r),
    contractAmount: positiveAmount(r.contract_amount),
    workContent: str(r.work_content),
    startDate: str(r.work_start_date),
    endDate: str(r.work_end_date),
    contractDate: str(r.contract_date),
    chiefEngineer: str(r.chief_engineer),
    chiefEngineerQual: str(r.chief_engineer_qual),
    chiefEngineerExclusive: str(r.engineer_exclusive),
    supervisorName: str(r.supervisor_name),
    siteAgentName: str(r.site_agent_name),
    specialistEngineer: str(r.specialist_engineer),
    specialistWork: str(r.specialist_work),
    specialistEngineerQual: str(r.specialist_engineer_qual),
    foreignStatus,
  };
}

/** "健保:… / 厚年:… / 雇用:…" with "-" for a blank status. */
function insuranceSummary(health: string, pension: string, employment: string): string {
  const v = (s: string) => (blank(s) ? '-' : s);
  return `健保:${v(health)} / 厚年:${v(pension)} / 雇用:${v(employment)}`;
}

const LEFT_X = 50;
const RIGHT_X = 310;
const LEFT_W = 252;
const RIGHT_W = 237.28;
const FULL_W = 497.28;
const CONTENT_W = 515.28;

function labelled(page: PDFPage, font: PDFFont, label: string, value: string | null | undefined, x: number, y: number, width: number): void {
  // Room for a second, smaller line within the 14 pt line step; an identifier's line is never cut.
  drawFittedText(page, `${label}: ${value ?? ''}`, x, y, font, 9, width, undefined, { height: 13, whole: IDENTIFIER_LABELS.has(label) });
}

function pair(page: PDFPage, font: PDFFont, y: number, left: [string, string | undefined], right: [string, string | undefined]): void {
  labelled(page, font, left[0], left[1], LEFT_X, y, LEFT_W);
  labelled(page, font, right[0], right[1], RIGHT_X, y, RIGHT_W);
}

function box(page: PDFPage, font: PDFFont, title: string, y: number, height: number): void {
  page.drawRectangle({ x: 40, y: y - height, width: CONTENT_W, height, borderColor: grey(0.3), borderWidth: 0.5 });
  drawBoldText(page, title, 45, y - 14, font, 9);
}

function companyBox(page: PDFPage, font: PDFFont, title: string, c: NoticeCompany, y: number): void {
  box(page, font, title, y, 122);
  pair(page, font, y - 28, ['会社名', c.companyName], ['代表者', c.representative]);
  pair(page, font, y - 42, ['住所', c.address], ['電話', c.phone]);
  pair(page, font, y - 56, ['許可', joinBlank(c.licenseType, c.licenseNumber)], ['許可業種', c.licenseTrades]);
  pair(page, font, y - 70, ['許可(更新)年月日', c.licenseRenewalDate], ['雇用管理責任者', c.employmentManager]);
  labelled(page, font, '健康保険等の加入状況', insuranceSummary(c.healthInsuranceStatus, c.pensionStatus, c.empInsuranceStatus), LEFT_X, y - 84, FULL_W);
  pair(page, font, y - 98, ['事業所整理記号', c.officeSymbol], ['労働保険番号', c.laborInsuranceNumber]);
  labelled(page, font, 'CCUS事業者ID', formatCcusId(c.ccusJigyoushaId) || '—', LEFT_X, y - 112, FULL_W);
}

function periodDashed(start: string, end: string): string {
  if (blank(start) && blank(end)) return '—';
  return `${dash(start)} 〜 ${dash(end)}`;
}

export async function renderResubNoticePdf(
  projectName: string,
  clientName: string,
  addressee: string,
  siteAddress: string,
  notifier: NoticeCompany,
  resub: NoticeResubcontractor,
  orderer: NoticeOrderer,
  options: OutputOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = options.today ?? todayIso();
  const includeForeign = formOptions().subNoticeIncludeForeign;
  const { doc, font } = await loadPdfBase(batch);
  const page = doc.addPage(A4_PORTRAIT);
  let y = 801.89;
  drawBoldText(page, NOTICE_TITLE, 40, y, font, 16);
  drawTextAt(page, formLabel(NOTICE_TITLE), 180, y + 2, font, 9, grey(0.4));
  y -= 24;
  const suffix = ' 殿';
  // The name is made smaller before it is cut; the room kept for " 殿" at 10 pt holds it at any smaller size.
  const name = fitCell(addressee, font, 10, { width: 367.28 - font.widthOfTextAtSize(suffix, 10) });
  drawTextAt(page, `${name.lines.join('')}${suffix}`, 40, y, font, name.size);
  drawTextAt(page, `日付: ${today}`, 415.28, y, font, 9);
  y -= 20;

  box(page, font, '【工事概要】', y, 64);
  pair(page, font, y - 28, ['工事名称', projectName], ['発注者', clientName]);
  labelled(page, font, '工事場所', siteAddress, LEFT_X, y - 42, FULL_W);
  pair(page, font, y - 56, ['通知人の注文者', orderer.ordererName], ['注文者との契約日', orderer.contractDate]);
  y -= 72;

  companyBox(page, font, '【通知者（自社）】', notifier, y);
  y -= 122 + 8;
  companyBox(page, font, '【再下請負業者】', resub, y);
  y -= 122 + 8;

  const height = includeForeign ? 120 : 106;
  box(page, font, '【再下請負契約・配置】', y, height);
  pair(page, font, y - 28, ['工事内容', dash(resub.workContent)], ['請負金額', formatContractYen(resub.contractAmount)]);
  pair(page, font, y - 42, ['工期', periodDashed(resub.startDate, resub.endDate)], ['契約日', dash(resub.contractDate)]);
  const chiefNote = [resub.chiefEngineerQual, resub.chiefEngineerExclusive].filter((s) => !blank(s)).join('・') || '—';
  labelled(page, font, '主任技術者', `${dash(resub.chiefEngineer)}（${chiefNote}）`, LEFT_X, y - 56, FULL_W);
  pair(page, font, y - 70, ['現場代理人', dash(resub.siteAgentName)], ['監督員（注文者）', dash(resub.supervisorName)]);
  let specialist = '—';
  if (!blank(resub.specialistEngineer)) {
    const note = [resub.specialistWork, resub.specialistEngineerQual].filter((s) => !blank(s)).join('・');
    specialist = note === '' ? resub.specialistEngineer : `${resub.specialistEngineer}（${note}）`;
  }
  labelled(page, font, '専門技術者', specialist, LEFT_X, y - 84, FULL_W);
  let lineY = y - 98;
  if (includeForeign) {
    labelled(page, font, '外国人技能実習生/1号特定技能の従事', resub.foreignStatus, LEFT_X, lineY, FULL_W);
    lineY -= 14;
  }
  drawFittedText(
    page,
    '※ 請負契約書の写しと作業員名簿を添付。再下請がある場合は《再下請負関係》を追加し全階層の契約書写しを添付',
    LEFT_X,
    lineY,
    font,
    7,
    FULL_W,
    grey(0.4),
  );
  y -= height + 12;

  drawTextAt(page, '通知者署名:', 40, y, font, 9);
  page.drawLine({ start: { x: 120, y: y - 2 }, end: { x: 340, y: y - 2 }, thickness: 0.5, color: grey(0) });
  return await doc.save();
}

export interface NoticeProject extends ProjectRef {
  client_name?: string | null;
  prime_contractor?: string | null;
  site_address?: string | null;
}

export interface NoticeChoice extends OutputOptions {
  /** Company ids chosen in the documents tab; either set overrides the proposed pair. */
  notifierId?: number | null;
  resubId?: number | null;
}

/** Checks readiness, reads the project's companies, picks the pair and renders the notice. */
export async function loadNoticeCompanies(db: SqlHandle, project: NoticeProject, choice: NoticeChoice = {}, batch?: SharedBatch): Promise<Uint8Array> {
  await assertReady(db, project.id, 'subcontract_notice');
  const today = choice.today ?? todayIso();
  const rows = await db.select<Row>(NOTICE_COMPANIES_SQL, [project.id]);
  if (rows.length < 2) throw new DocNotReadyError(requirementMessage('companies2'));
  const candidates: PairCandidate[] = rows.map((r) => ({
    id: Number(r.id),
    parentId: r.parent_company_id === null || r.parent_company_id === undefined || r.parent_company_id === '' ? null : Number(r.parent_company_id),
    role: str(r.role),
    name: str(r.company_name),
  }));
  const chosen = (choice.notifierId ?? null) !== null || (choice.resubId ?? null) !== null;
  const pairIds = chosen ? { notifierId: choice.notifierId ?? null, resubId: choice.resubId ?? null } : defaultNoticePair(candidates);
  const notifierRow = rows.find((r) => Number(r.id) === pairIds?.notifierId) ?? rows[0];
  const resubRow = rows.find((r) => Number(r.id) === pairIds?.resubId) ?? rows[1];
  if (Number(notifierRow.id) === Number(resubRow.id)) throw new DocNotReadyError(SAME_NOTICE_COMPANY_TEXT);

  let ordererName = '';
  if (str(notifierRow.role).trim() === '元請') ordererName = str(project.client_name);
  else {
    const parent = rows.find((r) => Number(r.id) === Number(notifierRow.parent_company_id) && notifierRow.parent_company_id !== null);
    ordererName = parent ? str(parent.company_name) : '';
  }
  const statuses = await db.select<{ residence_status: string | null }>(FOREIGN_STATUS_SQL(today), [project.id, Number(resubRow.id)]);
  const foreign = foreignWorkStatus(
    str(resubRow.foreign_worker_status),
    statuses.map((s) => s.residence_status),
  );
  return await renderResubNoticePdf(
    project.project_name,
    str(project.client_name),
    noticeAddressee(candidates, str(project.prime_contractor)),
    str(project.site_address),
    companyOf(notifierRow),
    resubOf(resubRow, foreign),
    { ordererName, contractDate: str(notifierRow.contract_date) },
    { today },
    batch,
  );
}
