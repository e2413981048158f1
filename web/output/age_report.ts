// Reports on the project's elderly (65 and over) and minor (under 18) workers,
// with the care their age calls for and the employer's pledge.
import { ui, type UiText } from '../core/terminology';
import { rgb } from 'pdf-lib';
import { isYearPassed, normalizeDate, parseLocalDate, todayIso } from '../data/dates';
import { AGE_RESTRICTIONS, ageAt } from '../rules/worker_rules';
import { drawBoldText, drawTableHeader, drawTableRow, drawTextAt, grey, type TableColumn } from './draw';
import { chunkRows, drawNoticeHeader, drawPageNumber, drawSignatureLines } from './notice_parts';
import { A4_PORTRAIT, loadPdfBase, type SharedBatch } from './pdf_base';
import { fitText, wrapText } from './text_fit';

export type AgeReportKind = 'elderly' | 'minor';

export interface AgeReportWorker {
  name: string;
  companyName: string;
  birthDate: string;
  occupation: string;
  healthCheckDate: string;
}

export const AGE_REPORT_COLUMNS: readonly TableColumn[] = [
  { label: '番号', width: 22 },
  { label: '氏名', width: 78 },
  { label: '所属会社', width: 92 },
  { label: '生年月日', width: 58 },
  { label: '年齢', width: 28 },
  { label: '職種', width: 62 },
  { label: '従事する作業', width: 75 },
  { label: '健康診断日', width: 64 },
  { label: '備考', width: 36 },
];

export const AGE_REPORT_TITLES: Readonly<Record<AgeReportKind, string>> = { elderly: '高年齢者就労報告書', minor: '年少者就労報告書' };

const PLEDGES: Readonly<Record<AgeReportKind, string>> = {
  elderly:
    '上記の者は、健康診断の結果と体力を確かめたうえで、作業の内容・時間に配慮して就労させます（高年齢者の雇用の安定等に関する法律・エイジフレンドリーガイドライン）。',
  minor: '上記の者は、年齢を証明する戸籍証明書を事業場に備え付け（労働基準法第57条）、同法第61条〜第63条の就業制限を守って就労させます。',
};

const ROWS_PER_PAGE = 20;
const ROW_HEIGHT = 24;
const WARNING_RED = rgb(0.8, 0.1, 0.1);

/** Whole years at the report date; NaN when either date cannot be read. */
export function ageOnDate(birthDate: string | null | undefined, reportDate: string | null | undefined): number {
  const birth = normalizeDate(birthDate);
  const report = parseLocalDate(reportDate);
  if (!birth || !report) return NaN;
  return ageAt(birth, report);
}

/** Workers whose age cannot be told at the report date (blank or unreadable birth date). */
export function unreadableBirthDates<W extends Pick<AgeReportWorker, 'birthDate'>>(workers: readonly W[], reportDate: string): W[] {
  return workers.filter((w) => Number.isNaN(ageOnDate(w.birthDate, reportDate)));
}

function inReport(kind: AgeReportKind, age: number): boolean {
  return kind === 'elderly' ? age >= 65 : age < 18;
}

/** The care items printed under the table: late-elderly ones only when someone listed is 75 or over. */
export function ageReportRestrictions(kind: AgeReportKind, ages: readonly number[]): string[] {
  if (kind === 'minor') return [...AGE_RESTRICTIONS.minor.restrictions];
  const items = [...AGE_RESTRICTIONS.elderly.restrictions];
  if (ages.some((a) => a >= 75)) items.push(...AGE_RESTRICTIONS.late_elderly.restrictions.slice(1));
  return items;
}

/** The documents tab's warning before generating, or null when every birth date reads. */
export function ageReportWarning(workers: readonly Pick<AgeReportWorker, 'name' | 'birthDate'>[], today: string = todayIso()): UiText | null {
  const unreadable = unreadableBirthDates(workers, today);
  if (unreadable.length === 0) return null;
  return ui`生年月日を確認：${unreadable.length}名（${unreadable.map((w) => w.name).join('、')}）。空欄か日付として読めないため、報告書に入っていません。作業員の編集で直してください`;
}

export async function renderAgeReportPdf(
  kind: AgeReportKind,
  projectName: string,
  companyName: string,
  workers: readonly AgeReportWorker[],
  options: { today?: string } = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = options.today ?? todayIso();
  const reportDay = parseLocalDate(today) ?? new Date();
  const listed = workers.map((w) => ({ worker: w, age: ageOnDate(w.birthDate, today) })).filter((e) => !Number.isNaN(e.age) && inReport(kind, e.age));
  const unreadable = unreadableBirthDates(workers, today);
  const unreadableLine =
    unreadable.length > 0
      ? `生年月日を確認：${unreadable.length}名（空欄か日付として読めないため、この一覧に入っていません：${unreadable.map((w) => w.name).join('、')}）`
      : '';
  const { doc, font } = await loadPdfBase(batch);
  const chunks = chunkRows(listed, ROWS_PER_PAGE);
  const contentWidth = A4_PORTRAIT[0] - 80;
  let number = 0;
  chunks.forEach((chunk, p) => {
    const page = doc.addPage(A4_PORTRAIT);
    let y = drawNoticeHeader(page, font, { title: AGE_REPORT_TITLES[kind], projectName, companyName, date: today });
    const subject = `対象: 届出日（${today}）時点で${kind === 'elderly' ? '65歳以上' : '18歳未満'}の方　${listed.length}名`;
    drawTextAt(page, fitText(subject, font, 8, contentWidth), 40, y + 6, font, 8, grey(0.35));
    if (unreadableLine !== '') {
      y -= 6;
      drawTextAt(page, fitText(unreadableLine, font, 8, contentWidth), 40, y, font, 8, WARNING_RED);
      y -= 8;
    }
    y = drawTableHeader(page, AGE_REPORT_COLUMNS, 40, y, font, 20);
    for (const { worker, age } of chunk) {
      number += 1;
      const health =
        worker.healthCheckDate.trim() !== '' && isYearPassed(worker.healthCheckDate, reportDay) ? `${worker.healthCheckDate} ※1年超過` : worker.healthCheckDate;
      const values = [
        String(number),
        worker.name,
        worker.companyName,
        worker.birthDate,
        String(age),
        worker.occupation,
        '',
        health,
        kind === 'elderly' && age >= 75 ? '75歳以上' : '',
      ];
      y = drawTableRow(page, AGE_REPORT_COLUMNS, values, 40, y, font, ROW_HEIGHT, { wrapCols: [1, 2, 5, 6, 7], wholeCols: [0, 3, 4] });
    }
    if (p === chunks.length - 1) {
      y -= 18;
      drawBoldText(page, kind === 'elderly' ? '配慮する事項' : '就業させない作業・時間', 40, y, font, 9);
      for (const item of ageReportRestrictions(
        kind,
        listed.map((e) => e.age),
      )) {
        y -= 11;
        drawTextAt(page, fitText(`・${item}`, font, 8, contentWidth - 8), 48, y, font, 8);
      }
      y -= 8;
      for (const line of wrapText(PLEDGES[kind], font, 8.5, contentWidth, 3)) {
        y -= 12;
        drawTextAt(page, line, 40, y, font, 8.5);
      }
      drawSignatureLines(page, font, ['事業主（届出者）', '元請確認'], y - 18);
    }
    drawPageNumber(page, font, p, chunks.length);
  });
  return await doc.save();
}
