// A portrait A4 document whose content flows from page to page: paragraphs,
// section bands, label–value rows and tables whose rows start a new page
// (under a repeated header) when they would reach the footer.
import { rgb, type Color, type PDFFont, type PDFPage } from 'pdf-lib';
import { drawBoldText, drawTableHeader, drawTextAt, grey, type TableColumn } from './draw';
import { A4_HEIGHT, A4_WIDTH, PAGE_MARGIN, type PdfBase } from './pdf_base';
import { fitCell, fitText, lineStep, textWidth, wrapText } from './text_fit';

export const FLOW_TOP = A4_HEIGHT - PAGE_MARGIN; // 801.89
/** Nothing but the footer goes below this line. */
export const FLOW_BREAK = PAGE_MARGIN + 24; // 64
export const CONTENT_WIDTH = A4_WIDTH - 2 * PAGE_MARGIN; // 515.28
export const RIGHT_EDGE = A4_WIDTH - PAGE_MARGIN;
export const FOOTER_Y = PAGE_MARGIN - 18; // 22
/** The addressee may take this share of the width, the requester block this share. */
const ADDRESSEE_SHARE = 0.6;
const REQUESTER_SHARE = 0.45;
/** Room kept between the addressee and the requester block on their shared baseline. */
const ADDRESSEE_GAP = 8;
const HONORIFIC = ' 御中';
/** Room of the addressee: three lines at 12 pt, more when the name must shrink. */
const ADDRESSEE_ROOM = 12 * 1.15 + 2 * lineStep(12);

const BLACK = rgb(0, 0, 0);
const BAND = rgb(0.9, 0.95, 0.9);
export const DUE_RED = rgb(0.72, 0.11, 0.11);

interface ParagraphOptions {
  size?: number;
  indent?: number;
  color?: Color;
  maxLines?: number;
}

export interface Addressee {
  /** The company addressed, without " 御中". */
  company: string;
  /** Lines of the requester block, right-aligned, empty ones left out. */
  requester: readonly string[];
}

export class Flow {
  readonly font: PDFFont;
  private readonly pages: PDFPage[] = [];
  page: PDFPage;
  y = FLOW_TOP;

  constructor(
    private readonly base: PdfBase,
    private readonly footerTitle: string,
    private readonly paragraphLines = 20,
  ) {
    this.font = base.font;
    this.page = this.newPage();
  }

  newPage(): PDFPage {
    this.page = this.base.doc.addPage([A4_WIDTH, A4_HEIGHT]);
    this.pages.push(this.page);
    this.y = FLOW_TOP;
    return this.page;
  }

  /** Starts a new page when `height` more would reach below the break line. */
  ensure(height: number): void {
    if (this.y - height < FLOW_BREAK && this.y < FLOW_TOP) this.newPage();
  }

  down(points: number): void {
    this.y -= points;
  }

  paragraph(text: unknown, options: ParagraphOptions = {}): void {
    const size = options.size ?? 9;
    const indent = options.indent ?? 0;
    const lines = wrapText(text as string, this.font, size, CONTENT_WIDTH - indent, options.maxLines ?? this.paragraphLines);
    for (const line of lines) {
      this.ensure(size + 5);
      drawTextAt(this.page, line, PAGE_MARGIN + indent, this.y - size, this.font, size, options.color ?? BLACK);
      this.y -= size + 5;
    }
  }

  section(title: string): void {
    this.ensure(40);
    this.y -= 6;
    this.page.drawRectangle({ x: PAGE_MARGIN, y: this.y - 16, width: CONTENT_WIDTH, height: 16, color: BAND });
    drawBoldText(this.page, title, 44, this.y - 12, this.font, 10);
    this.y -= 22;
  }

  /** The date line and the request id, right-aligned at the top right. */
  topRight(dateLine: string, requestId: string): void {
    const lines = [dateLine, `依頼番号 ${requestId}`];
    lines.forEach((line, i) => this.rightAligned(line, this.y - 8 - i * 11, 8, grey(0.4), CONTENT_WIDTH));
    this.y -= 34;
  }

  centred(text: string, size: number, bold = false): void {
    const line = fitText(text, this.font, size, CONTENT_WIDTH);
    const x = (A4_WIDTH - textWidth(this.font, line, size)) / 2;
    if (bold) drawBoldText(this.page, line, x, this.y - size, this.font, size);
    else drawTextAt(this.page, line, x, this.y - size, this.font, size);
  }

