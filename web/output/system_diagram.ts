// System diagram (施工体系図): the company tree drawn as boxes on landscape pages, split into
// overlapping tiles to be glued together when it does not fit one sheet.
import { rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import type { SqlHandle } from '../host/sql';
import { todayIso } from '../data/dates';
import { SNAPSHOT_COLUMNS_SQL } from '../data/schema';
import { drawBoldText, drawFittedText, drawTextAt, grey } from './draw';
import { str, type Row } from './field_values';
import { formOptions } from './form_options';
import {
  buildCompanyTree,
  diagramBoxText,
  diagramEngineer,
  layoutCompanyTree,
  paperSize,
  planDiagramFor,
  tileCaption,
  walkCompanyOrder,
  PRIME_ROLE,
  DIAGRAM_BOX,
  type DiagramNode,
  type DiagramPagePlan,
  type DiagramTile,
  type LayoutBox,
  type PaperChoice,
} from './diagram_layout';
import { loadPdfBase, type SharedBatch } from './pdf_base';
import { assertReady } from './readiness';
import { formatPeriod } from './text_fit';

const SYSTEM_DIAGRAM_TITLE = '施工体系図';
export const NO_COMPANIES_TEXT = '（会社が登録されていません）';
const RED = rgb(0.6, 0.2, 0.2);
const MARGIN = 40;
const RESERVED_TOP = 56;

interface DiagramHeader {
  period: string;
  clientName: string;
}

export interface DiagramOptions {
  paper?: PaperChoice;
  allowSplit?: boolean;
  header?: DiagramHeader;
  today?: string;
}

const dashed = (v: string) => (v.trim() === '' ? '—' : v.trim());

function drawDiagramHeader(page: PDFPage, font: PDFFont, projectName: string, header: DiagramHeader, today: string): void {
  const { width, height } = page.getSize();
  const top = height - MARGIN;
  drawBoldText(page, SYSTEM_DIAGRAM_TITLE, MARGIN, top - 12, font, 16);
  drawTextAt(page, `作成日: ${today}`, width - 150, top - 10, font, 9);
  // The name may take a second, smaller line above the next header line, 13 pt lower.
  drawFittedText(page, `工事名称: ${dashed(projectName)}`, MARGIN, top - 30, font, 9, width - 240, undefined, { height: 12.5 });
  drawFittedText(page, `工期: ${dashed(header.period)}　　発注者: ${dashed(header.clientName)}`, MARGIN, top - 43, font, 9, width - 240);
}

/** One box at its page position (x, top y), prime in green. */
function drawDiagramBox(page: PDFPage, font: PDFFont, node: DiagramNode, x: number, top: number): void {
  const prime = node.isPrime || node.depth === 0;
  page.drawRectangle({
    x,
    y: top - DIAGRAM_BOX.height,
    width: DIAGRAM_BOX.width,
    height: DIAGRAM_BOX.height,
    color: prime ? rgb(0.9, 0.95, 0.9) : rgb(1, 1, 1),
    borderColor: prime ? rgb(0.2, 0.45, 0.2) : grey(0.35),
    borderWidth: prime ? 1.1 : 0.7,
  });
  const text = diagramBoxText(node);
  const inner = DIAGRAM_BOX.width - 10;
  drawFittedText(page, text.roleLine, x + 5, top - 10, font, 7, inner, rgb(0.35, 0.4, 0.35));
  // The name may take a second, smaller line above the details before it is cut.
  drawFittedText(page, text.name, x + 5, top - 22, font, 8.5, inner, undefined, { height: 12 });
  text.details.forEach((line, i) => drawFittedText(page, line, x + 5, top - 33 - 9.5 * i, font, 7, inner, grey(0.22)));
}

/** Dashed seams where a neighbouring tile overlaps, and corner strokes next to each neighbour. */
function drawTileMarks(page: PDFPage, plan: DiagramPagePlan, tile: DiagramTile): void {
  const { width, height } = page.getSize();
  const colour = grey(0.7);
  const right = tile.col < plan.cols - 1;
  const left = tile.col > 0;
  const below = tile.row < plan.rows - 1;
  const above = tile.row > 0;
  const dash = { thickness: 0.4, color: colour, dashArray: [3, 3] };
  if (right) page.drawLine({ start: { x: width - MARGIN, y: 0 }, end: { x: width - MARGIN, y: height }, ...dash });
  if (left) page.drawLine({ start: { x: MARGIN, y: 0 }, end: { x: MARGIN, y: height }, ...dash });
  if (below) page.drawLine({ start: { x: 0, y: MARGIN }, end: { x: width, y: MARGIN }, ...dash });
  if (above) page.drawLine({ start: { x: 0, y: height - MARGIN }, end: { x: width, y: height - MARGIN }, ...dash });
  const stroke = (x: number, y: number, dx: number, dy: number) => {
    page.drawLine({ start: { x, y }, end: { x: x + dx * 12, y }, thickness: 0.5, color: colour });
    page.drawLine({ start: { x, y }, end: { x, y: y + dy * 12 }, thickness: 0.5, color: colour });
  };
  if (left || below) stroke(0, 0, 1, 1);
  if (right || below) stroke(width, 0, -1, 1);
  if (left || above) stroke(0, height, 1, -1);
  if (right || above) stroke(width, height, -1, -1);
}

export async function renderSystemDiagramPdf(
  projectName: string,
  nodes: readonly DiagramNode[],
  options: DiagramOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = options.today ?? todayIso();
  const header = options.header ?? { period: '', clientName: '' };
  const { doc, font } = await loadPdfBase(batch);
  const layout = layoutCompanyTree(buildCompanyTree(nodes));
  const plan = planDiagramFor(layout, options.paper ?? 'auto', options.allowSplit ?? true);
  const [pageWidth, pageHeight] = paperSize(plan.paper, plan.orientation);
  for (const tile of plan.tiles) {
    const page = doc.addPage([pageWidth, pageHeight]);
    const drawingTop = pageHeight - MARGIN - RESERVED_TOP;
    const px = (x: number) => MARGIN + x - tile.originX;
    const py = (y: number) => drawingTop - (y - tile.originY);
    if (layout.boxes.length === 0) {
      drawDiagramHeader(page, font, projectName, header, today);
      drawTextAt(page, NO_COMPANIES_TEXT, MARGIN, drawingTop - 12, font, 9, RED);
      continue;
    }
    // Only what reaches into this page is drawn, so a tile does not carry the whole tree.
    const visibleX = (a: number, b: number) => Math.max(a, b) >= -1 && Math.min(a, b) <= pageWidth + 1;
    const visibleY = (a: number, b: number) => Math.max(a, b) >= -1 && Math.min(a, b) <= pageHeight + 1;
    const line = { thickness: 0.8, color: grey(0.45) };
    for (const c of layout.connectors) {
      const [fx, tx, fy, by, ty] = [px(c.fromX), px(c.toX), py(c.fromY), py(c.busY), py(c.toY)];
      if (!visibleX(fx, tx) || !visibleY(fy, ty)) continue;
      page.drawLine({ start: { x: fx, y: fy }, end: { x: fx, y: by }, ...line });
      page.drawLine({ start: { x: fx, y: by }, end: { x: tx, y: by }, ...line });
      page.drawLine({ start: { x: tx, y: by }, end: { x: tx, y: ty }, ...line });
    }
    const inPage = (b: LayoutBox) => visibleX(px(b.x), px(b.x + b.width)) && visibleY(py(b.y), py(b.y + b.height));
    for (const b of layout.boxes) if (inPage(b)) drawDiagramBox(page, font, b.node, px(b.x), py(b.y));
    const white = rgb(1, 1, 1);
    page.drawRectangle({ x: 0, y: drawingTop, width: pageWidth, height: pageHeight - drawingTop, color: white });
    page.drawRectangle({ x: 0, y: 0, width: pageWidth, height: 58, color: white });
    drawDiagramHeader(page, font, projectName, header, today);
    if (!plan.single) {
      drawTextAt(page, tileCaption(plan, tile), MARGIN, 28, font, 8, grey(0.45));
      drawTileMarks(page, plan, tile);
    }
  }
  return await doc.save();
}

/** The project's companies ($1) in assignment order, company values as of assignment. */
const DIAGRAM_COMPANIES_SQL =
  `SELECT pc.company_id AS id, pc.parent_company_id, pc.role, pc.manager_engineer, pc.chief_engineer, ${SNAPSHOT_COLUMNS_SQL}, ` +
  'pc.work_content, pc.work_start_date, pc.work_end_date, pc.specific_specialty_work, pc.specialist_engineer, pc.specialist_work, pc.assistant_engineer ' +
  'FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id';

export async function diagramNodes(db: SqlHandle, projectId: number): Promise<DiagramNode[]> {
  const rows = await db.select<Row>(DIAGRAM_COMPANIES_SQL, [projectId]);
  const parentOf = (r: Row) =>
    r.parent_company_id === null || r.parent_company_id === undefined || r.parent_company_id === '' ? null : Number(r.parent_company_id);
  return walkCompanyOrder(rows, (r) => Number(r.id), parentOf).map(({ item: r, depth }) => {
    const role = str(r.role);
    const engineer = diagramEngineer(role, str(r.manager_engineer), str(r.chief_engineer));
    return {
      companyName: str(r.company_name),
      role,
      engineer: engineer.name,
      engineerTitle: engineer.title,
      depth,
      isPrime: role === PRIME_ROLE,
      representative: str(r.representative),
      licenseType: str(r.license_type),
      licenseNumber: str(r.license_number),
      workContent: str(r.work_content),
      period: formatPeriod(str(r.work_start_date), str(r.work_end_date)),
      specificSpecialty: str(r.specific_specialty_work),
      specialistEngineer: str(r.specialist_engineer),
      specialistWork: str(r.specialist_work),
      assistantEngineer: str(r.assistant_engineer),
    };
  });
}

export interface DiagramProject {
  id: number;
  project_name: string;
  start_date?: string | null;
  end_date?: string | null;
  client_name?: string | null;
}

export async function loadSystemDiagram(db: SqlHandle, project: DiagramProject, options: { today?: string } = {}, batch?: SharedBatch): Promise<Uint8Array> {
  await assertReady(db, project.id, 'system_diagram');
  const nodes = await diagramNodes(db, project.id);
  const opts = formOptions();
  return await renderSystemDiagramPdf(
    project.project_name,
    nodes,
    {
      paper: opts.diagramPaper,
      allowSplit: opts.diagramSplit,
      header: { period: formatPeriod(str(project.start_date), str(project.end_date)), clientName: str(project.client_name) },
      ...(options.today ? { today: options.today } : {}),
    },
    batch,
  );
}
