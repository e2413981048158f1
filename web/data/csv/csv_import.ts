// Importing companies, workers and qualifications from a CSV file the user
// picks: the file is read, decoded, mapped and confirmed first, then an
// automatic copy is saved, then the rows are inserted one by one. Nothing is
// wrapped in a transaction: a row that fails is reported and the next tried,
// and the copy saved before is the way back.
import { open } from '../../host/dialog';
import { readFile, stat } from '../../host/fs';
import { describeError } from '../../core/errors';
import { saveBackupNow } from '../backup';
import { createQualification, createWorker } from '../db_companies';
import { getDb } from '../connection';
import { normalizeDate } from '../dates';
import { formatBytes } from '../values';
import {
  COMPANY_CSV_HEADERS,
  CsvRefusal,
  NO_DATA_MESSAGE,
  decodeCsvCandidates,
  parseCsvCandidates,
  tooWideError,
  type CsvImportKind,
  type CsvParsed,
  type CsvRow,
  WORKER_COLUMN_ORDER,
} from './csv_format';
import { parseYesNo, readCcusIdCell, readCsvDate } from './csv_values';
import { ui, type UiText, wording } from '../../core/terminology';

export interface CsvImportResult {
  /** Rows inserted. */
  success: number;
  /** Rows left out as empty, incomplete or already present. */
  skipped: number;
  /** Lines not imported, each beginning "行{line}: " (or the one refusal text). */
  errors: UiText[];
  /** Values imported that should be looked at. */
  notes: UiText[];
  /** The whole file was refused: nothing was read into the database. */
  refused?: true;
}

/** Asks the user to accept the header notices; false (or no way to ask) cancels. */
export type ConfirmHeaders = (notices: string[]) => Promise<boolean>;

export interface CsvImportOptions {
  /** Called after each row of a long file. */
  onProgress?: (done: number, total: number) => void;
}

/** Files above this size are not read at all. */
export const CSV_MAX_BYTES = 32 * 1024 * 1024;

function refusal(text: UiText): CsvImportResult {
  return { success: 0, skipped: 0, errors: [text], notes: [], refused: true };
}

export type CsvReadOutcome = { parsed: CsvParsed } | { refused: CsvImportResult } | null;

/**
 * Lets the user pick a file and reads it into mapped rows; null when the
 * dialog or the header question was cancelled, a refusal for a file that
 * cannot be read as the kind.
 */
export async function readCsvFile(kind: CsvImportKind, confirmHeaders?: ConfirmHeaders): Promise<CsvReadOutcome> {
  const picked = await open({ multiple: false, filters: [{ name: 'CSV', extensions: ['csv'] }] });
  const path = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (path === null) return null;
  const info = await stat(path);
  if (info.size > CSV_MAX_BYTES) {
    return { refused: refusal(ui`CSVファイルが大きすぎるため、読み込んでいません（${formatBytes(info.size)}。上限 32 MB）。分けて保存し直してください。`) };
  }
  const bytes = await readFile(path);
  let parsed: CsvParsed;
  try {
    parsed = parseCsvCandidates(decodeCsvCandidates(bytes), kind);
  } catch (e) {
    if (e instanceof CsvRefusal) return { refused: refusal(e.text) };
    throw e;
  }
  if (!parsed.rows.some((r) => !r.allEmpty)) return { refused: refusal(wording(NO_DATA_MESSAGE)) };
  if (parsed.notices.length > 0) {
    if (!confirmHeaders || !(await confirmHeaders(parsed.notices))) return null;
  }
  return { parsed };
}

/** Reads, confirms and saves the "import" copy; then hands the rows to `insertRows`. */
async function runImport(
  kind: CsvImportKind,
  confirmHeaders: ConfirmHeaders | undefined,
  options: CsvImportOptions,
  insertRows: (parsed: CsvParsed, result: CsvImportResult, progress: () => void) => Promise<void>,
): Promise<CsvImportResult | null> {
  const outcome = await readCsvFile(kind, confirmHeaders);
  if (outcome === null) return null;
  if ('refused' in outcome) return outcome.refused;
  try {
    await saveBackupNow('import');
  } catch (e) {
    return refusal(ui`取り込む前の控え（自動バックアップ）を保存できなかったため、取り込んでいません（${describeError(e)}）`);
  }
  const result: CsvImportResult = { success: 0, skipped: 0, errors: [], notes: [] };
  const total = outcome.parsed.rows.length;
  let done = 0;
  await insertRows(outcome.parsed, result, () => {
    done++;
    options.onProgress?.(done, total);
  });
  return result;
}

