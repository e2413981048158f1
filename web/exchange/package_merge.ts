// Merging a submission package into the local database.
//
// Everything the merge needs is read first; the writing is planned in memory
// and sent as one all-or-nothing batch, so a failure leaves nothing of the
// package behind. Rows created by the batch are referred to by the
// "highest id with these values" sub-selects, and the plan sees its own
// earlier steps (a worker added for one entry is a candidate for a later one).
import { getDb, runBatch } from '../data/connection';
import { normalizeDate, todayIso } from '../data/dates';
import { retiredWorkersWarning } from '../data/retirement';
import { SITE_RECORD_KIND_KEYS, SITE_RECORD_KINDS, type SiteRecordKind } from '../data/site_record_kinds';
import type { SqlInput } from '../host/sql';
import { scalarText } from './intake_values';
import {
  birthKey,
  hasUnresolvedInsuranceConflict,
  matchWorkersByBirthDate,
  personNameKey,
  returnNameMismatch,
  siteRecordFieldKeys,
  type Fields,
  type SubmissionPackage,
} from './package';
import {
  PACKAGE_ASSIGNMENT_FIELDS,
  PACKAGE_COMPANY_FIELDS,
  PACKAGE_DATE_FIELDS,
  PACKAGE_FOREIGN_FIELDS,
  PACKAGE_MACHINE_FIELDS,
  PACKAGE_WORKER_FIELDS,
  WORKER_UPDATE_FIELDS,
} from './package_fields';

export interface PackageMergeOptions {
  /** The caller has saved the "import" backup (`importSubmissionPackage` does). */
  backupTaken: true;
  targetCompanyId?: number;
  forceNewCompany?: boolean;
  updateExistingCompany: boolean;
  assignToProjectId?: number;
  assignRole?: string;
  assignParentCompanyId?: number | null;
  /** Merge a return into the addressed company although it carries another company's name. */
  acceptNameMismatch?: boolean;
  /** "YYYY-MM-DD"; today by default. */
  today?: string;
  /**
   * The box with which the clerk chooses to overwrite registered company
   * fields, as the screen shows it: the note on kept fields names it. Without
   * one (no such box on the screen) the note says only what was kept.
   */
  overwriteChoice?: string;
}

/** The overwrite box of the exchange page's import, as it reads on the screen. */
export const OVERWRITE_CHOICE_EXCHANGE = '同じ名前の会社がすでにあるとき、会社情報をこの内容で上書きする';
/** The overwrite box of the requests tab's import of a return, as it reads on the screen. */
export const OVERWRITE_CHOICE_RETURN = '登録済みの会社情報も、返ってきた内容で上書きする';

/** What either overwrite box says after its label. */
export const OVERWRITE_EXPLAINED =
  '印を付けなければ、空欄だけを埋めます。印を付けても、ファイルで空欄の項目は登録済みの内容を残します。上書きの前に自動で控えを取ります';

/** The note on registered company fields a merge kept. */
export function keptCompanyFieldsNote(kept: number, overwriteChoice?: string): string {
  const head = `会社情報のうち、登録済みの内容と異なる ${kept} 項目は変更していません`;
  return overwriteChoice ? `${head}（この内容で更新する場合は「${overwriteChoice}」に印を付けて取り込み直してください）。` : `${head}。`;
}

export interface PackageMergeResult {
  companyId: number;
  companyName: string;
  companyCreated: boolean;
  companyUpdated: boolean;
  companyFilled: number;
  workersAdded: number;
  workersSkipped: number;
  workersUpdated: number;
  qualificationsAdded: number;
  foreignAdded: number;
  assignedCompany: boolean;
  assignedWorkers: number;
  assignmentApplied: number;
  assignmentKept: number;
  machinesAdded: number;
  machinesUpdated: number;
  siteRecordsAdded: number;
  siteRecordsUpdated: number;
  notes: string[];
}

class PackageMergeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'PackageMergeError';
  }
}

type Row = Record<string, unknown>;

const NOW = "datetime('now','localtime')";

function blank(value: unknown): boolean {
  return value === null || value === undefined || scalarText(value).trim() === '';
}

