// The entry notice for specified skilled (No. 1) foreign workers: one
// landscape page per fourteen workers, and its data read from a project.
import type { SqlHandle } from '../host/sql';
import { todayIso } from '../data/dates';
import { snapshotColumnSql } from '../data/schema';
import { FOREIGN_WORKER_GUIDELINE_TITLE } from '../rules/required_docs';
import { lastDateIn } from '../rules/return_checks';
import { drawBoldText, drawFittedText, drawTableHeader, drawTableRow, drawTextAt, grey, type TableColumn } from './draw';
import { str, type Row } from './field_values';
import { isSpecifiedSkilledFirst } from './foreign_status';
import { ownCompanyName } from './one_company_forms';
import { A4_LANDSCAPE, PAGE_MARGIN, loadPdfBase, type SharedBatch } from './pdf_base';
import { assertReady } from './readiness';
import type { OutputOptions } from './roster';
import { formatPeriod, textWidth } from './text_fit';

/** A header line's room within its 14 pt step: two lines once shrunk to 5 pt. */
const HEADER_LINE = { height: 12.5 };
export const ENTRY_NOTICE_TITLE = '一号特定技能外国人建設現場入場届出書';

export const ENTRY_NOTICE_COLUMNS: readonly TableColumn[] = [
  { label: 'No.', width: 20 },
  { label: '氏名', width: 78 },
  { label: '生年月日', width: 54 },
  { label: '性別', width: 24 },
  { label: '国籍', width: 50 },
  { label: '在留資格', width: 52 },
  { label: '業務区分', width: 56 },
  { label: '現場入場の期間', width: 104 },
  { label: '在留期間満了日', width: 56 },
  { label: 'CCUS確認日', width: 56 },
  { label: '受入企業', width: 84 },
  { label: '受入計画（計画期間／責任者）', width: 126 },
];

const WRAP_COLS = [1, 6, 7, 10, 11];
const WORKERS_PER_PAGE = 14;
const HALF_WIDTH = 380.945;

export interface EntryNoticeWorker {
  name: string;
  birthDate: string;
  gender: string;
  nationality: string;
  residenceStatus: string;
  residencePeriod: string;
  residenceExpiry: string;
  workCategory: string;
  entryPeriod: string;
  ccusCheckedDate: string;
  planPeriod: string;
  planManager: string;
  companyName: string;
}

function text(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value === 'string') return value.trim();
  return '';
}

function rowValues(w: Partial<EntryNoticeWorker>, number: number): string[] {
  return [
    String(number),
    text(w.name),
    text(w.birthDate),
    text(w.gender),
    text(w.nationality),
    text(w.residenceStatus),
    text(w.workCategory),
    text(w.entryPeriod),
    text(w.residenceExpiry) || lastDateIn(w.residencePeriod),
    text(w.ccusCheckedDate),
    text(w.companyName),
    [text(w.planPeriod), text(w.planManager)].filter((p) => p !== '').join('／'),
  ];
}

export async function renderSpecifiedSkilledEntryPdf(
  projectName: string,
  notifyingCompany: string,
  siteAddress: string,
  workers: readonly EntryNoticeWorker[],
  options: { primeName?: string; today?: string } = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = options.today ?? todayIso();
  const list = (Array.isArray(workers) ? (workers as readonly unknown[]) : []).filter(
    (w): w is Partial<EntryNoticeWorker> => typeof w === 'object' && w !== null,
  );
  const { doc, font } = await loadPdfBase(batch);
  const pages = Math.max(1, Math.ceil(list.length / WORKERS_PER_PAGE));
  const prime = text(options.primeName);
  for (let p = 0; p < pages; p++) {
    const page = doc.addPage(A4_LANDSCAPE);
    const { width } = page.getSize();
    const right = width - PAGE_MARGIN;
    let y = 555.28;
    drawBoldText(page, ENTRY_NOTICE_TITLE, PAGE_MARGIN, y, font, 14);
    const date = `届出日: ${today}`;
    drawTextAt(page, date, right - textWidth(font, date, 9), y, font, 9);
    y -= 16;
    drawTextAt(page, `${FOREIGN_WORKER_GUIDELINE_TITLE} 別紙2 の記載事項による届出`, PAGE_MARGIN, y, font, 8, grey(0.45));
    y -= 18;
    drawFittedText(page, `工事名: ${text(projectName)}`, PAGE_MARGIN, y, font, 9, HALF_WIDTH - 10, undefined, HEADER_LINE);
    drawFittedText(page, `施工場所: ${text(siteAddress)}`, PAGE_MARGIN + HALF_WIDTH, y, font, 9, HALF_WIDTH, undefined, HEADER_LINE);
    y -= 14;
    drawFittedText(page, `宛先: ${prime !== '' ? `${prime} ` : ''}工事事務所長 殿`, PAGE_MARGIN, y, font, 9, HALF_WIDTH - 10, undefined, HEADER_LINE);
    drawFittedText(page, `届出者（一次下請・受入企業）: ${text(notifyingCompany)}`, PAGE_MARGIN + HALF_WIDTH, y, font, 9, HALF_WIDTH, undefined, HEADER_LINE);
    y -= 20;

    if (list.length === 0) {
      drawTextAt(page, '※ 1号特定技能外国人が登録されていません（技能実習生は本届出の対象外です）', PAGE_MARGIN, y, font, 9);
      drawFittedText(
        page,
        '作業員 → 外国人情報で、在留資格「特定技能1号」と業務区分・在留期間満了日などを登録してください',
        PAGE_MARGIN,
        y - 14,
        font,
        8,
        right - PAGE_MARGIN,
        grey(0.5),
      );
    } else {
      y = drawTableHeader(page, ENTRY_NOTICE_COLUMNS, PAGE_MARGIN, y, font, 22);
      const start = p * WORKERS_PER_PAGE;
      list.slice(start, start + WORKERS_PER_PAGE).forEach((w, i) => {
        y = drawTableRow(page, ENTRY_NOTICE_COLUMNS, rowValues(w, start + i + 1), PAGE_MARGIN, y, font, 24, { wrapCols: WRAP_COLS });
      });
      if (p === pages - 1) {
        y -= 16;
        drawFittedText(
          page,
          '【添付書類（写し）】①建設特定技能受入計画認定証（別紙を含む）　②パスポート　③在留カード　④雇用条件書　⑤建設キャリアアップシステムカード',
          PAGE_MARGIN,
          y,
          font,
          8,
          right - PAGE_MARGIN,
        );
        y -= 12;
        drawFittedText(
          page,
          '【元請の確認】業務区分が受入計画の認定と一致していること／現場入場の期間が在留期間内であること。内容に変更があったときは変更の届出をしてください。',
          PAGE_MARGIN,
          y,
          font,
          8,
          right - PAGE_MARGIN,
        );
        y -= 12;
        drawTextAt(page, '※ 技能実習生は本届出の対象外です。', PAGE_MARGIN, y, font, 7, grey(0.45));
      }
    }
    drawTextAt(page, `Calverond - ${ENTRY_NOTICE_TITLE}`, PAGE_MARGIN, 30, font, 7, grey(0.5));
    if (pages > 1) drawTextAt(page, `${p + 1} / ${pages} ページ`, 741.89, 30, font, 8, grey(0.5));
  }
  return await doc.save();
}

