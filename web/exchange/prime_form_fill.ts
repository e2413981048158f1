// Filling a copy of another prime contractor's workbook with a company's
// registered data. The original stays as it was: sheets that are not forms to
// fill, or not asked of this company, are left out of the copy; every cell the
// engine could not or would not write is reported as a note, so the clerk can
// finish the book in Excel before it goes back to the prime.
import type ExcelJS from 'exceljs';
import { cellText } from '../data/cells';
import { COMPANY_FIELD_SPECS, type KnownForm } from '../rules/known_forms';
import { checklistChoiceFor, isKnownFormFor } from './external_checklist';
import type { ExternalChecklistRow } from './external_types';
import { finishWorkbook } from './finish_workbook';
import { basisProblems, sheetShape, validFormBases } from './form_bases';
import { readWithBasis } from './form_basis_read';
import { isFormulaCell, labelExtent, labelMatches, mergeRange, parseAddress, sheetCells } from './form_cells';
import { extractFormRecords } from './form_extract';
import { formPositionMap } from './form_identify';
import type { AgePolicy, FormBasis, FormField } from './form_types';
import { readCellField, yearsBetween } from './form_values';
import type { Fields, SubmissionPackage } from './package';
import { copySheetName, copyWorksheet } from './sheet_copy';
import { loadWorkbook } from './workbook_load';

export type FillMode = 'filled' | 'common' | 'blank';

/** A cell the engine left for the clerk. */
export interface UnwrittenNote {
  sheet: string;
  field: string;
  reason: string;
}

/** The project's common data, written on every form. */
export interface FillContext {
  project_name: string;
  prime_name: string;
  first_company_name: string;
  project_start_date: string;
  project_end_date: string;
}

export type FillRecord = Record<string, string | number>;

export interface FillOptions {
  pkg: SubmissionPackage;
  tier: number;
  companyId: number | null;
  parentName: string;
  /** The project's external checklist rows. */
  checklist: readonly ExternalChecklistRow[];
  bases: readonly FormBasis[];
  agePolicy: AgePolicy | null;
  context: FillContext;
  mode: FillMode;
  /** "YYYY-MM-DD". */
  today: string;
  /** Records read from forms returned earlier, by form id. */
  additionalRecords: Readonly<Record<string, readonly FillRecord[]>>;
}

export interface FillResult {
  bytes: Uint8Array | null;
  /** Cells written with a value. */
  written: number;
  addedSheets: string[];
  omittedForms: string[];
  unwritten: UnwrittenNote[];
}

export const NO_CHECKLIST = '先に元請の提出書類一覧を登録してください';
export const FILLED_FORM_REFUSED = '記入済みの様式は下位会社へ回付できません。元請から届いた未記入の原本を選ぶか、Calverondの入力用シートを使ってください';
export const READ_ONLY_FORM = '読取対応の様式です。自動記入には対応していないため、元の様式に記入してください';
export const UNKNOWN_SHEET_FIELD = '不明な様式';
export const UNKNOWN_SHEET = '対応する様式定義がなく、記入内容を確認できないため出力から除外しました';
export const NO_POSITIONS = '記入位置がないため自動記入できません';
export const NO_REPORTER_SLOTS = '報告会社の明細欄がないため、続きのシートを作れません';
export const SPLIT_DATE = '分割された日付欄は元の年月日欄に記入してください';
export const FORMULA_KEPT = '計算式があるため自動上書きしません';
export const OWNER_UNDECIDED = '対象の再下請先・記入主体を一意に確定できないため、自動記入しません';
export const NO_VALUE_FOR_OWNER = '対象の会社に対応する登録値がありません。原本の値を変えず確認事項に残します';
export const ORIGINAL_KEPT = 'Calverondに登録値がないため、原本の記載を残しました。内容を確認してください';
export const NO_VALUE_FOR_SLOT = '対象会社の登録値がありません。手入力で確認してください';
export const NO_CELL_FOR_VALUE = '様式定義に対応する記入欄がありません';
export const NO_PROJECT_DATA = 'この工事の登録データがありません。該当なしとして空で返すか確認してください';
export const CHECKLIST_NOTE_SHEET = '提出書類一覧';
export const CHECKLIST_NOTE_FIELD = '必要区分';
export const UNDETERMINED_ROWS = '必要区分が未確定の書類は出力していません。チェック表で必要・不要を確定してください';

