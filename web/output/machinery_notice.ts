// Notice of brought-in general machinery (持込機械等使用届): 16 rows a landscape page,
// notes and signature lines on the last page only.
import { todayIso } from '../data/dates';
import { drawBoldText, drawFittedText, drawTableHeader, drawTableRow, drawTextAt, grey, type TableColumn } from './draw';
import { formLabel } from './form_standards';
import { A4_LANDSCAPE, loadPdfBase, type SharedBatch } from './pdf_base';

const MACHINERY_TITLE = '持込機械等（電動工具・電気溶接機等）使用届';
const MACHINERY_SHORT_TITLE = '持込機械等使用届';
const MACHINERY_ROWS_PER_PAGE = 16;

export const MACHINERY_COLUMNS: readonly TableColumn[] = [
  { label: '番号', width: 30 },
  { label: '機械名称', width: 120 },
  { label: '仕様・能力', width: 120 },
  { label: '製造者', width: 80 },
  { label: '最新点検日', width: 80 },
  { label: '運転者', width: 80 },
  { label: '資格', width: 110 },
  { label: '使用期間', width: 100 },
];

const MACHINERY_NOTES: readonly string[] = [
  '1. 持込機械等は事前に点検を実施し、異常のないことを確認すること。',
  '2. 運転者は所定の資格を有する者に限ること。',
  '3. 使用中に異常を認めた場合は直ちに使用を中止し、責任者に報告すること。',
];

export interface MachineRow {
  machineName: string;
  specification: string;
  manufacturer: string;
  inspectionDate: string;
  operator: string;
  qualificationName: string;
  usePeriod: string;
}

function machineryPageCount(rows: number): number {
  return Math.max(1, Math.ceil(rows / MACHINERY_ROWS_PER_PAGE));
}

export async function renderMachineryNoticePdf(
  projectName: string,
  companyName: string,
  rows: readonly MachineRow[],
  options: { today?: string } = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = options.today ?? todayIso();
  const { doc, font } = await loadPdfBase(batch);
  const pages = machineryPageCount(rows.length);
  const label = formLabel(MACHINERY_SHORT_TITLE);
  for (let p = 0; p < pages; p++) {
    const page = doc.addPage(A4_LANDSCAPE);
    let y = 555.28;
    drawBoldText(page, MACHINERY_TITLE, 40, y, font, 14);
    drawTextAt(page, label, 40, y - 18, font, 9, grey(0.4));
    y -= 40;
    // Two lines fit above the table, 24 pt below.
    drawFittedText(page, `工事名称: ${projectName}`, 40, y, font, 9, 342, undefined, { height: 20 });
    drawFittedText(page, `持込会社: ${companyName}`, 390, y, font, 9, 253.89, undefined, { height: 20 });
    drawTextAt(page, `届出日: ${today}`, 651.89, y, font, 9);
    y -= 24;
    y = drawTableHeader(page, MACHINERY_COLUMNS, 40, y, font, 22);
    const start = p * MACHINERY_ROWS_PER_PAGE;
    rows.slice(start, start + MACHINERY_ROWS_PER_PAGE).forEach((r, i) => {
      const values = [String(start + i + 1), r.machineName, r.specification, r.manufacturer, r.inspectionDate, r.operator, r.qualificationName, r.usePeriod];
      y = drawTableRow(page, MACHINERY_COLUMNS, values, 40, y, font, 20);
    });
    if (p === pages - 1) {
      y -= 20;
      drawTextAt(page, '注意事項:', 40, y, font, 8);
      y -= 12;
      MACHINERY_NOTES.forEach((note, i) => drawTextAt(page, note, 50, y - 10 * i, font, 7));
      y -= 10 * (MACHINERY_NOTES.length - 1) + 25;
      const line = { thickness: 0.5, color: grey(0.3) };
      drawTextAt(page, '届出者署名:', 40, y, font, 9);
      page.drawLine({ start: { x: 120, y }, end: { x: 320, y }, ...line });
      drawTextAt(page, '元請確認:', 390, y, font, 9);
      page.drawLine({ start: { x: 470, y }, end: { x: 670, y }, ...line });
    }
    if (pages > 1) drawTextAt(page, `${p + 1} / ${pages} ページ`, 741.89, 30, font, 8, grey(0.5));
  }
  return await doc.save();
}
