// New-entrant education record (新規入場者教育記録): the education items as a short summary in the
// header box or as a list on the first page, then the entrants, 15 rows on continuation pages.
import type { PDFFont } from 'pdf-lib';
import { drawBoldText, drawFittedText, drawTableHeader, drawTableRow, drawTextAt, grey, pageStarts, rowHeightToPrintWhole, type TableColumn } from './draw';
import { formLabel } from './form_standards';
import { A4_PORTRAIT, embedTranslationFont, loadPdfBase, type SharedBatch } from './pdf_base';
import { assertFixedItemsFit } from './safety_plan';
import { fitCell, lineStep, textWidth, type MeasuringFont } from './text_fit';
import { drawTranslationNote, lookupTranslation, wrapWords, type TranslationLanguage } from './translations';

const ENTRANT_TITLE = '新規入場者教育記録';

export const ENTRANT_COLUMNS: readonly TableColumn[] = [
  { label: '番号', width: 25 },
  { label: '氏名', width: 80 },
  { label: '所属会社', width: 80 },
  { label: '職種', width: 60 },
  { label: '経験年数', width: 50 },
  { label: '健康診断', width: 55 },
  { label: '特別教育', width: 55 },
  { label: '受講確認印', width: 110 },
];

export interface EntrantRow {
  name: string;
  companyName: string;
  occupation: string;
  experienceYears: string;
  hasHealthCheck: boolean;
  hasSpecialEducation: boolean;
}

export interface EntrantEducationInput {
  projectName: string;
  companyName: string;
  educationDate: string;
  educator: string;
  items: readonly string[];
  entrants: readonly EntrantRow[];
  language?: TranslationLanguage | '' | null;
}

const ITEM_X = 56;
const ITEM_W = 499.28;
const JA_SIZE = 9;
const JA_LINE = 12;
/** Room of an item's Japanese text: two lines at 9 pt (more, smaller, when it must shrink). */
const JA_ROOM = 22;
/** Room of a header line within its 15 pt step: two lines at 5.5 pt or less. */
const HEADER_LINE_ROOM = 14;
const TR_SIZE = 8;
const TR_LINE = 10.5;
const ITEM_AFTER = 3;
const HEADING = 16;
const LIST_AFTER = 4;
const RIGHT_W = 207.28;
const SUMMARY_SIZE = 7;
const HEADER_H = 22;
const ROW_H = 20;
const CONTINUATION_ROWS = 15;
const NO_ITEMS_SUMMARY = '安全注意事項、作業手順、緊急時対応';

interface ListedItem {
  ja: string[];
  /** The size the Japanese lines fitted at: 9 pt, or smaller when two lines did not hold the item. */
  jaSize: number;
  tr: string[];
}

/** An item's Japanese lines by the one fitting rule: wrapped onto two lines, then smaller, cut only at 5 pt. */
function itemLines(item: string, font: MeasuringFont): { ja: string[]; jaSize: number } {
  const fit = fitCell(item, font, JA_SIZE, { width: ITEM_W, height: JA_ROOM });
  return { ja: fit.lines, jaSize: fit.size };
}

/** Height of an item's Japanese lines: 12 pt a line at 9 pt, the whole two-line room when smaller. */
function jaHeight(item: ListedItem): number {
  return item.jaSize < JA_SIZE ? 2 * JA_LINE : item.ja.length * JA_LINE;
}

export interface EntrantPlan {
  summary: [string, string];
  summaryFits: boolean;
  /** Items printed as a list on the first page, or null for none. */
  list: ListedItem[] | null;
  listHeight: number;
  firstPageRows: number;
  pages: number;
}

/** Summary, list and pagination of the record; `latin` is the translation face when a language is chosen. */
export function planEntrantRecord(
  items: readonly string[],
  entrants: number,
  jaFont: MeasuringFont,
  latin: MeasuringFont | null,
  language: TranslationLanguage | null,
): EntrantPlan {
  const summary: [string, string] = [items.slice(0, 3).join('、'), items.slice(3, 6).join('、')];
  const summaryFits = items.length <= 6 && summary.every((line) => textWidth(jaFont, line, SUMMARY_SIZE) <= RIGHT_W);
  const translated = language !== null && latin !== null;
  let list: ListedItem[] | null = null;
  if (translated) {
    list = items.map((item) => {
      const tr = lookupTranslation(item, language);
      return { ...itemLines(item, jaFont), tr: tr ? wrapWords(tr, latin, TR_SIZE, ITEM_W, 2) : [] };
    });
  } else if (items.length > 0 && !summaryFits) {
    list = items.map((item) => ({ ...itemLines(item, jaFont), tr: [] }));
  }
  const listHeight = list === null ? 0 : HEADING + list.reduce((sum, it) => sum + jaHeight(it) + it.tr.length * TR_LINE + ITEM_AFTER, 0) + LIST_AFTER;
  const firstPageRows = Math.min(CONTINUATION_ROWS, Math.max(1, Math.floor((676.89 - listHeight - HEADER_H - 40) / ROW_H)));
  const pages = entrants <= firstPageRows ? 1 : 1 + Math.ceil((entrants - firstPageRows) / CONTINUATION_ROWS);
  return { summary, summaryFits, list, listHeight, firstPageRows, pages };
}

