// The prime forms registered for a project and what was done with them,
// stored as JSON in `projects.foreign_templates_json`. Checks and wizards
// read the same state, so it is read here once.
import { getBusyLabel } from '../core/exclusive';
import { getDb } from '../data/connection';
import { RecordGoneError } from '../data/row_stamp';
import { validFormBases } from './form_bases';
import type { FormBasis } from './form_types';

export const WRITE_STATE_UNREADABLE = '元請様式の保存記録を読めません';

export interface ExternalFormTemplate {
  name: string;
  /** The workbook bytes as Base64. */
  data: string;
  forms: string[];
  warnings: string[];
  bases: FormBasis[];
}

export interface ExternalFormTemplates {
  templates: ExternalFormTemplate[];
  completed: number[];
  sheetChoices?: FormBasis[];
  lastFiles?: string[];
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

/** The write state from its stored text; empty text is the empty state, anything unreadable is refused. */
export function parseWriteState(text: string | null | undefined): ExternalFormTemplates {
  if ((text ?? '').trim() === '') return { templates: [], completed: [] };
  let value: unknown;
  try {
    value = JSON.parse(text ?? '');
  } catch {
    throw new Error(WRITE_STATE_UNREADABLE);
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error(WRITE_STATE_UNREADABLE);
  const v = value as Record<string, unknown>;
  if (!Array.isArray(v.templates) || !Array.isArray(v.completed)) throw new Error(WRITE_STATE_UNREADABLE);
  const templates: ExternalFormTemplate[] = [];
  for (const t of v.templates) {
    if (!t || typeof t !== 'object') continue;
    const e = t as Record<string, unknown>;
    templates.push({
      name: typeof e.name === 'string' ? e.name : '',
      data: typeof e.data === 'string' ? e.data : '',
      forms: texts(e.forms),
      warnings: texts(e.warnings),
      bases: validFormBases(e.bases),
    });
  }
  const completed = [...new Set(v.completed.filter((n): n is number => Number.isInteger(n) && n >= 1 && n <= 4))];
  const state: ExternalFormTemplates = { templates, completed };
  if (v.sheetChoices !== undefined) state.sheetChoices = validFormBases(v.sheetChoices);
  if (v.lastFiles !== undefined) state.lastFiles = texts(v.lastFiles);
  return state;
}

export async function loadWriteState(projectId: number): Promise<ExternalFormTemplates> {
  const db = await getDb();
  const rows = await db.select<{ foreign_templates_json: string | null }>('SELECT foreign_templates_json FROM projects WHERE id = $1', [projectId]);
  return parseWriteState(rows[0]?.foreign_templates_json ?? '');
}

/**
 * Writes the whole state as one update of the project row. Only under the
 * exclusive lock: every writer (the preparation view, the bases panel, the
 * intake wizard) re-reads and writes inside it, so a re-read and another
 * writer's save never interleave. The project's `updated_at` is left alone:
 * the state is not part of the project form, whose save must not be refused
 * because forms were registered meanwhile.
 */
export async function saveWriteState(projectId: number, state: ExternalFormTemplates): Promise<void> {
  if (getBusyLabel() === null) throw new Error('The write state is written only under the exclusive lock');
  const stored: ExternalFormTemplates = {
    templates: state.templates,
    completed: [...new Set(state.completed.filter((n) => Number.isInteger(n) && n >= 1 && n <= 4))].sort((a, b) => a - b),
  };
  if (state.sheetChoices !== undefined) stored.sheetChoices = state.sheetChoices;
  if (state.lastFiles !== undefined) stored.lastFiles = state.lastFiles;
  const db = await getDb();
  const result = await db.execute('UPDATE projects SET foreign_templates_json = $1 WHERE id = $2', [JSON.stringify(stored), projectId]);
  if (result.rowsAffected === 0) throw new RecordGoneError('工事');
}

/**
 * Re-reads the state, applies `change` and writes the result; a stored text
 * that cannot be read stops here and is never overwritten.
 */
export async function updateWriteState(projectId: number, change: (state: ExternalFormTemplates) => ExternalFormTemplates): Promise<ExternalFormTemplates> {
  const next = change(await loadWriteState(projectId));
  await saveWriteState(projectId, next);
  return next;
}

/** The bases of every registered template. */
export function templateBases(state: ExternalFormTemplates): FormBasis[] {
  return state.templates.flatMap((t) => t.bases);
}