/**
 * The project's ($1) assigned workers that have a foreign-worker record, with
 * the company as of its assignment and the assignment's work dates, by family
 * and given name.
 */
export const ENTRY_NOTICE_SQL =
  'SELECT w.last_name, w.first_name, w.birth_date, w.gender, ' +
  'f.nationality, f.residence_status, f.residence_period, f.work_category, f.residence_expiry, f.ccus_checked_date, f.plan_period, f.plan_manager, ' +
  `${snapshotColumnSql('company_name', 'pc', 'c')} AS company_name, pc.work_start_date, pc.work_end_date ` +
  'FROM project_workers pw JOIN workers w ON w.id = pw.worker_id ' +
  'JOIN foreign_worker_info f ON f.id = (SELECT MAX(f2.id) FROM foreign_worker_info f2 WHERE f2.worker_id = w.id) ' +
  'LEFT JOIN companies c ON c.id = w.company_id ' +
  'LEFT JOIN project_companies pc ON pc.project_id = pw.project_id AND pc.company_id = w.company_id ' +
  'WHERE pw.project_id = $1 GROUP BY w.id ORDER BY w.last_name, w.first_name, w.id';

const PRIME_SQL = `SELECT ${snapshotColumnSql('company_name', 'pc', 'c')} AS company_name FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 AND pc.role = '元請' ORDER BY pc.id LIMIT 1`;

export interface EntryNoticeProject {
  id: number;
  project_name: string;
  site_address?: string | null;
  start_date?: string | null;
  end_date?: string | null;
  prime_contractor?: string | null;
}

/** Checks readiness, reads the specified skilled workers (No. 1) of the project and renders the entry notice. */
export async function loadSpecifiedSkilledEntry(
  db: SqlHandle,
  project: EntryNoticeProject,
  options: OutputOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  await assertReady(db, project.id, 'foreign_worker_entry');
  // The same reading of the residence status as the roster's 1特 mark, so no worker marked there is left off here.
  const rows = (await db.select<Row>(ENTRY_NOTICE_SQL, [project.id])).filter((r) => isSpecifiedSkilledFirst(str(r.residence_status)));
  const projectPeriod = formatPeriod(str(project.start_date), str(project.end_date));
  const workers: EntryNoticeWorker[] = rows.map((r) => ({
    name: `${str(r.last_name).trim()} ${str(r.first_name).trim()}`.trim(),
    birthDate: str(r.birth_date),
    gender: str(r.gender),
    nationality: str(r.nationality),
    residenceStatus: str(r.residence_status),
    residencePeriod: str(r.residence_period),
    residenceExpiry: str(r.residence_expiry),
    workCategory: str(r.work_category),
    entryPeriod: formatPeriod(str(r.work_start_date), str(r.work_end_date)) || projectPeriod,
    ccusCheckedDate: str(r.ccus_checked_date),
    planPeriod: str(r.plan_period),
    planManager: str(r.plan_manager),
    companyName: str(r.company_name).trim(),
  }));
  const names = new Set(workers.map((w) => w.companyName));
  const onlyName = names.size === 1 ? [...names][0] : '';
  const notifying = onlyName !== '' ? onlyName : await ownCompanyName(db);
  const prime = await db.select<Row>(PRIME_SQL, [project.id]);
  const primeName = str(prime[0]?.company_name).trim() || str(project.prime_contractor).trim();
  return await renderSpecifiedSkilledEntryPdf(project.project_name, notifying, str(project.site_address), workers, { primeName, today: options.today }, batch);
}
