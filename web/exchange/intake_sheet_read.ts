// Reading a returned intake sheet into a submission package. Sheets are found
// by name and cells by their label, so moved rows and reordered columns read
// the same; the version in the workbook is copied, not compared.
import type ExcelJS from 'exceljs';
import { digitsOnly, normalizeCcusLevel } from '../data/ccus';
import { BRING_IN_QUESTIONS } from '../data/bring_in_questions';
import { SITE_RECORD_KINDS, type SiteRecordKind } from '../data/site_record_kinds';
import { findWorkByLabel, joinWorkCodes } from '../rules/work_matching';
import { NO_WORKS, NO_WORKS_LABEL } from '../rules/work_qualifications';
import { cellText } from '../data/cells';
import {
  DateReader,
  ENGINEER_EXCLUSIVE_PATTERNS,
  foldLabel,
  FOREIGN_WORKER_STATUS_PATTERNS,
  HEALTH_INSURANCE_TYPE_PATTERNS,
  INSURANCE_STATUS_PATTERNS,
  LICENSE_TYPE_PATTERNS,
  matchPattern,
  PENSION_TYPE_PATTERNS,
  QUALIFICATION_TYPE_PATTERNS,
  readBloodType,
  readFlag,
  readGender,
  readResidenceStatus,
  readWorkMark,
  reducePlannedAnswer,
  SPECIFIC_SPECIALTY_PATTERNS,
  WORK_CATEGORY_PATTERNS,
  type PatternList,
} from './intake_values';
import {
  answerQuestionFields,
  ASSIGNMENT_SHEET_FIELDS,
  COMPANY_SHEET_FIELDS,
  FOREIGN_SHEET_FIELDS,
  INTAKE_META_SHEET,
  INTAKE_SHEET_NAMES,
  INTAKE_TAG,
  INTAKE_VERSION,
  MACHINE_SHEET_FIELDS,
  QUALIFICATION_SHEET_FIELDS,
  siteRecordSheetFields,
  WORKER_SHEET_FIELDS,
  type IntakeField,
} from './intake_sheet_fields';
import { MAX_PACKAGE_TEXT, buildSubmissionPackage, parseSubmissionPackage, textProblem, type PackageSummary, type SubmissionPackage } from './package';
import { PACKAGE_COMPANY_FIELDS } from './package_fields';
import { loadWorkbook, WorkbookLoadError, WORKBOOK_UNREADABLE } from './workbook_load';

export interface IntakeReadResult {
  ok: boolean;
  errors: string[];
  warnings: string[];
  pkg?: SubmissionPackage;
  summary?: PackageSummary;
  projectName?: string;
  requesterName?: string;
  requestId?: string;
}

const NOT_INTAKE =
  'Calverond の入力用シートではありません。「入力用 Excel シートを作る」または工事の［提出］タブの「依頼書一式を作る」で作って配ったシートに記入したファイルを選んでください。';

type Row = Record<string, string | number>;

function byLabel(fields: readonly IntakeField[]): Map<string, IntakeField> {
  const map = new Map<string, IntakeField>();
  for (const f of fields) map.set(foldLabel(f.label), f);
  return map;
}

/** Column B of the first row whose column A holds the key. */
function metaValue(ws: ExcelJS.Worksheet, key: string): string {
  let found: string | null = null;
  ws.eachRow((row) => {
    if (found === null && cellText(row.getCell(1).value) === key) found = cellText(row.getCell(2).value);
  });
  return found ?? '';
}

/** Key-value sheet: the first row per field wins; answers the raw cell values by key. */
function readKeyValues(ws: ExcelJS.Worksheet, fields: readonly IntakeField[]): Map<string, unknown> {
  const labels = byLabel(fields);
  const out = new Map<string, unknown>();
  ws.eachRow((row) => {
    const field = labels.get(foldLabel(row.getCell(1).value));
    if (field && !out.has(field.key)) out.set(field.key, row.getCell(2).value);
  });
  return out;
}

interface Table {
  columns: Map<string, number>;
  rows: { row: number; get: (key: string) => unknown }[];
}