/** Replaces each readable date field with its "YYYY-MM-DD" form; unreadable ones stay. */
function normalizeDates(fields: Fields, keys: readonly string[]): Fields {
  const out = { ...fields };
  for (const k of keys) {
    const text = scalarText(out[k]);
    if (text.trim() === '') continue;
    const iso = normalizeDate(text);
    if (iso) out[k] = iso;
  }
  return out;
}

function siteDateKeys(kind: SiteRecordKind): string[] {
  return SITE_RECORD_KINDS[kind].fields.filter((f) => f.kind === 'date').map((f) => f.key);
}

function withNormalizedDates(pkg: SubmissionPackage): SubmissionPackage {
  const d = PACKAGE_DATE_FIELDS;
  const siteRecords = { ...pkg.site_records };
  for (const kind of SITE_RECORD_KIND_KEYS) siteRecords[kind] = pkg.site_records[kind].map((r) => normalizeDates(r, siteDateKeys(kind)));
  return {
    ...pkg,
    company: normalizeDates(pkg.company, d.company),
    workers: pkg.workers.map((w) => ({
      worker: normalizeDates(w.worker, d.worker),
      qualifications: w.qualifications.map((q) => normalizeDates(q, d.qualification)),
      foreign: w.foreign ? normalizeDates(w.foreign, d.foreign) : null,
    })),
    assignment: pkg.assignment ? normalizeDates(pkg.assignment, d.assignment) : null,
    machines: pkg.machines.map((m) => normalizeDates(m, d.machine)),
    site_records: siteRecords,
  };
}

/**
 * Blank filling: package values that are blank are ignored; registered blanks
 * take the package value; differing registered values stay and are counted.
 */
function fillBlanks(registered: Row, incoming: Fields, fields: readonly string[]): { filled: Fields; kept: number } {
  const filled: Fields = {};
  let kept = 0;
  for (const f of fields) {
    const value = incoming[f];
    if (blank(value)) continue;
    if (blank(registered[f])) filled[f] = value;
    else if (scalarText(registered[f]) !== scalarText(value)) kept += 1;
  }
  return { filled, kept };
}

/** The statements of one batch, with parameters numbered across all of them. */
class BatchPlan {
  readonly statements: string[] = [];
  readonly values: SqlInput[] = [];

  param(value: SqlInput): string {
    this.values.push(value);
    return `$${this.values.length}`;
  }

  insert(table: string, columns: Record<string, SqlInput>, raw: Record<string, string> = {}): void {
    const names = [...Object.keys(columns), ...Object.keys(raw)];
    const refs = [...Object.values(columns).map((v) => this.param(v)), ...Object.values(raw)];
    this.statements.push(`INSERT OR ROLLBACK INTO ${table} (${names.join(', ')}) VALUES (${refs.join(', ')})`);
  }

  /**
   * The statements and the values they use: sub-selects prepared for rows
   * that were never referred to leave parameters unused, and the host
   * refuses values that no statement names, so the rest are renumbered.
   */
  finish(): { statements: string[]; values: SqlInput[] } {
    const used = new Set<number>();
    for (const s of this.statements) for (const m of s.matchAll(/\$(\d+)/gu)) used.add(Number(m[1]));
    const order = [...used].sort((a, b) => a - b);
    const renumber = new Map(order.map((n, i) => [n, i + 1]));
    return {
      statements: this.statements.map((s) => s.replace(/\$(\d+)/gu, (_m, n: string) => `$${renumber.get(Number(n))}`)),
      values: order.map((n) => this.values[n - 1]),
    };
  }

  update(table: string, idRef: string, columns: Record<string, SqlInput>, touchUpdatedAt: boolean): void {
    const sets = Object.entries(columns).map(([c, v]) => `${c} = ${this.param(v)}`);
    if (touchUpdatedAt) sets.push(`updated_at = ${NOW}`);
    if (sets.length === 0) return;
    this.statements.push(`UPDATE OR ROLLBACK ${table} SET ${sets.join(', ')} WHERE id = ${idRef}`);
  }
}

function sqlValue(value: unknown): SqlInput {
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value === 'number' || typeof value === 'string') return value;
  return '';
}

function sqlColumns(fields: Fields): Record<string, SqlInput> {
  const out: Record<string, SqlInput> = {};
  for (const [k, v] of Object.entries(fields)) out[k] = sqlValue(v);
  return out;
}

