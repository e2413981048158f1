/**
 * What received entries contribute to the registry: the records of other
 * primes' sheets gathered into one submission package per company, the
 * confirmed values of received copies, and the workers the user left out.
 */
import type { AnalysedRecord, AnalysedSheet } from '../exchange/external_types';
import { buildSubmissionPackage, type SubmissionPackage } from '../exchange/package';
import { PACKAGE_ASSIGNMENT_FIELDS, PACKAGE_COMPANY_FIELDS } from '../exchange/package_fields';
import { companyNameKey, fieldLabelOf, splitPersonName, splitQualificationCell } from '../rules/name_keys';
import { compactText, personKey } from '../rules/worker_rules';
import type { CopyFieldName, CopyFieldSet } from './copy_fields';
import type { ReceivedEntry } from './pick_received';

type Values = Record<string, string>;

export const CONFIRMED_COPY_SHEET_TITLE = '確認済みの写しの項目';

export interface RecordsToImportOptions {
  /** The application version written into the package. */
  appVersion?: string;
}

export interface ImportPackage {
  pkg: SubmissionPackage;
  tier: string;
  parentName: string;
  warnings: string[];
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value).trim();
}

const SITE_LIST: Readonly<Record<string, 'vehicles' | 'chemicals' | 'fire_permits'>> = {
  vehicle: 'vehicles',
  chemical: 'chemicals',
  fire: 'fire_permits',
};

const ASSIGNMENT_FIELDS: readonly string[] = PACKAGE_ASSIGNMENT_FIELDS;
const COMPANY_FIELDS: readonly string[] = PACKAGE_COMPANY_FIELDS.filter((f) => f !== 'company_name');

/** Worker fields of a roster record that go straight into the package worker. */
const WORKER_VALUE_FIELDS = [
  'birth_date',
  'address',
  'blood_type',
  'health_check_date',
  'health_insurance_type',
  'pension_type',
  'employment_insurance',
  'ccus_id',
  'experience_years',
  'emergency_contact',
  'occupation',
];

interface GatheredWorker {
  worker: Values;
  qualifications: string[];
  foreign: Values | null;
}

/**
 * Fills empty fields of `target`; a different value already there stays and
 * the difference becomes a warning, once per field and record.
 */
function mergeValue(target: Values, field: string, value: unknown, warnings: string[]): void {
  const v = text(value);
  if (v === '') return;
  const old = target[field] ?? '';
  if (old === '') {
    target[field] = v;
    return;
  }
  if (compactText(old) !== compactText(v)) {
    const warning = `${fieldLabelOf(field)}：書類間で記載が食い違います`;
    if (!warnings.includes(warning)) warnings.push(warning);
  }
}

function isReference(sheet: AnalysedSheet): boolean {
  return sheet.status === 'reference' || sheet.form === 'reference';
}

/**
 * The submission package of one company from its analysed sheets (reference
 * sheets left out), with the tier and parent the sheets report and every
 * doubt about the reading as a warning.
 */