const BASIS_SEVERAL = '同じ形の基準が複数あります。使う版を一つにしてください';
const NEVER_WRITTEN = new Set(['child', 'unknown', 'reviewer']);
const SKIPPED_KEYS = new Set(['age', 'document_date']);
/** Record keys that only make up the name; the joined name is what a form shows. */
const NAME_PARTS = new Set(['last_name', 'first_name', 'last_name_kana', 'first_name_kana']);
const NAME_KEYS = new Set(['company_name', 'prime_name']);
const ROLE_FORMS = new Set(['safety_officer', 'employment_manager', 'safety_promoter', 'work_chief']);
const CONTRACT_AMOUNT = COMPANY_FIELD_SPECS.find((s) => s.key === 'contract_amount');

type Owner = NonNullable<FormField['owner']>;

/** Where one field of a form is written. */
interface Position {
  address: string;
  key: string;
  label: string;
  owner?: Owner;
  section?: string;
  derived?: boolean;
  splitDate?: boolean;
}

interface SheetPositions {
  context: Position[];
  slots: Position[][];
  warnings: string[];
}

class Notes {
  readonly list: UnwrittenNote[] = [];
  private readonly seen = new Set<string>();
  add(sheet: string, field: string, reason: string): void {
    const key = JSON.stringify([sheet, field, reason]);
    if (this.seen.has(key)) return;
    this.seen.add(key);
    this.list.push({ sheet, field, reason });
  }
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

function joined(a: unknown, b: unknown): string {
  return [text(a).trim(), text(b).trim()].filter((t) => t !== '').join(' ');
}

function masterAt(sheet: ExcelJS.Worksheet, address: string): ExcelJS.Cell | null {
  const at = parseAddress(address);
  if (!at) return null;
  const cell = sheet.getCell(at.row, at.col);
  return cell.isMerged ? cell.master : cell;
}

function fromField(f: FormField): Position {
  return { address: f.address, key: f.key, label: f.label, owner: f.owner, section: f.section, derived: f.derived, splitDate: f.splitDate };
}

/** The complete confirmed bases of this form and sheet shape, one per distinct reading. */
function completeBases(sheet: ExcelJS.Worksheet, profile: KnownForm, bases: readonly FormBasis[]): FormBasis[] {
  const distinct = new Map<string, FormBasis>();
  for (const b of validFormBases(bases)) {
    if (b.form !== profile.id) continue;
    const fields = Array.isArray(b.fields) ? b.fields : [];
    if (
      b.shape !==
      sheetShape(
        sheet,
        fields.map((f) => f.address),
      )
    )
      continue;
    if (basisProblems(b).length > 0) continue;
    distinct.set(JSON.stringify([b.fields, b.agePolicy ?? null]), b);
  }
  return [...distinct.values()];
}

/**
 * The cells of a sheet's fields: from a complete confirmed basis of its shape
 * (every field but the excluded ones, so that cells of other owners are
 * reported), else from the automatic reading corrected by partial bases.
 */
function sheetPositions(sheet: ExcelJS.Worksheet, profile: KnownForm, bases: readonly FormBasis[], today: string): SheetPositions {
  const complete = completeBases(sheet, profile, bases);
  if (complete.length > 1) return { context: [], slots: [], warnings: [BASIS_SEVERAL] };
  if (complete.length === 1) {
    const out: SheetPositions = { context: [], slots: [], warnings: [] };
    const groups = new Map<number, Position[]>();
    for (const f of complete[0].fields) {
      if (f.requirement === 'excluded') continue;
      const cell = masterAt(sheet, f.address);
      if (!cell) continue;
      const read = readCellField({ key: f.key, labels: [f.label], required: false }, cell, sheet.columnCount, today);
      const p: Position = { address: cell.address, key: f.key, label: f.label, owner: f.owner, section: f.section, splitDate: read.splitDate };
      if (f.group === -1) out.context.push(p);
      else groups.set(f.group, [...(groups.get(f.group) ?? []), p]);
    }
    out.slots = [...groups.keys()].sort((a, b) => a - b).map((g) => groups.get(g) ?? []);
    return out;
  }
  const read = readWithBasis(sheet, profile, bases, today);
  return { context: read.context.map(fromField), slots: read.slots.map((s) => s.map(fromField)), warnings: read.warnings };
}

function isReportingSlot(slot: readonly Position[]): boolean {
  return slot.some((p) => p.owner === undefined || p.owner === 'reporter');
}

function fieldName(p: Position): string {
  return p.section ? `${p.section}／${p.label}` : p.label;
}

/** Whether any form sheet of the book already holds a record (example rows aside). */
function holdsRecords(sheet: ExcelJS.Worksheet, profile: KnownForm, today: string): boolean {
  const read = extractFormRecords(sheet, profile, today);
  return read.slots.some((slot) => slot.some((f) => !f.derived && !f.example && text(f.value).trim() !== ''));
}

/** Clears the amount beside every contract-amount label. */
function clearContractAmounts(sheet: ExcelJS.Worksheet): void {
  if (!CONTRACT_AMOUNT) return;
  for (const cell of sheetCells(sheet)) {
    if (!labelMatches(cell, CONTRACT_AMOUNT)) continue;
    const range = labelExtent(cell, CONTRACT_AMOUNT) ?? mergeRange(cell);
    const beside = sheet.getCell(range.row, range.right + 1);
    const target = beside.isMerged ? beside.master : beside;
    if (labelMatches(target, CONTRACT_AMOUNT)) continue;
    target.value = null;
  }
}

function removeComments(sheet: ExcelJS.Worksheet): void {
  sheet.eachRow({ includeEmpty: false }, (row) => {
    row.eachCell({ includeEmpty: true }, (cell) => {
      // ExcelJS has no call that removes a note; its writer emits one only while this is set.
      const inner = cell as unknown as { _comment?: unknown };
      if (inner._comment !== undefined) inner._comment = undefined;
    });
  });
}

/** The workers whose age on the policy date falls under the report's bounds. */
function ageRecords(pkg: SubmissionPackage, policy: AgePolicy | null, today: string): FillRecord[] {
  if (!policy) return [];
  const on = policy.on || today;
  const out: FillRecord[] = [];
  for (const w of pkg.workers) {
    const birth = text(w.worker.birth_date);
    if (!/^\d{4}-\d{2}-\d{2}$/u.test(birth)) continue;
    const age = yearsBetween(birth, on);
    if (age < policy.under || age >= policy.atLeast) {
      out.push({ name: joined(w.worker.last_name, w.worker.first_name), birth_date: birth, occupation: text(w.worker.occupation), age });
    }
  }
  return out;
}

function plain(fields: Fields | null | undefined): FillRecord {
  const out: FillRecord = {};
  for (const [k, v] of Object.entries(fields ?? {})) out[k] = typeof v === 'number' ? v : typeof v === 'boolean' ? (v ? 1 : 0) : v;
  return out;
}

/** The records a form of this kind is filled with, in mode "filled". */
export function formRecords(
  profile: KnownForm,
  options: Pick<FillOptions, 'pkg' | 'tier' | 'parentName' | 'agePolicy' | 'today' | 'additionalRecords'>,
): FillRecord[] {
  const { pkg } = options;
  const extra = options.additionalRecords[profile.id] ?? [];
  const person = (w: SubmissionPackage['workers'][number]) => ({
    name: joined(w.worker.last_name, w.worker.first_name),
    birth_date: text(w.worker.birth_date),
  });
  if (profile.kind === 'worker') {
    return pkg.workers.map((w) => ({
      ...plain(w.worker),
      name: joined(w.worker.last_name, w.worker.first_name),
      kana: joined(w.worker.last_name_kana, w.worker.first_name_kana),
      qualification_name: w.qualifications
        .map((q) => text(q.qualification_name).trim())
        .filter((q) => q !== '')
        .join('、'),
    }));
  }
  if (profile.id === 'retirement') return [...extra];
  if (profile.kind === 'company') {
    return [{ ...plain(pkg.company), ...plain(pkg.assignment), tier: `${options.tier}次`, parent_company_name: options.parentName }];
  }
  if (profile.kind === 'machine') return pkg.machines.map(plain);
  if (profile.kind === 'vehicle') return pkg.site_records.vehicles.map(plain);
  if (profile.kind === 'chemical') return pkg.site_records.chemicals.map(plain);
  if (profile.kind === 'fire') return pkg.site_records.fire_permits.map(plain);
  if (profile.kind === 'qualification') return pkg.workers.flatMap((w) => w.qualifications.map((q) => ({ ...plain(q), ...person(w) })));
  if (profile.kind === 'foreign') return pkg.workers.flatMap((w) => (w.foreign ? [{ ...plain(w.foreign), ...person(w) }] : []));
  if (profile.id === 'age') return ageRecords(pkg, options.agePolicy, options.today);
  if (extra.length > 0) return [...extra];
  if (ROLE_FORMS.has(profile.id)) {
    const assigned = text(pkg.assignment?.[profile.id]).trim();
    const name = assigned || (profile.id === 'employment_manager' ? text(pkg.company.employment_manager).trim() : '');
    return name === '' ? [] : [{ name }];
  }
  return [];
}

interface Writer {
  notes: Notes;
  written: number;
}

/** Writes one cell, or notes why not. */
function writeCell(sheet: ExcelJS.Worksheet, p: Position, value: string | number | undefined, w: Writer): void {
  if (p.derived || SKIPPED_KEYS.has(p.key)) return;
  const cell = masterAt(sheet, p.address);
  if (!cell) return;
  const filled = value !== undefined && text(value).trim() !== '';
  if (p.splitDate) {
    if (filled) w.notes.add(sheet.name, fieldName(p), SPLIT_DATE);
    return;
  }
  if (isFormulaCell(cell)) {
    if (filled) w.notes.add(sheet.name, fieldName(p), FORMULA_KEPT);
    return;
  }
  if (!filled) {
    cell.value = null;
    return;
  }
  cell.value = typeof value === 'number' ? value : text(value);
  w.written++;
}

function ownerValue(p: Position, options: FillOptions): string | undefined {
  if (p.owner === 'parent') return p.key === 'company_name' || p.key === 'parent_company_name' ? options.parentName : undefined;
  if (p.owner === 'prime') return NAME_KEYS.has(p.key) ? options.context.prime_name : undefined;
  return undefined;
}

/** The values of the sheet-level cells in this mode. */
function commonValues(options: FillOptions): Record<string, string> {
  if (options.mode === 'blank') return {};
  const values: Record<string, string> = { ...options.context };
  if (options.mode === 'filled') {
    values.company_name = text(options.pkg.company.company_name);
    values.ccus_jigyousha_id = text(options.pkg.company.ccus_jigyousha_id);
    values.tier = `${options.tier}次`;
    values.parent_company_name = options.parentName;
  }
  return values;
}

function writeCommon(sheet: ExcelJS.Worksheet, positions: readonly Position[], options: FillOptions, w: Writer): void {
  const values = commonValues(options);
  for (const p of positions) {
    if (options.mode !== 'filled' && p.owner !== undefined && p.owner !== 'common') continue;
    if (p.owner && NEVER_WRITTEN.has(p.owner)) {
      w.notes.add(sheet.name, fieldName(p), OWNER_UNDECIDED);
      continue;
    }
    const byOwner = p.owner === 'parent' || p.owner === 'prime';
    const value = byOwner ? ownerValue(p, options) : values[p.key];
    if (value === undefined && p.owner !== undefined && p.owner !== 'reporter' && p.owner !== 'common') {
      w.notes.add(sheet.name, fieldName(p), NO_VALUE_FOR_OWNER);
      continue;
    }
    if (value !== undefined && value.trim() === '' && (byOwner || p.key in values)) {
      const cell = masterAt(sheet, p.address);
      if (cell && !p.derived && cellText(cell.value) !== '') w.notes.add(sheet.name, fieldName(p), ORIGINAL_KEPT);
      continue;
    }
    writeCell(sheet, p, value, w);
  }
}

function writeSlot(sheet: ExcelJS.Worksheet, slot: readonly Position[], record: FillRecord | null, options: FillOptions, w: Writer): void {
  for (const p of slot) {
    if (p.owner && NEVER_WRITTEN.has(p.owner)) {
      w.notes.add(sheet.name, fieldName(p), OWNER_UNDECIDED);
      continue;
    }
    if (options.mode !== 'filled') {
      writeCell(sheet, p, undefined, w);
      continue;
    }
    if (p.owner === 'parent' || p.owner === 'prime') {
      const value = ownerValue(p, options);
      if (value === undefined || value.trim() === '') w.notes.add(sheet.name, fieldName(p), NO_VALUE_FOR_SLOT);
      else writeCell(sheet, p, value, w);
      continue;
    }
    writeCell(sheet, p, record ? record[p.key] : undefined, w);
  }
}

/** Values of a record that no cell of the slot nor of the sheet's common cells takes. */
function noteUnplaced(
  sheet: ExcelJS.Worksheet,
  profile: KnownForm,
  slot: readonly Position[],
  common: readonly Position[],
  record: FillRecord,
  w: Writer,
): void {
  const placed = new Set([...slot, ...common].map((p) => p.key));
  for (const spec of profile.fields) {
    if (NAME_PARTS.has(spec.key) || placed.has(spec.key)) continue;
    if (text(record[spec.key]).trim() === '') continue;
    w.notes.add(sheet.name, spec.labels[0] ?? spec.key, NO_CELL_FOR_VALUE);
  }
}

interface Group {
  profile: KnownForm;
  sheets: ExcelJS.Worksheet[];
}

/** Whether some checklist row asks this company for the form. */
function required(profile: KnownForm, options: FillOptions): boolean {
  return options.checklist.some((row) => checklistChoiceFor(row, options.tier, options.companyId) === true && isKnownFormFor(row, profile.id));
}

/** Removes a sheet and the workbook names that point into it. */
function removeSheet(workbook: ExcelJS.Workbook, sheet: ExcelJS.Worksheet): void {
  const name = sheet.name;
  workbook.removeWorksheet(sheet.id);
  const names = workbook.definedNames as unknown as { model: { name: string; ranges: string[] }[] };
  const quoted = `'${name.replace(/'/gu, "''")}'!`;
  const plainRef = `${name}!`;
  names.model = names.model
    .map((n) => ({ ...n, ranges: n.ranges.filter((r) => !r.startsWith(quoted) && !r.startsWith(plainRef)) }))
    .filter((n) => n.ranges.length > 0);
}

/** Fills a copy of the workbook for one company. */
export async function fillPrimeForm(bytes: Uint8Array | ArrayBuffer, options: FillOptions): Promise<FillResult> {
  if (options.checklist.length === 0) throw new Error(NO_CHECKLIST);
  const workbook = await loadWorkbook(bytes);
  const sheets = [...workbook.worksheets];
  const ids = formPositionMap(sheets);
  const w: Writer = { notes: new Notes(), written: 0 };
  const omitted: string[] = [];
  if (options.mode !== 'filled') {
    const filled = sheets.some((s, i) => {
      const p = ids[i].profile;
      return p !== undefined && !ids[i].reference && p.kind !== 'checklist' && p.kind !== 'document' && holdsRecords(s, p, options.today);
    });
    if (filled) throw new Error(FILLED_FORM_REFUSED);
  }
  const groups: Group[] = [];
  for (const [i, sheet] of sheets.entries()) {
    const id = ids[i];
    const profile = id.profile;
    if (id.reference) {
      removeSheet(workbook, sheet);
      continue;
    }
    if (!profile) {
      w.notes.add(sheet.name, UNKNOWN_SHEET_FIELD, UNKNOWN_SHEET);
      removeSheet(workbook, sheet);
      continue;
    }
    if (profile.kind === 'checklist') {
      removeSheet(workbook, sheet);
      continue;
    }
    if (profile.kind === 'document') {
      w.notes.add(sheet.name, profile.title, READ_ONLY_FORM);
      removeSheet(workbook, sheet);
      continue;
    }
    if (!required(profile, options)) {
      if (!omitted.includes(profile.title)) omitted.push(profile.title);
      removeSheet(workbook, sheet);
      continue;
    }
    if (options.mode !== 'filled') {
      clearContractAmounts(sheet);
      removeComments(sheet);
    }
    const group = groups.find((g) => g.profile.id === profile.id);
    if (group) group.sheets.push(sheet);
    else groups.push({ profile, sheets: [sheet] });
  }
  if (options.checklist.some((row) => checklistChoiceFor(row, options.tier, options.companyId) === null)) {
    w.notes.add(CHECKLIST_NOTE_SHEET, CHECKLIST_NOTE_FIELD, UNDETERMINED_ROWS);
  }
  if (groups.length === 0) return { bytes: null, written: 0, addedSheets: [], omittedForms: omitted, unwritten: w.notes.list };

  const added: string[] = [];
  for (const group of groups) fillGroup(workbook, group, options, w, added);
  return { bytes: await finishWorkbook(workbook), written: w.written, addedSheets: added, omittedForms: omitted, unwritten: w.notes.list };
}

function fillGroup(workbook: ExcelJS.Workbook, group: Group, options: FillOptions, w: Writer, added: string[]): void {
  const { profile } = group;
  const first = group.sheets[0];
  const records = options.mode === 'filled' ? formRecords(profile, options) : [];
  const pages = group.sheets.map((sheet) => ({ sheet, positions: sheetPositions(sheet, profile, options.bases, options.today) }));
  for (const page of pages) for (const warning of page.positions.warnings) w.notes.add(page.sheet.name, profile.title, warning);
  const firstPositions = pages[0].positions;
  const noSlots = pages.every((p) => p.positions.slots.length === 0);
  if (noSlots) w.notes.add(first.name, profile.title, NO_POSITIONS);
  const perFirst = firstPositions.slots.filter(isReportingSlot).length;
  let capacity = pages.reduce((n, p) => n + p.positions.slots.filter(isReportingSlot).length, 0);
  if (records.length > capacity && !noSlots) {
    if (perFirst === 0) w.notes.add(first.name, profile.title, NO_REPORTER_SLOTS);
    else {
      // Copies are made from the first sheet as the prime sent it, before anything is written on it.
      while (capacity < records.length) {
        const name = copySheetName(
          first.name,
          workbook.worksheets.map((s) => s.name),
        );
        const copy = copyWorksheet(workbook, first, name);
        added.push(name);
        pages.push({ sheet: copy, positions: firstPositions });
        capacity += perFirst;
      }
    }
  }
  let next = 0;
  for (const { sheet, positions } of pages) {
    writeCommon(sheet, positions.context, options, w);
    for (const slot of positions.slots) {
      const reporting = isReportingSlot(slot);
      const record = reporting && next < records.length ? records[next++] : null;
      writeSlot(sheet, slot, record, options, w);
      if (record) noteUnplaced(sheet, profile, slot, positions.context, record, w);
    }
  }
  if (options.mode === 'filled' && records.length === 0) w.notes.add(first.name, profile.title, NO_PROJECT_DATA);
}
