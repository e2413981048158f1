// The weekly summary of the home page: the counts, the alerts that need
// action, those whose procedure should start, and the projects under way.
import { rgb, type Color, type PDFFont, type PDFPage } from 'pdf-lib';
import { todayIso } from '../data/dates';
import { START_PROCEDURE_LABEL } from '../rules/alert_types';
import { drawBoldText, drawTableHeader, drawTableRow, drawTextAt, grey, type TableColumn } from './draw';
import { A4_HEIGHT, A4_WIDTH, PAGE_MARGIN, loadPdfBase } from './pdf_base';
import { fitText, formatPeriod, wrapText } from './text_fit';

export const WEEKLY_SUMMARY_TITLE = '週次サマリーレポート';

export const WEEKLY_PROJECT_COLUMNS: readonly TableColumn[] = [
  { label: '番号', width: 25 },
  { label: '工事名', width: 180 },
  { label: '発注者', width: 100 },
  { label: '工期', width: 140 },
  { label: '状態', width: 70 },
];

export interface WeeklyCounts {
  totalCompanies: number;
  totalWorkers: number;
  activeProjects: number;
  redAlerts: number;
  yellowAlerts: number;
}

export interface WeeklyYellowAlert {
  relatedName: string;
  targetName: string;
  daysRemaining: number;
  expiryDate: string;
  actionRequired?: string;
}

export interface WeeklyRedAlert extends WeeklyYellowAlert {
  dateInvalid?: boolean;
}

export interface WeeklyProject {
  projectName: string;
  clientName: string;
  startDate: string;
  endDate: string;
  status: string;
}

/** Nothing but the footer goes below this line. */
const BREAK_Y = 60;
const RIGHT = A4_WIDTH - PAGE_MARGIN;
const YELLOW_SHOWN = 10;
const RED_BAND = rgb(1, 0.9, 0.9);
const YELLOW_BAND = rgb(1, 0.97, 0.88);
const PROJECT_BAND = rgb(0.92, 0.95, 1);

function text(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value === 'string') return value.trim();
  return '';
}

function count(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0;
}

function days(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? Math.trunc(n) : null;
}

function redState(alert: Partial<WeeklyRedAlert>): string {
  const d = days(alert.daysRemaining);
  if (alert.dateInvalid === true || d === null) return '日付を確認';
  if (d === 0) return '本日まで';
  if (d < 0) return `${-d}日超過`;
  return `残り${d}日`;
}

function list<T>(value: readonly T[] | null | undefined): Partial<T>[] {
  return Array.isArray(value) ? (value as readonly unknown[]).filter((v): v is Partial<T> => typeof v === 'object' && v !== null) : [];
}

class Report {
  private readonly pages: PDFPage[] = [];
  page!: PDFPage;
  y = 0;

  constructor(
    private readonly doc: { addPage(size: [number, number]): PDFPage },
    readonly font: PDFFont,
    private readonly today: string,
  ) {
    this.newPage(false);
  }

  newPage(continued: boolean): void {
    this.page = this.doc.addPage([A4_WIDTH, A4_HEIGHT]);
    this.pages.push(this.page);
    this.y = A4_HEIGHT - PAGE_MARGIN;
    if (continued) {
      this.y -= 11;
      drawBoldText(this.page, `${WEEKLY_SUMMARY_TITLE}（続き）`, PAGE_MARGIN, this.y, this.font, 11);
      this.y -= 26;
    }
  }

  /** True when a new page was started. */
  ensure(height: number): boolean {
    if (this.y - height >= BREAK_Y) return false;
    this.newPage(true);
    return true;
  }

  band(title: string, color: Color, after = 30): void {
    this.page.drawRectangle({ x: PAGE_MARGIN, y: this.y - 18, width: RIGHT - PAGE_MARGIN, height: 18, color });
    drawBoldText(this.page, fitText(title, this.font, 10, RIGHT - PAGE_MARGIN - 10), PAGE_MARGIN + 5, this.y - 13, this.font, 10);
    this.y -= after;
  }

  /**
   * A text wrapped onto as many lines as it takes (an alert names a vehicle and a
   * whole project before its state and deadline, which must never be cut away),
   * from the current position down. When the lines and `after` do not fit, a new
   * page is started first and `continued` draws its heading.
   */
  wrapped(value: string, x: number, size: number, after: number, continued: () => void): void {
    const lines = wrapText(value, this.font, size, RIGHT - x, Number.POSITIVE_INFINITY);
    const step = size + 3;
    if (this.ensure(lines.length * step + after)) continued();
    lines.forEach((l, i) => drawTextAt(this.page, l, x, this.y - 8 - i * step, this.font, size));
    this.y -= Math.max(0, lines.length - 1) * step;
  }

  line(value: string, x: number, y: number, size: number, color?: Color): void {
    drawTextAt(this.page, fitText(value, this.font, size, RIGHT - x), x, y, this.font, size, color);
  }

