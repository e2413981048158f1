/**
 * A prime contractor's own checklist of required documents: reading its rows
 * from analysed sheets or stored JSON, and applying them to a request.
 */
import { KNOWN_FORMS, type KnownForm } from '../rules/known_forms';
import { labelKey } from '../data/cells';
import { docKeyFromFileName } from '../rules/doc_names';
import type { AnalysedSheet, ExternalChecklistRow } from './external_types';
import { isRequiredDocKey } from '../rules/required_docs';

export const CHECKLIST_UNREADABLE = 'チェック表の記録を読めません';

const TRUE_MARKS = new Set(['○', '〇', '◯', '必要', '要', '有', 'あり']);
const FALSE_MARKS = new Set(['ー', '―', '−', '-', '不要', '無', 'なし', '×']);

/** A checklist mark: true, false, or null when it says nothing we can read (◎, ●, レ, blank …). */
export function readChecklistMark(value: unknown): boolean | null {
  const t = String(value ?? '')
    .normalize('NFKC')
    .replace(/\s/gu, '');
  if (TRUE_MARKS.has(t)) return true;
  if (FALSE_MARKS.has(t)) return false;
  return null;
}

function str(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
}

/** Checklist rows read from the sheets recognised as the checklist form. */
export function checklistRowsFromSheets(sheets: readonly AnalysedSheet[]): ExternalChecklistRow[] {
  const rows: ExternalChecklistRow[] = [];
  for (const sheet of sheets) {
    if (sheet.form !== 'checklist') continue;
    for (const record of sheet.records) {
      const first = str(record.values.first);
      const all = str(record.values.all);
      if (first.trim() === '' && all.trim() === '') continue;
      const titleCell = record.cells.find((c) => c.key === 'title');
      const rawTitle = str(record.values.title).trim();
      const title = rawTitle !== '' ? rawTitle : `書類名未確定（${titleCell?.address || '位置不明'}）`;
      const address = titleCell?.address || record.cells[0]?.address || '';
      rows.push({
        title,
        key: (rawTitle !== '' ? docKeyFromFileName(rawTitle) : null) ?? '',
        first: readChecklistMark(first),
        all: readChecklistMark(all),
        viewpoint: str(record.values.viewpoint),
        note: str(record.values.note),
        source: `${sheet.sheet}／${address || '位置不明'}`,
        companyChoices: {},
      });
    }
  }
  return rows;
}

function mark(value: unknown): boolean | null {
  return value === true || value === false ? value : null;
}

/** Stored checklist rows (JSON text or an already parsed array); anything else is refused. */
export function parseExternalChecklist(input: unknown): ExternalChecklistRow[] {
  let data: unknown = input;
  if (typeof input === 'string') {
    if (input.trim() === '') return [];
    try {
      data = JSON.parse(input);
    } catch {
      throw new Error(CHECKLIST_UNREADABLE);
    }
  }
  if (!Array.isArray(data)) throw new Error(CHECKLIST_UNREADABLE);
  const rows: ExternalChecklistRow[] = [];
  for (const entry of data) {
    if (!entry || typeof entry !== 'object') continue;
    const e = entry as Record<string, unknown>;
    if (typeof e.title !== 'string') continue;
    const choices: Record<string, boolean | null> = {};
    if (e.companyChoices && typeof e.companyChoices === 'object' && !Array.isArray(e.companyChoices)) {
      for (const [k, v] of Object.entries(e.companyChoices as Record<string, unknown>)) {
        if (/^\d+$/.test(k)) choices[k] = mark(v);
      }
    }
    const row: ExternalChecklistRow = {
      title: e.title,
      key: isRequiredDocKey(e.key) ? e.key : '',
      first: mark(e.first),
      all: mark(e.all),
      viewpoint: str(e.viewpoint),
      note: str(e.note),
      source: str(e.source),
      companyChoices: choices,
    };
    if ((typeof e.customId === 'string' && e.customId !== '') || typeof e.customId === 'number') {
      row.customId = String(e.customId);
    }
    rows.push(row);
  }
  return rows;
}

/** Whether the row asks this company for the document: its own choice, else by tier. */
export function checklistChoiceFor(row: ExternalChecklistRow, tier: number, companyId: number | string | null): boolean | null {
  if (companyId !== null && companyId !== undefined) {
    const own = row.companyChoices[String(companyId)];
    if (own === true || own === false) return own;
  }
  if (tier === 1) return row.first;
  if (tier >= 2) return row.all;
  return null;
}

/** The members of a request that the checklist changes. */
export interface ChecklistRequest {
  docs: readonly { key: string; title: string; requested: boolean; locked?: boolean; condition: string }[];
  custom_docs?: readonly { id: string | number; title: string; what: string; target: 'company' | 'worker'; template_name: string }[];
  foreign_checklist?: readonly unknown[];
}

