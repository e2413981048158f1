// Worker roster (作業員名簿): one landscape page per twelve workers of a
// company, companies in the order of their assignment to the project.
import type { SqlHandle } from '../host/sql';
import { CCUS_LEVEL_LEGEND, ccusLevelText, digitsOnly } from '../data/ccus';
import { todayIso, parseLocalDate } from '../data/dates';
import { isRetired } from '../data/retirement';
import { snapshotColumnSql } from '../data/schema';
import { ageAt, employmentInsuranceLabel } from '../rules/worker_rules';
import { drawBoldText, drawFittedText, drawTableHeader, drawTableRow, drawTextAt, grey, pageStarts, rowHeightToPrintWhole, type TableColumn } from './draw';
import { isSpecifiedSkilledFirst, isTechnicalIntern } from './foreign_status';
import { formLabel } from './form_standards';
import { A4_LANDSCAPE, loadPdfBase, type SharedBatch } from './pdf_base';
import { assertReady } from './readiness';
import { str } from './field_values';
import type { UiText } from '../core/terminology';

const ROSTER_TITLE = '作業員名簿';

export interface RosterRow {
  marker: string;
  furigana: string;
  name: string;
  ccusId: string;
  ccusLevel: string;
  occupation: string;
  birthDate: string;
  age: number;
  healthInsurance: string;
  pension: string;
  employmentInsurance: string;
  kentaikyo: string;
  chutaikyo: string;
  qualifications: string;
  healthCheckDate: string;
  emergencyContact: string;
  emergencyPhone: string;
}

export interface RosterGroup {
  companyName: string;
  rows: RosterRow[];
}

export const ROSTER_COLUMNS: readonly TableColumn[] = [
  { label: '番号', width: 20 },
  { label: '※', width: 22 },
  { label: 'フリガナ', width: 58 },
  { label: '氏名', width: 58 },
  { label: '技能者ID', width: 60 },
  { label: 'Lv', width: 18 },
  { label: '職種', width: 42 },
  { label: '生年月日', width: 52 },
  { label: '年齢', width: 22 },
  { label: '健保', width: 46 },
  { label: '年金', width: 40 },
  { label: '雇用', width: 26 },
  { label: '建退共', width: 30 },
  { label: '中退共', width: 30 },
  { label: '免許・資格・教育', width: 118 },
  { label: '健診日', width: 48 },
  { label: '緊急連絡先', width: 70 },
];

const ROSTER_WRAP_COLS = [1, 2, 9, 11, 14, 16];
/** The marks, the skill ID, the dates and the emergency contact with its phone are never cut. */
const ROSTER_WHOLE_COLS = [1, 4, 7, 15, 16];
const ROSTER_ROWS_PER_PAGE = 12;
const ROSTER_ROW_HEIGHT = 34;

const ROSTER_LEGEND =
  '※ 退=退職日が入っている 現=現場代理人 作=作業主任者 主=主任技術者 職=職長 安=安全衛生責任者 女=女性 未=18歳未満 習=技能実習生 就=建設就労者 1特=1号特定技能';

const NO_COMPANY_GROUP_NAME = '（所属会社なし）';

/**
 * Every worker assigned to the project ($1), one row each, with the company
 * name as of its assignment, the foreign-worker record, the role on this
 * project and the qualifications as one text. Workers of assigned companies
 * first, in assignment order; then by company name and id, family and given name.
 */
export const ROSTER_QUERY_SQL =
  'SELECT w.*, ' +
  `${snapshotColumnSql('company_name', 'pc', 'c')} AS company_name, ` +
  'f.residence_status AS residence_status, f.ccus_id AS foreign_ccus_id, ' +
  'pw.role_in_project AS role_in_project, ' +
  "(SELECT group_concat(q.qualification_name || CASE WHEN TRIM(COALESCE(q.certificate_number, '')) != '' " +
  "THEN ' <' || q.certificate_number || '>' ELSE '' END, ', ') FROM qualifications q WHERE q.worker_id = w.id) AS qualifications, " +
  'pc.id AS company_assignment_id ' +
  'FROM project_workers pw ' +
  'JOIN workers w ON w.id = pw.worker_id ' +
  'LEFT JOIN companies c ON c.id = w.company_id ' +
  'LEFT JOIN project_companies pc ON pc.project_id = pw.project_id AND pc.company_id = w.company_id AND c.id IS NOT NULL ' +
  'LEFT JOIN foreign_worker_info f ON f.id = (SELECT MAX(f2.id) FROM foreign_worker_info f2 WHERE f2.worker_id = w.id) ' +
  'WHERE pw.project_id = $1 ' +
  'GROUP BY w.id ' +
  'ORDER BY pc.id IS NULL, pc.id, company_name, w.company_id, w.last_name, w.first_name';