  /**
   * The addressee at the left and the requester block at the right on the
   * same baseline. The addressee is fitted so that it never reaches the
   * requester block, however long either name is.
   */
  addressee(a: Addressee): void {
    const baseline = this.y - 12;
    const lines = a.requester.map((l) => fitText(l, this.font, 9, CONTENT_WIDTH * REQUESTER_SHARE)).filter((l) => l !== '');
    const widest = Math.max(0, ...lines.map((l) => textWidth(this.font, l, 9)));
    const requesterLeft = RIGHT_EDGE - widest;
    const room = Math.min(CONTENT_WIDTH * ADDRESSEE_SHARE, lines.length > 0 ? requesterLeft - ADDRESSEE_GAP - PAGE_MARGIN : CONTENT_WIDTH);
    // The name wraps, then shrinks; 「御中」 keeps its room on the last line, so it is never cut away with the name.
    const name = fitCell(String(a.company ?? '').trim(), this.font, 12, { width: room - textWidth(this.font, HONORIFIC, 12), height: ADDRESSEE_ROOM });
    const named = name.lines.length === 0 ? [HONORIFIC.trim()] : name.lines.map((l, i) => (i === name.lines.length - 1 ? l + HONORIFIC : l));
    const top = baseline + 12 * 0.8;
    named.forEach((line, i) => drawTextAt(this.page, line, PAGE_MARGIN, top - name.size * 0.8 - i * lineStep(name.size), this.font, name.size));
    const addresseeLast = top - name.size * 0.8 - (named.length - 1) * lineStep(name.size);
    lines.forEach((line, i) => this.rightAligned(line, baseline - i * 12, 9, BLACK, CONTENT_WIDTH * REQUESTER_SHARE));
    const last = Math.min(addresseeLast, lines.length > 0 ? baseline - (lines.length - 1) * 12 : baseline);
    this.y = Math.min(baseline - 18, last - 6);
  }

  rightAligned(text: string, y: number, size: number, color: Color, maxWidth: number): void {
    const line = fitText(text, this.font, size, maxWidth);
    drawTextAt(this.page, line, RIGHT_EDGE - textWidth(this.font, line, size), y, this.font, size, color);
  }

  /** A label in grey at the left and its value wrapped beside it (up to four lines). */
  labelValue(label: string, value: string): void {
    const lines = wrapText(value, this.font, 9, 445.28, 4);
    const shown = lines.length > 0 ? lines : [''];
    this.ensure(shown.length * 13);
    drawTextAt(this.page, label, 44, this.y - 9, this.font, 9, grey(0.4));
    shown.forEach((line, i) => drawTextAt(this.page, line, 110, this.y - 9 - i * 13, this.font, 9));
    this.y -= shown.length * 13;
  }

  /**
   * A table whose every column wraps (7 pt, `maxLines` lines per cell). A row
   * that does not fit starts a new page under a repeated header.
   */
  table(columns: readonly TableColumn[], rows: readonly (readonly string[])[], options: { maxLines: number; minHeight?: number }): void {
    const header = () => {
      this.y = drawTableHeader(this.page, columns, PAGE_MARGIN, this.y, this.font, 16);
    };
    this.ensure(16 + 18);
    header();
    for (const row of rows) {
      const cells = columns.map((c, i) => wrapText(row[i] ?? '', this.font, 7, c.width - 6, options.maxLines));
      const lines = Math.max(1, ...cells.map((c) => c.length));
      const height = Math.max(options.minHeight ?? 0, lines * 9 + 8);
      if (this.y - height < FLOW_BREAK) {
        this.newPage();
        header();
      }
      let x = PAGE_MARGIN;
      columns.forEach((c, i) => {
        this.page.drawRectangle({ x, y: this.y - height, width: c.width, height, borderColor: grey(0.5), borderWidth: 0.3 });
        cells[i].forEach((line, n) => drawTextAt(this.page, line, x + 3, this.y - 10 - n * 9, this.font, 7));
        x += c.width;
      });
      this.y -= height;
    }
  }

  /** The footer of every page; the page numbers only when there are several. */
  finish(): void {
    const total = this.pages.length;
    this.pages.forEach((page, i) => {
      drawTextAt(page, fitText(`Calverond - ${this.footerTitle}`, this.font, 7, 400), PAGE_MARGIN, FOOTER_Y, this.font, 7, grey(0.5));
      if (total > 1) {
        const label = `${i + 1} / ${total} ページ`;
        drawTextAt(page, label, RIGHT_EDGE - textWidth(this.font, label, 8), FOOTER_Y, this.font, 8, grey(0.5));
      }
    });
  }
}
