// Pieces every bring-in notice and age report is drawn with: the header, the
// numbered notes, the signature lines and the page number.
import type { PDFFont, PDFPage } from 'pdf-lib';
import { drawBoldText, drawFittedText, drawTextAt, grey } from './draw';
import { formLabel } from './form_standards';
import { fitText, textWidth } from './text_fit';

/** The rows in chunks of `size`; no rows still give one empty chunk, so a form always has a page. */
export function chunkRows<T>(rows: readonly T[], size: number): T[][] {
  if (rows.length === 0) return [[]];
  const chunks: T[][] = [];
  for (let i = 0; i < rows.length; i += size) chunks.push(rows.slice(i, i + size));
  return chunks;
}

export interface NoticeHeader {
  title: string;
  /** The title the form label names; the title itself when absent. */
  formTitle?: string;
  projectName: string;
  companyName: string;
  /** "届出会社" unless the form names the company otherwise. */
  companyLabel?: string;
  date: string;
}

/** Room below the top of the project and company line, down to the form's body. */
const HEADER_NAME_ROOM = 24;

/** Title, form label, project, company and date; returns the y where the form's body starts. */
export function drawNoticeHeader(page: PDFPage, font: PDFFont, header: NoticeHeader): number {
  const { width, height } = page.getSize();
  let y = height - 40;
  drawBoldText(page, header.title, 40, y, font, 14);
  drawTextAt(page, formLabel(header.formTitle ?? header.title), 40, y - 18, font, 9, grey(0.4));
  y -= 40;
  const room = (width - 80 - 130) / 2 - 10;
  // Names wrap onto the room above the form's body, then shrink: cut only when even that is full.
  drawFittedText(page, `工事名称: ${header.projectName}`, 40, y, font, 9, room, undefined, { height: HEADER_NAME_ROOM });
  drawFittedText(page, `${header.companyLabel ?? '届出会社'}: ${header.companyName}`, 40 + room + 10, y, font, 9, room, undefined, {
    height: HEADER_NAME_ROOM,
  });
  drawTextAt(page, `届出日: ${header.date}`, width - 170, y, font, 9);
  return y - 22;
}

/** "注意事項:" and the numbered notes; returns the baseline of the last note. */
export function drawNotes(page: PDFPage, font: PDFFont, notes: readonly string[], y: number): number {
  const contentWidth = page.getSize().width - 80;
  drawTextAt(page, '注意事項:', 40, y, font, 8);
  let line = y - 12;
  notes.forEach((note, i) => {
    if (i > 0) line -= 10;
    drawTextAt(page, fitText(`${i + 1}. ${note}`, font, 7, contentWidth - 10), 50, line, font, 7);
  });
  return line;
}

/** One writing line per label, the content width shared equally among them. */
export function drawSignatureLines(page: PDFPage, font: PDFFont, labels: readonly string[], y: number): void {
  const contentWidth = page.getSize().width - 80;
  const part = contentWidth / labels.length;
  labels.forEach((label, i) => {
    const x = 40 + i * part;
    const text = `${label}:`;
    drawTextAt(page, text, x, y, font, 9);
    const start = x + textWidth(font, text, 9) + 6;
    const end = x + part - 16;
    if (end > start) page.drawLine({ start: { x: start, y: y - 2 }, end: { x: end, y: y - 2 }, thickness: 0.5, color: grey(0.3) });
  });
}

/** "n / m ページ" near the bottom right, only when the form has more than one page. */
export function drawPageNumber(page: PDFPage, font: PDFFont, index: number, pages: number): void {
  if (pages <= 1) return;
  drawTextAt(page, `${index + 1} / ${pages} ページ`, page.getSize().width - 100, 30, font, 8, grey(0.5));
}
