/**
 * Reading a sheet with the field bases a user confirmed for its shape: the
 * confirmed basis alone when one is complete, else the automatic reading
 * corrected cell by cell by the confirmed fields.
 */
import type ExcelJS from 'exceljs';
import type { KnownForm } from '../rules/known_forms';
import { basisProblems, sheetShape, validFormBases } from './form_bases';
import { isFormulaCell, parseAddress } from './form_cells';
import { extractFormRecords } from './form_extract';
import type { FormBasis, FormBasisField, FormExtraction, FormField } from './form_types';
import { localToday, readCellField } from './form_values';

const BASIS_SEVERAL = '同じ形の基準が複数あります。使う版を一つにしてください';
export const BASIS_DISAGREE = '同じ形の欄に異なる基準があります。使う基準を一つにしてください';
export const BASIS_SHAPE_CHANGED = '保存済みの基準と形が異なります。見出しで読めた欄以外は再確認してください';

function readable(f: FormBasisField): boolean {
  return f.requirement !== 'excluded' && f.owner !== 'reviewer';
}

function cellFor(sheet: ExcelJS.Worksheet, address: string): ExcelJS.Cell | null {
  const at = parseAddress(address);
  if (!at) return null;
  const cell = sheet.getCell(at.row, at.col);
  if (cell.isMerged && cell.master.address !== cell.address) return null;
  if (isFormulaCell(cell)) return null;
  return cell;
}

function readBasisField(sheet: ExcelJS.Worksheet, basis: FormBasis, f: FormBasisField, cell: ExcelJS.Cell, today: string): FormField {
  const spec = { key: f.key, labels: [f.label], required: f.requirement === 'required' };
  return {
    ...readCellField(spec, cell, sheet.columnCount, today),
    verified: true,
    owner: f.owner,
    section: f.section,
    basis: `${basis.source}／${basis.version}／${f.reason.trim() === '' ? '任意記入' : f.reason}`,
  };
}

function withIdentity(record: FormField[]): FormField[] {
  const identity = JSON.stringify(record.map((f) => [f.key, f.owner ?? '', f.value]));
  return record.map((f) => ({ ...f, recordIdentity: identity }));
}

const DERIVED_KEYS = new Set(['tier', 'parent_company_name', 'first_company_name']);

function readConfirmed(sheet: ExcelJS.Worksheet, profile: KnownForm, basis: FormBasis, today: string): FormExtraction {
  const out: FormExtraction = { context: [], slots: [], warnings: [] };
  const groups = new Map<number, FormField[]>();
  for (const f of basis.fields) {
    if (!readable(f)) continue;
    const cell = cellFor(sheet, f.address);
    if (!cell) {
      out.warnings.push(`${f.address}：入力欄の形が変わりました。基準を再確認してください`);
      continue;
    }
    const field = readBasisField(sheet, basis, f, cell, today);
    if (f.group === -1) out.context.push(field);
    else groups.set(f.group, [...(groups.get(f.group) ?? []), field]);
  }
  out.slots = [...groups.keys()].sort((a, b) => a - b).map((g) => withIdentity(groups.get(g) ?? []));
  if (out.warnings.length === 0) {
    const blocked = new Set(basis.fields.filter((f) => !readable(f)).map((f) => f.key));
    const auto = extractFormRecords(sheet, profile, today);
    for (const slot of auto.slots) {
      const anchors = slot.filter((f) => f.key === 'company_name' || f.key === 'first_company_name');
      const target = out.slots.find((rec) => anchors.some((a) => rec.some((f) => f.key === a.key && f.address === a.address && f.value === a.value)));
      if (!target) continue;
      for (const f of slot) {
        if (f.derived && DERIVED_KEYS.has(f.key) && !blocked.has(f.key) && !target.some((t) => t.key === f.key)) target.push(f);
      }
    }
  }
  return out;
}

