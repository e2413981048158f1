// The editor of the prime's own documents: entry texts, the draft being
// edited and what saving it stores. The template bytes are sent only when
// the clerk chose or removed a file in this edit, so an untouched template
// stays exactly as stored.
import type { CustomDocInput, CustomDocSummary } from '../../data/records';
import { ui, type UiText } from '../../core/terminology';

export const CUSTOM_DOCS_HINT =
  '誓約書・アンケートなど、元請が独自に求める書類を登録します。様式を登録すると、依頼書一式のフォルダに同封されます。 どの会社に求めるかは、下の「4.」で会社ごとに選べます。';
export const CUSTOM_DOCS_EMPTY = 'まだ登録していません。';
export const NO_TEMPLATE_TEXT = '様式なし（相手が自分で用意する書類）';
export const TITLE_REQUIRED = '書類の名前を入力してください';

export type CustomDocTarget = 'company' | 'worker';

export interface CustomDocDraft {
  /** null for a new document. */
  id: number | null;
  title: string;
  what: string;
  target: CustomDocTarget;
  defaultOn: boolean;
  templateName: string;
  /** Base64 of a file chosen in this edit ("" after removing); null while untouched. */
  templateData: string | null;
}

export function newDraft(): CustomDocDraft {
  return { id: null, title: '', what: '', target: 'company', defaultOn: true, templateName: '', templateData: null };
}

export function draftOf(doc: CustomDocSummary): CustomDocDraft {
  return {
    id: Number(doc.id),
    title: doc.title ?? '',
    what: doc.what ?? '',
    target: doc.target === 'worker' ? 'worker' : 'company',
    defaultOn: Number(doc.default_on) === 1,
    templateName: Number(doc.has_template) === 1 ? (doc.template_name ?? '') : '',
    templateData: null,
  };
}

export function withTemplate(draft: CustomDocDraft, name: string, data: string): CustomDocDraft {
  return { ...draft, templateName: name, templateData: data };
}

export function withoutTemplate(draft: CustomDocDraft): CustomDocDraft {
  return { ...draft, templateName: '', templateData: '' };
}

export function templateLine(name: string): string {
  return name !== '' ? `様式：${name}` : NO_TEMPLATE_TEXT;
}

/** What saving stores, or the refusal of a blank title. */
export function draftInput(draft: CustomDocDraft): { ok: true; input: CustomDocInput } | { ok: false; error: string } {
  const title = draft.title.trim();
  if (title === '') return { ok: false, error: TITLE_REQUIRED };
  const input: CustomDocInput = { title, what: draft.what.trim(), target: draft.target, defaultOn: draft.defaultOn, templateName: draft.templateName };
  if (draft.templateData !== null) input.templateData = draft.templateData;
  else if (draft.id === null) input.templateData = '';
  return { ok: true, input };
}

export function entryLines(doc: CustomDocSummary): string[] {
  const lines = [doc.target === 'worker' ? '作業員ごと' : '会社ごと'];
  if (Number(doc.has_template) === 1 && (doc.template_name ?? '') !== '') lines.push(`様式：${doc.template_name}`);
  lines.push(Number(doc.default_on) === 1 ? '最初から求める' : '選んだ会社だけ');
  return lines;
}

export function deleteMessage(title: string): UiText {
  return ui`「${title}」を削除しますか？\n\n元請独自の書類は全部の工事で共通の登録です。ほかの工事の依頼の候補からも消えます（出した依頼の記録はそのまま残ります）。削除の前に自動で控えを取ります。`;
}