/** Table sheet: row 1 matched by folded labels (first column per field wins); later rows with any matched value. */
function readTable(ws: ExcelJS.Worksheet, fields: readonly IntakeField[]): Table {
  const labels = byLabel(fields);
  const columns = new Map<string, number>();
  ws.getRow(1).eachCell({ includeEmpty: false }, (cell, col) => {
    const field = labels.get(foldLabel(cell.value));
    if (field && !columns.has(field.key)) columns.set(field.key, col);
  });
  const rows: Table['rows'] = [];
  // Only the rows the sheet holds: walking up to `rowCount` would make every row up to the last.
  ws.eachRow((row, r) => {
    if (r < 2) return;
    const get = (key: string) => {
      const col = columns.get(key);
      return col === undefined ? null : row.getCell(col).value;
    };
    if ([...columns.keys()].some((k) => cellText(get(k)) !== '')) rows.push({ row: r, get });
  });
  return { columns, rows };
}

const COMPANY_PATTERNS: Record<string, PatternList> = {
  license_type: LICENSE_TYPE_PATTERNS,
  health_insurance_status: INSURANCE_STATUS_PATTERNS,
  pension_status: INSURANCE_STATUS_PATTERNS,
  emp_insurance_status: INSURANCE_STATUS_PATTERNS,
};

const ASSIGNMENT_PATTERNS: Record<string, PatternList> = {
  engineer_exclusive: ENGINEER_EXCLUSIVE_PATTERNS,
  specific_specialty_work: SPECIFIC_SPECIALTY_PATTERNS,
  foreign_worker_status: FOREIGN_WORKER_STATUS_PATTERNS,
};

function readField(field: IntakeField, value: unknown, place: string, dates: DateReader, patterns: Record<string, PatternList>): string | number {
  if (field.kind === 'date') return dates.read(value, `${place}「${field.label}」`);
  if (field.kind === 'amount') return typeof value === 'number' ? value : cellText(value);
  const text = cellText(value);
  const list = patterns[field.key];
  return list ? matchPattern(text, list) : text;
}

/**
 * Cells no field may take: broken characters, or more text than any real
 * value; each named by its sheet, cell and the heading of its column (or the
 * label of its row on a sheet of labels and values).
 */
function textProblems(wb: ExcelJS.Workbook): string[] {
  const problems: string[] = [];
  for (const ws of wb.worksheets) {
    ws.eachRow((row, r) => {
      row.eachCell({ includeEmpty: false }, (cell, col) => {
        const text = cellText(cell.value);
        if (text.length <= MAX_PACKAGE_TEXT && !/[\uD800-\uDFFF]/u.test(text)) return;
        const heading = r > 1 ? cellText(ws.getCell(1, col).value) : '';
        const label = heading !== '' && col > 1 ? heading : cellText(row.getCell(1).value) || cell.address;
        const field = label.replace(/[＊*]/gu, '');
        const problem = textProblem(text, `「${ws.name}」シートの${cell.address}`, field);
        if (problem && problems.length < 20) problems.push(problem);
      });
    });
  }
  return problems;
}

