// The three boards the prime contractor posts at the site, one A3 landscape
// page each with large lettering: the construction-licence board, the
// labour-insurance relations board and the posting of the work chiefs.
// Values the database does not hold stay blank for handwriting.
import { rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import type { SqlHandle } from '../host/sql';
import { todayIso } from '../data/dates';
import { snapshotColumnSql } from '../data/schema';
import { requirementAccepts, parseWorkCodes } from '../rules/work_matching';
import { NO_WORKS, WORK_QUALIFICATIONS, type Work } from '../rules/work_qualifications';
import { drawBoldText, drawTextAt, grey } from './draw';
import { str, type Row } from './field_values';
import { A3_HEIGHT, A4_HEIGHT, loadPdfBase, type SharedBatch } from './pdf_base';
import { DocNotReadyError, NO_PRIME_TEXT, assertReady, isDocNotReady } from './readiness';
import { formatJapaneseDate } from './sign_templates';
import { fitText, formatPeriod, textWidth, wrapText, type MeasuringFont } from './text_fit';
import { type UiText, wording } from '../core/terminology';

export const BOARD_WIDTH = A3_HEIGHT;
export const BOARD_HEIGHT = A4_HEIGHT;
export const BOARD_MARGIN = 48;
const LINE_COLOUR = grey(0.15);
const FOOTER_COLOUR = grey(0.4);

export const PERMIT_SIGN_TITLE = '建設業の許可票';
export const ROUSAI_SIGN_TITLE = '労災保険関係成立票';
export const WORK_CHIEF_SIGN_TITLE = '作業主任者の掲示';

export const NO_WORK_CHIEF_WARNING =
  '役割に「作業主任者」を入れた方がいないため、手書き用の空欄で出します（工事の「体制」で役割を入れると氏名と資格が入ります）';

// --- cell text ---------------------------------------------------------------

export interface CellLines {
  size: number;
  lines: string[];
}

const LINE_GAP = 6;

function nextSmaller(size: number): number {
  return size > 12 ? size - 2 : size - 0.5;
}

/**
 * The largest size from `startSize` down (2 pt steps above 12 pt, then 0.5)
 * at which the text, wrapped by characters, fits the box; when none does,
 * the smallest size with as many lines as the box holds, the last one cut.
 */
export function fitCellLines(text: string, font: MeasuringFont, width: number, height: number, startSize: number): CellLines {
  const floor = Math.min(startSize, 9);
  let size = startSize;
  for (;;) {
    const lines = wrapText(text, font, size, width, Number.POSITIVE_INFINITY);
    if (lines.length * (size + LINE_GAP) <= height - 8) return { size, lines };
    if (size <= floor) break;
    size = Math.max(floor, nextSmaller(size));
  }
  const room = Math.max(1, Math.floor((height - 8) / (size + LINE_GAP)));
  return { size, lines: wrapText(text, font, size, width, room) };
}

/** The fitted lines centred vertically in the box whose top-left is (x, top). */
export function drawCellText(page: PDFPage, text: string, font: PDFFont, x: number, top: number, width: number, height: number, startSize: number): CellLines {
  const fit = fitCellLines(text, font, width, height, startSize);
  const n = fit.lines.length;
  const block = n * fit.size + (n - 1) * LINE_GAP;
  const first = top - (height - block) / 2 - fit.size + 3;
  fit.lines.forEach((line, i) => drawTextAt(page, line, x, first - i * (fit.size + LINE_GAP), font, fit.size));
  return fit;
}

export interface BoardRow {
  label: string;
  value: string;
}

/** The size every label of the board is drawn at: from 22 (or the value size) down to 12 while one is too wide. */
export function boardLabelSize(labels: readonly string[], font: MeasuringFont, labelWidth: number, valueStartSize: number): number {
  let size = Math.min(22, valueStartSize);
  while (size > 12 && labels.some((l) => textWidth(font, l, size) > labelWidth - 32)) size -= 1;
  return size;
}

/** A framed two-column table of labels and values, rows of equal height; answers the label size used. */
export function drawLabelValueBoard(
  page: PDFPage,
  font: PDFFont,
  rows: readonly BoardRow[],
  top: number,
  bottom: number,
  labelWidth: number,
  valueStartSize: number,
): number {
  const left = BOARD_MARGIN;
  const right = page.getWidth() - BOARD_MARGIN;
  const divider = left + labelWidth;
  const rowHeight = (top - bottom) / rows.length;
  page.drawRectangle({ x: left, y: bottom, width: right - left, height: top - bottom, borderColor: LINE_COLOUR, borderWidth: 2 });
  page.drawLine({ start: { x: divider, y: top }, end: { x: divider, y: bottom }, thickness: 1, color: LINE_COLOUR });
  for (let i = 1; i < rows.length; i++) {
    const y = top - i * rowHeight;
    page.drawLine({ start: { x: left, y }, end: { x: right, y }, thickness: 1, color: LINE_COLOUR });
  }
  const labelSize = boardLabelSize(
    rows.map((r) => r.label),
    font,
    labelWidth,
    valueStartSize,
  );
  const valueWidth = right - divider - 40;
  rows.forEach((row, i) => {
    const rowTop = top - i * rowHeight;
    drawCellText(page, row.label, font, left + 16, rowTop, labelWidth - 32, rowHeight, labelSize);
    drawCellText(page, row.value, font, divider + 20, rowTop, valueWidth, rowHeight, valueStartSize);
  });
  return labelSize;
}

export function drawCentredTitle(page: PDFPage, text: string, font: PDFFont, size: number, y: number): void {
  const x = (page.getWidth() - textWidth(font, text, size)) / 2;
  drawBoldText(page, text, x, y, font, size);
}

export function drawBoardFooter(page: PDFPage, text: string, font: PDFFont): void {
  drawTextAt(page, fitText(text, font, 8, page.getWidth() - 2 * BOARD_MARGIN), BOARD_MARGIN, 22, font, 8, FOOTER_COLOUR);
}

// --- licence board -----------------------------------------------------------

export interface PermitSignInput {
  companyName: string;
  representative: string;
  engineerTitle: string;
  engineerName: string;
  engineerExclusive: string;
  engineerQual: string;
  certificateNumber: string;
  licenseType: string;
  licenseTrades: string;
  licenseNumber: string;
  licenseDate: string;
  projectName: string;
}

const BOARD_TITLE_Y = 749.89;
const BOARD_TABLE_TOP = 713.89;
const BOARD_TABLE_BOTTOM = 68;

export function permitSignRows(input: PermitSignInput): BoardRow[] {
  const title = input.engineerTitle.trim() === '' ? '主任技術者' : input.engineerTitle.trim();
  const type = input.licenseType.trim();
  return [
    { label: '商号又は名称', value: input.companyName },
    { label: '代表者の氏名', value: input.representative },
    { label: `${title}の氏名`, value: input.engineerName },
    { label: '専任の有無', value: input.engineerExclusive },
    { label: '資格名', value: input.engineerQual },
    { label: '資格者証交付番号', value: input.certificateNumber },
    { label: '一般建設業又は特定建設業の別', value: type === '' ? '' : `${type}建設業` },
    { label: '許可を受けた建設業', value: input.licenseTrades },
    { label: '許可番号', value: input.licenseNumber },
    { label: '許可年月日', value: input.licenseDate },
  ];
}

async function boardPage(batch?: SharedBatch): Promise<{ page: PDFPage; font: PDFFont; save: () => Promise<Uint8Array> }> {
  const base = await loadPdfBase(batch);
  const page = base.doc.addPage([BOARD_WIDTH, BOARD_HEIGHT]);
  return { page, font: base.font, save: () => base.doc.save() };
}

export async function renderPermitSignPdf(input: PermitSignInput, batch?: SharedBatch): Promise<Uint8Array> {
  const { page, font, save } = await boardPage(batch);
  drawCentredTitle(page, '建 設 業 の 許 可 票', font, 44, BOARD_TITLE_Y);
  drawLabelValueBoard(page, font, permitSignRows(input), BOARD_TABLE_TOP, BOARD_TABLE_BOTTOM, 380, 26);
  drawBoardFooter(page, `建設業法 第40条・施行規則 第25条（様式第29号）／工事名: ${input.projectName}／Calverond - 建設業の許可票（掲示用・A3）`, font);
  return await save();
}

// --- insurance-relations board -----------------------------------------------

export interface RousaiSignInput {
  establishedOn: string;
  insuranceNumber: string;
  period: string;
  employerAddress: string;
  employerName: string;
  clientName: string;
  agentName: string;
  projectName: string;
}

export function rousaiSignRows(input: RousaiSignInput): BoardRow[] {
  const employer = [input.employerAddress, input.employerName].filter((s) => s.trim() !== '').join('\n');
  return [
    { label: '保険関係成立年月日', value: input.establishedOn },
    { label: '労働保険番号', value: input.insuranceNumber },
    { label: '事業の期間', value: input.period },
    { label: '事業主の住所氏名', value: employer },
    { label: '注文者の氏名', value: input.clientName },
    { label: '事業主代理人の氏名', value: input.agentName },
  ];
}

export async function renderRousaiSignPdf(input: RousaiSignInput, batch?: SharedBatch): Promise<Uint8Array> {
  const { page, font, save } = await boardPage(batch);
  drawCentredTitle(page, '労 災 保 険 関 係 成 立 票', font, 44, BOARD_TITLE_Y);
  drawLabelValueBoard(page, font, rousaiSignRows(input), BOARD_TABLE_TOP, BOARD_TABLE_BOTTOM, 300, 28);
  drawBoardFooter(
    page,
    `労働保険の保険料の徴収等に関する法律施行規則 第77条（様式第25号）／工事名: ${input.projectName}／Calverond - 労災保険関係成立票（掲示用・A3）`,
    font,
  );
  return await save();
}

// --- work-chief posting ------------------------------------------------------

export interface WorkChiefRow {
  work: string;
  name: string;
  company: string;
  qualification: string;
}

export interface WorkChiefSignInput {
  projectName: string;
  primeName: string;
  rows: readonly WorkChiefRow[];
  postedOn: string;
}

export const CHIEF_ROWS_PER_PAGE = 8;
export const CHIEF_TABLE_WIDTH = BOARD_WIDTH - 2 * BOARD_MARGIN;
export const CHIEF_TABLE_TOP = 693.89;
export const CHIEF_TABLE_BOTTOM = 118;
export const CHIEF_HEADER_HEIGHT = 40;
export const CHIEF_COLUMNS: readonly { label: string; share: number; size: number }[] = [
  { label: '作業の内容', share: 0.36, size: 15 },
  { label: '作業主任者の氏名', share: 0.2, size: 22 },
  { label: '所属会社', share: 0.2, size: 15 },
  { label: '資格（技能講習・免許）', share: 0.24, size: 15 },
];
const HEADER_FILL = rgb(0.92, 0.95, 0.92);
const CELL_INSET = 12;

function chiefCells(row: WorkChiefRow): string[] {
  return [row.work, row.name, row.company, row.qualification];
}

export async function renderWorkChiefSignPdf(input: WorkChiefSignInput, batch?: SharedBatch): Promise<Uint8Array> {
  const base = await loadPdfBase(batch);
  const font = base.font;
  const pages = Math.max(1, Math.ceil(input.rows.length / CHIEF_ROWS_PER_PAGE));
  const left = BOARD_MARGIN;
  const right = left + CHIEF_TABLE_WIDTH;
  const headerBottom = CHIEF_TABLE_TOP - CHIEF_HEADER_HEIGHT;
  const rowHeight = (headerBottom - CHIEF_TABLE_BOTTOM) / CHIEF_ROWS_PER_PAGE;
  const xs: number[] = [left];
  for (const col of CHIEF_COLUMNS) xs.push(xs[xs.length - 1] + col.share * CHIEF_TABLE_WIDTH);
  const subtitle = `工事名: ${input.projectName}${input.primeName.trim() !== '' ? `　元請: ${input.primeName}` : ''}`;
  for (let p = 0; p < pages; p++) {
    const page = base.doc.addPage([BOARD_WIDTH, BOARD_HEIGHT]);
    drawCentredTitle(page, '作 業 主 任 者 の 掲 示', font, 40, 753.89);
    const sub = fitText(subtitle, font, 16, CHIEF_TABLE_WIDTH);
    drawTextAt(page, sub, (BOARD_WIDTH - textWidth(font, sub, 16)) / 2, 717.89, font, 16);

    page.drawRectangle({ x: left, y: headerBottom, width: CHIEF_TABLE_WIDTH, height: CHIEF_HEADER_HEIGHT, color: HEADER_FILL });
    page.drawRectangle({
      x: left,
      y: CHIEF_TABLE_BOTTOM,
      width: CHIEF_TABLE_WIDTH,
      height: CHIEF_TABLE_TOP - CHIEF_TABLE_BOTTOM,
      borderColor: LINE_COLOUR,
      borderWidth: 2,
    });
    for (let c = 1; c < CHIEF_COLUMNS.length; c++) {
      page.drawLine({ start: { x: xs[c], y: CHIEF_TABLE_TOP }, end: { x: xs[c], y: CHIEF_TABLE_BOTTOM }, thickness: 1, color: LINE_COLOUR });
    }
    page.drawLine({ start: { x: left, y: headerBottom }, end: { x: right, y: headerBottom }, thickness: 1.5, color: LINE_COLOUR });
    for (let r = 1; r < CHIEF_ROWS_PER_PAGE; r++) {
      const y = headerBottom - r * rowHeight;
      page.drawLine({ start: { x: left, y }, end: { x: right, y }, thickness: 0.8, color: LINE_COLOUR });
    }
    CHIEF_COLUMNS.forEach((col, c) => {
      drawCellText(page, col.label, font, xs[c] + CELL_INSET, CHIEF_TABLE_TOP, xs[c + 1] - xs[c] - 2 * CELL_INSET, CHIEF_HEADER_HEIGHT, 18);
    });
    input.rows.slice(p * CHIEF_ROWS_PER_PAGE, (p + 1) * CHIEF_ROWS_PER_PAGE).forEach((row, r) => {
      const top = headerBottom - r * rowHeight;
      chiefCells(row).forEach((value, c) => {
        drawCellText(page, value, font, xs[c] + CELL_INSET, top, xs[c + 1] - xs[c] - 2 * CELL_INSET, rowHeight, CHIEF_COLUMNS[c].size);
      });
    });

    drawTextAt(
      page,
      fitText('作業主任者は、作業の方法を決定して作業を直接指揮し、器具・工具・保護具などを点検して、その使用状況を監視します。', font, 13, CHIEF_TABLE_WIDTH),
      left,
      90,
      font,
      13,
    );
    const pageNote = pages > 1 ? `　（${p + 1}/${pages}）` : '';
    drawTextAt(page, `掲示日: ${input.postedOn}${pageNote}`, left, 68, font, 11, FOOTER_COLOUR);
    drawBoardFooter(page, '労働安全衛生規則 第18条（作業主任者の氏名等の周知）／Calverond - 作業主任者の掲示（A3）', font);
  }
  return await base.doc.save();
}

// --- data --------------------------------------------------------------------

const PRIME_COLUMNS = [
  'company_name',
  'representative',
  'address',
  'license_number',
  'license_type',
  'license_trades',
  'license_renewal_date',
  'insurance_number',
];

/** The project's companies in assignment order, with what the boards print. */
const PRIME_CANDIDATES_SQL =
  'SELECT pc.id AS assignment_id, pc.role, pc.parent_company_id, pc.manager_engineer, pc.chief_engineer, pc.engineer_exclusive, ' +
  'pc.manager_engineer_qual, pc.chief_engineer_qual, ' +
  PRIME_COLUMNS.map((c) => `${snapshotColumnSql(c)} AS ${c}`).join(', ') +
  ' FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id';

/** A tier below the prime: such a company is never the site's prime, even without a parent. */
function isSubcontractorRole(role: string): boolean {
  return /^[1-5１-５]次$/u.test(role) || role.toLowerCase() === 'sub';
}

/**
 * The project's prime company: the first assignment with the role 元請, else
 * the first one without a parent that is not a subcontractor tier.
 */
export async function primeCompanyRow(db: SqlHandle, projectId: number): Promise<Row> {
  const rows = await db.select<Row>(PRIME_CANDIDATES_SQL, [projectId]);
  const prime =
    rows.find((r) => str(r.role).trim() === '元請') ??
    rows.find((r) => (r.parent_company_id === null || r.parent_company_id === undefined) && !isSubcontractorRole(str(r.role).trim()));
  if (!prime) throw new DocNotReadyError(NO_PRIME_TEXT);
  return prime;
}

/** A stored date as the boards print every date (2024年4月1日); a blank stays blank for handwriting. */
export function boardDate(value: string): string {
  return value.trim() === '' ? '' : formatJapaneseDate(value);
}

export function permitSignInput(prime: Row, projectName: string): PermitSignInput {
  const manager = str(prime.manager_engineer).trim();
  return {
    companyName: str(prime.company_name),
    representative: str(prime.representative),
    engineerTitle: manager !== '' ? '監理技術者' : '主任技術者',
    engineerName: manager !== '' ? manager : str(prime.chief_engineer),
    engineerExclusive: str(prime.engineer_exclusive),
    engineerQual: manager !== '' ? str(prime.manager_engineer_qual) : str(prime.chief_engineer_qual),
    certificateNumber: '',
    licenseType: str(prime.license_type),
    licenseTrades: str(prime.license_trades),
    licenseNumber: str(prime.license_number),
    licenseDate: boardDate(str(prime.license_renewal_date)),
    projectName,
  };
}

export interface BoardProject {
  id: number;
  project_name: string;
  start_date?: string | null;
  end_date?: string | null;
  client_name?: string | null;
  prime_contractor?: string | null;
}

export function rousaiSignInput(prime: Row, project: BoardProject): RousaiSignInput {
  return {
    establishedOn: '',
    insuranceNumber: str(prime.insurance_number),
    period: formatPeriod(boardDate(str(project.start_date)), boardDate(str(project.end_date))),
    employerAddress: str(prime.address).trim(),
    employerName: [str(prime.company_name).trim(), str(prime.representative).trim()].filter((s) => s !== '').join('　'),
    clientName: str(project.client_name),
    agentName: '',
    projectName: project.project_name,
  };
}

export async function loadPermitSign(db: SqlHandle, project: BoardProject, batch?: SharedBatch): Promise<Uint8Array> {
  await assertReady(db, project.id, 'permit_sign');
  const prime = await primeCompanyRow(db, project.id);
  return await renderPermitSignPdf(permitSignInput(prime, project.project_name), batch);
}

export async function loadRousaiSign(db: SqlHandle, project: BoardProject, batch?: SharedBatch): Promise<Uint8Array> {
  await assertReady(db, project.id, 'rousai_sign');
  const prime = await primeCompanyRow(db, project.id);
  return await renderRousaiSignPdf(rousaiSignInput(prime, project), batch);
}

export interface ChiefCandidate {
  name: string;
  company: string;
  role: string;
  qualifications: readonly string[];
}

const WORKS_BY_CODE: ReadonlyMap<string, Work> = new Map(WORK_QUALIFICATIONS.map((w) => [w.code, w]));

/**
 * Posting rows of the workers given: for each of their qualifications that
 * some considered work's chief requirement accepts first, one row with those
 * works' labels; a worker with none gives one row without work and
 * qualification. The works are the planned ones, or every work when none is.
 */
export function workChiefRows(workers: readonly ChiefCandidate[], plannedCodes: readonly string[]): WorkChiefRow[] {
  const planned = plannedCodes.filter((c) => c !== NO_WORKS).flatMap((c) => WORKS_BY_CODE.get(c) ?? []);
  const works = planned.length > 0 ? planned : WORK_QUALIFICATIONS;
  const rows: WorkChiefRow[] = [];
  for (const worker of workers) {
    const labels = new Map<string, string[]>();
    for (const work of works) {
      for (const requirement of work.requirements) {
        if (requirement.kind !== 'chief') continue;
        const q = worker.qualifications.find((name) => requirementAccepts(requirement, name));
        if (q === undefined) continue;
        const list = labels.get(q) ?? [];
        if (!list.includes(work.label)) list.push(work.label);
        labels.set(q, list);
      }
    }
    if (labels.size === 0) {
      rows.push({ work: '', name: worker.name, company: worker.company, qualification: '' });
      continue;
    }
    for (const q of worker.qualifications) {
      const list = labels.get(q);
      if (!list) continue;
      rows.push({ work: list.join('／'), name: worker.name, company: worker.company, qualification: q });
      labels.delete(q);
    }
  }
  return rows;
}

/** Workers assigned to the project in roster order, with the company as of assignment, the role and the qualification names. */
const CHIEF_CANDIDATES_SQL =
  "SELECT TRIM(COALESCE(w.last_name, '') || ' ' || COALESCE(w.first_name, '')) AS name, " +
  `CASE WHEN c.id IS NULL THEN '' ELSE ${snapshotColumnSql('company_name', 'pc', 'c')} END AS company_name, ` +
  'pw.role_in_project AS role_in_project, ' +
  '(SELECT group_concat(qualification_name, char(10)) FROM (SELECT q.qualification_name FROM qualifications q WHERE q.worker_id = w.id ORDER BY q.id)) AS qualifications ' +
  'FROM project_workers pw JOIN workers w ON w.id = pw.worker_id ' +
  'LEFT JOIN companies c ON c.id = w.company_id ' +
  'LEFT JOIN project_companies pc ON pc.project_id = pw.project_id AND pc.company_id = w.company_id AND c.id IS NOT NULL ' +
  'WHERE pw.project_id = $1 ' +
  'ORDER BY pc.id IS NULL, pc.id, company_name, w.company_id, w.last_name, w.first_name, w.id';

/** The union of the works planned in the project's submissions; an unreadable answer is skipped. */
export async function plannedWorkCodes(db: SqlHandle, projectId: number): Promise<string[]> {
  const rows = await db.select<{ answers_json: unknown }>('SELECT answers_json FROM submission_requests WHERE project_id = $1 ORDER BY id', [projectId]);
  const codes: string[] = [];
  for (const row of rows) {
    let answers: unknown;
    try {
      answers = JSON.parse(str(row.answers_json));
    } catch {
      continue;
    }
    if (typeof answers !== 'object' || answers === null) continue;
    const planned = (answers as Record<string, unknown>).planned_works;
    if (typeof planned !== 'string') continue;
    for (const code of parseWorkCodes(planned)) if (!codes.includes(code)) codes.push(code);
  }
  return codes;
}

export interface WorkChiefSignResult {
  bytes: Uint8Array;
  /** Set when no assigned worker is a work chief: the posting has only blank rows. */
  warning?: UiText;
}

export async function loadWorkChiefSign(db: SqlHandle, project: BoardProject, today: string = todayIso(), batch?: SharedBatch): Promise<WorkChiefSignResult> {
  const candidates = (await db.select<Row>(CHIEF_CANDIDATES_SQL, [project.id]))
    .filter((r) => str(r.role_in_project).includes('作業主任者'))
    .map((r) => ({
      name: str(r.name),
      company: str(r.company_name),
      role: str(r.role_in_project),
      qualifications: str(r.qualifications)
        .split('\n')
        .map((q) => q.trim())
        .filter((q) => q !== ''),
    }));
  const rows = candidates.length > 0 ? workChiefRows(candidates, await plannedWorkCodes(db, project.id)) : [];
  let primeName: string;
  try {
    primeName = str((await primeCompanyRow(db, project.id)).company_name);
  } catch (e) {
    if (!isDocNotReady(e)) throw e;
    primeName = str(project.prime_contractor);
  }
  const bytes = await renderWorkChiefSignPdf({ projectName: project.project_name, primeName, rows, postedOn: boardDate(today) }, batch);
  return candidates.length > 0 ? { bytes } : { bytes, warning: wording(NO_WORK_CHIEF_WARNING) };
}
