/**
 * The texts of the review of returned external forms and the lines that
 * describe each finding, kept apart from the screen so they can be read and
 * tested as plain text.
 */
import { findingKindLabel } from '../rules/findings';
import { groupReviewFindings } from '../exchange/value_reviews';
import type { Finding } from '../rules/findings';
import { ui, type UiText } from '../core/terminology';

export const EXTERNAL_REVIEW_TEXT = {
  title: '外部様式の不足・照合',
  colourHint:
    '黄＝必要と確認した欄の未入力、橙＝要照合・要是正。位置や条件が未確定の要確認は塗りません。根拠資料で正しい値を確認するまで、書類の相違だけで誤りと断定しません。二次以降も一次会社経由で確認します。',
  blankHelpLabel: 'こんなときは：空で返った書類に追記してほしい',
  blankHelp: '①「該当なし（空で返送）」を確認 → ② 必要なら「不足に切り替え」 → ③ 差し戻しExcelを作成 → ④ 一次会社経由で再提出を依頼します。',
  reviewHint:
    '要確認は様式と理由ごとにまとめています。開くと会社・シート・セルごとの明細を確認できます。運転者・取扱者は同じ取込回の全社名簿と照合し、他社の作業員と一意に一致した場合は所属会社を注記します。姓だけの記載や同姓同名で確定できない場合は要確認、名簿未提出は会社ごとに一件の要確認にまとめます。',
  saveCopy: '修正値を保存して照合し直す',
  toMissing: '不足に切り替え',
  toBlank: '空返送の扱いに戻す',
  noCell: '対応するセルがありません。書類全体・基準・条件を確認してください。',
  expected: '確認した正しい値',
  reference: '根拠資料の名称・版・該当箇所',
  period: '対象期間・確認の基準日',
  checkedBy: '確認者',
  confirm: '記載値を確認済みにする',
  correct: '根拠に基づく要是正にする',
  reviewFormHint: '提出回・値・基準が変わった場合は確認を引き継ぎません。登録情報やExcelの値はこの操作では変わりません。',
  build: '色付きの差し戻しExcelを作る',
  running: '処理中…',
  failed: '処理に失敗しました',
  wholeDocument: '書類全体',
  reload: '読み直す',
} as const;

export const DOCUMENT_STATE_LABELS: Readonly<Record<string, string>> = {
  received: '受領',
  blank: '該当なし（空で返送）',
  missing: '不足',
  unresolved: '読取未確定',
};

/** A finding as the stored check holds it. */
export type CheckFinding = Finding & { companyId?: number | string | null; [member: string]: unknown };

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

export function copyHeading(companyName: string, fileName: string): string {
  return `写しの読取値と修正：${companyName} ／ ${fileName}`;
}

export function builtMessage(count: number): UiText {
  return ui`${count}本の差し戻しExcelを保存しました`;
}

export interface ReviewGroupView {
  heading: string;
  findings: CheckFinding[];
}

/** The review findings grouped by form and reason, with the count line and a heading per group. */
export function reviewGroupsView(issues: readonly CheckFinding[]): { summary: string; groups: ReviewGroupView[] } | null {
  const groups = groupReviewFindings(issues);
  if (groups.length === 0) return null;
  const entries = groups.reduce((n, g) => n + g.findings.length, 0);
  return {
    summary: `要確認 ${groups.length}件（明細 ${entries}件）`,
    groups: groups.map((g) => ({
      heading: `要確認 ／ ${g.findings[0]?.docTitle || g.form}：${g.item}（明細 ${g.findings.length}件）`,
      findings: g.findings as CheckFinding[],
    })),
  };
}

/** One review finding's detail: target, where it was read, the item and, for a copy, the evidence. */
export function reviewDetail(finding: CheckFinding, copyNames: ReadonlyMap<string, string>): string {
  const fileId = text(finding.source?.fileId ?? finding.sheetRef?.fileId);
  const copy = finding.copyKey !== undefined ? copyNames.get(fileId) : undefined;
  const where = copy ?? (finding.sheetRef?.sheet || EXTERNAL_REVIEW_TEXT.wholeDocument);
  const cell = finding.source?.address ? `${finding.source.address}${finding.source.label ? ` ${finding.source.label}` : ''}` : '';
  const evidence = finding.copyKey !== undefined && finding.evidence ? `（${finding.evidence}）` : '';
  return [finding.target, where, cell, `${finding.item}${evidence}`].filter((p) => p !== '').join(' ／ ');
}

/** The lines of a finding that is not a review: heading, place, basis and the evidence of the value when there is one. */
export function findingLines(finding: CheckFinding): string[] {
  const s = finding.source;
  const lines = [`${findingKindLabel(finding.kind)} ／ ${finding.target} ／ ${finding.docTitle}：${finding.item}`];
  if (s?.address) {
    lines.push(
      `様式：${finding.docTitle} ／ シート：${text(finding.sheetRef?.sheet)} ／ セル：${s.address} ／ 区画：${s.section || '未確認'} ／ 項目：${text(s.label)}`,
    );
  } else lines.push(EXTERNAL_REVIEW_TEXT.noCell);
  lines.push(`記入の根拠：${s?.basis || '未確認'}`);
  if (finding.evidence) lines.push(`値の確認根拠：${finding.evidence}`);
  return lines;
}

/** A conflict or correction whose cell is verified and certain can take a value review. */
export function canReview(finding: CheckFinding): boolean {
  return (finding.kind === 'conflict' || finding.kind === 'correction') && finding.source?.verified === true && finding.source.uncertain !== true;
}

export function writtenValueLine(finding: CheckFinding): string {
  return `記載値：${text(finding.source?.value)}。資料の対象者・会社・期間を確認して記録してください。`;
}
