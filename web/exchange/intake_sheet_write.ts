// Writing the intake sheet: the workbook a prime contractor sends to a
// subcontractor that does not run this system.
import ExcelJS from 'exceljs';
import { BRING_IN_QUESTIONS } from '../data/bring_in_questions';
import type { SiteRecordKind } from '../data/site_record_kinds';
import { COLLECT_LABELS, HEALTH_INSURANCE_MASK_NOTICE, LEVEL_LABELS, LEVEL_LEGEND, LEVELS, readCollect, readLevel } from '../rules/required_docs';
import { healthCheckDocKey } from '../rules/request_items';
import { joinWorkCodes } from '../rules/work_matching';
import { workQualificationRows } from './intake_works';
import {
  ASSIGNMENT_SHEET_FIELDS,
  bringInQuestionField,
  COMPANY_SHEET_FIELDS,
  fieldExplanation,
  fieldLabel,
  FOREIGN_SHEET_FIELDS,
  INTAKE_COLORS,
  INTAKE_CREATOR,
  INTAKE_META_SHEET,
  INTAKE_SHEET_NAMES,
  INTAKE_TAG,
  INTAKE_VERSION,
  MACHINE_SHEET_FIELDS,
  MACHINERY_PLANNED_FIELD,
  PREPARED_ROWS,
  QUALIFICATION_SHEET_FIELDS,
  RESUB_COMPANIES_FIELD,
  RESUB_PLANNED_FIELD,
  siteRecordSheetFields,
  WORKER_SHEET_FIELDS,
  type IntakeField,
} from './intake_sheet_fields';
import type { SubmissionRequest } from './request_types';

export interface IntakeSheetInput {
  request?: SubmissionRequest | null;
  projectName?: string;
  requesterName?: string;
  createdAt?: string;
  companyName?: string;
  note?: string;
  /** Work codes. */
  plannedWorks?: readonly string[];
}

const A4 = 9;
const THIN = { style: 'thin' as const, color: { argb: INTAKE_COLORS.border } };
const BORDER = { top: THIN, left: THIN, bottom: THIN, right: THIN };
const fill = (argb: string): ExcelJS.Fill => ({ type: 'pattern', pattern: 'solid', fgColor: { argb } });

const FIELD_MARKS: Readonly<Record<string, readonly string[]>> = {
  ledger_company: ['representative', 'address', 'health_insurance_status', 'pension_status', 'emp_insurance_status', 'license_type', 'license_trades'],
  optional_insurance: [
    'extra_insurance_company',
    'extra_insurance_number',
    'extra_insurance_expiry',
    'liability_insurance_company',
    'liability_insurance_number',
    'liability_insurance_expiry',
  ],
  ledger_assignment: [
    'work_content',
    'work_start_date',
    'work_end_date',
    'contract_date',
    'chief_engineer',
    'chief_engineer_qual',
    'engineer_exclusive',
    'specific_specialty_work',
    'foreign_worker_status',
  ],
  worker_roster: ['birth_date', 'occupation', 'health_insurance_type', 'pension_type'],
  foreign_entry: ['nationality', 'work_category', 'residence_expiry', 'ccus_checked_date', 'plan_period', 'plan_manager'],
  machinery: ['inspection_date', 'operator', 'qualification_name', 'use_period'],
};

function requestedKeys(request: SubmissionRequest | null | undefined): Set<string> {
  return new Set((request?.docs ?? []).filter((d) => d && d.requested === true).map((d) => d.key));
}

function marked(fields: readonly IntakeField[], keys: ReadonlySet<string>): IntakeField[] {
  return fields.map((f) => (keys.has(f.key) ? { ...f, mark: true } : f));
}

/** The bring-in kinds whose documents the request asks for, in question order. */
function requestedSiteKinds(requested: ReadonlySet<string>): SiteRecordKind[] {
  return BRING_IN_QUESTIONS.filter((q) => requested.has(q.docKey)).map((q) => q.kind);
}

function applyFormat(cell: ExcelJS.Cell, field: IntakeField): void {
  switch (field.kind) {
    case 'list':
      cell.dataValidation = { type: 'list', allowBlank: true, formulae: [`"${(field.options ?? []).join(',')}"`] };
      break;
    case 'text':
      cell.numFmt = '@';
      break;
    case 'date':
      cell.numFmt = 'yyyy-mm-dd';
      break;
    case 'amount':
      cell.numFmt = '#,##0';
      break;
  }
}

