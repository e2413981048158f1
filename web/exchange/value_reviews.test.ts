import { describe, expect, it } from 'vitest';
import type { ValueReview } from './external_types';
import type { Finding } from '../rules/findings';
import {
  applyValueReviews,
  countOpenFindings,
  groupReviewFindings,
  REVIEW_CONFIRMED_DIFFERS,
  REVIEW_CORRECTION_SAME,
  REVIEW_INCOMPLETE,
  REVIEW_NOT_ELIGIBLE,
  REVIEW_STALE,
  reviewKeyOf,
  validateValueReview,
} from './value_reviews';

function finding(over: Partial<Finding> = {}, value = '山田 太郎'): Finding {
  return {
    doc: 'worker_roster',
    docTitle: '作業員名簿',
    target: '山田建設',
    item: '主任技術者が施工体制台帳と一致しません',
    kind: 'conflict',
    form: 'roster',
    sheetRef: { fileId: 4, sheet: '名簿' },
    companyId: 7,
    source: { address: 'B8', value, label: '氏名', verified: true, uncertain: false, section: '明細・区画1', basis: 'x', owner: 'reporter', fileId: 4 },
    ...over,
  };
}

function review(f: Finding, over: Partial<ValueReview> = {}): ValueReview {
  return {
    key: reviewKeyOf(f),
    decision: 'confirmed',
    reference: '施工体制台帳 2頁',
    period: '2025-04-01',
    checkedBy: '佐藤',
    checkedAt: '2025-05-01',
    expected: '山田 太郎',
    ...over,
  };
}

describe('validateValueReview', () => {
  const f = finding();
  it.each([
    ['a review finding', finding({ kind: 'review' }), review(f), REVIEW_NOT_ELIGIBLE],
    ['an uncertain source', finding({ source: { ...f.source, uncertain: true } }), review(f), REVIEW_NOT_ELIGIBLE],
    ['an unverified source', finding({ source: { ...f.source, verified: false } }), review(f), REVIEW_NOT_ELIGIBLE],
    ['no checker', f, review(f, { checkedBy: ' ' }), REVIEW_INCOMPLETE],
    ['no expected value', f, review(f, { expected: '' }), REVIEW_INCOMPLETE],
    ['confirmed but different', f, review(f, { expected: '山田 次郎' }), REVIEW_CONFIRMED_DIFFERS],
    ['correction but equal', f, review(f, { decision: 'correction', expected: ' 山田 太郎 ' }), REVIEW_CORRECTION_SAME],
    ['a changed value', finding({}, '山田 太朗'), review(f, { decision: 'correction', expected: '山田 次郎' }), REVIEW_STALE],
    ['a valid confirmation', f, review(f), null],
  ])('%s', (_name, target, r, error) => {
    expect(validateValueReview(target, r)).toBe(error);
  });
});

describe('applyValueReviews', () => {
  it('drops a confirmed finding with a notice, and turns a correction into one', () => {
    const a = finding();
    const b = finding({ source: { ...finding().source, address: 'C9' } }, '田中');
    const c = finding({ item: '別の項目' });
    const out = applyValueReviews(
      [a, b, c],
      [
        review(b, { decision: 'confirmed', expected: '田中' }),
        // The last review of a key counts.
        review(b, { decision: 'correction', expected: '田中 一郎' }),
        review(a),
      ],
    );
    expect(out.notices).toEqual(['山田建設／作業員名簿／B8：記載値を確認済み（施工体制台帳 2頁／対象期間・時点：2025-04-01／佐藤 2025-05-01）']);
    expect(out.issues).toHaveLength(2);
    expect(out.issues[0]).toMatchObject({
      kind: 'correction',
      reviewKey: reviewKeyOf(b),
      expected: '田中 一郎',
      item: '主任技術者が施工体制台帳と一致しません。確認した正しい値：田中 一郎',
    });
    expect(out.issues[1]).toBe(c);
  });

  it('a review no longer applies once the written value changed', () => {
    const before = finding();
    const after = finding({}, '山田 太朗');
    const out = applyValueReviews([after], [review(before)]);
    expect(out.issues).toEqual([after]);
    expect(out.notices).toEqual([]);
  });

  it('tolerates stored reviews that are not a list', () => {
    expect(applyValueReviews([finding()], 'x' as unknown as ValueReview[]).issues).toHaveLength(1);
  });
});

describe('counting open findings', () => {
  it('counts reviews once per form and text without the cell address', () => {
    const list: Finding[] = [
      finding({ kind: 'review', item: 'A12：生年月日は未確定です' }),
      finding({ kind: 'review', item: 'B13：生年月日は未確定です' }),
      finding({ kind: 'review', item: 'B13：生年月日は未確定です', form: 'machine' }),
      finding({ kind: 'missing' }),
      finding({ kind: undefined }),
    ];
    expect(groupReviewFindings(list).map((g) => [g.form, g.item, g.findings.length])).toEqual([
      ['roster', '生年月日は未確定です', 2],
      ['machine', '生年月日は未確定です', 1],
    ]);
    expect(countOpenFindings(list)).toBe(4);
  });
});