/** Rows that cannot be imported as they stand: empty (skipped) or too wide (error). */
function screenRow(row: CsvRow, result: CsvImportResult): boolean {
  if (row.allEmpty) {
    result.skipped++;
    return false;
  }
  const wide = tooWideError(row);
  if (wide) {
    result.errors.push(wide);
    return false;
  }
  return true;
}

function cell(row: CsvRow, index: number): string {
  return row.cells[index] ?? '';
}

function lacksColumns(row: CsvRow, count: number): boolean {
  return row.cells.slice(0, count).some((c) => c === undefined);
}

function note(result: CsvImportResult, text: UiText | null): void {
  if (text) result.notes.push(text);
}

/** Imports companies; a company with exactly the same name is skipped. */
export async function importCompaniesCsv(confirmHeaders?: ConfirmHeaders, options: CsvImportOptions = {}): Promise<CsvImportResult | null> {
  return await runImport('companies', confirmHeaders, options, async (parsed, result, progress) => {
    const db = await getDb();
    const names = new Set((await db.select<{ company_name: string }>('SELECT company_name FROM companies')).map((r) => r.company_name));
    for (const row of parsed.rows) {
      progress();
      if (!screenRow(row, result)) continue;
      const name = cell(row, 0);
      if (lacksColumns(row, 2) || name === '' || names.has(name)) {
        result.skipped++;
        continue;
      }
      const values = COMPANY_CSV_HEADERS.map((_, i) => cell(row, i));
      const expiry = readCsvDate(row.cells[8], row.line, '許可期限', true);
      values[8] = expiry.value;
      const ccus = readCcusIdCell(row.cells[13], row.line, 'CCUS事業者ID');
      values[13] = ccus.value;
      try {
        await db.execute(
          `INSERT INTO companies (company_name, representative, postal_code, address, phone, fax, license_number, license_type, license_expiry, insurance_number, social_insurance_number, retirement_fund_number, fiscal_month, ccus_jigyousha_id) VALUES (${values.map((_, i) => `$${i + 1}`).join(', ')})`,
          values,
        );
        names.add(name);
        result.success++;
        note(result, expiry.note);
        note(result, ccus.note);
      } catch (e) {
        result.errors.push(ui`行${row.line}: ${describeError(e)}`);
      }
    }
  });
}

interface KnownWorker {
  id: number;
  company_id: number | null;
  last_name: string;
  first_name: string;
  birth_date: string | null;
  company_name: string | null;
}

/** A birth date as compared: normalised, or the trimmed text when unreadable. */
function birthKey(value: string | null | undefined): string {
  return normalizeDate(value ?? '') ?? (value ?? '').trim();
}

/**
 * A row's birth date as compared: what the import stores for it. A date that
 * cannot be read is stored blank, so it is matched as a blank: importing the
 * same file again finds the worker it added the first time.
 */
function importedBirthKey(raw: string): string {
  return normalizeDate(raw.trim()) ?? '';
}

function employerKey(value: string | null | undefined): string {
  return (value ?? '').normalize('NFKC').replace(/\s+/gu, '');
}

const col = (name: (typeof WORKER_COLUMN_ORDER)[number]) => WORKER_COLUMN_ORDER.indexOf(name);

