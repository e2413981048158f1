// Notices a subcontractor hands in for what it brings onto the site: heavy
// machinery, chemicals and fire use as tables, vehicles as cards.
import { rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import { addOneYear, expiryNote, normalizeDate, todayIso } from '../data/dates';
import { drawBoldText, drawFittedText, drawTableHeader, drawTableRow, drawTextAt, grey, pageStarts, rowHeightToPrintWhole, type TableColumn } from './draw';
import { chunkRows, drawNoticeHeader, drawNotes, drawPageNumber, drawSignatureLines } from './notice_parts';
import { A4_LANDSCAPE, loadPdfBase, type SharedBatch } from './pdf_base';
import { fitText, oneLineText, textWidth } from './text_fit';

export interface NoticeOptions {
  today?: string;
}

/** A brought-in machine of a specific kind (crane, construction machine, aerial platform, forklift). */
export interface HeavyMachineRecord {
  kind: string;
  machineName: string;
  specification: string;
  manufacturer: string;
  selfInspectionDate: string;
  inspectionDate: string;
  certificateExpiry: string;
  operator: string;
  qualificationName: string;
  insuranceCompany: string;
  insuranceExpiry: string;
  usePeriod: string;
  companyName: string;
}

/** A site record: `company_name` and every field of its kind, as texts. */
export type SiteRecordTexts = Readonly<Record<string, string>>;

const col = (label: string, width: number): TableColumn => ({ label, width });

export const HEAVY_MACHINERY_COLUMNS: readonly TableColumn[] = [
  col('番号', 22),
  col('種別', 66),
  col('機械名称', 72),
  col('規格・能力', 66),
  col('持込会社', 62),
  col('年次の自主検査日', 66),
  col('持込時点検日', 52),
  col('検査証の有効期限', 66),
  col('運転者', 50),
  col('運転資格', 78),
  col('任意保険(会社・満了)', 90),
  col('使用期間', 70),
];
const HEAVY_WRAPPED = [1, 2, 3, 4, 5, 7, 9, 10, 11];

export const CHEMICAL_COLUMNS: readonly TableColumn[] = [
  col('番号', 22),
  col('品名（商品名）', 78),
  col('区分', 60),
  col('主な成分', 56),
  col('持込量', 48),
  col('使用期間', 68),
  col('使用場所', 58),
  col('保管場所', 62),
  col('作業主任者', 56),
  col('取扱者', 50),
  col('保護具', 66),
  col('換気の方法', 62),
  col('SDS', 26),
  col('持込会社', 48),
];
const CHEMICAL_KEYS = [
  'substance_name',
  'category',
  'main_component',
  'quantity',
  'use_period',
  'use_location',
  'storage_location',
  'work_chief',
  'handler',
  'protective_equipment',
  'ventilation',
  'sds',
  'company_name',
];

export const FIRE_COLUMNS: readonly TableColumn[] = [
  col('番号', 22),
  col('作業内容', 78),
  col('火気の種類', 62),
  col('使用機器', 66),
  col('使用場所', 60),
  col('使用期間', 70),
  col('使用時間', 50),
  col('火元責任者', 52),
  col('火気監視人', 52),
  col('消火設備', 70),
  col('防火の措置', 128),
  col('申請会社', 50),
];
const FIRE_KEYS = [
  'work_content',
  'fire_type',
  'equipment',
  'location',
  'use_period',
  'use_hours',
  'fire_manager',
  'watcher',
  'extinguisher',
  'measures',
  'company_name',
];

export const HEAVY_MACHINERY_TITLE = '持込機械等（移動式クレーン／車両系建設機械等）使用届';
export const CHEMICAL_TITLE = '有機溶剤・特定化学物質等持込使用届';
export const FIRE_TITLE = '火気使用願';
export const VEHICLE_TITLE = '工事・通勤用車両届';

export const HEAVY_MACHINERY_NOTES: readonly string[] = [
  '特定自主検査（車両系建設機械・フォークリフト・高所作業車）・年次の自主検査（移動式クレーン）は1年以内ごとに実施すること（労働安全衛生法第45条）。',
  '移動式クレーンは有効な移動式クレーン検査証を備え付けること（クレーン等安全規則第63条）。',
  '運転者は機械の種類・能力に応じた免許・技能講習・特別教育を修了した者に限ること。',
  '作業開始前に作業計画を定め、誘導者の配置・立入禁止措置を行うこと。',
];
export const CHEMICAL_NOTES: readonly string[] = [
  '持ち込む物質の SDS（安全データシート）を添付し、現場で作業者がいつでも見られるようにすること。',
  '有機溶剤・特定化学物質を扱う作業では作業主任者を選任し、作業を直接指揮させること（有機溶剤中毒予防規則・特定化学物質障害予防規則）。',
  '換気・保護具の使用を徹底し、容器は密閉して所定の保管場所に置くこと。空容器は持ち帰ること。',
  '火気の近くで使わないこと。火気を使う作業と重なるときは、あらかじめ元請に火気使用願を出すこと。',
];
export const FIRE_NOTES: readonly string[] = [
  '作業前に周囲の可燃物を撤去または不燃シートで養生し、消火器を手の届く場所に置くこと。',
  '火元責任者は作業中その場を離れず、作業終了後30分以上は残り火がないことを確かめること。',
  '許可された場所・時間以外で火気を使わないこと。条件を変えるときは改めて願い出ること。',
  'ガス容器は転倒防止の措置をとり、直射日光・火気から離して保管すること。',
];
export const VEHICLE_NOTES: readonly string[] = [
  '自賠責保険・任意保険・車検の有効期間内の車両に限り、現場への乗り入れを認める。',
  '任意保険は対人・対物とも無制限を原則とし、元請の指定があればそれに従う。',
  '運転者は有効な運転免許を持つ者に限り、通勤経路・駐車場所は元請の指示に従う。',
  '満了日に「※期限切れ」「※○日後に満了」とある項目は、更新後の写しを添えて届け直すこと。',
];

export const PERMIT_LINE_TEXT = '元請の許可:　□ 許可する　□ 条件付きで許可する（条件:';

interface TableNotice {
  title: string;
  formTitle?: string;
  companyLabel?: string;
  columns: readonly TableColumn[];
  wrapCols: readonly number[];
  rowsPerPage: number;
  rowHeight: number;
  notes: readonly string[];
  signatures: readonly string[];
  /** Drawn below the signatures on the last page. */
  after?: (page: PDFPage, font: PDFFont, y: number) => void;
}

async function renderTableNotice(
  notice: TableNotice,
  projectName: string,
  companyName: string,
  rows: readonly (readonly string[])[],
  today: string,
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const { doc, font } = await loadPdfBase(batch);
  const rowOptions = { wrapCols: notice.wrapCols, wholeCols: [0] };
  const cells = rows.map((values, i) => [String(i + 1), ...values]);
  // A row grows where a value would otherwise be cut; the table keeps the room of its usual rows.
  const heights = cells.map((values) => rowHeightToPrintWhole(notice.columns, values, font, notice.rowHeight, rowOptions));
  const room = notice.rowsPerPage * notice.rowHeight;
  const starts = pageStarts(heights, room, room);
  starts.forEach((start, p) => {
    const end = starts[p + 1] ?? cells.length;
    const page = doc.addPage(A4_LANDSCAPE);
    let y = drawNoticeHeader(page, font, {
      title: notice.title,
      formTitle: notice.formTitle,
      projectName,
      companyName,
      companyLabel: notice.companyLabel,
      date: today,
    });
    y = drawTableHeader(page, notice.columns, 40, y, font, 22);
    if (cells.length === 0) y = drawTableRow(page, notice.columns, ['1'], 40, y, font, notice.rowHeight, rowOptions);
    for (let i = start; i < end; i++) y = drawTableRow(page, notice.columns, cells[i], 40, y, font, heights[i], rowOptions);
    if (p === starts.length - 1) {
      y = drawNotes(page, font, notice.notes, y - 16);
      y -= 14 + 9;
      drawSignatureLines(page, font, notice.signatures, y);
      notice.after?.(page, font, y);
    }
    drawPageNumber(page, font, p, starts.length);
  });
  return await doc.save();
}

function reportDate(options: NoticeOptions): string {
  return options.today ?? todayIso();
}

/** The self-inspection date, marked when more than a year lies between it and the report date. */
export function selfInspectionText(date: string, today: string): string {
  const due = addOneYear(date);
  const ref = normalizeDate(today);
  return due !== '' && ref !== null && due < ref ? `${date} ※1年超過` : date;
}

export function heavyMachineryValues(m: HeavyMachineRecord, today: string): string[] {
  return [
    m.kind,
    m.machineName,
    m.specification,
    m.companyName,
    selfInspectionText(m.selfInspectionDate, today),
    m.inspectionDate,
    expiryNote(m.certificateExpiry, today),
    m.operator,
    m.qualificationName,
    [m.insuranceCompany, expiryNote(m.insuranceExpiry, today)].filter((t) => t.trim() !== '').join(' '),
    m.usePeriod,
  ];
}

export async function renderHeavyMachineryNoticePdf(
  projectName: string,
  companyName: string,
  records: readonly HeavyMachineRecord[],
  options: NoticeOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = reportDate(options);
  const notice: TableNotice = {
    title: HEAVY_MACHINERY_TITLE,
    formTitle: '移動式クレーン／車両系建設機械等使用届',
    columns: HEAVY_MACHINERY_COLUMNS,
    wrapCols: HEAVY_WRAPPED,
    rowsPerPage: 12,
    rowHeight: 24,
    notes: HEAVY_MACHINERY_NOTES,
    signatures: ['作業指揮者', '届出者', '元請確認'],
  };
  return await renderTableNotice(
    notice,
    projectName,
    companyName,
    records.map((m) => heavyMachineryValues(m, today)),
    today,
    batch,
  );
}

const textOf = (record: SiteRecordTexts, key: string): string => record[key] ?? '';

export async function renderChemicalNoticePdf(
  projectName: string,
  companyName: string,
  records: readonly SiteRecordTexts[],
  options: NoticeOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const notice: TableNotice = {
    title: CHEMICAL_TITLE,
    columns: CHEMICAL_COLUMNS,
    wrapCols: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13],
    rowsPerPage: 12,
    rowHeight: 24,
    notes: CHEMICAL_NOTES,
    signatures: ['作業主任者', '届出者', '元請確認'],
  };
  const rows = records.map((r) => CHEMICAL_KEYS.map((k) => textOf(r, k)));
  return await renderTableNotice(notice, projectName, companyName, rows, reportDate(options), batch);
}

