// The form-bases editor: the items a field may be filled with, the owner and
// requirement choices, and edits that always clear the confirmation date.
import type { FormBasis, FormBasisField } from '../../exchange/form_types';
import { FIELD_OWNER_LABELS } from '../../exchange/form_types';
import { findKnownForm, FORM_HEADER_FIELDS } from '../../rules/known_forms';

export const BASES_HINT =
  '読取は見出しで位置が決まる欄と標準の必須条件を使います。位置や要否が違う欄だけ、原本と照合して保存してください。様式の形が同じなら、他のシート・他社・次回の提出でも欄ごとの確認を再利用します。自動記入には全欄の確認が必要です。';
export const BASES_ORDER_PARAGRAPHS = [
  '原本・版 → 区画 → 記入主体 → 必要な欄 → 根拠 → 確認者の順に確認します。報告会社・注文者・再下請先は別の主体です。任意欄、計算式、元請確認欄は必須にしません。条件付きの書類は提出一覧で会社ごとの適用を指定してください。',
  '再下請先など対象を一意に決められない欄は自動記入せず、手入力の確認事項に残します。基準にない欄まで確認済みになるものではありません。',
];
export const NO_BASES_TEXT = '旧登録のため記入欄候補がありません。原本を追加し直してください。';

export const OWNER_OPTIONS = Object.entries(FIELD_OWNER_LABELS) as [FormBasisField['owner'], string][];
export const REQUIREMENT_OPTIONS: readonly [FormBasisField['requirement'], string][] = [
  ['unknown', '未確認'],
  ['required', '記入必須'],
  ['optional', '任意記入'],
  ['excluded', '記入・判定の対象外'],
];

/** The common fields and the form's own, each key once, shown by its first label. */
export function keyOptions(form: string): [string, string][] {
  const specs = [...FORM_HEADER_FIELDS, ...(findKnownForm(form)?.fields ?? [])];
  const out: [string, string][] = [];
  const seen = new Set<string>();
  for (const s of specs) {
    if (seen.has(s.key)) continue;
    seen.add(s.key);
    out.push([s.key, s.labels[0] ?? s.key]);
  }
  return out;
}

export function formTitle(form: string): string {
  return findKnownForm(form)?.title ?? form;
}

export function basisHeading(basis: Pick<FormBasis, 'sheet' | 'form' | 'checkedAt'>): string {
  return `${basis.sheet}：${formTitle(basis.form)} ／ ${basis.checkedAt ? `確認済み ${basis.checkedAt}` : '未確認'}`;
}

/** Any edit of a basis clears its confirmation date. */
export function edited(basis: FormBasis, patch: Partial<FormBasis>): FormBasis {
  return { ...basis, ...patch, checkedAt: '' };
}

export function editedField(basis: FormBasis, index: number, patch: Partial<FormBasisField>): FormBasis {
  return edited(basis, { fields: basis.fields.map((f, i) => (i === index ? { ...f, ...patch } : f)) });
}

/** Choosing an item also sets its label. */
export function withFieldKey(basis: FormBasis, index: number, key: string): FormBasis {
  const label = keyOptions(basis.form).find(([k]) => k === key)?.[1] ?? key;
  return editedField(basis, index, { key, label });
}

export function withAddedField(basis: FormBasis): FormBasis {
  const [key, label] = keyOptions(basis.form)[0] ?? ['company_name', '会社名'];
  const field: FormBasisField = { address: '', key, label, group: 0, section: '明細・区画1', owner: 'unknown', requirement: 'unknown', reason: '' };
  return edited(basis, { fields: [...basis.fields, field] });
}

/** A typed whole number; blank or unreadable text counts as −1. */
export function typedNumber(text: string): number {
  const n = Number(text.normalize('NFKC').trim());
  return text.trim() !== '' && Number.isInteger(n) ? n : -1;
}

/** A typed group: a whole number of at least −1. */
export function typedGroup(text: string): number {
  return Math.max(-1, typedNumber(text));
}