export function recordsToImport(
  sheets: readonly AnalysedSheet[],
  companyName: string,
  createdAt: string,
  keyFn: (name: string) => string = companyNameKey,
  options: RecordsToImportOptions = {},
): ImportPackage {
  const warnings: string[] = [];
  const warn = (w: string) => {
    if (!warnings.includes(w)) warnings.push(w);
  };
  const ownKey = keyFn(companyName);
  const company: Values = { company_name: text(companyName) };
  const assignment: Values = {};
  const workers: GatheredWorker[] = [];
  const byPerson = new Map<string, GatheredWorker>();
  const machines: Values[] = [];
  const siteRecords: Record<'vehicles' | 'chemicals' | 'fire_permits', Values[]> = { vehicles: [], chemicals: [], fire_permits: [] };
  const attachments: { sheet: string; record: AnalysedRecord }[] = [];
  const splitWarned = new Set<string>();
  let tier = '';
  let parentName = '';

  const splitName = (name: string) => {
    const split = splitPersonName(name);
    if (split.first_name === '' && !splitWarned.has(name)) {
      splitWarned.add(name);
      warn(`${name}：姓と名を分けられませんでした（姓と名の間に空白がありません）。登録後に作業員の編集で直してください`);
    }
    return split;
  };

  for (const sheet of sheets) {
    if (isReference(sheet)) continue;
    const companyRecords = sheet.records.filter((r) => r.kind === 'company');
    if (companyRecords.length === 0) {
      const named = text(sheet.context.company_name);
      if (named === '' || keyFn(named) === ownKey) {
        if (tier === '') tier = text(sheet.context.tier);
        if (parentName === '') parentName = text(sheet.context.parent_company_name);
        mergeValue(company, 'ccus_jigyousha_id', sheet.context.ccus_jigyousha_id, warnings);
      }
    }
    for (const record of sheet.records) {
      const values = record.values;
      switch (record.kind) {
        case 'company': {
          if (keyFn(text(values.company_name)) !== ownKey) break;
          for (const f of COMPANY_FIELDS) mergeValue(company, f, values[f], warnings);
          for (const f of ASSIGNMENT_FIELDS) mergeValue(assignment, f, values[f], warnings);
          if (tier === '') tier = text(values.tier);
          if (parentName === '') parentName = text(values.parent_company_name);
          break;
        }
        case 'worker': {
          const name = text(values.name);
          if (name === '') {
            warn(`${sheet.sheet}：氏名のない作業員は登録できません`);
            break;
          }
          const split = splitName(name);
          const worker: Values = { last_name: split.last_name, first_name: split.first_name };
          const kana = text(values.kana);
          if (kana !== '') {
            const k = splitPersonName(kana);
            worker.last_name_kana = k.last_name;
            worker.first_name_kana = k.first_name;
          }
          for (const f of WORKER_VALUE_FIELDS) {
            const v = text(values[f]);
            if (v !== '') worker[f] = v;
          }
          const quals = splitQualificationCell(text(values.qualification_name));
          if (quals.reviewReason) warn(`${name}：${quals.reviewReason}`);
          const key = personKey(worker);
          const earlier = byPerson.get(key);
          if (earlier) {
            for (const [f, v] of Object.entries(worker)) mergeValue(earlier.worker, f, v, warnings);
            for (const q of quals.names) if (!earlier.qualifications.includes(q)) earlier.qualifications.push(q);
            break;
          }
          const gathered: GatheredWorker = { worker, qualifications: [...quals.names], foreign: null };
          byPerson.set(key, gathered);
          workers.push(gathered);
          break;
        }
        case 'machine':
          machines.push(Object.fromEntries(Object.entries(values).map(([k, v]) => [k, text(v)])));
          break;
        case 'vehicle':
        case 'chemical':
        case 'fire':
          siteRecords[SITE_LIST[record.kind]].push(Object.fromEntries(Object.entries(values).map(([k, v]) => [k, text(v)])));
          break;
        case 'person':
          if (sheet.form === 'employment_manager') mergeValue(company, 'employment_manager', values.name, warnings);
          break;
        case 'qualification':
        case 'foreign':
          attachments.push({ sheet: sheet.sheet, record });
          break;
        default:
          break;
      }
    }
  }

  // Qualification and foreign-worker sheets name people already on a roster.
  for (const { sheet, record } of attachments) {
    const name = text(record.values.name);
    const birth = text(record.values.birth_date);
    const split = splitPersonName(name);
    let found: GatheredWorker[] = [];
    if (birth !== '') {
      const key = personKey({ ...split, birth_date: birth });
      found = workers.filter((w) => personKey(w.worker) === key);
    }
    if (found.length === 0) {
      const compact = compactText(name);
      found = compact === '' ? [] : workers.filter((w) => compactText(`${w.worker.last_name ?? ''}${w.worker.first_name ?? ''}`) === compact);
      if (found.length > 0) warn(`${sheet}：氏名だけの照合は同姓同名の恐れがあります`);
    }
    if (found.length !== 1) {
      warn(`${sheet}：名簿の本人を確定できません`);
      continue;
    }
    const target = found[0];
    if (record.kind === 'foreign') {
      const foreign: Values = { ...(target.foreign ?? {}) };
      for (const f of ['nationality', 'residence_status', 'residence_expiry']) mergeValue(foreign, f, record.values[f], warnings);
      target.foreign = foreign;
    } else {
      const quals = splitQualificationCell(text(record.values.qualification_name));
      if (quals.reviewReason) warn(`${name}：${quals.reviewReason}`);
      for (const q of quals.names) if (!target.qualifications.includes(q)) target.qualifications.push(q);
    }
  }

  const pkg = buildSubmissionPackage({
    company,
    workers: workers.map((w) => ({
      worker: w.worker,
      qualifications: w.qualifications.map((q) => ({ qualification_name: q })),
      ...(w.foreign ? { foreign: w.foreign } : {}),
    })),
    assignment: Object.keys(assignment).length > 0 ? assignment : undefined,
    machines,
    siteRecords,
    appVersion: options.appVersion ?? '',
    createdAt,
  });
  return { pkg, tier, parentName, warnings };
}