function drawPermitLine(page: PDFPage, font: PDFFont, signaturesY: number): void {
  const width = page.getSize().width;
  const y = signaturesY - 34;
  const line = { thickness: 0.5, color: grey(0.3) };
  drawTextAt(page, PERMIT_LINE_TEXT, 40, y, font, 9);
  page.drawLine({ start: { x: 330, y: y - 2 }, end: { x: width - 230, y: y - 2 }, ...line });
  drawTextAt(page, '）', width - 226, y, font, 9);
  drawTextAt(page, '許可者:', width - 200, y, font, 9);
  page.drawLine({ start: { x: width - 164, y: y - 2 }, end: { x: width - 40, y: y - 2 }, ...line });
}

export async function renderFirePermitPdf(
  projectName: string,
  companyName: string,
  records: readonly SiteRecordTexts[],
  options: NoticeOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const notice: TableNotice = {
    title: FIRE_TITLE,
    companyLabel: '申請会社',
    columns: FIRE_COLUMNS,
    wrapCols: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11],
    rowsPerPage: 10,
    rowHeight: 26,
    notes: FIRE_NOTES,
    signatures: ['申請者', '火元責任者'],
    after: drawPermitLine,
  };
  const rows = records.map((r) => FIRE_KEYS.map((k) => textOf(r, k)));
  return await renderTableNotice(notice, projectName, companyName, rows, reportDate(options), batch);
}

