// Safety and health plan (安全衛生計画書): one portrait page with the company's fixed rows,
// optionally with reference translations under the stock contents.
import { todayIso } from '../data/dates';
import { drawBoldText, drawFittedText, drawTableHeader, drawTableRow, drawTextAt, grey, type TableColumn } from './draw';
import { formLabel } from './form_standards';
import type { SafetyPlanItem } from './form_options';
import { A4_PORTRAIT, embedTranslationFont, loadPdfBase, type SharedBatch } from './pdf_base';
import { DocNotReadyError } from './readiness';
import { formatPeriod } from './text_fit';
import { drawTranslationNote, lookupTranslation, wrapWords, type TranslationLanguage } from './translations';

const SAFETY_PLAN_TITLE = '安全衛生計画書';

export const SAFETY_PLAN_COLUMNS: readonly TableColumn[] = [
  { label: '番号', width: 30 },
  { label: '分類', width: 80 },
  { label: '実施内容', width: 200 },
  { label: '担当者', width: 80 },
  { label: '実施時期', width: 125 },
];

/** The most rows and items a one-page form holds. */
export const FIXED_ITEMS_MAX = 12;
export const TOO_MANY_FIXED_ITEMS_TEXT = '定型項目が12行を超えています（1頁様式のため）。［定型項目（計画書・教育）を編集］で12行以内にしてください。';

/** Rows beyond the limit can only come from restored or hand-edited settings; they would run off the page unseen. */
export function assertFixedItemsFit(count: number): void {
  if (count > FIXED_ITEMS_MAX) throw new DocNotReadyError(TOO_MANY_FIXED_ITEMS_TEXT);
}

export interface SafetyPlanInput {
  projectName: string;
  companyName: string;
  siteAddress: string;
  startDate: string;
  endDate: string;
  safetyManager: string;
  healthManager: string;
  rows: readonly SafetyPlanItem[];
  language?: TranslationLanguage | '' | null;
  today?: string;
}

const RIGHT_EDGE = 555.28;
const CONTENT_W = 515.28;

export async function renderSafetyPlanPdf(input: SafetyPlanInput, batch?: SharedBatch): Promise<Uint8Array> {
  assertFixedItemsFit(input.rows.length);
  const today = input.today ?? todayIso();
  const { doc, font } = await loadPdfBase(batch);
  const language = input.language === 'en' || input.language === 'vi' ? input.language : null;
  const latin = language ? await embedTranslationFont(doc) : null;
  const page = doc.addPage(A4_PORTRAIT);
  let y = 801.89;
  drawBoldText(page, SAFETY_PLAN_TITLE, 40, y, font, 16);
  drawTextAt(page, formLabel(SAFETY_PLAN_TITLE), 40, y - 18, font, 9, grey(0.4));
  y -= 40;
  page.drawRectangle({ x: 40, y: y - 90, width: CONTENT_W, height: 90, borderColor: grey(0.3), borderWidth: 0.5 });
  const left: [string, string][] = [
    ['工事名称', input.projectName],
    ['施工会社', input.companyName],
    ['工事場所', input.siteAddress],
    ['工期', formatPeriod(input.startDate, input.endDate, '—')],
  ];
  // Each header line may take a second, smaller line within its 15 pt step.
  const room = { height: 14 };
  left.forEach(([label, value], i) => drawFittedText(page, `${label}: ${value ?? ''}`, 50, y - 15 * (i + 1), font, 9, 282, undefined, room));
  [`安全管理者: ${input.safetyManager}`, `衛生管理者: ${input.healthManager}`, `作成日: ${today}`].forEach((text, i) => {
    drawFittedText(page, text, 340, y - 15 * (i + 1), font, 9, 207.28, undefined, room);
  });
  y -= 100;
  y = drawTableHeader(page, SAFETY_PLAN_COLUMNS, 40, y, font, 22);
  const contentWidth = SAFETY_PLAN_COLUMNS[2].width - 6;
  input.rows.forEach((row, i) => {
    const translation = language && latin ? lookupTranslation(row.content, language) : undefined;
    const lines = translation && latin ? wrapWords(translation, latin, 6.5, contentWidth, 2) : [];
    const values = [String(i + 1), row.category, row.content, row.responsible, row.schedule];
    y = drawTableRow(page, SAFETY_PLAN_COLUMNS, values, 40, y, font, 20 + 9 * lines.length, {
      ...(lines.length > 0 && latin ? { subLines: { col: 2, lines, font: latin, size: 6.5 } } : {}),
    });
  });
  y -= 30;
  drawTextAt(page, '安全管理者署名:', 40, y, font, 9);
  page.drawLine({ start: { x: 140, y }, end: { x: 320, y }, thickness: 0.5 });
  drawTextAt(page, '衛生管理者署名:', 340, y, font, 9);
  page.drawLine({ start: { x: 440, y }, end: { x: RIGHT_EDGE, y }, thickness: 0.5 });
  if (language && latin) drawTranslationNote(page, font, latin, language, RIGHT_EDGE);
  return await doc.save();
}