function pageSetup(orientation: 'portrait' | 'landscape'): Partial<ExcelJS.PageSetup> {
  return { paperSize: A4, orientation, fitToPage: true, fitToWidth: 1, fitToHeight: 0 };
}

function keyValueSheet(wb: ExcelJS.Workbook, name: string, title: string, fields: readonly IntakeField[], prefill: Record<string, string | number>): void {
  const ws = wb.addWorksheet(name, { views: [{ state: 'frozen', xSplit: 0, ySplit: 2 }], pageSetup: pageSetup('portrait') });
  ws.columns = [{ width: 36 }, { width: 46 }, { width: 64 }];
  const titleCell = ws.getCell('A1');
  titleCell.value = title;
  titleCell.font = { bold: true, size: 13 };
  ['項目', '記入欄', '記入のめやす'].forEach((label, i) => {
    const c = ws.getRow(2).getCell(i + 1);
    c.value = label;
    c.font = { bold: true };
    c.fill = fill(INTAKE_COLORS.header);
    c.border = BORDER;
  });
  fields.forEach((field, i) => {
    const row = ws.getRow(3 + i);
    row.getCell(1).value = fieldLabel(field);
    row.getCell(1).border = BORDER;
    const input = row.getCell(2);
    input.fill = fill(INTAKE_COLORS.input);
    input.border = BORDER;
    applyFormat(input, field);
    const value = prefill[field.key];
    if (value !== undefined && value !== '') input.value = value;
    const note = row.getCell(3);
    note.value = fieldExplanation(field);
    note.font = { size: 9, color: { argb: INTAKE_COLORS.note } };
    note.alignment = { wrapText: true, vertical: 'top' };
    note.border = BORDER;
  });
}

function tableSheet(wb: ExcelJS.Workbook, name: string, fields: readonly IntakeField[], rows: number): void {
  const ws = wb.addWorksheet(name, { views: [{ state: 'frozen', xSplit: 2, ySplit: 1 }], pageSetup: pageSetup('landscape') });
  ws.columns = fields.map((f) => ({ width: f.width ?? 14 }));
  const header = ws.getRow(1);
  header.height = 32;
  fields.forEach((field, i) => {
    const c = header.getCell(i + 1);
    c.value = fieldLabel(field);
    c.font = { bold: true };
    c.fill = fill(INTAKE_COLORS.header);
    c.border = BORDER;
    c.alignment = { wrapText: true, vertical: 'middle' };
    const explanation = fieldExplanation(field);
    if (explanation) c.note = explanation;
  });
  for (let r = 2; r < 2 + rows; r++) {
    const row = ws.getRow(r);
    fields.forEach((field, i) => applyFormat(row.getCell(i + 1), field));
  }
}

function period(start: string, end: string): string {
  if (!start && !end) return '—';
  return `${start || '—'} 〜 ${end || '—'}`;
}

function textRowHeight(text: string): number {
  return Math.max(18, Math.ceil(text.length / 150) * 16);
}