// --- vehicle cards -------------------------------------------------------------

export interface VehicleCell {
  label: string;
  key: string;
  /** An expiry: noted against the report date and printed in red when noted. */
  expiry?: boolean;
}

const cell = (label: string, key: string, expiry = false): VehicleCell => ({ label, key, expiry });

export const VEHICLE_CARD_ROWS: readonly (readonly VehicleCell[])[] = [
  [cell('使用目的', 'usage'), cell('車名・車種', 'vehicle_name'), cell('登録番号', 'plate_number'), cell('所有者', 'owner_name')],
  [cell('運転者', 'driver_name'), cell('免許の種類', 'license_type'), cell('免許証の番号', 'license_number'), cell('免許の有効期限', 'license_expiry', true)],
  [
    cell('車検の満了日', 'inspection_expiry', true),
    cell('自賠責 保険会社', 'cmp_insurance_company'),
    cell('自賠責 証明書番号', 'cmp_policy_number'),
    cell('自賠責 満了日', 'cmp_insurance_expiry', true),
  ],
  [
    cell('任意保険 会社', 'vol_insurance_company'),
    cell('任意保険 証券番号', 'vol_policy_number'),
    cell('任意保険 満了日', 'vol_insurance_expiry', true),
    cell('使用期間', 'use_period'),
  ],
  [cell('対人賠償', 'bodily_coverage'), cell('対物賠償', 'property_coverage'), cell('搭乗者傷害', 'passenger_coverage'), cell('持込会社', 'company_name')],
];

