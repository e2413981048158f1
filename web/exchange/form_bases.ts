/**
 * Field bases: readings of a sheet shape that a user confirmed cell by cell.
 * Their shape, their problems, merging stored and incoming bases, and the age
 * policy of the age-report form.
 */
import type ExcelJS from 'exceljs';
import { FORM_HEADER_FIELDS, KNOWN_FORMS } from '../rules/known_forms';
import { labelKey } from '../data/cells';
import { isFormulaCell, parseAddress, sheetCells } from './form_cells';
import type { AgePolicy, FormBasis } from './form_types';

const AGE_FORM_ID = 'age';

const OWNERS = new Set(['reporter', 'parent', 'prime', 'child', 'reviewer', 'common']);
const REQUIREMENTS = new Set(['required', 'optional', 'excluded']);

const HEADINGS: ReadonlySet<string> = new Set(
  [...FORM_HEADER_FIELDS.flatMap((f) => f.labels), ...KNOWN_FORMS.flatMap((f) => [f.title, ...f.titles, ...f.fields.flatMap((s) => s.labels)])].map((t) =>
    labelKey(t),
  ),
);

function sortedMerges(sheet: ExcelJS.Worksheet): string[] {
  const merges = (sheet.model as { merges?: unknown }).merges;
  return Array.isArray(merges) ? merges.map(String).sort() : [];
}

/** JSON text of the sheet's size, merges and heading cells, leaving out the given addresses. */
export function sheetShape(sheet: ExcelJS.Worksheet, leaveOut: Iterable<string> = []): string {
  const skip = new Set(leaveOut);
  const headings: [string, string][] = [];
  for (const cell of sheetCells(sheet)) {
    if (skip.has(cell.address)) continue;
    const text = labelKey(cell.value);
    if (text !== '' && HEADINGS.has(text)) headings.push([cell.address, text]);
  }
  return JSON.stringify({ rows: sheet.rowCount, columns: sheet.columnCount, merges: sortedMerges(sheet), headings });
}

function isDateText(text: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const d = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
  return d.getUTCMonth() === Number(m[2]) - 1 && d.getUTCDate() === Number(m[3]);
}

function blank(value: unknown): boolean {
  return typeof value !== 'string' || value.trim() === '';
}

/** The problems of a basis, each text once, in order; with a sheet its cells are checked too. */
export function basisProblems(basis: FormBasis, sheet?: ExcelJS.Worksheet, allowUnknown = false): string[] {
  const out: string[] = [];
  const add = (t: string) => {
    if (!out.includes(t)) out.push(t);
  };
  if (blank(basis.version) || blank(basis.checkedBy) || blank(basis.checkedAt)) {
    add('原本の版・記入要領の参照箇所、確認者、確認日が必要です');
  }
  const fields = Array.isArray(basis.fields) ? basis.fields : [];
  if (fields.length === 0) add('記入欄の対応がありません');
  if (basis.form === AGE_FORM_ID) {
    const p = basis.agePolicy;
    const ok =
      p && typeof p.on === 'string' && isDateText(p.on) && Number.isInteger(p.under) && Number.isInteger(p.atLeast) && p.under >= 0 && p.atLeast > p.under;
    if (!ok) add('年齢報告の基準日・対象年齢を記入要領で確認してください');
  }
  const seen = new Set<string>();
  let someKnown = false;
  for (const f of fields) {
    const unknown = f.owner === 'unknown' || f.requirement === 'unknown';
    if (!unknown && OWNERS.has(f.owner) && REQUIREMENTS.has(f.requirement)) someKnown = true;
    if (allowUnknown && unknown) continue;
    const address = String(f.address ?? '');
    const at = parseAddress(address);
    if (!at || seen.has(address)) add(`${address}：セル位置が不正または重複しています`);
    seen.add(address);
    if (blank(f.key) || blank(f.label) || blank(f.section) || !Number.isInteger(f.group) || f.group < -1) {
      add(`${address}：項目・区画を確認してください`);
    }
    if (!OWNERS.has(f.owner) || !REQUIREMENTS.has(f.requirement)) add(`${address}：記入主体・必要区分が未確認です`);
    if (f.requirement === 'required' && (blank(f.reason) || f.owner === 'reviewer')) {
      add(`${address}：必須の根拠と記入主体を確認してください`);
    }
    if (sheet && at && f.requirement !== 'excluded' && f.owner !== 'reviewer') {
      const cell = sheet.getCell(at.row, at.col);
      const outside = at.row > sheet.rowCount || at.col > sheet.columnCount;
      const notMaster = cell.isMerged && cell.master.address !== cell.address;
      if (outside || notMaster || isFormulaCell(cell)) add(`${address}：入力範囲・結合・計算式を確認してください`);
    }
  }
  if (allowUnknown && !someKnown) add('少なくとも一つの欄を確認してください');
  return out;
}

const KNOWN_IDS = new Set(KNOWN_FORMS.map((f) => f.id));

/** The stored bases worth keeping: a text shape and a known form (or "reference"); anything but a list gives none. */
export function validFormBases(stored: unknown): FormBasis[] {
  if (!Array.isArray(stored)) return [];
  return stored.filter(
    (b): b is FormBasis =>
      Boolean(b) &&
      typeof b === 'object' &&
      typeof (b as FormBasis).shape === 'string' &&
      ((b as FormBasis).form === 'reference' || KNOWN_IDS.has((b as FormBasis).form)),
  );
}

/** Incoming bases without problems replace the stored ones of the same form and shape. */
export function mergeFormBases(stored: readonly FormBasis[], incoming: readonly FormBasis[]): FormBasis[] {
  const good = validFormBases(incoming).filter((b) => basisProblems(b, undefined, true).length === 0);
  const replaced = new Set(good.map((b) => JSON.stringify([b.form, b.shape])));
  return [...validFormBases(stored).filter((b) => !replaced.has(JSON.stringify([b.form, b.shape]))), ...good];
}

/** The one age policy of the valid age-form bases, or null when there is none or they differ. */
export function agePolicyOf(bases: readonly FormBasis[]): AgePolicy | null {
  const policies = new Map<string, AgePolicy>();
  for (const b of validFormBases(bases)) {
    if (b.form !== AGE_FORM_ID || !b.agePolicy || basisProblems(b).length > 0) continue;
    const p = { on: b.agePolicy.on, under: b.agePolicy.under, atLeast: b.agePolicy.atLeast };
    policies.set(JSON.stringify(p), p);
  }
  return policies.size === 1 ? [...policies.values()][0] : null;
}