function requestSheet(wb: ExcelJS.Workbook, request: SubmissionRequest, requested: ReadonlySet<string>): void {
  const ws = wb.addWorksheet(INTAKE_SHEET_NAMES.request, { views: [{ showGridLines: false }], pageSetup: pageSetup('landscape') });
  ws.columns = [11, 30, 58, 24, 18, 46].map((width) => ({ width }));
  let r = 1;
  const line = (text: string, font: Partial<ExcelJS.Font> = {}, fillArgb?: string) => {
    ws.mergeCells(r, 1, r, 6);
    const c = ws.getCell(r, 1);
    c.value = text;
    c.font = font;
    c.alignment = { wrapText: true, vertical: 'top' };
    if (fillArgb) c.fill = fill(fillArgb);
    ws.getRow(r).height = textRowHeight(text);
    r += 1;
  };
  const grey = { color: { argb: INTAKE_COLORS.note } };
  const t = request.target;
  const p = request.project;
  const rq = request.requester;
  const submitTo = rq.submit_to || rq.company_name;
  line(`安全書類の提出依頼（${t.company_name} 御中）`, { bold: true, size: 15 });
  line(`工事名: ${p.name}　／　発注者: ${p.client_name || '—'}`, { bold: true });
  line(`工事場所: ${p.site_address || '—'}　／　工期: ${period(p.start_date, p.end_date)}`);
  line(
    `貴社の請負: ${t.work_content || '—'}　／　工期: ${period(t.work_start_date, t.work_end_date)}` +
      (t.parent_company_name ? `　／　注文者: ${t.parent_company_name}` : ''),
  );
  const details = [rq.person ? `担当 ${rq.person}` : '', rq.phone, rq.email].filter((s) => s);
  line(`依頼元: ${rq.company_name}` + (details.length > 0 ? `（${details.join('／')}）` : ''));
  line(`提出期限: ${request.due_date || '—'}　／　提出先: ${submitTo}`, { bold: true, color: { argb: INTAKE_COLORS.due } });
  line(`依頼番号: ${request.request_id}（返送のときは、このブックに記入してそのままお送りください）`, grey);
  r += 1;
  if (request.ledger.status === 'yes') {
    line('■ 施工体制台帳作成建設工事の通知（建設業法施行規則 第14条の3）', { bold: true }, INTAKE_COLORS.legal);
    line(
      `1. この工事は、施工体制台帳を作成する工事です。作成建設業者: ${request.prime.company_name}` +
        (request.prime.license_number ? `（${request.prime.license_number}）` : ''),
    );
    line(
      `2. この工事の一部をさらに下請に出した（再下請をした）ときは、遅滞なく再下請負通知書を提出してください（建設業法 第24条の8第2項）。提出場所: ${submitTo}`,
    );
    line('3. 再下請先にも、上の1・2を書面で伝えてください（同法施行規則 第14条の4第2項）。');
    const consent = request.electronic_consent;
    line(
      consent.obtained
        ? '※ この通知を電子メール等で受け取ることについて、貴社の承諾をいただいています' + (consent.date ? `（${consent.date}）` : '') + '。'
        : '※ この通知は、書面（提出依頼書）でもお渡しします。',
      grey,
    );
  } else {
    line('■ 施工体制台帳について', { bold: true });
    line(request.ledger.reason || '施工体制台帳が必要かは、元請で確認中です。');
    if (request.ledger.status === 'no') line('以下は、元請の安全管理のためにお願いするものです。');
  }
  r += 1;
  line('■ ご提出いただくもの', { bold: true });
  line(LEVEL_LEGEND);
  ['区分', '書類', '記入・用意するもの', '条件', '提出方法', '理由・根拠'].forEach((label, i) => {
    const c = ws.getCell(r, i + 1);
    c.value = label;
    c.font = { bold: true };
    c.fill = fill(INTAKE_COLORS.header);
    c.border = BORDER;
  });
  r += 1;
  const docs = request.docs.filter((d) => d.requested === true);
  const ordered = LEVELS.flatMap((level) => docs.filter((d) => readLevel(d.level) === level));
  const docRow = (values: string[], levelFill: string, height: number) => {
    values.forEach((v, i) => {
      const c = ws.getCell(r, i + 1);
      c.value = v;
      c.border = BORDER;
      c.alignment = { wrapText: true, vertical: 'top' };
    });
    ws.getCell(r, 1).fill = fill(levelFill);
    ws.getRow(r).height = height;
    r += 1;
  };
  for (const d of ordered) {
    const level = readLevel(d.level);
    const what = d.what + (d.copies ? `\n【写しも提出】${d.copies}` : '');
    const why = `${d.why}\n（根拠: ${d.basis}）`;
    const height = Math.min(160, Math.ceil(Math.max(what.length / 30, (d.why.length + d.basis.length) / 24, d.title.length / 15, 1)) * 15 + 6);
    docRow([LEVEL_LABELS[level], d.title, what, d.condition || '—', COLLECT_LABELS[readCollect(d.collect)], why], INTAKE_COLORS[level], height);
  }
  for (const c of request.custom_docs ?? []) {
    const parts = [c.what, c.template_name ? `【様式を同封】${c.template_name}` : ''].filter((s) => s);
    docRow(
      [
        '元請の指定',
        c.title,
        parts.length > 0 ? parts.join('\n') : '元請の様式によるもの',
        c.target === 'worker' ? '作業員ごと' : '—',
        COLLECT_LABELS.paper,
        '元請の安全管理のため（元請の指定）',
      ],
      INTAKE_COLORS.prime,
      36,
    );
  }
  r += 1;
  line('■ 記入のしかた', { bold: true });
  line('・「入力用シートに記入」の書類は、このブックの各シートに記入して返送してください（見出しに＊がある項目は必ずご記入ください）。');
  line(
    '・「書類・写しで提出」の書類は、同封の「提出書類チェックリスト」に一覧があります。そろえたものに印を付け、チェックリストと一緒に提出先へお送りください（PDF・スマートフォンの写真でも結構です）。',
  );
  if (requested.has('chief_engineer_proof') || requested.has('social_insurance_proof')) {
    line(`・${HEALTH_INSURANCE_MASK_NOTICE}`, { color: { argb: INTAKE_COLORS.due } });
  }
  if (requested.has('work_quals')) {
    line('・「作業と資格」シートで、この工事で行う作業に「○」を付けてください。必要な資格を持つ方を作業員・資格シートに記入してください。');
  }
  line('・内容に変更があったとき（作業員の追加・再下請先の変更など）は、変更した内容で再度ご提出ください。');
  if (request.note) line(`・連絡事項: ${request.note}`);
  line(
    '・このブックには作業員の氏名・生年月日などの個人情報を記入します。提出先以外へは送らないでください。作業員名簿を提出することは、ご本人の了解を得てください。',
    grey,
  );
}