/** Reads the returned workbook. Answers errors and warnings; never throws. */
export async function readIntakeSheet(bytes: Uint8Array | ArrayBuffer, now: Date = new Date()): Promise<IntakeReadResult> {
  const errors: string[] = [];
  const warnings: string[] = [];
  const fail = (): IntakeReadResult => ({ ok: false, errors, warnings });
  let wb: ExcelJS.Workbook;
  try {
    wb = await loadWorkbook(bytes);
  } catch (e) {
    errors.push(e instanceof WorkbookLoadError ? e.message : WORKBOOK_UNREADABLE);
    return fail();
  }
  const meta = wb.getWorksheet(INTAKE_META_SHEET);
  if (!meta || metaValue(meta, 'kind') !== INTAKE_TAG) {
    errors.push(NOT_INTAKE);
    return fail();
  }
  errors.push(...textProblems(wb));
  if (errors.length > 0) return fail();
  const projectName = metaValue(meta, 'project_name');
  const requesterName = metaValue(meta, 'requester');
  const requestId = metaValue(meta, 'request_id');
  const version = metaValue(meta, 'version');
  const plannedInitial = metaValue(meta, 'planned_works_initial');
  const dates = new DateReader();

  // Company.
  const company: Row = {};
  let companyAbsent: string[] = [];
  const companySheet = wb.getWorksheet(INTAKE_SHEET_NAMES.company);
  if (!companySheet) errors.push('「会社情報」シートが見つかりません（シート名を変えないでください）');
  else {
    const values = readKeyValues(companySheet, COMPANY_SHEET_FIELDS);
    for (const field of COMPANY_SHEET_FIELDS) {
      if (!values.has(field.key)) continue;
      const v = readField(field, values.get(field.key), '会社情報', dates, COMPANY_PATTERNS);
      company[field.key] = field.key === 'ccus_jigyousha_id' ? digitsOnly(String(v)) : v;
    }
    companyAbsent = PACKAGE_COMPANY_FIELDS.filter((f) => !values.has(f));
    if (String(company.company_name ?? '').trim() === '') errors.push('「会社情報」の「会社名（商号）」が空です');
    if (String(company.representative ?? '').trim() === '') warnings.push('「会社情報」の「代表者の氏名」が空です（施工体系図の表示事項です）');
  }

  // Assignment and answers.
  let assignment: Row | null = null;
  const answers: Record<string, string> = {};
  const assignmentSheet = wb.getWorksheet(INTAKE_SHEET_NAMES.assignment);
  if (assignmentSheet) {
    const questions = answerQuestionFields();
    const values = readKeyValues(assignmentSheet, [...ASSIGNMENT_SHEET_FIELDS, ...questions]);
    assignment = {};
    for (const field of ASSIGNMENT_SHEET_FIELDS) {
      if (values.has(field.key)) assignment[field.key] = readField(field, values.get(field.key), 'この工事での体制', dates, ASSIGNMENT_PATTERNS);
    }
    for (const q of questions) {
      if (!values.has(q.key)) continue;
      const text = cellText(values.get(q.key));
      answers[q.key] = q.kind === 'list' ? reducePlannedAnswer(text) : text;
    }
  } else {
    warnings.push('「この工事での体制」シートが無いため、この工事での体制は取り込みません');
  }

  // Works.
  let cleared: string[] | undefined;
  const worksSheet = wb.getWorksheet(INTAKE_SHEET_NAMES.works);
  if (worksSheet) {
    let headerRow = 0;
    let labelCol = 0;
    let markCol = 0;
    for (let r = 1; r <= 5 && headerRow === 0; r++) {
      let l = 0;
      let m = 0;
      worksSheet.getRow(r).eachCell((cell, col) => {
        if (l === 0 && foldLabel(cell.value) === '作業') l = col;
        if (m === 0 && cellText(cell.value).startsWith('この工事で行う')) m = col;
      });
      if (l > 0 && m > 0) [headerRow, labelCol, markCol] = [r, l, m];
    }
    if (headerRow > 0) {
      const codes: string[] = [];
      const unreadable: string[] = [];
      const marked: [string, string][] = [];
      worksSheet.eachRow((row, r) => {
        if (r > headerRow) marked.push([cellText(row.getCell(labelCol).value), cellText(row.getCell(markCol).value)]);
      });
      for (const [label, mark] of marked) {
        if (label === '' || mark === '') continue;
        const reading = readWorkMark(mark);
        if (reading === 'unreadable') unreadable.push(`${label}（${mark}）`);
        if (reading !== 'yes') continue;
        const code = foldLabel(label) === foldLabel(NO_WORKS_LABEL) ? NO_WORKS : findWorkByLabel(label)?.code;
        if (code && !codes.includes(code)) codes.push(code);
      }
      const planned = joinWorkCodes(codes.length > 1 ? codes.filter((c) => c !== NO_WORKS) : codes);
      answers.planned_works = planned;
      if (unreadable.length > 0) {
        warnings.push(
          `「作業と資格」シートの次の印は読み取れないため、行う作業に数えていません: ${unreadable.join('、')}（「○」か「×」を選んでもらってください）`,
        );
      } else if (planned === '') {
        if (plannedInitial !== '') {
          cleared = ['planned_works'];
          warnings.push(
            '「作業と資格」シートの○（依頼のときに入れておいた前回の回答）がすべて外されているため、この工事で行う作業は「未回答」として取り込みます（前回の回答は残しません。作業が無ければ「該当する作業なし」に○を付けてもらってください）',
          );
        } else {
          warnings.push(
            '「作業と資格」シートに○が1つも無いため、この工事で行う作業は今回は答えていないものとして取り込みます（前回の回答があれば、そのまま残します。作業が無ければ「該当する作業なし」に○を付けてもらってください）',
          );
        }
      }
    }
  }

  // Workers.
  const workers: { worker: Row; qualifications: Row[]; foreign: Row | null }[] = [];
  const workersSheet = wb.getWorksheet(INTAKE_SHEET_NAMES.workers);
  const emptyInsuranceRows: number[] = [];
  if (!workersSheet) errors.push('「作業員」シートが見つかりません（シート名を変えないでください）');
  else {
    const table = readTable(workersSheet, WORKER_SHEET_FIELDS);
    const missing = WORKER_SHEET_FIELDS.filter((f) => f.required && !table.columns.has(f.key)).map((f) => f.label);
    if (missing.length > 0) errors.push(`「作業員」の見出し「${missing.join('」「')}」が見つかりません（見出しの文字を変えないでください）`);
    else {
      const seen = new Set<string>();
      for (const { row, get } of table.rows) {
        const last = cellText(get('last_name'));
        const first = cellText(get('first_name'));
        if (last === '' || first === '') {
          warnings.push(`作業員 ${row}行目: 姓・名が空のため取り込みません`);
          continue;
        }
        const worker: Row = {};
        for (const field of WORKER_SHEET_FIELDS) {
          const value = get(field.key);
          const place = `作業員 ${row}行目`;
          if (field.kind === 'date') {
            worker[field.key] = dates.read(value, `${place}「${field.label}」`);
            continue;
          }
          const text = cellText(value);
          switch (field.key) {
            case 'gender':
              worker.gender = readGender(text);
              break;
            case 'blood_type':
              worker.blood_type = readBloodType(text);
              break;
            case 'health_insurance_type':
              worker.health_insurance_type = matchPattern(text, HEALTH_INSURANCE_TYPE_PATTERNS);
              break;
            case 'pension_type':
              worker.pension_type = matchPattern(text, PENSION_TYPE_PATTERNS);
              break;
            case 'employment_insurance': {
              const flag = readFlag(text, 1);
              worker.employment_insurance = flag.value;
              if (flag.blank) emptyInsuranceRows.push(row);
              if (flag.unreadable)
                warnings.push(`${place}: 「${text}」を読み取れないため「加入」として取り込みました（「加入」か「未加入」で記入してもらってください）`);
              break;
            }
            case 'kentaikyo':
            case 'chutaikyo': {
              const flag = readFlag(text, 0);
              worker[field.key] = flag.value;
              if (flag.unreadable)
                warnings.push(`${place}: 「${text}」を読み取れないため「無」として取り込みました（「有」か「無」で記入してもらってください）`);
              break;
            }
            case 'ccus_id':
              worker.ccus_id = digitsOnly(text);
              break;
            case 'ccus_level':
              worker.ccus_level = normalizeCcusLevel(text);
              break;
            default:
              worker[field.key] = text;
          }
        }
        const birthText = cellText(get('birth_date'));
        const key = `${last}\u0000${first}\u0000${birthText}`;
        if (seen.has(key)) {
          warnings.push(`作業員 ${row}行目: 同じ人（姓・名・生年月日）が重複しているため1人として扱います`);
          continue;
        }
        seen.add(key);
        if (worker.birth_date === '') warnings.push(`作業員 ${row}行目: 「${last} ${first}」の生年月日が空です（年齢の確認・名簿に必要です）`);
        workers.push({ worker, qualifications: [], foreign: null });
      }
      if (emptyInsuranceRows.length > 0) {
        warnings.push(`作業員 ${emptyInsuranceRows.join('・')}行目: 「雇用保険」が空欄のため「加入」として取り込みました`);
      }
    }
  }

  /** The worker of a qualification or foreign row: by name and birth date, else the one of that name. */
  const findPerson = (get: (k: string) => unknown, row: number, sheet: string, place: string): (typeof workers)[number] | null => {
    const last = cellText(get('_last'));
    const first = cellText(get('_first'));
    const birth = dates.read(get('_birth'), `${place} ${row}行目「生年月日」`);
    const same = workers.filter((w) => w.worker.last_name === last && w.worker.first_name === first);
    const found = birth !== '' ? same.find((w) => w.worker.birth_date === birth) : same.length === 1 ? same[0] : undefined;
    if (!found) {
      warnings.push(
        `${sheet} ${row}行目: 「${last} ${first}」が作業員シートに見つからないため取り込みません（姓・名・生年月日を作業員シートと同じにしてください）`,
      );
      return null;
    }
    return found;
  };

  const qualSheet = wb.getWorksheet(INTAKE_SHEET_NAMES.qualifications);
  if (qualSheet) {
    for (const { row, get } of readTable(qualSheet, QUALIFICATION_SHEET_FIELDS).rows) {
      const name = cellText(get('qualification_name'));
      if (name === '') {
        warnings.push(`資格 ${row}行目: 資格名が空のため取り込みません`);
        continue;
      }
      const person = findPerson(get, row, '資格', '資格');
      if (!person) continue;
      person.qualifications.push({
        qualification_name: name,
        qualification_type: matchPattern(cellText(get('qualification_type')), QUALIFICATION_TYPE_PATTERNS),
        acquired_date: dates.read(get('acquired_date'), `資格 ${row}行目「取得日」`),
        expiry_date: dates.read(get('expiry_date'), `資格 ${row}行目「有効期限」`),
        certificate_number: cellText(get('certificate_number')),
      });
    }
  }

  const foreignSheet = wb.getWorksheet(INTAKE_SHEET_NAMES.foreign);
  if (foreignSheet) {
    for (const { row, get } of readTable(foreignSheet, FOREIGN_SHEET_FIELDS).rows) {
      const person = findPerson(get, row, '外国人', '外国人');
      if (!person) continue;
      const f: Row = {};
      for (const field of FOREIGN_SHEET_FIELDS) {
        if (field.key.startsWith('_')) continue;
        if (field.kind === 'date') f[field.key] = dates.read(get(field.key), `外国人 ${row}行目「${field.label}」`);
        else if (field.key === 'residence_status') f[field.key] = readResidenceStatus(cellText(get(field.key)));
        else if (field.key === 'work_category') f[field.key] = matchPattern(cellText(get(field.key)), WORK_CATEGORY_PATTERNS);
        else f[field.key] = cellText(get(field.key));
      }
      f.ccus_id = person.worker.ccus_id ?? '';
      person.foreign = f;
    }
  }

  const machines: Row[] = [];
  const machineSheet = wb.getWorksheet(INTAKE_SHEET_NAMES.machines);
  if (machineSheet) {
    for (const { row, get } of readTable(machineSheet, MACHINE_SHEET_FIELDS).rows) {
      if (cellText(get('machine_name')) === '') {
        warnings.push(`持込機械 ${row}行目: 機械の名称が空のため取り込みません`);
        continue;
      }
      const m: Row = {};
      for (const field of MACHINE_SHEET_FIELDS) {
        m[field.key] = field.kind === 'date' ? dates.read(get(field.key), `持込機械 ${row}行目「${field.label}」`) : cellText(get(field.key));
      }
      machines.push(m);
    }
    if (answers.machinery_planned === 'なし' && machines.length > 0) {
      warnings.push(`持込機械の予定が「なし」ですが、「持込機械」シートに ${machines.length} 台の記入があります`);
    }
  }

  const siteRecords: Partial<Record<SiteRecordKind, Row[]>> = {};
  for (const q of BRING_IN_QUESTIONS) {
    const sheetName = INTAKE_SHEET_NAMES[q.kind];
    const ws = wb.getWorksheet(sheetName);
    if (!ws) continue;
    const def = SITE_RECORD_KINDS[q.kind];
    const fields = siteRecordSheetFields(q.kind);
    const nameLabel = fields.find((f) => f.key === def.nameKey)?.label ?? '';
    const list: Row[] = [];
    for (const { row, get } of readTable(ws, fields).rows) {
      if (cellText(get(def.nameKey)) === '') {
        warnings.push(`${sheetName} ${row}行目: ${nameLabel}が空のため取り込みません`);
        continue;
      }
      const rec: Row = {};
      for (const field of fields) {
        rec[field.key] = field.kind === 'date' ? dates.read(get(field.key), `${sheetName} ${row}行目「${field.label}」`) : cellText(get(field.key));
      }
      list.push(rec);
    }
    siteRecords[q.kind] = list;
    if (answers[q.answerKey] === 'なし' && list.length > 0) {
      warnings.push(`${q.question}が「なし」ですが、「${sheetName}」シートに ${list.length} 件の記入があります`);
    }
  }

  warnings.push(...dates.warnings);
  if (errors.length > 0) return fail();

  const pkg = buildSubmissionPackage({
    company,
    workers,
    meta: { submitted_by: String(company.company_name ?? ''), project_name: projectName, note: '入力用Excelシートから取込' },
    assignment,
    response: { request_id: requestId, answers, ...(cleared ? { cleared } : {}) },
    machines,
    siteRecords,
    appVersion: `入力用シート ${version || INTAKE_VERSION}`,
    createdAt: now.toISOString(),
    companyAbsent,
  });
  const read = parseSubmissionPackage(JSON.parse(JSON.stringify(pkg)));
  if (!read.ok) return { ok: false, errors: read.errors, warnings };
  return { ok: true, errors: [], warnings, pkg: read.pkg, summary: read.summary, projectName, requesterName, requestId };
}