interface PlannedWorker {
  /** SQL expression of the worker's id (a number, or a sub-select for rows this batch adds). */
  ref: string;
  id: number | null;
  row: Row;
  qualificationNames: Set<string>;
  foreign: { ref: string; row: Row } | null;
}

interface CompanyStep {
  ref: string;
  id: number | null;
  name: string;
  created: boolean;
  updated: boolean;
  filled: number;
}

const WORKER_FLAG_DEFAULTS: Record<string, number> = { employment_insurance: 1, kentaikyo: 0, chutaikyo: 0 };

function emptyResult(): PackageMergeResult {
  return {
    companyId: 0,
    companyName: '',
    companyCreated: false,
    companyUpdated: false,
    companyFilled: 0,
    workersAdded: 0,
    workersSkipped: 0,
    workersUpdated: 0,
    qualificationsAdded: 0,
    foreignAdded: 0,
    assignedCompany: false,
    assignedWorkers: 0,
    assignmentApplied: 0,
    assignmentKept: 0,
    machinesAdded: 0,
    machinesUpdated: 0,
    siteRecordsAdded: 0,
    siteRecordsUpdated: 0,
    notes: [],
  };
}

/**
 * Merges the package. The caller must have saved the "import" backup first
 * (`backupTaken`). Fails with a `PackageMergeError` before writing anything
 * when the company cannot be settled; a database failure writes nothing.
 */