const VEHICLES_PER_PAGE = 3;
const CONTENT_WIDTH = 761.89;
const TITLE_BAND = 15;
const CELL_HEIGHT = 16;
const LABEL_BOX = 78;
const CARD_GAP = 8;
const EXPIRED_RED = rgb(0.75, 0.1, 0.1);
const BORDER = { borderColor: grey(0.3), borderWidth: 0.5 };

/** The text of a card cell and whether it is printed in red. */
export function vehicleCellText(record: SiteRecordTexts, c: VehicleCell, today: string): { text: string; red: boolean } {
  const value = textOf(record, c.key);
  if (!c.expiry) return { text: value, red: false };
  const noted = expiryNote(value, today);
  return { text: noted, red: noted !== value.trim() };
}

function drawLabelledCell(page: PDFPage, font: PDFFont, x: number, top: number, width: number, label: string, value: { text: string; red: boolean }): void {
  const y = top - CELL_HEIGHT;
  page.drawRectangle({ x, y, width: LABEL_BOX, height: CELL_HEIGHT, color: rgb(0.94, 0.96, 0.94), ...BORDER });
  drawTextAt(page, fitText(label, font, 6.5, LABEL_BOX - 6), x + 3, y + 5, font, 6.5);
  page.drawRectangle({ x: x + LABEL_BOX, y, width: width - LABEL_BOX, height: CELL_HEIGHT, ...BORDER });
  // One line as before; a longer value (an owner's legal name) on two smaller lines from the cell's top.
  const colour = value.red ? EXPIRED_RED : undefined;
  const room = width - LABEL_BOX - 6;
  if (textWidth(font, oneLineText(value.text), 7.5) <= room) drawTextAt(page, value.text, x + LABEL_BOX + 3, y + 5, font, 7.5, colour);
  else drawFittedText(page, value.text, x + LABEL_BOX + 3, top - 2 - 7.5 * 0.8, font, 7.5, room, colour, { height: CELL_HEIGHT - 3 });
}

function drawVehicleCard(page: PDFPage, font: PDFFont, record: SiteRecordTexts | null, number: number, top: number, today: string): number {
  const empty: SiteRecordTexts = {};
  const r = record ?? empty;
  page.drawRectangle({ x: 40, y: top - TITLE_BAND, width: CONTENT_WIDTH, height: TITLE_BAND, color: rgb(0.88, 0.93, 0.88), ...BORDER });
  const title = [`No.${number}`, textOf(r, 'vehicle_name').trim(), textOf(r, 'plate_number').trim()].filter((t) => t !== '').join('\u3000');
  drawBoldText(page, fitText(title, font, 8.5, CONTENT_WIDTH - 8), 44, top - TITLE_BAND + 4, font, 8.5);
  let y = top - TITLE_BAND;
  const quarter = CONTENT_WIDTH / 4;
  for (const row of VEHICLE_CARD_ROWS) {
    row.forEach((c, i) => drawLabelledCell(page, font, 40 + i * quarter, y, quarter, c.label, vehicleCellText(r, c, today)));
    y -= CELL_HEIGHT;
  }
  drawLabelledCell(page, font, 40, y, CONTENT_WIDTH, '通勤・運行の経路', { text: textOf(r, 'route'), red: false });
  return y - CELL_HEIGHT;
}

export async function renderVehicleNoticePdf(
  projectName: string,
  companyName: string,
  records: readonly SiteRecordTexts[],
  options: NoticeOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = reportDate(options);
  const { doc, font } = await loadPdfBase(batch);
  const chunks = chunkRows(records, VEHICLES_PER_PAGE);
  let number = 0;
  chunks.forEach((chunk, p) => {
    const page = doc.addPage(A4_LANDSCAPE);
    let y = drawNoticeHeader(page, font, { title: VEHICLE_TITLE, projectName, companyName, date: today });
    const cards = chunk.length === 0 ? [null] : chunk;
    cards.forEach((record, i) => {
      number += 1;
      y = drawVehicleCard(page, font, record, number, i === 0 ? y : y - CARD_GAP, today);
    });
    if (p === chunks.length - 1) {
      y = drawNotes(page, font, VEHICLE_NOTES, y - 4 - 8);
      drawSignatureLines(page, font, ['安全運転管理者', '届出者', '元請確認'], y - 14 - 9);
    }
    drawPageNumber(page, font, p, chunks.length);
  });
  return await doc.save();
}
