/**
 * What the copy-kind chooser shows and does, kept apart from the screen: the
 * kind chosen for a received copy, the field flags, and the evidence lines.
 */
import { COPY_KINDS, type CopyKind } from './copy_kind_tables';
import { copyKindTitle } from './copy_kinds';
import { copyFieldsOf, emptyCopyFields, type CopyFieldName, type CopyFieldSet } from './copy_fields';
import type { CopyFieldValue } from './copy_field_tables';

export const COPY_KIND_LABEL = '書類の種類（読み取る項目）';
export const COPY_KIND_PLACEHOLDER = '原本で確認して選択してください';
export const KIND_WITHOUT_FIELDS = 'この種類は書類の種類と受領する明細を確認します。';
export const COPY_REVIEW_INSTRUCTION =
  '原本 → 頁・見出しの根拠を確認 → 読取値を修正 → 照合。修正値を優先します。空欄は読取不能として要確認に残します。日付は西暦または元号付きで入力し、期限の記載がない資格証は原本を確認して「期限なし」と入力してください。';
export const COPY_REVIEWED_LABEL = '読み取った値を、書類と見比べて確かめました';
export const COPY_UNREVIEWED_NOTE =
  '値は未確認です。印を付けるまでは、受領する種類・ファイルだけを記録し、読取値は登録に使いません。値や種類を変更した場合は、もう一度確かめてください。';
export const NO_FIELD_EVIDENCE = '読取根拠なし。原本で確認してください。';
export const CHOICE_FIELD_OPTIONS: readonly { value: string; label: string }[] = [
  { value: '', label: '読めない・未確認' },
  { value: 'あり', label: 'あり' },
  { value: 'なし', label: 'なし' },
];

/** Kinds whose copies carry numbers that a prime may not collect. */
export const HEALTH_INSURANCE_KINDS: readonly CopyKind[] = ['health_insurance_card', 'health_eligibility'];

export function copyKindOptions(): { kind: CopyKind; title: string }[] {
  return COPY_KINDS.map((kind) => ({ kind, title: copyKindTitle(kind) }));
}

/** The field set for a newly chosen kind: the one read for it, else an empty one; never reviewed. */
export function chooseCopyKind(kind: string, candidates: readonly CopyFieldSet[]): CopyFieldSet | null {
  if (!(COPY_KINDS as readonly string[]).includes(kind)) return null;
  const read = candidates.find((c) => c.kind === kind);
  const base = read ?? emptyCopyFields(kind as CopyKind);
  const fields: CopyFieldSet['fields'] = {};
  for (const [name, value] of Object.entries(base.fields) as [CopyFieldName, CopyFieldValue][]) fields[name] = { ...value, evidence: [...value.evidence] };
  return { kind: base.kind, fields, reviewed: false };
}

/** The label suffix telling whether the user corrected the value or the reading found several. */
export function fieldFlag(value: CopyFieldValue | undefined): string {
  if (value?.corrected) return '（修正済み）';
  if (value?.ambiguous) return '（複数候補・要確認）';
  return '';
}

/** Where a value was read: "OCR 1頁・3行「許可番号」付近" for each piece, or the no-evidence note. */
export function fieldEvidenceText(value: CopyFieldValue | undefined): string {
  const evidence = value?.evidence ?? [];
  if (evidence.length === 0) return NO_FIELD_EVIDENCE;
  return evidence.map((e) => `${e.source === 'pdf' ? 'PDF文字層' : 'OCR'} ${e.page}頁・${e.line}行「${e.term}」付近`).join(' ／ ');
}

export function fieldsOfSet(set: CopyFieldSet): CopyFieldName[] {
  return copyFieldsOf(set.kind);
}
