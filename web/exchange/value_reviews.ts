/**
 * A prime contractor's decisions on individual read values (confirmed as
 * written, or to be corrected), so that findings already decided do not come
 * back, and the counting of open findings.
 */
import type { Finding } from '../rules/findings';
import type { ValueReview } from './external_types';

export const REVIEW_NOT_ELIGIBLE = '位置・記入主体・読取値が確認済みの照合項目だけを確認できます';
export const REVIEW_INCOMPLETE = '正しい値・根拠資料と該当箇所・対象期間・確認者を入力してください';
export const REVIEW_CONFIRMED_DIFFERS = '記載値と確認した値が違います。要是正として記録してください';
export const REVIEW_CORRECTION_SAME = '記載値と正しい値が同じです。確認済みとして記録してください';
export const REVIEW_STALE = '確認対象が変わりました。再表示してください';

/** A finding as stored with a received copy: the copy's file when the finding has no cell. */
export type ReviewableFinding = Finding & { copyFileId?: string | number };

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/** The key by which a decision is tied to exactly this finding and this written value. */
export function reviewKeyOf(finding: ReviewableFinding): string {
  if (finding.reviewKey) return finding.reviewKey;
  const s = finding.source;
  return JSON.stringify([
    finding.companyId ?? null,
    s?.fileId ?? finding.copyFileId ?? finding.sheetRef?.fileId ?? null,
    finding.copyKey ?? '',
    finding.sheetRef?.sheet ?? '',
    s?.address ?? '',
    s?.value ?? '',
    s?.basis ?? '',
    s?.recordIdentity ?? '',
    s?.owner ?? '',
    s?.section ?? '',
    finding.item,
  ]);
}

/** The reason the review cannot be recorded for the finding, or null when it can. */
export function validateValueReview(finding: ReviewableFinding, review: ValueReview): string | null {
  const s = finding.source;
  if (!s || s.verified !== true || s.uncertain === true || (finding.kind !== 'conflict' && finding.kind !== 'correction')) {
    return REVIEW_NOT_ELIGIBLE;
  }
  const filled = [review.reference, review.period, review.checkedBy, review.checkedAt, review.expected].every((v) => text(v).trim() !== '');
  if (!filled) return REVIEW_INCOMPLETE;
  const written = text(s.value).trim();
  const expected = text(review.expected).trim();
  if (review.decision === 'confirmed' && expected !== written) return REVIEW_CONFIRMED_DIFFERS;
  if (review.decision === 'correction' && expected === written) return REVIEW_CORRECTION_SAME;
  if (review.key !== reviewKeyOf(finding)) return REVIEW_STALE;
  return null;
}

function reviewEvidence(review: ValueReview): string {
  return `${review.reference}／対象期間・時点：${review.period}／${review.checkedBy} ${review.checkedAt}`;
}

/**
 * Applies the last valid review of each finding: a confirmed value drops the
 * finding with a notice; a correction turns it into a correction finding.
 */
export function applyValueReviews<F extends ReviewableFinding>(
  findings: readonly F[],
  reviews: readonly ValueReview[] | null | undefined,
): { issues: F[]; notices: string[] } {
  const list: readonly ValueReview[] = Array.isArray(reviews) ? (reviews as readonly ValueReview[]) : [];
  const lastByKey = new Map<string, ValueReview>();
  for (const r of list) if (r && typeof r.key === 'string') lastByKey.set(r.key, r);
  const issues: F[] = [];
  const notices: string[] = [];
  for (const finding of findings) {
    const key = reviewKeyOf(finding);
    const review = lastByKey.get(key);
    if (!review || validateValueReview(finding, review) !== null) {
      issues.push(finding);
      continue;
    }
    const evidence = reviewEvidence(review);
    if (review.decision === 'confirmed') {
      notices.push(`${finding.target}／${finding.docTitle}／${finding.source?.address ?? ''}：記載値を確認済み（${evidence}）`);
      continue;
    }
    const expected = text(review.expected).trim();
    issues.push({
      ...finding,
      kind: 'correction',
      reviewKey: key,
      expected,
      evidence,
      item: `${finding.item}。確認した正しい値：${expected}`,
    });
  }
  return { issues, notices };
}

export interface ReviewGroup {
  form: string;
  item: string;
  findings: Finding[];
}

const LEADING_ADDRESS = /^[A-Z]{1,3}\d+：/u;

/** The `review` findings grouped by form and by their text without a leading cell address. */
export function groupReviewFindings(findings: readonly Finding[]): ReviewGroup[] {
  const groups = new Map<string, ReviewGroup>();
  for (const f of findings) {
    if (f.kind !== 'review') continue;
    const form = f.form || f.source?.form || f.docTitle;
    const item = f.item.replace(LEADING_ADDRESS, '');
    const key = JSON.stringify([form, item]);
    let g = groups.get(key);
    if (!g) {
      g = { form, item, findings: [] };
      groups.set(key, g);
    }
    g.findings.push(f);
  }
  return [...groups.values()];
}

/** Open findings: every finding that is not a review, plus one per group of reviews. */
export function countOpenFindings(findings: readonly Finding[]): number {
  return findings.filter((f) => f.kind !== 'review').length + groupReviewFindings(findings).length;
}