  finish(): void {
    const total = this.pages.length;
    this.pages.forEach((page, i) => {
      drawTextAt(page, `Calverond - ${WEEKLY_SUMMARY_TITLE}`, PAGE_MARGIN, 30, this.font, 7, grey(0.5));
      if (total > 1) drawTextAt(page, `${i + 1} / ${total} ページ`, 277.64, 30, this.font, 7, grey(0.5));
      drawTextAt(page, this.today, 495.28, 30, this.font, 7, grey(0.5));
    });
  }
}

export async function renderWeeklySummaryPdf(
  counts: WeeklyCounts,
  red: readonly WeeklyRedAlert[],
  yellow: readonly WeeklyYellowAlert[],
  projects: readonly WeeklyProject[],
  options: { today?: string } = {},
): Promise<Uint8Array> {
  const today = options.today ?? todayIso();
  const c = (counts ?? {}) as Partial<WeeklyCounts>;
  const reds = list(red);
  const yellows = list(yellow);
  const active = list(projects);
  const { doc, font } = await loadPdfBase();
  const r = new Report(doc, font, today);

  r.y -= 18;
  drawBoldText(r.page, WEEKLY_SUMMARY_TITLE, PAGE_MARGIN, r.y, font, 18);
  drawTextAt(r.page, `作成日: ${today}`, PAGE_MARGIN, r.y - 22, font, 9, grey(0.4));
  r.y -= 45;

  r.page.drawRectangle({
    x: PAGE_MARGIN,
    y: r.y - 50,
    width: RIGHT - PAGE_MARGIN,
    height: 50,
    color: rgb(0.95, 0.97, 0.95),
    borderColor: rgb(0.3, 0.6, 0.3),
    borderWidth: 1,
  });
  drawTextAt(r.page, `登録会社: ${count(c.totalCompanies)}社`, 55, r.y - 18, font, 10);
  drawTextAt(r.page, `在籍作業員: ${count(c.totalWorkers)}名`, 190, r.y - 18, font, 10);
  drawTextAt(r.page, `進行中工事: ${count(c.activeProjects)}件`, 340, r.y - 18, font, 10);
  drawTextAt(r.page, `要対応: ${count(c.redAlerts)}件 / 注意: ${count(c.yellowAlerts)}件`, 55, r.y - 36, font, 10);
  r.y -= 65;

  r.ensure(54);
  r.band(`【要対応】 ${reds.length}件`, RED_BAND);
  for (const a of reds) {
    const head = `● ${text(a.relatedName)} / ${text(a.targetName)} — ${redState(a)}（期限: ${text(a.expiryDate) || '—'}）`;
    r.wrapped(head, 50, 8, 13, () => r.band('【要対応】（続き）', RED_BAND));
    r.line(`  → ${text(a.actionRequired)}`, 55, r.y - 19, 7, grey(0.4));
    r.y -= 24;
  }
  r.y -= 5;

  r.ensure(44);
  r.band(`【${START_PROCEDURE_LABEL}】 ${yellows.length}件`, YELLOW_BAND);
  for (const a of yellows.slice(0, YELLOW_SHOWN)) {
    const d = days(a.daysRemaining);
    const head = `● ${text(a.relatedName)} / ${text(a.targetName)} — ${d === null ? '日付を確認' : `残り${d}日`}（期限: ${text(a.expiryDate) || '—'}）`;
    r.wrapped(head, 50, 8, 3, () => r.band(`【${START_PROCEDURE_LABEL}】（続き）`, YELLOW_BAND));
    r.y -= 14;
  }
  if (yellows.length > YELLOW_SHOWN) {
    if (r.ensure(14)) r.band(`【${START_PROCEDURE_LABEL}】（続き）`, YELLOW_BAND);
    r.line(`  ...他${yellows.length - YELLOW_SHOWN}件`, 50, r.y - 8, 7, grey(0.5));
    r.y -= 14;
  }
  r.y -= 5;

  r.ensure(63);
  r.band(`【進行中工事】 ${active.length}件`, PROJECT_BAND, 21);
  if (active.length > 0) r.y = drawTableHeader(r.page, WEEKLY_PROJECT_COLUMNS, PAGE_MARGIN, r.y, font, 20);
  active.forEach((p, i) => {
    if (r.ensure(18)) {
      r.band('【進行中工事】（続き）', PROJECT_BAND, 21);
      r.y = drawTableHeader(r.page, WEEKLY_PROJECT_COLUMNS, PAGE_MARGIN, r.y, font, 20);
    }
    const status = text(p.status);
    r.y = drawTableRow(
      r.page,
      WEEKLY_PROJECT_COLUMNS,
      [String(i + 1), text(p.projectName), text(p.clientName), formatPeriod(text(p.startDate), text(p.endDate)), status === 'active' ? '進行中' : status],
      PAGE_MARGIN,
      r.y,
      font,
      18,
      { wholeCols: [0, 3] },
    );
  });

  r.finish();
  return await doc.save();
}