/** Imports workers; the employer is found by exact name or created without representative. */
export async function importWorkersCsv(confirmHeaders?: ConfirmHeaders, options: CsvImportOptions = {}): Promise<CsvImportResult | null> {
  return await runImport('workers', confirmHeaders, options, async (parsed, result, progress) => {
    const db = await getDb();
    const companies = new Map<string, number[]>();
    for (const c of await db.select<{ id: number; company_name: string }>('SELECT id, company_name FROM companies')) {
      companies.set(c.company_name, [...(companies.get(c.company_name) ?? []), c.id]);
    }
    const known = await db.select<KnownWorker>('SELECT id, company_id, last_name, first_name, birth_date FROM workers');
    const present = new Set(known.map((w) => JSON.stringify([w.last_name, w.first_name, birthKey(w.birth_date), w.company_id])));
    const hasInsurance = parsed.present.has(col('employment_insurance'));
    for (const row of parsed.rows) {
      progress();
      if (!screenRow(row, result)) continue;
      const last = cell(row, 0);
      const first = cell(row, 1);
      if (lacksColumns(row, 6) || last === '' || first === '') {
        result.skipped++;
        continue;
      }
      const line = row.line;
      const companyName = cell(row, col('company_name'));
      const ids = companies.get(companyName) ?? [];
      if (ids.length > 1) {
        result.errors.push(
          ui`行${line}: 同じ名前の会社「${companyName}」が${ids.length}社あるため、どの会社の作業員か決められず取り込んでいません。会社マスタで重複を確かめてください`,
        );
        continue;
      }
      const rowNotes: UiText[] = [];
      let companyId: number | null = ids[0] ?? null;
      const rawBirth = cell(row, col('birth_date'));
      if (companyId !== null && present.has(JSON.stringify([last, first, importedBirthKey(rawBirth), companyId]))) {
        result.skipped++;
        continue;
      }
      if (companyId === null && companyName !== '') {
        try {
          const created = await db.execute("INSERT INTO companies (company_name, representative) VALUES ($1, '')", [companyName]);
          companyId = created.lastInsertId;
          companies.set(companyName, [companyId]);
          result.notes.push(ui`行${line}: 会社「${companyName}」を代表者名なしで自動作成しました。後で会社マスタから補完してください。`);
        } catch {
          companyId = null;
        }
      }
      if (companyId === null) {
        result.errors.push(ui`行${line}: 会社「${companyName}」が見つかりません`);
        continue;
      }
      const birth = readCsvDate(rawBirth, line, '生年月日', false);
      const health = readCsvDate(row.cells[col('health_check_date')], line, '健康診断日', true);
      const ccusExpiry = readCsvDate(row.cells[col('ccus_expiry')], line, 'CCUSカード有効期限', true);
      const retired = readCsvDate(row.cells[col('retired_at')], line, '退職日', true);
      const ccusId = readCcusIdCell(row.cells[col('ccus_id')], line, 'CCUS技能者ID');
      let employment = 1;
      if (hasInsurance) {
        const raw = cell(row, col('employment_insurance'));
        const yes = parseYesNo(raw);
        if (yes === null) rowNotes.push(ui`行${line}: 雇用保険が空欄のため「あり」で取り込みました`);
        else if (yes === 'unreadable') rowNotes.push(ui`行${line}: 雇用保険「${raw}」を読めないため「あり」で取り込みました（あり／なし で書いてください）`);
        else employment = yes ? 1 : 0;
      }
      const fund = (name: 'kentaikyo' | 'chutaikyo', label: string): number => {
        const raw = cell(row, col(name));
        const yes = parseYesNo(raw);
        if (yes === 'unreadable') {
          rowNotes.push(ui`行${line}: ${label}「${raw}」を読めないため「無」で取り込みました（有／無 で書いてください）`);
          return 0;
        }
        return yes ? 1 : 0;
      };
      const kentaikyo = fund('kentaikyo', '建退共');
      const chutaikyo = fund('chutaikyo', '中退共');
      try {
        await createWorker({
          company_id: companyId,
          last_name: last,
          first_name: first,
          last_name_kana: cell(row, col('last_name_kana')),
          first_name_kana: cell(row, col('first_name_kana')),
          birth_date: birth.value,
          gender: cell(row, col('gender')),
          postal_code: cell(row, col('postal_code')),
          address: cell(row, col('address')),
          phone: cell(row, col('phone')),
          blood_type: cell(row, col('blood_type')),
          emergency_contact: cell(row, col('emergency_contact')),
          emergency_phone: cell(row, col('emergency_phone')),
          health_check_date: health.value,
          health_insurance_type: cell(row, col('health_insurance_type')),
          pension_type: cell(row, col('pension_type')),
          employment_insurance: employment,
          insurance_exempt_reason: cell(row, col('insurance_exempt_reason')),
          occupation: cell(row, col('occupation')),
          ccus_id: ccusId.value,
          ccus_level: cell(row, col('ccus_level')),
          ccus_expiry: ccusExpiry.value,
          experience_years: cell(row, col('experience_years')),
          kentaikyo,
          chutaikyo,
          retired_at: retired.value,
        });
        present.add(JSON.stringify([last, first, importedBirthKey(rawBirth), companyId]));
        result.success++;
        for (const n of [birth.note, health.note, ccusExpiry.note, retired.note, ccusId.note, ...rowNotes]) note(result, n);
      } catch (e) {
        result.errors.push(ui`行${line}: ${describeError(e)}`);
      }
    }
    if (!hasInsurance && result.success > 0) {
      result.notes.push(ui`雇用保険の列が無い CSV のため、全員「あり」で取り込みました。違う人は作業員の編集で直してください`);
    }
  });
}