type RosterQueryRow = Record<string, unknown>;

export interface MarkerInput {
  retired_at?: unknown;
  role_in_project?: unknown;
  gender?: unknown;
  residence_status?: unknown;
}

/** The roster's marks in their fixed order, joined without separators. */
export function rosterMarker(worker: MarkerInput, age: number, today: string = todayIso()): string {
  let marks = '';
  if (isRetired({ retired_at: str(worker.retired_at) }, today)) marks += '退';
  const role = str(worker.role_in_project);
  if (role.includes('現場代理人')) marks += '現';
  if (role.includes('作業主任者')) marks += '作';
  if (role.includes('主任技術者')) marks += '主';
  if (role.includes('職長')) marks += '職';
  if (role.includes('安全衛生責任者')) marks += '安';
  if (str(worker.gender).includes('女')) marks += '女';
  if (age > 0 && age < 18) marks += '未';
  const status = str(worker.residence_status);
  if (isTechnicalIntern(status)) marks += '習';
  else if (isSpecifiedSkilledFirst(status)) marks += '1特';
  else if (status.normalize('NFKC').includes('就労')) marks += '就';
  return marks;
}

function flagText(value: unknown): string {
  return Number(value) === 1 ? '有' : '無';
}

function todayDate(today: string): Date {
  return parseLocalDate(today) ?? new Date();
}

/** One roster row from a query row. */
function rosterRow(r: RosterQueryRow, today: string = todayIso()): RosterRow {
  const birth = str(r.birth_date).trim();
  const age = birth === '' ? 0 : ageAt(birth, todayDate(today));
  return {
    marker: rosterMarker(r, age, today),
    furigana: `${str(r.last_name_kana)} ${str(r.first_name_kana)}`.trim(),
    name: `${str(r.last_name)} ${str(r.first_name)}`,
    ccusId: digitsOnly(str(r.ccus_id)) || digitsOnly(str(r.foreign_ccus_id)),
    ccusLevel: ccusLevelText(str(r.ccus_level)),
    occupation: str(r.occupation),
    birthDate: birth,
    age,
    healthInsurance: str(r.health_insurance_type),
    pension: str(r.pension_type),
    employmentInsurance: employmentInsuranceLabel({
      employment_insurance: r.employment_insurance as number | string | null,
      insurance_exempt_reason: str(r.insurance_exempt_reason),
    }),
    kentaikyo: flagText(r.kentaikyo),
    chutaikyo: flagText(r.chutaikyo),
    qualifications: str(r.qualifications),
    healthCheckDate: str(r.health_check_date),
    emergencyContact: str(r.emergency_contact),
    emergencyPhone: str(r.emergency_phone),
  };
}

/** Groups by company id in first-seen order; rows without a company form one group. */
function groupRosterRows(rows: readonly RosterQueryRow[], today: string = todayIso()): RosterGroup[] {
  const groups = new Map<string, RosterGroup>();
  for (const r of rows) {
    const id = str(r.company_id).trim();
    let group = groups.get(id);
    if (!group) {
      const name = str(r.company_name).trim();
      group = { companyName: id === '' || name === '' ? NO_COMPANY_GROUP_NAME : name, rows: [] };
      groups.set(id, group);
    }
    group.rows.push(rosterRow(r, today));
  }
  return [...groups.values()];
}

/**
 * The marks two to a line ("1特" is one mark), so the cell holds them without
 * breaking a mark or making them unreadably small.
 */
function markerLines(marker: string): string {
  const marks = marker.match(/1特|\S/gu) ?? [];
  const lines: string[] = [];
  for (let i = 0; i < marks.length; i += 2) lines.push(marks.slice(i, i + 2).join(''));
  return lines.join('\n');
}