export async function mergeSubmissionPackage(source: SubmissionPackage, options: PackageMergeOptions): Promise<PackageMergeResult> {
  if (options.backupTaken !== true) throw new PackageMergeError('取り込みの前の控え（自動バックアップ）が保存されていないため、取り込んでいません');
  if (hasUnresolvedInsuranceConflict(source)) {
    throw new PackageMergeError(
      '労働保険番号の現行列と旧列が競合しています。提出ファイルの確認画面で使う値を選んでください。一括取込の場合はこのファイルを個別に取り込んでください。',
    );
  }
  const pkg = withNormalizedDates(source);
  const today = options.today ?? todayIso();
  const db = await getDb();
  const plan = new BatchPlan();
  const result = emptyResult();
  const notes = result.notes;
  const absent = new Set(pkg.company_absent ?? []);
  const packageName = scalarText(pkg.company.company_name).trim();

  // Company.
  let registered: Row | null = null;
  if (options.targetCompanyId !== undefined) {
    registered = (await db.select<Row>('SELECT * FROM companies WHERE id = $1', [options.targetCompanyId]))[0] ?? null;
    if (!registered) throw new PackageMergeError('依頼先の会社が見つかりません（会社から削除された可能性があります）');
    const registeredName = scalarText(registered.company_name).trim();
    const mismatch = returnNameMismatch(packageName, registeredName);
    if (mismatch && !options.acceptNameMismatch) throw new PackageMergeError(mismatch);
    if (registeredName !== '' && registeredName !== packageName) {
      notes.push(
        `返送された会社名「${packageName}」は、依頼先の登録名「${registeredName}」と異なります。依頼先の会社へ取り込みました（会社名は変更していません）。`,
      );
    }
  } else if (!options.forceNewCompany) {
    registered = (await db.select<Row>('SELECT * FROM companies WHERE company_name = $1 ORDER BY id LIMIT 1', [pkg.company.company_name]))[0] ?? null;
  }
  const company: CompanyStep = registered
    ? { ref: String(Number(registered.id)), id: Number(registered.id), name: scalarText(registered.company_name), created: false, updated: false, filled: 0 }
    : { ref: '', id: null, name: packageName, created: true, updated: false, filled: 0 };
  if (registered && options.updateExistingCompany) {
    const fields = PACKAGE_COMPANY_FIELDS.filter(
      (f) => !(options.targetCompanyId !== undefined && f === 'company_name') && !absent.has(f) && !blank(pkg.company[f]),
    );
    const columns: Record<string, SqlInput> = {};
    for (const f of fields) columns[f] = sqlValue(pkg.company[f]);
    plan.update('companies', company.ref, columns, true);
    company.updated = true;
  } else if (registered) {
    const { filled, kept } = fillBlanks(
      registered,
      pkg.company,
      PACKAGE_COMPANY_FIELDS.filter((f) => f !== 'company_name'),
    );
    const n = Object.keys(filled).length;
    if (n > 0) {
      plan.update('companies', company.ref, sqlColumns(filled), true);
      company.filled = n;
      notes.push(`登録済みの会社情報のうち、空欄だった ${n} 項目を埋めました。`);
    }
    if (kept > 0) {
      notes.push(keptCompanyFieldsNote(kept, options.overwriteChoice));
    }
  } else {
    const columns: Record<string, SqlInput> = {};
    for (const f of PACKAGE_COMPANY_FIELDS) columns[f] = sqlValue(pkg.company[f]);
    plan.insert('companies', columns);
    company.ref = `(SELECT MAX(id) FROM companies WHERE company_name = ${plan.param(sqlValue(pkg.company.company_name))})`;
  }

  // Workers.
  const registeredWorkers: PlannedWorker[] = [];
  if (company.id !== null) {
    const rows = await db.select<Row>('SELECT * FROM workers WHERE company_id = $1 ORDER BY id', [company.id]);
    const quals = await db.select<{ worker_id: number; qualification_name: string }>(
      'SELECT q.worker_id, q.qualification_name FROM qualifications q JOIN workers w ON w.id = q.worker_id WHERE w.company_id = $1',
      [company.id],
    );
    const foreign = await db.select<Row>('SELECT f.* FROM foreign_worker_info f JOIN workers w ON w.id = f.worker_id WHERE w.company_id = $1 ORDER BY f.id', [
      company.id,
    ]);
    for (const r of rows) {
      const id = Number(r.id);
      const f = foreign.find((x) => Number(x.worker_id) === id);
      registeredWorkers.push({
        ref: String(id),
        id,
        row: r,
        qualificationNames: new Set(quals.filter((q) => Number(q.worker_id) === id).map((q) => scalarText(q.qualification_name).trim())),
        foreign: f ? { ref: String(Number(f.id)), row: f } : null,
      });
    }
  }
  const known = [...registeredWorkers];
  const added: PlannedWorker[] = [];
  const matched: PlannedWorker[] = [];
  for (const entry of pkg.workers) {
    const w = entry.worker;
    const key = personNameKey(w.last_name, w.first_name);
    const candidates = known.filter((k) => personNameKey(k.row.last_name, k.row.first_name) === key);
    const birth = birthKey(w.birth_date);
    const found = matchWorkersByBirthDate(
      candidates.map((c) => ({ birth_date: c.row.birth_date, planned: c })),
      birth,
    );
    const displayName = `${scalarText(w.last_name)} ${scalarText(w.first_name)}`;
    if (found === 'ambiguous') {
      notes.push(
        `作業員「${displayName}」は、同じ氏名の登録済みの人が複数いて、生年月日が無いためどの人か決められません。取り込んでいません（生年月日を入れて取り込み直すか、作業員の画面で直接入れてください）。`,
      );
      continue;
    }
    if (found.length > 0) {
      const target = found[0].planned;
      if (!matched.includes(target)) matched.push(target);
      result.workersSkipped += 1;
      let changed = false;
      const { filled } = fillBlanks(target.row, w, WORKER_UPDATE_FIELDS);
      if (Object.keys(filled).length > 0) {
        plan.update('workers', target.ref, sqlColumns(filled), true);
        Object.assign(target.row, filled);
        changed = true;
      }
      for (const q of entry.qualifications) {
        const name = scalarText(q.qualification_name).trim();
        if (name === '' || target.qualificationNames.has(name)) continue;
        plan.insert('qualifications', sqlColumns(q), { worker_id: target.ref });
        target.qualificationNames.add(name);
        result.qualificationsAdded += 1;
        changed = true;
      }
      if (entry.foreign) {
        if (!target.foreign) {
          plan.insert('foreign_worker_info', sqlColumns(entry.foreign), { worker_id: target.ref });
          target.foreign = { ref: `(SELECT id FROM foreign_worker_info WHERE worker_id = ${target.ref})`, row: { ...entry.foreign } };
          result.foreignAdded += 1;
          changed = true;
        } else {
          const f = fillBlanks(target.foreign.row, entry.foreign, PACKAGE_FOREIGN_FIELDS).filled;
          if (Object.keys(f).length > 0) {
            plan.update('foreign_worker_info', target.foreign.ref, sqlColumns(f), true);
            Object.assign(target.foreign.row, f);
            changed = true;
          }
        }
      }
      if (changed) result.workersUpdated += 1;
      continue;
    }
    const columns: Record<string, SqlInput> = {};
    for (const f of PACKAGE_WORKER_FIELDS) {
      columns[f] = f in WORKER_FLAG_DEFAULTS && blank(w[f]) ? WORKER_FLAG_DEFAULTS[f] : sqlValue(w[f]);
    }
    plan.insert('workers', columns, { company_id: company.ref });
    const ref =
      `(SELECT MAX(id) FROM workers WHERE company_id = ${company.ref} AND last_name = ${plan.param(sqlValue(w.last_name))}` +
      ` AND first_name = ${plan.param(sqlValue(w.first_name))} AND birth_date = ${plan.param(sqlValue(w.birth_date))})`;
    const planned: PlannedWorker = { ref, id: null, row: { ...w }, qualificationNames: new Set(), foreign: null };
    for (const q of entry.qualifications) {
      const name = scalarText(q.qualification_name).trim();
      if (name === '') continue;
      plan.insert('qualifications', sqlColumns(q), { worker_id: ref });
      planned.qualificationNames.add(name);
      result.qualificationsAdded += 1;
    }
    if (entry.foreign) {
      plan.insert('foreign_worker_info', sqlColumns(entry.foreign), { worker_id: ref });
      planned.foreign = { ref: `(SELECT id FROM foreign_worker_info WHERE worker_id = ${ref})`, row: { ...entry.foreign } };
      result.foreignAdded += 1;
    }
    known.push(planned);
    added.push(planned);
    result.workersAdded += 1;
  }
  const matchedRegistered = matched.filter((m) => m.id !== null);
  if (result.workersSkipped > 0) {
    notes.push(
      `登録済みの作業員 ${result.workersSkipped} 名は同じ人として扱い、新しく登録していません（空欄の項目・未登録の資格・外国人情報だけを足しています）。`,
    );
  }

  // The project.
  const projectId = options.assignToProjectId;
  if (projectId !== undefined) {
    const existing =
      company.id === null
        ? null
        : ((await db.select<Row>('SELECT * FROM project_companies WHERE project_id = $1 AND company_id = $2', [projectId, company.id]))[0] ?? null);
    const p = plan.param(projectId);
    plan.statements.push(
      `INSERT OR IGNORE INTO project_companies (project_id, company_id, role, parent_company_id) VALUES (${p}, ${company.ref}, ${plan.param(
        options.assignRole ?? '',
      )}, ${plan.param(options.assignParentCompanyId ?? null)})`,
    );
    result.assignedCompany = true;
    if (pkg.assignment) {
      const columns: Record<string, SqlInput> = {};
      for (const f of PACKAGE_ASSIGNMENT_FIELDS) {
        const value = pkg.assignment[f];
        if (value === '' || value === null || value === undefined) continue;
        const current = existing?.[f];
        const open = f === 'contract_amount' ? !(Number(current) > 0) : blank(current);
        if (!existing || open) {
          columns[f] = f === 'contract_amount' ? Number(value) : sqlValue(value);
          result.assignmentApplied += 1;
        } else if (scalarText(current) !== scalarText(value)) {
          result.assignmentKept += 1;
        }
      }
      const sets = Object.entries(columns).map(([c, v]) => `${c} = ${plan.param(v)}`);
      if (sets.length > 0) {
        plan.statements.push(`UPDATE OR ROLLBACK project_companies SET ${sets.join(', ')} WHERE project_id = ${p} AND company_id = ${company.ref}`);
      }
      if (result.assignmentKept > 0) {
        notes.push(`この工事での体制のうち、元請側で入力済みの ${result.assignmentKept} 項目は変更していません（体制で確認してください）。`);
      }
    }
    const todayParam = plan.param(today);
    for (const w of [...added, ...matched.filter((m) => !added.includes(m))]) {
      plan.statements.push(`INSERT OR IGNORE INTO project_workers (project_id, worker_id, assigned_date) VALUES (${p}, ${w.ref}, ${todayParam})`);
      result.assignedWorkers += 1;
    }
    const retired = retiredWorkersWarning(
      matchedRegistered.map((m) => ({ ...(m.row as object), id: m.id as number })),
      matchedRegistered.map((m) => m.id as number),
      today,
    );
    if (retired) notes.push(retired);

    const machineRows =
      company.id === null
        ? []
        : await db.select<Row>('SELECT * FROM project_machines WHERE project_id = $1 AND company_id = $2 ORDER BY id', [projectId, company.id]);
    const usedMachines = new Set<Row>();
    for (const m of pkg.machines) {
      const name = scalarText(m.machine_name).trim();
      if (name === '') continue;
      const spec = scalarText(m.specification).trim();
      const candidates = machineRows.filter((r) => scalarText(r.machine_name).trim() === name && !usedMachines.has(r));
      const match =
        candidates.find((r) => scalarText(r.specification).trim() === spec) ?? (spec === '' ? candidates[0] : candidates.find((r) => blank(r.specification)));
      if (match) {
        usedMachines.add(match);
        const { filled } = fillBlanks(match, m, PACKAGE_MACHINE_FIELDS);
        if (Object.keys(filled).length > 0) {
          plan.update('project_machines', String(Number(match.id)), sqlColumns(filled), false);
          result.machinesUpdated += 1;
        }
      } else {
        plan.insert('project_machines', { project_id: projectId, ...sqlColumns(m) }, { company_id: company.ref });
        result.machinesAdded += 1;
      }
    }

    for (const kind of SITE_RECORD_KIND_KEYS) {
      const def = SITE_RECORD_KINDS[kind];
      const keys = siteRecordFieldKeys(kind);
      const rows =
        company.id === null
          ? []
          : await db.select<Row>(`SELECT * FROM ${def.table} WHERE project_id = $1 AND company_id = $2 ORDER BY id`, [projectId, company.id]);
      const used = new Set<Row>();
      for (const record of pkg.site_records[kind]) {
        const name = scalarText(record[def.nameKey]).trim();
        const candidates = rows.filter((r) => scalarText(r[def.nameKey]).trim() === name && !used.has(r));
        let match: Row | undefined;
        const plate = kind === 'vehicles' ? scalarText(record.plate_number).trim() : '';
        if (plate !== '') {
          match = candidates.find((r) => scalarText(r.plate_number).trim() === plate) ?? candidates.find((r) => blank(r.plate_number));
        } else {
          match = candidates[0];
        }
        if (match) {
          used.add(match);
          const { filled } = fillBlanks(match, record, keys);
          if (Object.keys(filled).length > 0) {
            plan.update(def.table, String(Number(match.id)), sqlColumns(filled), false);
            result.siteRecordsUpdated += 1;
          }
        } else {
          plan.insert(def.table, { project_id: projectId, ...sqlColumns(record) }, { company_id: company.ref });
          result.siteRecordsAdded += 1;
        }
      }
    }
  } else {
    if (pkg.assignment) notes.push('この工事での体制は、取込時に工事を選んだときだけ反映します（今回は反映していません）。');
    if (SITE_RECORD_KIND_KEYS.some((k) => pkg.site_records[k].length > 0)) {
      notes.push('車両・有機溶剤等・火気は、取込時に工事を選んだときだけ登録します（今回は登録していません）。');
    }
    if (pkg.machines.length > 0) notes.push('持込機械は、取込時に工事を選んだときだけ登録します（今回は登録していません）。');
  }

  if (plan.statements.length > 0) {
    const batch = plan.finish();
    await runBatch(db, batch.statements, batch.values);
  }

  if (company.id === null) {
    const rows = await db.select<{ id: number | null }>('SELECT MAX(id) AS id FROM companies WHERE company_name = $1', [sqlValue(pkg.company.company_name)]);
    const id = rows[0]?.id;
    if (id === null || id === undefined) throw new PackageMergeError('会社の登録に失敗しました');
    company.id = Number(id);
  }
  result.companyId = company.id;
  result.companyName = company.name;
  result.companyCreated = company.created;
  result.companyUpdated = company.updated;
  result.companyFilled = company.filled;
  return result;
}