/** Reads the sheet, taking the confirmed bases of its shape into account. */
export function readWithBasis(sheet: ExcelJS.Worksheet, profile: KnownForm, stored: unknown, today: string = localToday()): FormExtraction {
  const ofForm = validFormBases(stored).filter((b) => b.form === profile.id);
  const usable = ofForm.filter(
    (b) =>
      b.shape ===
        sheetShape(
          sheet,
          (b.fields ?? []).map((f) => f.address),
        ) && basisProblems(b, sheet, true).length === 0,
  );
  const complete = usable.filter((b) => basisProblems(b, sheet).length === 0);
  if (complete.length > 0) {
    const distinct = new Map<string, FormBasis>();
    for (const b of complete) distinct.set(JSON.stringify([b.fields, b.agePolicy ?? null]), b);
    if (distinct.size > 1) return { context: [], slots: [], warnings: [BASIS_SEVERAL] };
    return readConfirmed(sheet, profile, [...distinct.values()][0], today);
  }
  const auto = extractFormRecords(sheet, profile, today);
  const confirmed = new Map<string, { basis: FormBasis; field: FormBasisField }>();
  for (const basis of usable) {
    for (const field of basis.fields) {
      if (field.owner === 'unknown' || field.requirement === 'unknown') continue;
      const seen = confirmed.get(field.address);
      const sig = (f: FormBasisField) => JSON.stringify([f.key, f.owner, f.requirement, f.group]);
      if (seen && sig(seen.field) !== sig(field)) return { context: [], slots: [], warnings: [BASIS_DISAGREE] };
      confirmed.set(field.address, { basis, field });
    }
  }
  const out: FormExtraction = {
    context: auto.context.filter((f) => !confirmed.has(f.address)),
    slots: auto.slots.map((s) => s.filter((f) => !confirmed.has(f.address))),
    warnings: [...auto.warnings],
  };
  const nowPresent = new Set<string>();
  for (const { basis, field } of confirmed.values()) {
    if (!readable(field)) continue;
    const cell = cellFor(sheet, field.address);
    if (!cell) {
      out.warnings.push(`${field.address}：入力欄を再確認してください`);
      continue;
    }
    const read = readBasisField(sheet, basis, field, cell, today);
    nowPresent.add(`${field.label}の位置が未確定です`);
    if (field.group === -1) out.context.push(read);
    else {
      while (out.slots.length <= field.group) out.slots.push([]);
      out.slots[field.group].push(read);
    }
  }
  if (usable.length === 0 && ofForm.some((b) => typeof b.checkedAt === 'string' && b.checkedAt.trim() !== '')) {
    out.warnings.push(BASIS_SHAPE_CHANGED);
  }
  out.warnings = out.warnings.filter((w) => !nowPresent.has(w));
  return out;
}

/** A draft basis listing every field the automatic reading found, for the user to confirm. */
export function draftFormBasis(sheet: ExcelJS.Worksheet, profile: KnownForm, source: string, id: string, today: string = localToday()): FormBasis {
  const ex = extractFormRecords(sheet, profile, today);
  const fields: FormBasisField[] = [];
  const seen = new Set<string>();
  const add = (f: FormField, group: number) => {
    if (f.derived || seen.has(f.address)) return;
    seen.add(f.address);
    fields.push({
      address: f.address,
      key: f.key,
      label: f.label,
      group,
      section: group === -1 ? '共通欄' : `明細・区画${group + 1}`,
      owner: 'unknown',
      requirement: 'unknown',
      reason: '',
    });
  };
  ex.context.forEach((f) => add(f, -1));
  ex.slots.forEach((slot, i) => slot.forEach((f) => add(f, i)));
  return {
    id,
    form: profile.id,
    sheet: sheet.name,
    source,
    version: '',
    shape: sheetShape(
      sheet,
      fields.map((f) => f.address),
    ),
    fields,
    checkedBy: '',
    checkedAt: '',
  };
}
