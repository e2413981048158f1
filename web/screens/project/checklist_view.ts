// The checklist editor's rows: tri-state marks, per-company choices, the
// matching submission and the lines shown under each row.
import type { ExternalChecklistRow } from '../../exchange/external_types';
import { describeRequiredDoc, REQUIRED_DOC_KEYS, TITLE_ONLY_CONTEXT } from '../../rules/required_docs';

export const CHECKLIST_HINT =
  '工事内容によって求める書類は、要求する側がチェックして一覧に加えます。一次と二次以降を分け、会社ごとの例外も指定できます。未確定は要確認とし、未提出には数えません。変更は次に作成する依頼から反映します。';

export function markText(value: boolean | null): string {
  return value === null ? '（未確定）' : value ? '（必要）' : '（不要）';
}

/** The company selector's choices: "follow" keeps no entry, so the tier's mark applies. */
export const COMPANY_CHOICES = [
  ['follow', '次数の指定に従う'],
  ['true', 'この会社には要求する'],
  ['false', 'この会社は対象外'],
  ['null', '適用条件を要確認'],
] as const;

export type CompanyChoice = (typeof COMPANY_CHOICES)[number][0];

export function companyChoiceOf(row: ExternalChecklistRow, companyId: number | string): CompanyChoice {
  const key = String(companyId);
  if (!Object.hasOwn(row.companyChoices, key)) return 'follow';
  const v = row.companyChoices[key];
  return v === true ? 'true' : v === false ? 'false' : 'null';
}

export function withCompanyChoice(row: ExternalChecklistRow, companyId: number | string, choice: CompanyChoice): ExternalChecklistRow {
  const choices = { ...row.companyChoices };
  const key = String(companyId);
  if (choice === 'follow') delete choices[key];
  else choices[key] = choice === 'true' ? true : choice === 'false' ? false : null;
  return { ...row, companyChoices: choices };
}

/** Another submission clears the custom document the row was linked to. */
export function withKey(row: ExternalChecklistRow, key: string): ExternalChecklistRow {
  const next: ExternalChecklistRow = { ...row, key };
  delete next.customId;
  return next;
}

export function addedRow(): ExternalChecklistRow {
  return { title: '', key: '', first: false, all: false, viewpoint: '', note: '', source: '要求側の追加指定', companyChoices: {} };
}

export function basisLine(row: Pick<ExternalChecklistRow, 'source' | 'viewpoint'>): string {
  return `基準：${row.source.trim() || '要求側の指定'} ／ 確認の観点：${row.viewpoint.trim() || '指定なし'}`;
}

/** "元請独自の書類として追加" and the 24 requirement keys by their titles. */
export const SUBMISSION_OPTIONS: readonly (readonly [string, string])[] = [
  ['', '元請独自の書類として追加'],
  ...REQUIRED_DOC_KEYS.map((k) => [k, describeRequiredDoc(k, TITLE_ONLY_CONTEXT)?.title ?? k] as const),
];
