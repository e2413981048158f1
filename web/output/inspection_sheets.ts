// The monthly inspection sheet of a scaffold, ladder or electrical equipment:
// one column per day of the month and the checklist items in law-based
// sections, printed on landscape A4 to be filled in by hand every day.
import { rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import { INSPECTION_CHECKLIST_TITLES, INSPECTION_KINDS, INSPECTION_LEGAL_BASIS, type InspectionKind } from '../rules/checklist_titles';
import { drawBoldText, drawTextAt, grey } from './draw';
import { A4_LANDSCAPE, loadPdfBase } from './pdf_base';
import { fitText, textWidth, wrapText, type MeasuringFont } from './text_fit';

export interface ChecklistSection {
  id: string;
  title: string;
  items: readonly string[];
}

export interface Checklist {
  title: string;
  legalBasis: string;
  designatedInspector: boolean;
  sections: readonly ChecklistSection[];
}

const SCAFFOLD_RULE_ITEMS = [
  '床材の損傷、取付け及び掛渡しの状態',
  '建地、布、腕木等の緊結部、接続部及び取付部の緩みの状態',
  '緊結材及び緊結金具の損傷及び腐食の状態',
  '足場用墜落防止設備の取り外し及び脱落の有無',
  '幅木等の取付状態及び取り外しの有無',
  '脚部の沈下及び滑動の状態',
  '筋かい、控え、壁つなぎ等の補強材の取付状態及び取り外しの有無',
  '建地、布及び腕木の損傷の有無',
  '突りょうとつり索との取付部の状態及びつり装置の歯止めの機能',
] as const;

const PRACTICAL_TITLE = '（実務の確認）';

/** A scaffold's sheet: the daily check, the checks after bad weather or changes, and the kind's own practical items. */
export function scaffoldChecklist(kind: InspectionKind, practical: readonly string[]): Checklist {
  const suspended = kind === 'scaffold_suspended';
  return {
    title: INSPECTION_CHECKLIST_TITLES[kind],
    legalBasis: INSPECTION_LEGAL_BASIS[kind],
    designatedInspector: true,
    sections: [
      { id: 'daily', title: '毎日の作業開始前点検（第567条第1項）', items: ['足場用墜落防止設備（手すり・中さん等）の取り外し及び脱落の有無'] },
      {
        id: 'after',
        title: suspended
          ? '第567条第2項各号（第568条により、つり足場は毎日の作業開始前にも点検）'
          : '悪天候・地震・組立て／変更の後の点検（第567条第2項／実施した日だけ記入）',
        items: suspended ? [...SCAFFOLD_RULE_ITEMS] : SCAFFOLD_RULE_ITEMS.slice(0, 8),
      },
      { id: 'practical', title: PRACTICAL_TITLE, items: practical },
    ],
  };
}

/** Any other kind: the daily check and, when the kind has them, practical items. */
export function simpleChecklist(kind: InspectionKind, designatedInspector: boolean, daily: readonly string[], practical: readonly string[] = []): Checklist {
  const sections: ChecklistSection[] = [{ id: 'daily', title: '日々の点検（使用・作業開始前）', items: daily }];
  if (practical.length > 0) sections.push({ id: 'practical', title: PRACTICAL_TITLE, items: practical });
  return { title: INSPECTION_CHECKLIST_TITLES[kind], legalBasis: INSPECTION_LEGAL_BASIS[kind], designatedInspector, sections };
}

export const INSPECTION_CHECKLISTS: Readonly<Record<InspectionKind, Checklist>> = {
  scaffold_frame: scaffoldChecklist('scaffold_frame', ['交差筋かいの取付け', '建枠のアームロック・ピン', '布枠（踏板）のつめの掛かり', '壁つなぎの間隔']),
  scaffold_tube: scaffoldChecklist('scaffold_tube', ['クランプの締付け', '単管の継手', 'ジャッキベース・敷板']),
  scaffold_wedge: scaffoldChecklist('scaffold_wedge', ['くさびの打込み', '緊結部の抜け止め', '先行手すり']),
  scaffold_suspended: scaffoldChecklist('scaffold_suspended', ['つりチェーン・つりワイヤの損傷', 'つり元の固定', '作業床の固定']),
  scaffold_mobile: simpleChecklist('scaffold_mobile', true, [
    '手すり・中さん・幅木',
    'キャスターのブレーキ',
    '昇降設備',
    '作業床の固定',
    '人を乗せたまま移動しない',
  ]),
  ladder: simpleChecklist('ladder', true, [
    '丈夫な構造・著しい損傷や腐食が無い',
    '脚と水平面との角度は 75 度以下',
    '折りたたみ式は角度を確実に保つ金具（開き止め）',
    '踏み面は作業を安全に行うため必要な面積',
    '可搬式作業台は手掛かり棒・天板の固定',
  ]),
  distribution_board: simpleChecklist(
    'distribution_board',
    false,
    ['漏電遮断器の作動（テストボタン）', '接地線の切断・接地極の浮上がり', '移動電線・接続器具の被覆の損傷'],
    ['充電部の露出が無い（第329条: 囲い又は絶縁覆い）', '扉の閉鎖と施錠', '分岐回路の表示', '盤の転倒防止と雨水の浸入', '異音や異臭'],
  ),
  generator: simpleChecklist(
    'generator',
    false,
    ['漏電遮断器の作動', '接地（第333条）', '移動電線の被覆の損傷'],
    [
      '燃料・オイルの漏れ',
      '排気が屋内や開口部に滞留しない（一酸化炭素中毒の防止）',
      '給油は停止してから・周囲に火気が無い',
      '消火器の設置',
      '外箱の損傷',
      '出力電圧・周波数の表示',
    ],
  ),
  welder: simpleChecklist(
    'welder',
    false,
    ['自動電撃防止装置の作動（第332条・第352条）', 'ホルダーの絶縁防護部分とケーブル接続部の損傷', '溶接機の外箱の接地', '移動電線の被覆の損傷'],
    ['帰線（アース）の接続', '遮光と火花の飛散防止', '周囲の可燃物'],
  ),
};

export const ELECTRICAL_INSPECTION_KINDS: readonly InspectionKind[] = ['distribution_board', 'generator', 'welder'];

export function isInspectionKind(value: unknown): value is InspectionKind {
  return typeof value === 'string' && (INSPECTION_KINDS as readonly string[]).includes(value);
}

// --- days --------------------------------------------------------------------

export const BAD_MONTH_TEXT = '対象年月は1900年〜9999年の有効な年月を指定してください。';

export interface MonthDay {
  day: number;
  /** 0 = Sunday … 6 = Saturday. */
  weekday: number;
}

export function monthDays(year: number, month: number): MonthDay[] {
  if (!Number.isInteger(year) || year < 1900 || year > 9999 || !Number.isInteger(month) || month < 1 || month > 12) throw new Error(BAD_MONTH_TEXT);
  const count = new Date(Date.UTC(year, month, 0)).getUTCDate();
  const days: MonthDay[] = [];
  for (let d = 1; d <= count; d++) {
    const date = new Date(Date.UTC(2000, 0, 1));
    date.setUTCFullYear(year, month - 1, d);
    days.push({ day: d, weekday: date.getUTCDay() });
  }
  return days;
}

// --- paging ------------------------------------------------------------------

export const ITEM_COLUMN = 320;
export const ITEM_TEXT_WIDTH = 310;
export const ITEMS_HEIGHT = 282;
export const SECTION_HEIGHT = 14;
export const ITEM_TOO_LONG_TEXT = '点検項目が長すぎます。項目を分けてください。';

export type ChecklistRow = { type: 'section'; title: string } | { type: 'item'; lines: string[]; height: number };

export interface ChecklistPages {
  itemSize: number;
  pages: ChecklistRow[][];
}

function itemLines(item: string, font: MeasuringFont, size: number): string[] {
  return wrapText(item, font, size, ITEM_TEXT_WIDTH, Number.POSITIVE_INFINITY);
}

function itemHeight(lines: number, size: number): number {
  return Math.max(17, lines * (size + 2) + 5);
}

/**
 * The item size (8 pt, or down to 7 when the whole list would not fit one
 * page) and the rows of each page; a section heading is repeated on the page
 * its items continue on.
 */
export function paginateChecklist(checklist: Checklist, font: MeasuringFont): ChecklistPages {
  const sections = checklist.sections.filter((s) => s.items.length > 0);
  const total = (size: number) =>
    sections.reduce((sum, s) => sum + SECTION_HEIGHT + s.items.reduce((h, item) => h + itemHeight(itemLines(item, font, size).length, size), 0), 0);
  let size = 8;
  while (size > 7 && total(size) > ITEMS_HEIGHT) size -= 0.5;
  const pages: ChecklistRow[][] = [];
  let page: ChecklistRow[] = [];
  let used = 0;
  for (const section of sections) {
    let headed = false;
    for (const item of section.items) {
      const lines = itemLines(item, font, size);
      const height = itemHeight(lines.length, size);
      if (height > ITEMS_HEIGHT - SECTION_HEIGHT) throw new Error(ITEM_TOO_LONG_TEXT);
      if (used + (headed ? 0 : SECTION_HEIGHT) + height > ITEMS_HEIGHT && page.length > 0) {
        pages.push(page);
        page = [];
        used = 0;
        headed = false;
      }
      if (!headed) {
        page.push({ type: 'section', title: section.title });
        used += SECTION_HEIGHT;
        headed = true;
      }
      page.push({ type: 'item', lines, height });
      used += height;
    }
  }
  if (page.length > 0 || pages.length === 0) pages.push(page);
  return { itemSize: size, pages };
}

// --- the sheet ---------------------------------------------------------------

export interface InspectionSheetInput {
  kind: InspectionKind;
  year: number;
  month: number;
  projectName: string;
  companyName: string;
  target: string;
  designatedInspector: string;
}

const LEFT = 40;
const TABLE_WIDTH = 761.89;
const CELL_BORDER = grey(0.3);
const WEEKEND_FILL = grey(0.94);
const SECTION_FILL = rgb(0.9, 0.9, 0.9);
const DAY_HEADER_TOP = 451;
const DAY_HEADER_HEIGHT = 27;
const WEEKDAY_LETTERS = '日月火水木金土';

export const INSPECTION_SHEET_TITLE = '月間点検表';

interface DayColumns {
  days: MonthDay[];
  x: (i: number) => number;
  width: number;
}

function dayCells(page: PDFPage, cols: DayColumns, top: number, height: number): void {
  cols.days.forEach((d, i) => {
    const weekend = d.weekday === 0 || d.weekday === 6;
    page.drawRectangle({
      x: cols.x(i),
      y: top - height,
      width: cols.width,
      height,
      borderColor: CELL_BORDER,
      borderWidth: 0.4,
      ...(weekend ? { color: WEEKEND_FILL } : {}),
    });
  });
}

function cell(page: PDFPage, x: number, top: number, width: number, height: number, fill?: ReturnType<typeof grey>): void {
  page.drawRectangle({ x, y: top - height, width, height, borderColor: CELL_BORDER, borderWidth: 0.4, ...(fill ? { color: fill } : {}) });
}

function centred(page: PDFPage, text: string, font: PDFFont, size: number, centreX: number, y: number): void {
  drawTextAt(page, text, centreX - textWidth(font, text, size) / 2, y, font, size);
}

export async function renderInspectionSheetPdf(input: InspectionSheetInput, checklist: Checklist = INSPECTION_CHECKLISTS[input.kind]): Promise<Uint8Array> {
  const days = monthDays(input.year, input.month);
  // One face, bold by overprinting: a second embedded face would double the time of every preview.
  const { doc, font } = await loadPdfBase();
  const paged = paginateChecklist(checklist, font);
  const dayWidth = (TABLE_WIDTH - ITEM_COLUMN) / days.length;
  const cols: DayColumns = { days, width: dayWidth, x: (i) => LEFT + ITEM_COLUMN + i * dayWidth };
  const pages = paged.pages.length;
  paged.pages.forEach((rows, p) => {
    const page = doc.addPage(A4_LANDSCAPE);
    drawBoldText(page, fitText(checklist.title, font, 18, 640), LEFT, 551, font, 18);
    drawTextAt(page, `${input.year}年${input.month}月`, 690, 552, font, 13);
    drawTextAt(page, fitText(`工事名: ${input.projectName}`, font, 10, TABLE_WIDTH), LEFT, 527, font, 10);
    drawTextAt(page, fitText(`会社名: ${input.companyName}`, font, 10, TABLE_WIDTH), LEFT, 509, font, 10);
    const target = input.target.trim() === '' ? '_'.repeat(32) : input.target;
    drawTextAt(page, fitText(`点検の対象: ${target}`, font, 10, 440), LEFT, 491, font, 10);
    if (checklist.designatedInspector) {
      const name = input.designatedInspector.trim() === '' ? '_'.repeat(16) : input.designatedInspector;
      drawTextAt(page, fitText(`指名された点検者: ${name}`, font, 9, 310), 490, 491, font, 9);
    }
    drawTextAt(page, fitText(checklist.legalBasis, font, 8, TABLE_WIDTH), LEFT, 471, font, 8);

    let top = DAY_HEADER_TOP;
    cell(page, LEFT, top, ITEM_COLUMN, DAY_HEADER_HEIGHT);
    drawTextAt(page, '点検項目', LEFT + 5, top - 17, font, 9);
    dayCells(page, cols, top, DAY_HEADER_HEIGHT);
    days.forEach((d, i) => {
      const centre = cols.x(i) + dayWidth / 2;
      centred(page, String(d.day), font, 8, centre, top - 11);
      centred(page, WEEKDAY_LETTERS[d.weekday], font, 6, centre, top - 22);
    });
    top -= DAY_HEADER_HEIGHT;

    for (const row of rows) {
      if (row.type === 'section') {
        cell(page, LEFT, top, TABLE_WIDTH, SECTION_HEIGHT, SECTION_FILL);
        drawTextAt(page, fitText(row.title, font, 7, TABLE_WIDTH - 10), LEFT + 5, top - 10, font, 7);
        top -= SECTION_HEIGHT;
        continue;
      }
      cell(page, LEFT, top, ITEM_COLUMN, row.height);
      row.lines.forEach((line, n) => drawTextAt(page, line, LEFT + 5, top - 3 - paged.itemSize - n * (paged.itemSize + 2) + 1, font, paged.itemSize));
      dayCells(page, cols, top, row.height);
      top -= row.height;
    }

    cell(page, LEFT, top, ITEM_COLUMN, 32);
    drawTextAt(page, '点検者（氏名）', LEFT + 5, top - 19, font, 9);
    dayCells(page, cols, top, 32);
    top -= 32;

    cell(page, LEFT, top, 631.89, 58);
    drawTextAt(page, '不良の内容と処置', LEFT + 5, top - 12, font, 9);
    for (const below of [28, 43]) {
      page.drawLine({ start: { x: LEFT + 5, y: top - below }, end: { x: LEFT + 626.89, y: top - below }, thickness: 0.4, color: CELL_BORDER });
    }
    cell(page, LEFT + 631.89, top, 130, 58);
    drawTextAt(page, '確認者（元請）', LEFT + 636.89, top - 13, font, 10);
    drawTextAt(page, '印', LEFT + TABLE_WIDTH - 18, top - 52, font, 12);

    drawTextAt(page, '✓ 良／× 不良（下欄に内容と処置）／― 使用せず', LEFT, 38, font, 8);
    drawTextAt(page, `Calverond - 月間点検表　${p + 1}/${pages}`, LEFT, 24, font, 7);
  });
  return await doc.save();
}
