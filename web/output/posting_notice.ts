// The notice of a ledger-requiring project for the site board: who the
// creating contractor is and where re-subcontracting notices go.
import { rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import { drawBoldText, drawTextAt, grey } from './draw';
import { A4_HEIGHT, A4_WIDTH, PAGE_MARGIN, loadPdfBase } from './pdf_base';
import { fitText, textWidth, wrapText } from './text_fit';

export const LEDGER_NOTICE_TITLE = '施工体制台帳作成建設工事の通知';

export interface LedgerNoticeInput {
  projectName: string;
  primeName: string;
  primeLicenseNumber?: string;
  submitTo: string;
  contact?: string;
  postedOn: string;
}

const CONTENT_WIDTH = A4_WIDTH - 2 * PAGE_MARGIN;
const TEXT_X = 56;
const TEXT_WIDTH = 483.28;
const FRAME_GREEN = rgb(0.2, 0.45, 0.25);

function text(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value === 'string') return value.trim();
  return '';
}

class Board {
  y = A4_HEIGHT - PAGE_MARGIN - 20; // 781.89
  constructor(
    private readonly page: PDFPage,
    private readonly font: PDFFont,
  ) {}

  centred(line: string, size: number, options: { bold?: boolean; grey?: number } = {}): void {
    const fitted = fitText(line, this.font, size, CONTENT_WIDTH);
    const x = (A4_WIDTH - textWidth(this.font, fitted, size)) / 2;
    this.y -= size;
    if (options.bold) drawBoldText(this.page, fitted, x, this.y, this.font, size);
    else drawTextAt(this.page, fitted, x, this.y, this.font, size, options.grey !== undefined ? grey(options.grey) : undefined);
  }

  paragraph(value: string, size: number, bold = false): void {
    for (const line of wrapText(value, this.font, size, TEXT_WIDTH, 8)) {
      this.y -= size;
      if (bold) drawBoldText(this.page, line, TEXT_X, this.y, this.font, size);
      else drawTextAt(this.page, line, TEXT_X, this.y, this.font, size);
      this.y -= 8;
    }
  }

  down(points: number): void {
    this.y -= points;
  }
}

export async function renderLedgerNoticePdf(input: LedgerNoticeInput): Promise<Uint8Array> {
  const given = (input ?? {}) as Partial<LedgerNoticeInput>;
  const { doc, font } = await loadPdfBase();
  const page = doc.addPage([A4_WIDTH, A4_HEIGHT]);
  const board = new Board(page, font);

  board.centred(LEDGER_NOTICE_TITLE, 24, { bold: true });
  board.down(22);
  board.centred('（建設業法施行規則 第14条の3 第1項による掲示）', 10, { grey: 0.35 });
  board.down(36);
  const frameTop = board.y + 18;

  board.paragraph(`工事名: ${text(given.projectName)}`, 14);
  board.down(6);
  board.paragraph('作成建設業者', 12, true);
  const license = text(given.primeLicenseNumber);
  board.paragraph(`${text(given.primeName)}${license !== '' ? `（${license}）` : ''}`, 16, true);
  board.down(14);
  board.paragraph('この工事の下請負人の皆様へ', 14, true);
  board.paragraph(
    'この工事の一部を、さらに他の建設業を営む者に請け負わせた（再下請をした）ときは、遅滞なく、再下請負通知書（建設業法 第24条の8第2項）を下記の提出場所へ提出してください。',
    13,
  );
  board.down(10);
  board.paragraph('再下請負通知書の提出場所', 12, true);
  board.paragraph(text(given.submitTo) || '—', 18, true);
  board.down(14);
  board.paragraph('再下請先へも、この内容を書面で伝えてください（同法施行規則 第14条の4第2項）。', 12);
  const contact = text(given.contact);
  if (contact !== '') {
    board.down(6);
    board.paragraph(`お問い合わせ: ${contact}`, 11);
  }

  // The frame closes 4 pt below the last line's descent, so no line crosses it.
  const frameBottom = board.y + 4;
  page.drawRectangle({ x: PAGE_MARGIN, y: frameBottom, width: CONTENT_WIDTH, height: frameTop - frameBottom, borderColor: FRAME_GREEN, borderWidth: 1.5 });
  drawTextAt(page, fitText(`掲示日: ${text(given.postedOn)}`, font, 9, CONTENT_WIDTH), PAGE_MARGIN, 46, font, 9, grey(0.35));
  drawTextAt(page, `Calverond - ${LEDGER_NOTICE_TITLE}（掲示用）`, PAGE_MARGIN, 28, font, 7, grey(0.5));
  return await doc.save();
}
