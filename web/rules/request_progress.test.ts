import { describe, expect, test } from 'vitest';
import { computeLawState, type LawAmountsState } from './law_amounts';
import {
  ALL_COMPLETE_TEXT,
  captionPercent,
  ledgerGauge,
  LEDGER_UNDECIDED_TEXT,
  NO_FIRST_TIER_TEXT,
  NO_REQUEST_TARGETS_TEXT,
  requestProgress,
  type ProgressRow,
} from './request_progress';

const LAW = computeLawState(null, [], '2025-06-01'); // 5,000万円 general, 8,000万円 building

function withLedgerLimit(law: LawAmountsState, general: number, building: number): LawAmountsState {
  return { ...law, amounts: law.amounts.map((a) => (a.key === 'ledger_total' ? { ...a, general, building } : a)) };
}

const sent: ProgressRow = { status: 'sent', record_kind: 'request' };
const complete: ProgressRow = { status: 'complete', record_kind: 'request' };
const incomplete: ProgressRow = { status: 'incomplete', record_kind: 'request' };
const receipt: ProgressRow = { status: 'incomplete', record_kind: 'receipt' };

function progress(ids: number[], rows: Record<number, ProgressRow>, ledgerUnknown = false) {
  return requestProgress({ companyIds: ids, requests: new Map(Object.entries(rows).map(([k, v]) => [Number(k), v])), ledgerUnknown });
}

describe('requestProgress', () => {
  test.each([
    ['no first-tier company', [], {}, false, 1, NO_FIRST_TIER_TEXT],
    ['first-tier companies with receipts only', [1, 2], { 1: receipt, 2: receipt }, false, 1, NO_REQUEST_TARGETS_TEXT],
    ['ledger unknown, nothing requested', [1, 2], {}, true, 1, LEDGER_UNDECIDED_TEXT],
    [
      'ledger unknown but requests out: the requests lead',
      [1, 2],
      { 1: sent },
      true,
      2,
      '依頼書一式をまだ作っていない会社が 1 社あります。「4.」で会社を選んで作ってください。',
    ],
    ['some not requested', [1, 2, 3], { 1: complete }, false, 2, '依頼書一式をまだ作っていない会社が 2 社あります。「4.」で会社を選んで作ってください。'],
    [
      'all requested, two waiting',
      [1, 2, 3],
      { 1: sent, 2: sent, 3: incomplete },
      false,
      3,
      '2 社の返送を待っています。入力用シート・提出ファイルは「5.」で取り込み、書類・写しは「4.」の各社の明細で受け取ってください。',
    ],
    [
      'all returned, one short',
      [1, 2],
      { 1: complete, 2: incomplete },
      false,
      4,
      '足りない項目・書類がある会社が 1 社あります。「4.」の各社の「催促」で、不足分だけの再提出のお願いを出して記録し、返ってきたら取り込み直すか明細で受け取ってください。',
    ],
    ['all complete', [1, 2], { 1: complete, 2: complete }, false, 5, ALL_COMPLETE_TEXT],
    ['a receipt among requests does not count', [1, 2], { 1: complete, 2: receipt }, false, 5, ALL_COMPLETE_TEXT],
  ] as const)('%s', (_name, ids, rows, unknown, step, next) => {
    const p = progress([...ids], rows, unknown);
    expect(p.step).toBe(step);
    expect(p.next).toBe(next);
  });

  test('counts only the given first-tier ids: rows of deeper tiers are not counted', () => {
    // Company 9 is a second-tier company with a complete request; it is not among the ids.
    const p = progress([1, 2], { 1: complete, 2: incomplete, 9: complete });
    expect(p).toMatchObject({ total: 2, requested: 2, returned: 2, complete: 1, incomplete: 1, step: 4 });
  });

  test('a deeper tier alone gives no first-tier company text even with rows', () => {
    expect(progress([], { 9: complete }).next).toBe(NO_FIRST_TIER_TEXT);
  });

  test('an id listed twice counts once', () => {
    expect(progress([1, 1], { 1: sent })).toMatchObject({ total: 1, requested: 1, step: 3 });
  });
});

describe('ledgerGauge', () => {
  test.each([
    ['no subcontractors', { total: 60_000_000, building: false, publicWorks: false, hasSubs: false }, 'none', true],
    ['public works', { total: 1_000_000, building: false, publicWorks: true, hasSubs: true }, 'public', false],
    ['under the limit', { total: 40_000_000, building: false, publicWorks: false, hasSubs: true }, 'amount', false],
    ['at the limit', { total: 50_000_000, building: false, publicWorks: false, hasSubs: true }, 'amount', true],
    ['above the limit', { total: 90_000_000, building: null, publicWorks: null, hasSubs: true }, 'amount', true],
    ['building works use the higher limit', { total: 60_000_000, building: true, publicWorks: false, hasSubs: true }, 'amount', false],
  ] as const)('%s', (_name, input, mode, over) => {
    const g = ledgerGauge(input, LAW);
    expect(g.mode).toBe(mode);
    expect(g.over).toBe(over);
    expect(g.fill).toBeGreaterThanOrEqual(0);
    expect(g.fill).toBeLessThanOrEqual(1);
  });

  test('scale leaves room above the limit, and above a large total', () => {
    const under = ledgerGauge({ total: 40_000_000, building: false, publicWorks: false, hasSubs: true }, LAW);
    expect(under.limit).toBe(50_000_000);
    expect(under.mark).toBeCloseTo(1 / 1.25);
    expect(under.fill).toBeCloseTo(40 / 62.5);
    expect(under.totalLabel).toBe('4,000万円');
    expect(under.limitLabel).toBe('5,000万円');
    const far = ledgerGauge({ total: 200_000_000, building: false, publicWorks: false, hasSubs: true }, LAW);
    expect(far.fill).toBeCloseTo(1 / 1.08);
    expect(far.mark).toBeCloseTo(50 / 216);
    expect(ledgerGauge({ total: 60_000_000, building: true, publicWorks: false, hasSubs: true }, LAW).limitLabel).toBe('8,000万円');
  });

  test('total 0 gives an empty bar below the mark', () => {
    const g = ledgerGauge({ total: 0, building: false, publicWorks: false, hasSubs: true }, LAW);
    expect(g).toMatchObject({ fill: 0, over: false, totalLabel: '0円' });
    expect(g.mark).toBeCloseTo(0.8);
  });

  test.each([
    ['scale 0', 0, 0],
    ['NaN total with scale 0', Number.NaN, 0],
  ])('%s: fill and mark are 0, never NaN', (_name, total) => {
    const g = ledgerGauge({ total, building: false, publicWorks: false, hasSubs: true }, withLedgerLimit(LAW, 0, 0));
    expect(g.fill).toBe(0);
    expect(g.mark).toBe(0);
    expect(g.total).toBe(0);
  });

  test.each([Number.NaN, Number.POSITIVE_INFINITY, -5_000_000])('a total of %s counts as 0', (total) => {
    const g = ledgerGauge({ total, building: false, publicWorks: false, hasSubs: true }, LAW);
    expect(g.total).toBe(0);
    expect(g.fill).toBe(0);
    expect(Number.isFinite(g.mark)).toBe(true);
    expect(g.totalLabel).toBe('0円');
  });

  test.each([
    [0, 10],
    [0.05, 10],
    [0.5, 50],
    [0.95, 90],
    [Number.NaN, 10],
  ])('caption at mark %s sits at %s %%', (mark, percent) => {
    expect(captionPercent(mark)).toBeCloseTo(percent);
  });
});