// ---------------------------------------------------------------------------
// Received copies

function copyValue(set: CopyFieldSet, field: CopyFieldName): string {
  const f = set.fields[field];
  if (!f) return '';
  // A value the reading could not decide counts only once the user corrected it.
  if (f.ambiguous && !f.corrected) return '';
  return text(f.value);
}

function confirmedCopySheet(records: AnalysedRecord[]): AnalysedSheet {
  return {
    choiceShape: '',
    form: 'qualification',
    title: CONFIRMED_COPY_SHEET_TITLE,
    sheet: CONFIRMED_COPY_SHEET_TITLE,
    score: 0,
    records,
    cells: [],
    context: {},
    contextCells: [],
    warnings: [],
    status: 'received',
    readDiagnostics: {},
  };
}

/**
 * The sheets an entry contributes: a workbook's sheets without the excluded
 * workers; a copy's confirmed values as one extra sheet, nothing before the
 * user reviewed them.
 */
export function copyRecords(entry: ReceivedEntry): AnalysedSheet[] {
  if (entry.type === 'excel') return withoutExcludedWorkers(entry);
  if (entry.type !== 'copy') return [];
  const set = entry.copyFields;
  if (!set || set.reviewed !== true) return [];
  const records: AnalysedRecord[] = [];
  if (set.kind === 'construction_license') {
    const number = [copyValue(set, 'licenseAuthority'), copyValue(set, 'licenseNumber')].filter((v) => v !== '').join(' ');
    const values: Record<string, string> = { company_name: text(entry.companyName) };
    if (number !== '') values.license_number = number;
    const trades = copyValue(set, 'trades');
    if (trades !== '') values.license_trades = trades;
    const end = copyValue(set, 'endDate');
    if (end !== '') values.license_expiry = end;
    const start = copyValue(set, 'startDate');
    if (start !== '') values.license_renewal_date = start;
    if (Object.keys(values).length > 1) records.push({ kind: 'company', values, cells: [] });
  }
  const name = copyValue(set, 'name');
  const qualification = copyValue(set, 'qualification');
  if (name !== '' && qualification !== '') records.push({ kind: 'worker', values: { name, qualification_name: qualification }, cells: [] });
  return records.length > 0 ? [confirmedCopySheet(records)] : [];
}

// ---------------------------------------------------------------------------
// Excluded workers

function excludedRule(keys: readonly string[]): (name: string, birth: string) => boolean {
  const exact = new Set(keys);
  const names = new Set(keys.map((k) => k.split('|')[0]).filter((n) => n !== ''));
  return (name, birth) => {
    const split = splitPersonName(name);
    if (exact.has(personKey({ ...split, birth_date: birth }))) return true;
    return compactText(birth) === '' && names.has(compactText(`${split.last_name}${split.first_name}`));
  };
}

const PERSON_KINDS = new Set(['worker', 'qualification', 'foreign']);

/** The entry's sheets without the worker, qualification and foreign records of the workers the user left out. */
export function withoutExcludedWorkers(entry: Pick<ReceivedEntry, 'sheets' | 'excludedWorkerKeys'>): AnalysedSheet[] {
  const keys = entry.excludedWorkerKeys ?? [];
  if (keys.length === 0) return [...entry.sheets];
  const excluded = excludedRule(keys);
  return entry.sheets.map((sheet) => ({
    ...sheet,
    records: sheet.records.filter((r) => !(PERSON_KINDS.has(r.kind) && excluded(text(r.values.name), text(r.values.birth_date)))),
  }));
}

/** An intake-sheet package without the workers the user left out. */
export function packageWithoutExcludedWorkers(pkg: SubmissionPackage, keys: readonly string[] = []): SubmissionPackage {
  if (keys.length === 0) return pkg;
  const excluded = excludedRule(keys);
  const workers: SubmissionPackage['workers'] = pkg.workers.filter(
    (w) => !excluded(`${text(w.worker.last_name)} ${text(w.worker.first_name)}`.trim(), text(w.worker.birth_date)),
  );
  return { ...pkg, workers };
}