function rowValues(row: RosterRow, number: number): string[] {
  const hasAge = row.birthDate.trim() !== '' && Number.isFinite(row.age);
  return [
    String(number),
    markerLines(row.marker),
    row.furigana,
    row.name,
    row.ccusId,
    row.ccusLevel,
    row.occupation,
    row.birthDate,
    hasAge ? String(row.age) : '—',
    row.healthInsurance,
    row.pension,
    row.employmentInsurance,
    row.kentaikyo,
    row.chutaikyo,
    row.qualifications,
    row.healthCheckDate,
    [row.emergencyContact, row.emergencyPhone].filter((p) => p.trim() !== '').join('\n'),
  ];
}

export interface OutputOptions {
  /** "YYYY-MM-DD"; today by default. */
  today?: string;
  /** Told what the user should know about a document that was still made (shown once by the caller). */
  warn?: (message: UiText) => void;
}

export async function renderWorkerRosterPdf(
  projectName: string,
  groups: readonly RosterGroup[],
  options: OutputOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const today = options.today ?? todayIso();
  const { doc, font } = await loadPdfBase(batch);
  const label = formLabel(ROSTER_TITLE);
  const list = groups.length > 0 ? groups : [{ companyName: '', rows: [] }];
  for (const group of list) {
    const cells = group.rows.map((row, i) => rowValues(row, i + 1));
    // A row grows where a value (thirty qualifications) would otherwise be cut, up to a page's table.
    const room = ROSTER_ROWS_PER_PAGE * ROSTER_ROW_HEIGHT;
    const heights = cells.map((values) =>
      Math.min(room, rowHeightToPrintWhole(ROSTER_COLUMNS, values, font, ROSTER_ROW_HEIGHT, { wholeCols: ROSTER_WHOLE_COLS })),
    );
    const starts = pageStarts(heights, room, room);
    const pages = starts.length;
    for (let p = 0; p < pages; p++) {
      const page = doc.addPage(A4_LANDSCAPE);
      const { width, height } = page.getSize();
      let y = height - 40;
      drawBoldText(page, ROSTER_TITLE, 40, y, font, 16);
      drawTextAt(page, label, 150, y + 2, font, 9, grey(0.4));
      y -= 20;
      drawFittedText(page, `工事名称: ${projectName}`, 40, y, font, 9, 292, undefined, { height: 24 });
      drawFittedText(page, `事業所名: ${group.companyName}`, 340, y, font, 9, 252, undefined, { height: 24 });
      drawTextAt(page, `作成日: ${today}`, 600, y, font, 9);
      y -= 20;
      y = drawTableHeader(page, ROSTER_COLUMNS, 40, y, font, 20);
      const end = starts[p + 1] ?? cells.length;
      for (let i = starts[p]; i < end; i++) {
        y = drawTableRow(page, ROSTER_COLUMNS, cells[i], 40, y, font, heights[i], {
          wrapCols: ROSTER_WRAP_COLS,
          wholeCols: ROSTER_WHOLE_COLS,
        });
      }
      drawFittedText(page, ROSTER_LEGEND, 40, 54, font, 7, width - 80, grey(0.35));
      drawFittedText(page, CCUS_LEVEL_LEGEND, 40, 44, font, 7, width - 140, grey(0.35));
      if (pages > 1) drawTextAt(page, `${p + 1} / ${pages} ページ`, width - 90, 44, font, 8, grey(0.5));
    }
  }
  return await doc.save();
}

export interface ProjectRef {
  id: number;
  project_name: string;
}

/** Checks readiness, reads the project's workers and renders the roster. */
export async function loadRosterWorkers(db: SqlHandle, project: ProjectRef, options: OutputOptions = {}, batch?: SharedBatch): Promise<Uint8Array> {
  await assertReady(db, project.id, 'worker_roster');
  const today = options.today ?? todayIso();
  const rows = await db.select<RosterQueryRow>(ROSTER_QUERY_SQL, [project.id]);
  return await renderWorkerRosterPdf(project.project_name, groupRosterRows(rows, today), { today }, batch);
}
