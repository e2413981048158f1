/**
 * The workers a reviewed intake would register, one row per person and
 * company: who they are, where they were read, whether they are already
 * registered, what the import would fill in and what the user should check.
 */
import { isRetired } from '../data/retirement';
import { matchWorkersByBirthDate, type SubmissionPackage } from '../exchange/package';
import { PACKAGE_FOREIGN_FIELDS, PACKAGE_WORKER_FIELDS, WORKER_UPDATE_FIELDS } from '../exchange/package_fields';
import { companyMatchKeyFn, companyNameKey, fieldLabelOf, splitPersonName, splitQualificationCell } from '../rules/name_keys';
import { compactText, personKey } from '../rules/worker_rules';
import { recordsToImport } from './import_records';
import type { ReceivedEntry } from './pick_received';
import { AMBIGUOUS_WORKER_REASON, NO_FIRST_NAME_REASON, RETIRED_WORKER_REASON, SEVERAL_COMPANIES_REASON } from './worker_field_labels';
import { INTAKE_SHEET_TITLE } from './import_texts';

type Row = Record<string, unknown>;
type PackageWorkerEntry = SubmissionPackage['workers'][number];

export interface RegisteredWorkerData {
  companies: readonly { id: number; company_name: string }[];
  /** Registered workers with at least id, company_id, last_name, first_name, birth_date, retired_at. */
  workers: readonly Row[];
  qualifications: readonly { worker_id: number; qualification_name: string }[];
  foreign: readonly Row[];
}

export interface WorkerImportRow {
  key: string;
  companyKey: string;
  company: string;
  workerKey: string;
  worker: PackageWorkerEntry;
  sources: string[];
  reasons: string[];
  selected: boolean;
  existing: boolean;
  blocked: boolean;
  additions: [string, string][];
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value).trim();
}

function push(list: string[], value: string): void {
  if (value !== '' && !list.includes(value)) list.push(value);
}

interface PersonSeen {
  sources: string[];
  reasons: string[];
  /** Field → the distinct values read for it. */
  values: Map<string, Set<string>>;
}

function nameKeyOf(last: unknown, first: unknown): string {
  return compactText(`${text(last)}${text(first)}`);
}

/**
 * One row per person of each company's spreadsheet entries (sheets and
 * intake-sheet packages). `today` decides who counts as retired.
 */