function guideSheet(
  wb: ExcelJS.Workbook,
  input: IntakeSheetInput,
  hasRequest: boolean,
  machines: boolean,
  works: boolean,
  siteKinds: readonly SiteRecordKind[],
): void {
  const ws = wb.addWorksheet(INTAKE_SHEET_NAMES.guide, { pageSetup: pageSetup('portrait') });
  ws.columns = [{ width: 110 }];
  const lines: [string, Partial<ExcelJS.Font>?][] = [
    ['安全書類 記入用シート（Calverond 入力用）', { bold: true, size: 15 }],
    [`工事名: ${input.projectName || '（未設定）'}`, { bold: true }],
    [`提出先: ${input.requesterName || '（未設定）'}`],
    [`作成日: ${input.createdAt ?? ''}`],
    [input.note ? `連絡事項: ${input.note}` : ''],
    [''],
    ['■ このシートについて', { bold: true }],
    ['施工体制台帳・施工体系図・作業員名簿などの安全書類を作成するため、貴社の情報をご記入ください。'],
    ['記入いただいた内容は、提出先で転記せずにそのまま取り込まれます（建設業法施行規則 第14条の2・第14条の6 の記載事項を含みます）。'],
  ];
  if (hasRequest) lines.push(['まず「提出依頼」シートで、ご提出いただくものと提出期限を確認してください。', { bold: true }]);
  lines.push([''], ['■ 記入のしかた', { bold: true }]);
  const steps = [
    '「会社情報」… 貴社の情報を記入します（＊ は必須）。',
    '「この工事での体制」… この工事での主任技術者・工期・契約日などを記入します。',
    '「作業員」… この現場に入る方を1行に1人ずつ記入します。行が足りなければ下へ追加してください。',
    '「資格」… 資格・技能講習・特別教育を1行に1件ずつ記入します（姓・名・生年月日は作業員シートと同じに）。',
    '「外国人」… 外国人の方がいる場合だけ記入します。',
  ];
  if (machines) steps.push('「持込機械」… 機械を持ち込む場合に、1行に1台ずつ記入します。');
  if (works) steps.push('「作業と資格」… この工事で行う作業に「○」を付けます（該当しなければ「該当する作業なし」に「○」）。');
  for (const kind of siteKinds) {
    steps.push(`「${INTAKE_SHEET_NAMES[kind]}」… 「この工事での体制」シートで予定を「あり」にした場合に、1行に1件ずつ記入します。`);
  }
  steps.push('上書き保存して、提出先へ返送してください（ファイル形式は .xlsx のまま）。');
  steps.forEach((s, i) => lines.push([`${i + 1}. ${s}`]));
  lines.push(
    [''],
    ['■ ご注意', { bold: true }],
    ['・各シート1行目（会社情報・体制シートは A列）の見出しの文字は変えないでください。列の順番を入れ替えるのは問題ありません。'],
    ['・日付は「2026/4/1」「令和8年4月1日」「R8.4.1」などで記入できます。'],
    ['・選択欄はリストから選べます。リストに無い書き方でも、読み込み時に近い表記へそろえます。'],
    ['・このシートには作業員の氏名・生年月日・住所・緊急連絡先などの個人情報を記入します。提出先以外へは送らないでください。'],
  );
  lines.forEach(([text, font], i) => {
    const c = ws.getCell(i + 1, 1);
    if (text !== '') c.value = text;
    if (font) c.font = font;
    c.alignment = { wrapText: true, vertical: 'top' };
    // Spreadsheet programs do not all grow rows to wrapped text on opening: about 55 full-width characters fit a line.
    if (text.length > 55) ws.getRow(i + 1).height = Math.ceil(text.length / 55) * 16;
  });
}

