// Subcontractor organisation table (下請業者編成表): the project's companies as a table, 16 rows a landscape page.
import { rgb } from 'pdf-lib';
import type { SqlHandle } from '../host/sql';
import { todayIso } from '../data/dates';
import { snapshotColumnSql } from '../data/schema';
import { drawBoldText, drawFittedText, drawTableHeader, drawTableRow, drawTextAt, grey, type TableColumn } from './draw';
import { str, type Row } from './field_values';
import { formLabel } from './form_standards';
import { PRIME_ROLE } from './diagram_layout';
import { A4_LANDSCAPE, loadPdfBase, type SharedBatch } from './pdf_base';
import { assertReady } from './readiness';
import { formatPeriod } from './text_fit';

const ORG_TABLE_TITLE = '下請業者編成表';
const ORG_ROWS_PER_PAGE = 16;
const NO_SUBCONTRACTORS_TEXT = '（下請業者が登録されていません）';

export const ORG_TABLE_COLUMNS: readonly TableColumn[] = [
  { label: '番号', width: 26 },
  { label: '区分', width: 44 },
  { label: '会社名', width: 130 },
  { label: '工事内容', width: 150 },
  { label: '工期', width: 120 },
  { label: '主任技術者(専任区分)', width: 120 },
  { label: '専門技術者', width: 90 },
  { label: '現場代理人', width: 80 },
];

export interface OrgTableRow {
  companyName: string;
  role: string;
  workContent: string;
  period: string;
  chiefEngineer: string;
  engineerExclusive: string;
  specialistEngineer: string;
  siteAgentName: string;
}

/** The chief engineer with the exclusivity in full-width parentheses; empty without a chief engineer. */
function chiefEngineerText(row: OrgTableRow): string {
  const chief = row.chiefEngineer.trim();
  if (chief === '') return '';
  const exclusive = row.engineerExclusive.trim();
  return `${chief}（${exclusive === '' ? '—' : exclusive}）`;
}

export async function renderSubcontractorOrgPdf(
  projectName: string,
  primeName: string,
  rows: readonly OrgTableRow[],
  options: { today?: string } = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = options.today ?? todayIso();
  const { doc, font } = await loadPdfBase(batch);
  const pages = Math.max(1, Math.ceil(rows.length / ORG_ROWS_PER_PAGE));
  const label = formLabel(ORG_TABLE_TITLE);
  for (let p = 0; p < pages; p++) {
    const page = doc.addPage(A4_LANDSCAPE);
    let y = 555.28;
    drawBoldText(page, ORG_TABLE_TITLE, 40, y, font, 16);
    drawTextAt(page, label, 170, y + 2, font, 9, grey(0.4));
    drawTextAt(page, `作成日: ${today}`, 701.89, y + 2, font, 9);
    y -= 22;
    // Two lines fit above the table, 18 pt below.
    drawFittedText(page, `工事名称: ${projectName}`, 40, y, font, 9, 352, undefined, { height: 22 });
    drawFittedText(page, `元請: ${primeName}`, 400, y, font, 9, 401.89, undefined, { height: 22 });
    y -= 18;
    const headerBottom = drawTableHeader(page, ORG_TABLE_COLUMNS, 40, y, font, 20);
    y = headerBottom;
    const start = p * ORG_ROWS_PER_PAGE;
    rows.slice(start, start + ORG_ROWS_PER_PAGE).forEach((r, i) => {
      const values = [String(start + i + 1), r.role, r.companyName, r.workContent, r.period, chiefEngineerText(r), r.specialistEngineer, r.siteAgentName];
      y = drawTableRow(page, ORG_TABLE_COLUMNS, values, 40, y, font, 18);
    });
    if (rows.length === 0) drawTextAt(page, NO_SUBCONTRACTORS_TEXT, 40, headerBottom - 4 - 9, font, 9, rgb(0.6, 0.2, 0.2));
    if (pages > 1) drawTextAt(page, `${p + 1} / ${pages} ページ`, 751.89, 44, font, 8, grey(0.5));
  }
  return await doc.save();
}

const ORG_COMPANIES_SQL =
  `SELECT ${snapshotColumnSql('company_name', 'pc', 'c')} AS company_name, pc.role, pc.work_content, pc.chief_engineer, pc.engineer_exclusive, ` +
  'pc.specialist_engineer, pc.site_agent_name, pc.work_start_date, pc.work_end_date ' +
  'FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id';

export interface OrgProject {
  id: number;
  project_name: string;
  start_date?: string | null;
  end_date?: string | null;
  prime_contractor?: string | null;
}

function orgTableRow(r: Row, project: OrgProject): OrgTableRow {
  const role = str(r.role);
  const start = str(r.work_start_date);
  const end = str(r.work_end_date);
  const ownPeriod = start.trim() === '' && end.trim() === '' && role === PRIME_ROLE;
  return {
    companyName: str(r.company_name),
    role,
    workContent: str(r.work_content),
    period: ownPeriod ? formatPeriod(str(project.start_date), str(project.end_date)) : formatPeriod(start, end),
    chiefEngineer: str(r.chief_engineer),
    engineerExclusive: str(r.engineer_exclusive),
    specialistEngineer: str(r.specialist_engineer),
    siteAgentName: str(r.site_agent_name),
  };
}

export async function loadSubcontractorOrg(db: SqlHandle, project: OrgProject, options: { today?: string } = {}, batch?: SharedBatch): Promise<Uint8Array> {
  await assertReady(db, project.id, 'subcontractor_org');
  const raw = await db.select<Row>(ORG_COMPANIES_SQL, [project.id]);
  const prime = raw.find((r) => str(r.role) === PRIME_ROLE);
  const primeName = prime ? str(prime.company_name) : str(project.prime_contractor);
  return await renderSubcontractorOrgPdf(
    project.project_name,
    primeName,
    raw.map((r) => orgTableRow(r, project)),
    options,
    batch,
  );
}