export function workerImportRows(entries: readonly ReceivedEntry[], registered: RegisteredWorkerData, today: string): WorkerImportRow[] {
  const usable = entries.filter((e) => e.enabled && e.type === 'excel');
  const keyOf = companyMatchKeyFn(entries.filter((e) => e.enabled));
  const byCompany = new Map<string, ReceivedEntry[]>();
  for (const e of usable) {
    const key = keyOf(e.companyName);
    if (key === '') continue;
    byCompany.set(key, [...(byCompany.get(key) ?? []), e]);
  }

  const workersByName = new Map<string, Row[]>();
  for (const w of registered.workers) {
    const k = `${text(w.company_id)}|${nameKeyOf(w.last_name, w.first_name)}`;
    const list = workersByName.get(k);
    if (list) list.push(w);
    else workersByName.set(k, [w]);
  }
  const qualsByWorker = new Map<number, Set<string>>();
  for (const q of registered.qualifications) {
    const set = qualsByWorker.get(Number(q.worker_id)) ?? new Set<string>();
    set.add(compactText(q.qualification_name));
    qualsByWorker.set(Number(q.worker_id), set);
  }
  const foreignByWorker = new Map<number, Row>();
  for (const f of registered.foreign) if (!foreignByWorker.has(Number(f.worker_id))) foreignByWorker.set(Number(f.worker_id), f);
  const companiesByKey = new Map<string, number[]>();
  for (const c of registered.companies) {
    const k = companyNameKey(c.company_name);
    if (k !== '') companiesByKey.set(k, [...(companiesByKey.get(k) ?? []), c.id]);
  }

  const rows: WorkerImportRow[] = [];
  for (const [companyKey, group] of byCompany) {
    const company = text(group[0].companyName);
    const excluded = new Set(group.flatMap((e) => e.excludedWorkerKeys ?? []));
    const seen = new Map<string, PersonSeen>();
    const note = (key: string): PersonSeen => {
      let s = seen.get(key);
      if (!s) {
        s = { sources: [], reasons: [], values: new Map() };
        seen.set(key, s);
      }
      return s;
    };
    const workers: PackageWorkerEntry[] = [];
    const addWorkers = (list: readonly PackageWorkerEntry[]) => {
      for (const w of list) {
        const key = personKey(w.worker);
        const known = workers.find((x) => personKey(x.worker) === key);
        if (!known) {
          workers.push(w);
          continue;
        }
        for (const q of w.qualifications) {
          if (!known.qualifications.some((k) => compactText(k.qualification_name) === compactText(q.qualification_name))) known.qualifications.push(q);
        }
        for (const [f, v] of Object.entries(w.worker)) if (text(known.worker[f]) === '' && text(v) !== '') known.worker[f] = v;
      }
    };

    const sheetEntries = group.filter((e) => !e.pkg);
    const sheets = sheetEntries.flatMap((e) => e.sheets);
    if (sheets.length > 0) addWorkers(recordsToImport(sheets, company, '', keyOf).pkg.workers);
    for (const e of sheetEntries) {
      for (const sheet of e.sheets) {
        if (sheet.status === 'reference' || sheet.form === 'reference') continue;
        for (const record of sheet.records) {
          if (record.kind !== 'worker') continue;
          const name = text(record.values.name);
          if (name === '') continue;
          const key = personKey({ ...splitPersonName(name), birth_date: text(record.values.birth_date) });
          const s = note(key);
          push(s.sources, `${e.filename} ／ ${sheet.sheet}`);
          for (const r of record.reviewReasons ?? []) push(s.reasons, r);
          for (const c of record.cells) {
            if (c.reviewReason) push(s.reasons, c.reviewReason);
            if (c.uncertain) push(s.reasons, `${c.label}を確認してください`);
          }
          const split = splitQualificationCell(text(record.values.qualification_name));
          if (split.reviewReason) push(s.reasons, split.reviewReason);
          for (const [f, v] of Object.entries(record.values)) {
            const value = compactText(v);
            if (value === '') continue;
            const set = s.values.get(f) ?? new Set<string>();
            set.add(value);
            s.values.set(f, set);
          }
        }
      }
    }
    for (const e of group) {
      if (!e.pkg) continue;
      addWorkers(e.pkg.workers);
      for (const w of e.pkg.workers) push(note(personKey(w.worker)).sources, `${e.filename} ／ ${INTAKE_SHEET_TITLE}`);
    }

    const matched = group.find((e) => e.matchedCompanyId !== undefined)?.matchedCompanyId;
    const candidateCompanies = matched === null ? [] : typeof matched === 'number' ? [matched] : (companiesByKey.get(companyNameKey(company)) ?? []);

    for (const w of workers) {
      const worker = w.worker;
      const workerKey = personKey(worker);
      const s = note(workerKey);
      const reasons = [...s.reasons];
      for (const [f, values] of s.values) if (values.size > 1) push(reasons, `${fieldLabelOf(f)}：書類間で記載が食い違います`);
      if (text(worker.first_name) === '') push(reasons, NO_FIRST_NAME_REASON);
      if (candidateCompanies.length > 1) push(reasons, SEVERAL_COMPANIES_REASON);
      const name = nameKeyOf(worker.last_name, worker.first_name);
      const candidates = candidateCompanies.flatMap((id) => workersByName.get(`${id}|${name}`) ?? []);
      const match = matchWorkersByBirthDate(candidates, worker.birth_date);
      const blocked = match === 'ambiguous' || match.length > 1;
      if (blocked) push(reasons, AMBIGUOUS_WORKER_REASON);
      const existingRow = !blocked && match.length === 1 ? match[0] : null;
      if (existingRow && isRetired({ retired_at: text(existingRow.retired_at) }, today)) push(reasons, RETIRED_WORKER_REASON);

      const additions: [string, string][] = [];
      if (existingRow) {
        for (const f of WORKER_UPDATE_FIELDS) if (text(worker[f]) !== '' && text(existingRow[f]) === '') additions.push([f, text(worker[f])]);
        const had = qualsByWorker.get(Number(existingRow.id)) ?? new Set<string>();
        for (const q of w.qualifications) if (!had.has(compactText(q.qualification_name))) additions.push(['qualification_name', text(q.qualification_name)]);
        const foreign = foreignByWorker.get(Number(existingRow.id)) ?? {};
        for (const f of PACKAGE_FOREIGN_FIELDS) if (w.foreign && text(w.foreign[f]) !== '' && text(foreign[f]) === '') additions.push([f, text(w.foreign[f])]);
      } else if (!blocked) {
        for (const f of PACKAGE_WORKER_FIELDS) if (text(worker[f]) !== '') additions.push([f, text(worker[f])]);
        for (const q of w.qualifications) if (text(q.qualification_name) !== '') additions.push(['qualification_name', text(q.qualification_name)]);
        for (const f of PACKAGE_FOREIGN_FIELDS) if (w.foreign && text(w.foreign[f]) !== '') additions.push([f, text(w.foreign[f])]);
      }
      const selected = !blocked && !excluded.has(workerKey);
      rows.push({
        key: `${companyKey}|${workerKey}`,
        companyKey,
        company,
        workerKey,
        worker: w,
        sources: s.sources,
        reasons,
        selected,
        existing: existingRow !== null,
        blocked,
        // A worker left out adds nothing, not even to a registered namesake.
        additions: selected ? additions : [],
      });
    }
  }
  return rows;
}

/** The entries with the worker's key added to (or removed from) the exclusions of every entry of its company. */
export function setWorkerSelected(
  entries: readonly ReceivedEntry[],
  row: Pick<WorkerImportRow, 'companyKey' | 'workerKey'>,
  selected: boolean,
): ReceivedEntry[] {
  const keyOf = companyMatchKeyFn(entries.filter((e) => e.enabled));
  return entries.map((e) => {
    if (keyOf(e.companyName) !== row.companyKey) return e;
    const keys = new Set(e.excludedWorkerKeys ?? []);
    if (selected) keys.delete(row.workerKey);
    else keys.add(row.workerKey);
    return { ...e, excludedWorkerKeys: [...keys] };
  });
}