function worksSheet(wb: ExcelJS.Workbook, planned: ReadonlySet<string>): void {
  const ws = wb.addWorksheet(INTAKE_SHEET_NAMES.works, { views: [{ state: 'frozen', xSplit: 0, ySplit: 2 }], pageSetup: pageSetup('landscape') });
  const widths = [12, 58, 14, 60, 44];
  ws.columns = widths.map((width) => ({ width }));
  ws.mergeCells('A1:E1');
  const title = ws.getCell('A1');
  title.value = 'この工事で行う作業に「○」を付けてください（必要な資格を持つ方を、作業員・資格シートに記入してください）';
  title.font = { bold: true, size: 12 };
  ['分類', '作業', 'この工事で行う＊', '必要な資格', '根拠'].forEach((label, i) => {
    const c = ws.getRow(2).getCell(i + 1);
    c.value = label;
    c.font = { bold: true };
    c.fill = fill(INTAKE_COLORS.header);
    c.border = BORDER;
  });
  const rows = workQualificationRows(planned);
  rows.forEach((w, i) => {
    const row = ws.getRow(3 + i);
    const values = [w.group, w.label, w.planned ? '○' : '', w.requirements, w.bases];
    values.forEach((v, j) => {
      const c = row.getCell(j + 1);
      if (v !== '') c.value = v;
      c.border = BORDER;
      c.alignment = { wrapText: true, vertical: 'top', ...(j === 2 ? { horizontal: 'center' as const } : {}) };
      // The mark column keeps the default size; the others are small, the last two grey.
      if (j !== 2) c.font = { size: 9, ...(j >= 3 ? { color: { argb: INTAKE_COLORS.note } } : {}) };
    });
    const mark = row.getCell(3);
    mark.fill = fill(INTAKE_COLORS.input);
    mark.dataValidation = { type: 'list', allowBlank: true, formulae: ['"○,×"'] };
    // The row takes the height of its tallest cell (full-width characters at 9 pt: about 34 across a width of 60).
    const lines = values.map((v, j) => v.split('\n').reduce((n, part) => n + Math.max(1, Math.ceil(part.length / Math.floor(widths[j] * (34 / 60)))), 0));
    row.height = Math.max(18, Math.max(...lines) * 13 + 4);
  });
}

function metaSheet(wb: ExcelJS.Workbook, rows: readonly [string, string][]): void {
  const ws = wb.addWorksheet(INTAKE_META_SHEET, { state: 'veryHidden' });
  rows.forEach(([k, v], i) => {
    ws.getCell(i + 1, 1).value = k;
    ws.getCell(i + 1, 2).value = v;
  });
}

