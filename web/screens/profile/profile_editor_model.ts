// The editor's pure parts: editing by path, the section of a check's issue,
// the messages after a save, and the value rows of an import review.
import { EDITOR_SECTIONS, PROFILE_FIELD_LABELS } from '../../profile/profile_labels';
import type { ProfileImportPlan } from '../../profile/profile_archive';
import { ProfileError } from '../../profile/profile_error';
import { isObject, type Obj } from '../../profile/profile_store';
import type { ProfileIssue } from '../../profile/profile_validation';
import type { FieldAccess } from '../ui/form_save';

export type PathPart = string | number;

export function getAt(root: unknown, path: readonly PathPart[]): unknown {
  let v: unknown = root;
  for (const k of path) {
    if (v === null || typeof v !== 'object') return undefined;
    v = (v as Record<PathPart, unknown>)[k];
  }
  return v;
}

/** A copy of `root` with the value at `path` replaced, creating missing objects and lists on the way. */
export function setAt<T>(root: T, path: readonly PathPart[], value: unknown): T {
  if (path.length === 0) return value as T;
  const [head, ...rest] = path;
  const base: unknown = root;
  const copy = (Array.isArray(base) ? [...(base as unknown[])] : isObject(base) ? { ...base } : typeof head === 'number' ? [] : {}) as Record<
    PathPart,
    unknown
  >;
  copy[head] = setAt(copy[head], rest, value);
  return copy as T;
}

/** Element id of an input: "op-" and the path joined with "-". */
export function fieldId(path: readonly PathPart[]): string {
  return `op-${path.join('-')}`;
}

export function issueSection(path: string): string {
  const dotted = `.${path}`;
  return EDITOR_SECTIONS.find(([key]) => dotted.includes(key))?.[1] ?? '全体';
}

export function issueText(issue: ProfileIssue): string {
  const section = issueSection(issue.path);
  if (issue.severity === 'error') return `【${section}】${issue.message}（保存できません）`;
  return `【${section}】${issue.message}${issue.expiresOn ? `（期限 ${issue.expiresOn}）` : ''}`;
}

export function saveFailureText(e: unknown, describe: (e: unknown) => string): string {
  if (e instanceof ProfileError) {
    if (e.code === 'E_NEWER_FORMAT')
      return '保存していません。新しい版の Obrivan 製品が作ったファイルのため、この版では保存できません。Calverond を更新してください。';
    if (e.code === 'E_NAME_REQUIRED') return '保存していません。商号（会社名）を入れてください。';
    if (e.code === 'E_NO_PROFILE') return '保存していません。会社が1件もありません。';
    return `保存していません。${describe(e)}`;
  }
  return `保存できませんでした（${describe(e)}）`;
}

export function savedMessage(revision: number, applyError: string | null, historyError: string | null): string {
  let text = `保存しました（第${revision}版）。`;
  text += applyError === null ? '会社の画面の自社にも反映しました。' : `会社への反映に失敗しました（${applyError}）。再度保存して反映してください。`;
  if (historyError) text += `変更履歴は書けませんでした（${historyError}）。`;
  return text;
}

/** "YYYY-MM-DD HH:MM" of a stored time. */
export function shortTime(value: unknown): string {
  return typeof value === 'string' ? value.slice(0, 16).replace('T', ' ') : '';
}

// ---- Import values ----------------------------------------------------------

interface Indexed {
  label: string;
  value: unknown;
}

function fieldLabel(key: string): string {
  return PROFILE_FIELD_LABELS[key] ?? key;
}

function memberLabel(m: unknown, id: string): string {
  if (isObject(m)) {
    const basic = isObject(m.basic) ? m.basic : {};
    if (typeof basic.name === 'string' && basic.name !== '') return basic.name;
    if (typeof m.name === 'string' && m.name !== '') return m.name;
  }
  return id;
}

function uniqueIds(list: unknown[]): string[] | null {
  const ids: string[] = [];
  for (const m of list) {
    const id = isObject(m) ? m.id : undefined;
    if (typeof id !== 'string' || id === '' || ids.includes(id)) return null;
    ids.push(id);
  }
  return ids;
}

function indexInto(value: unknown, path: string, label: string, out: Map<string, Indexed>): void {
  if (isObject(value)) {
    for (const [k, v] of Object.entries(value)) {
      const sub = path === '' ? k : `${path}.${k}`;
      const subLabel = path === '' ? fieldLabel(k) : `${label} / ${fieldLabel(k)}`;
      out.set(sub, { label: subLabel, value: v });
      indexInto(v, sub, subLabel, out);
    }
  } else if (Array.isArray(value)) {
    const ids = uniqueIds(value);
    if (!ids) return;
    value.forEach((m, i) => {
      const sub = `${path}[${ids[i]}]`;
      const subLabel = `${label} / ${memberLabel(m, ids[i])}`;
      out.set(sub, { label: subLabel, value: m });
      indexInto(m, sub, subLabel, out);
    });
  }
}

function display(value: unknown, key?: string): string {
  if (value === null || value === undefined || value === '') return '（なし）';
  if (typeof value === 'boolean') return value ? 'はい' : 'いいえ';
  if (Array.isArray(value)) return value.length === 0 ? '（なし）' : value.map((v) => display(v)).join('\n');
  if (isObject(value))
    return Object.entries(value)
      .map(([k, v]) => `${fieldLabel(k)}: ${display(v)}`)
      .join('\n');
  void key;
  return String(value);
}

export interface ImportValueRow {
  path: string;
  label: string;
  before: string;
  after: string;
}

export function describeImportValues(current: Obj, plan: Pick<ProfileImportPlan, 'changes' | 'document'>): ImportValueRow[] {
  const before = new Map<string, Indexed>();
  const after = new Map<string, Indexed>();
  indexInto(current, '', '', before);
  indexInto(plan.document, '', '', after);
  return plan.changes.map((c) => ({
    path: c.path,
    label: after.get(c.path)?.label ?? before.get(c.path)?.label ?? c.path,
    before: display(before.get(c.path)?.value),
    after: display(after.get(c.path)?.value),
  }));
}

/** A profile field's name as its input carries it for the form's save: its path within the profile. */
export function profileFieldName(path: readonly PathPart[]): string {
  return JSON.stringify(path);
}

/** Reads and writes the default profile's fields of a document by those names. */
export function profileFieldAccess(index: number): FieldAccess<Obj> {
  const full = (name: string): PathPart[] => ['profiles', index, ...(JSON.parse(name) as PathPart[])];
  return {
    get: (doc, name) => getAt(doc, full(name)),
    set: (doc, name, value) => setAt(doc, full(name), value === '' ? null : value),
  };
}