export async function renderEntrantEducationPdf(input: EntrantEducationInput, batch?: SharedBatch): Promise<Uint8Array> {
  assertFixedItemsFit(input.items.length);
  const { doc, font } = await loadPdfBase(batch);
  const language = input.language === 'en' || input.language === 'vi' ? input.language : null;
  const latin: PDFFont | null = language ? await embedTranslationFont(doc) : null;
  const plan = planEntrantRecord(input.items, input.entrants.length, font, latin, language);
  const translated = language !== null && latin !== null;
  const label = formLabel(ENTRANT_TITLE);
  const rows = input.entrants.map((e, i) => [
    String(i + 1),
    e.name,
    e.companyName,
    e.occupation,
    e.experienceYears,
    e.hasHealthCheck ? '済' : '未',
    e.hasSpecialEducation ? '済' : '未',
    '',
  ]);
  // A row grows where a name would otherwise be cut; each page keeps the room of its usual rows.
  const heights = rows.map((values) => rowHeightToPrintWhole(ENTRANT_COLUMNS, values, font, ROW_H));
  const starts = pageStarts(heights, plan.firstPageRows * ROW_H, CONTINUATION_ROWS * ROW_H);
  const pages = starts.length;
  for (let p = 0; p < pages; p++) {
    const page = doc.addPage(A4_PORTRAIT);
    let y = 801.89;
    drawBoldText(page, ENTRANT_TITLE, 40, y, font, 16);
    drawTextAt(page, label, 40, y - 18, font, 9, grey(0.4));
    y -= 40;
    page.drawRectangle({ x: 40, y: y - 75, width: 515.28, height: 75, borderColor: grey(0.3), borderWidth: 0.5 });
    [`工事名称: ${input.projectName}`, `施工会社: ${input.companyName}`, `教育実施日: ${input.educationDate}`].forEach((text, i) => {
      drawFittedText(page, text, 50, y - 15 * (i + 1), font, 9, 282, undefined, { height: HEADER_LINE_ROOM });
    });
    drawFittedText(page, `教育実施者: ${input.educator}`, 340, y - 15, font, 9, RIGHT_W, undefined, { height: HEADER_LINE_ROOM });
    drawTextAt(page, '教育内容:', 340, y - 30, font, 8);
    // The summary is printed only where it fits; else the box points to the list, translated or not.
    if (plan.list !== null && (!translated || !plan.summaryFits)) {
      const where = p === 0 ? '下の' : '1頁目の';
      drawFittedText(page, `${where}「教育内容」のとおり（全${input.items.length}項目）`, 340, y - 42, font, SUMMARY_SIZE, RIGHT_W);
    } else {
      drawFittedText(page, input.items.length === 0 ? NO_ITEMS_SUMMARY : plan.summary[0], 340, y - 42, font, SUMMARY_SIZE, RIGHT_W);
      if (input.items.length > 3) drawFittedText(page, plan.summary[1], 340, y - 52, font, SUMMARY_SIZE, RIGHT_W);
    }
    y -= 85;
    if (p === 0 && plan.list !== null) {
      const top = y;
      drawBoldText(page, translated ? '教育内容（対訳）' : '教育内容', 40, y - 10, font, 10);
      y -= HEADING;
      plan.list.forEach((item, i) => {
        if (item.jaSize < JA_SIZE) {
          // Smaller lines start at the top of the 9 pt text and keep within the item's two lines.
          const top = y - JA_LINE + 3 + JA_SIZE * 0.8;
          drawTextAt(page, `${i + 1}.`, 40, top - item.jaSize * 0.8, font, JA_SIZE);
          item.ja.forEach((line, n) => drawTextAt(page, line, ITEM_X, top - item.jaSize * 0.8 - n * lineStep(item.jaSize), font, item.jaSize));
          y -= jaHeight(item);
        } else {
          item.ja.forEach((line, n) => {
            y -= JA_LINE;
            if (n === 0) drawTextAt(page, `${i + 1}.`, 40, y + 3, font, JA_SIZE);
            drawTextAt(page, line, ITEM_X, y + 3, font, JA_SIZE);
          });
        }
        item.tr.forEach((line) => {
          y -= TR_LINE;
          if (latin) drawTextAt(page, line, ITEM_X, y + 2.5, latin, TR_SIZE, grey(0.25));
        });
        y -= ITEM_AFTER;
      });
      y = top - plan.listHeight;
    }
    y = drawTableHeader(page, ENTRANT_COLUMNS, 40, y, font, HEADER_H);
    const end = starts[p + 1] ?? rows.length;
    for (let i = starts[p]; i < end; i++) y = drawTableRow(page, ENTRANT_COLUMNS, rows[i], 40, y, font, heights[i]);
    if (pages > 1) drawTextAt(page, `${p + 1} / ${pages} ページ`, 495.28, 30, font, 8, grey(0.5));
    if (translated && language && latin) drawTranslationNote(page, font, latin, language, 490.28);
  }
  return await doc.save();
}