export function buildIntakeWorkbook(input: IntakeSheetInput): ExcelJS.Workbook {
  const request = input.request ?? null;
  const requested = requestedKeys(request);
  const machines = requested.has('machinery');
  const works = requested.has('work_quals');
  const siteKinds = requestedSiteKinds(requested);
  const plannedWorks = new Set(input.plannedWorks ?? []);
  const wb = new ExcelJS.Workbook();
  wb.creator = INTAKE_CREATOR;

  if (request) requestSheet(wb, request, requested);
  guideSheet(wb, input, request !== null, machines, works, siteKinds);

  const companyMarks = new Set([
    ...(requested.has('ledger_company') ? FIELD_MARKS.ledger_company : []),
    ...(requested.has('optional_insurance') ? FIELD_MARKS.optional_insurance : []),
  ]);
  const companyName = (request?.target.company_name ?? '').trim() || (input.companyName ?? '').trim();
  keyValueSheet(wb, INTAKE_SHEET_NAMES.company, '会社情報', marked(COMPANY_SHEET_FIELDS, companyMarks), { company_name: companyName });

  const assignmentFields: IntakeField[] = marked(ASSIGNMENT_SHEET_FIELDS, new Set(requested.has('ledger_assignment') ? FIELD_MARKS.ledger_assignment : []));
  if (request) {
    if (requested.has('resub_notice') || requested.has('resub_contract_copy'))
      assignmentFields.push({ ...RESUB_PLANNED_FIELD, mark: true }, RESUB_COMPANIES_FIELD);
    if (machines) assignmentFields.push({ ...MACHINERY_PLANNED_FIELD, mark: true });
    for (const kind of siteKinds) assignmentFields.push({ ...bringInQuestionField(kind), mark: true });
  }
  const assignmentPrefill: Record<string, string | number> = { specific_specialty_work: '非該当' };
  if (request) {
    const t = request.target;
    Object.assign(assignmentPrefill, {
      work_content: t.work_content,
      work_start_date: t.work_start_date,
      work_end_date: t.work_end_date,
      contract_date: t.contract_date,
    });
    if (Number(t.contract_amount) > 0) assignmentPrefill.contract_amount = Number(t.contract_amount);
  }
  keyValueSheet(wb, INTAKE_SHEET_NAMES.assignment, `この工事での体制（${input.projectName || '工事'}）`, assignmentFields, assignmentPrefill);

  const workerMarks = new Set(requested.has('worker_roster') ? FIELD_MARKS.worker_roster : []);
  if (healthCheckDocKey(request?.docs) !== null) workerMarks.add('health_check_date');
  tableSheet(wb, INTAKE_SHEET_NAMES.workers, marked(WORKER_SHEET_FIELDS, workerMarks), PREPARED_ROWS.workers);
  tableSheet(wb, INTAKE_SHEET_NAMES.qualifications, QUALIFICATION_SHEET_FIELDS, PREPARED_ROWS.qualifications);
  tableSheet(
    wb,
    INTAKE_SHEET_NAMES.foreign,
    marked(FOREIGN_SHEET_FIELDS, new Set(requested.has('foreign_entry') ? FIELD_MARKS.foreign_entry : [])),
    PREPARED_ROWS.foreign,
  );
  if (machines) tableSheet(wb, INTAKE_SHEET_NAMES.machines, marked(MACHINE_SHEET_FIELDS, new Set(FIELD_MARKS.machinery)), PREPARED_ROWS.machines);
  if (works) worksSheet(wb, plannedWorks);
  for (const kind of siteKinds) {
    const required = new Set(BRING_IN_QUESTIONS.find((q) => q.kind === kind)!.requiredFields.map((f) => f.key));
    tableSheet(wb, INTAKE_SHEET_NAMES[kind], marked(siteRecordSheetFields(kind), required), PREPARED_ROWS.siteRecords);
  }
  metaSheet(wb, [
    ['kind', INTAKE_TAG],
    ['version', INTAKE_VERSION],
    ['project_name', input.projectName ?? ''],
    ['requester', input.requesterName ?? ''],
    ['created_at', input.createdAt ?? ''],
    ['request_id', request?.request_id ?? ''],
    ['planned_works_initial', works ? joinWorkCodes([...plannedWorks]) : ''],
  ]);
  return wb;
}

/** The workbook as .xlsx bytes. */
export async function writeIntakeSheet(input: IntakeSheetInput): Promise<Uint8Array> {
  return new Uint8Array(await buildIntakeWorkbook(input).xlsx.writeBuffer());
}