export type WorkerMatch = { worker: KnownWorker } | { error: string };

/**
 * The one worker a qualification row names: same family and given name, then
 * (when given) the same birth date, then (when given) the same employer. A
 * "not found" names the step that emptied the list.
 */
export function findWorkerForQualification(workers: readonly KnownWorker[], last: string, first: string, birth: string, company: string): WorkerMatch {
  const name = `${last} ${first}`;
  let found = workers.filter((w) => w.last_name === last && w.first_name === first);
  if (found.length === 0) return { error: `作業員「${name}」が見つかりません` };
  const birthGiven = birth.trim() !== '';
  const companyGiven = company.trim() !== '';
  if (birthGiven) {
    found = found.filter((w) => birthKey(w.birth_date) === birthKey(birth));
    if (found.length === 0) return { error: `作業員「${name}」（生年月日 ${birth.trim()}）が見つかりません` };
  }
  if (companyGiven) {
    found = found.filter((w) => employerKey(w.company_name) === employerKey(company));
    if (found.length === 0) return { error: `作業員「${name}」（所属会社 ${company.trim()}）が見つかりません` };
  }
  if (found.length > 1) {
    return {
      error:
        birthGiven && companyGiven
          ? `同じ氏名・生年月日・所属会社の作業員「${name}」が${found.length}人いるため、取り込んでいません。作業員の一覧で重複を確かめてください`
          : `同じ氏名の作業員「${name}」が${found.length}人いるため、どの人の資格か決められず取り込んでいません。「生年月日」か「所属会社」の列に書いてください`,
    };
  }
  return { worker: found[0] };
}

/** Imports qualifications; one the worker already has under the same name is skipped. */
export async function importQualificationsCsv(confirmHeaders?: ConfirmHeaders, options: CsvImportOptions = {}): Promise<CsvImportResult | null> {
  return await runImport('qualifications', confirmHeaders, options, async (parsed, result, progress) => {
    const db = await getDb();
    const workers = await db.select<KnownWorker>(
      'SELECT w.id, w.company_id, w.last_name, w.first_name, w.birth_date, c.company_name FROM workers w LEFT JOIN companies c ON c.id = w.company_id',
    );
    const existing = new Set(
      (await db.select<{ worker_id: number; qualification_name: string }>('SELECT worker_id, qualification_name FROM qualifications')).map((q) =>
        JSON.stringify([q.worker_id, q.qualification_name]),
      ),
    );
    for (const row of parsed.rows) {
      progress();
      if (!screenRow(row, result)) continue;
      const last = cell(row, 0);
      const qualification = cell(row, 2);
      if (lacksColumns(row, 3) || last === '' || qualification === '') {
        result.skipped++;
        continue;
      }
      const match = findWorkerForQualification(workers, last, cell(row, 1), cell(row, 7), cell(row, 8));
      if ('error' in match) {
        result.errors.push(ui`行${row.line}: ${match.error}`);
        continue;
      }
      const key = JSON.stringify([match.worker.id, qualification]);
      if (existing.has(key)) {
        result.skipped++;
        continue;
      }
      const acquired = readCsvDate(row.cells[4], row.line, '取得日', false);
      const expiry = readCsvDate(row.cells[5], row.line, '有効期限', true);
      try {
        await createQualification({
          worker_id: match.worker.id,
          qualification_name: qualification,
          qualification_type: cell(row, 3),
          acquired_date: acquired.value,
          expiry_date: expiry.value,
          certificate_number: cell(row, 6),
        });
        existing.add(key);
        result.success++;
        note(result, acquired.note);
        note(result, expiry.note);
      } catch (e) {
        result.errors.push(ui`行${row.line}: ${describeError(e)}`);
      }
    }
  });
}