function rowsOf(request: ChecklistRequest): ExternalChecklistRow[] {
  try {
    return parseExternalChecklist(request.foreign_checklist ?? []);
  } catch {
    return [];
  }
}

/**
 * Applies the checklist rows to the request for one company. A checklist
 * only adds information: a document is switched off only when every row of
 * its key says it is not needed, never when the marks are unreadable, and a
 * document the law requires (locked) stays requested whatever the rows say.
 */
export function applyExternalChecklist<R extends ChecklistRequest>(request: R, tier: number, companyId: number | string | null): R {
  const rows = rowsOf(request);
  if (rows.length === 0) return request;
  const docs = request.docs.map((doc) => {
    const own = rows.filter((r) => r.key !== '' && r.key === doc.key && r.customId === undefined);
    if (own.length === 0) return doc;
    const choices = own.map((r) => checklistChoiceFor(r, tier, companyId));
    const applying = own.filter((_, i) => choices[i] === true);
    let requested = doc.requested;
    if (applying.length > 0) requested = true;
    else if (choices.every((c) => c === false)) requested = false;
    if (doc.locked) requested = true;
    const notes = applying.map((r) => r.note.trim()).filter((n) => n !== '');
    return {
      ...doc,
      requested,
      title: applying.length > 0 ? applying.map((r) => r.title).join('・') : doc.title,
      condition: applying.length > 0 ? notes.join('／') : doc.condition,
    };
  });
  const existing = request.custom_docs ?? [];
  const existingIds = new Set(existing.map((c) => String(c.id)));
  const kept = existing.filter((c) => {
    const own = rows.filter((r) => r.customId === String(c.id));
    if (own.length === 0) return true;
    return !own.every((r) => checklistChoiceFor(r, tier, companyId) === false);
  });
  const added: NonNullable<ChecklistRequest['custom_docs']>[number][] = [];
  for (const r of rows) {
    if (r.customId === undefined || existingIds.has(r.customId)) continue;
    if (added.some((a) => String(a.id) === r.customId)) continue;
    if (checklistChoiceFor(r, tier, companyId) !== true) continue;
    added.push({ id: r.customId, title: r.title, what: r.note || r.viewpoint, target: 'company', template_name: '' });
  }
  const custom = [...kept, ...added];
  const out = { ...request, docs };
  if (custom.length > 0 || request.custom_docs !== undefined) out.custom_docs = custom;
  return out;
}

function formTitles(form: KnownForm): string[] {
  return [form.title, ...form.titles].map((t) => labelKey(t));
}

function formsNamedIn(title: string): KnownForm[] {
  const t = labelKey(title);
  return KNOWN_FORMS.filter((f) => formTitles(f).some((ft) => ft !== '' && t.includes(ft)));
}

/** Whether a checklist row asks for the known form with this id. */
export function isKnownFormFor(row: ExternalChecklistRow, formId: string): boolean {
  const named = formsNamedIn(row.title);
  if (named.length > 0) return named.some((f) => f.id === formId);
  if (row.key === '') return false;
  return KNOWN_FORMS.some((f) => f.id === formId && f.docKey === row.key);
}

/** The returned data a coverage check looks at. */
export interface ReturnedEntries {
  sheets?: readonly { form: string; title: string; status: string }[];
  copies?: readonly { itemKey: string; title?: string; status?: string }[];
}

export interface CoverageItem {
  key: string;
  docKey: string;
  status: string;
}

/** Whether what came back covers the checklist row. */
export function isItemCovered(row: ExternalChecklistRow, returned: ReturnedEntries, items: readonly CoverageItem[]): boolean {
  for (const sheet of returned.sheets ?? []) {
    if (sheet.status === 'reference') continue;
    if (isKnownFormFor(row, sheet.form)) return true;
    if (row.key === '' && labelKey(sheet.title) === labelKey(row.title)) return true;
  }
  let own: CoverageItem[] = [];
  if (row.customId !== undefined) {
    own = items.filter((i) => i.key === `custom:${row.customId}` || i.key.startsWith(`custom:${row.customId}:`));
  } else if (row.key !== '' && !KNOWN_FORMS.some((f) => f.docKey === row.key)) {
    own = items.filter((i) => i.docKey === row.key);
  }
  if (own.length > 0 && own.every((i) => i.status === 'received' || i.status === 'waived')) return true;
  if (row.key === '') return false;
  const keyItems = new Set(items.filter((i) => i.docKey === row.key).map((i) => i.key));
  const named = formsNamedIn(row.title).length > 0;
  return (returned.copies ?? []).some(
    (c) => keyItems.has(c.itemKey) && (c.status === undefined || c.status === 'received') && (!named || labelKey(c.title ?? '') === labelKey(row.title)),
  );
}
