import { describe, expect, it } from 'vitest';
import { extractCopyFields } from './copyFields';
import { periodPlausibility } from './copyPeriods';

const period = (text: string, kind: 'compulsory_auto_insurance' | 'auto_insurance_policy' = 'compulsory_auto_insurance') => {
  const f = extractCopyFields(text, kind).fields;
  return [f.startDate?.value, f.endDate?.value, f.startDate?.candidateRank ?? null];
};

describe('period reader', () => {
  it.each([
    // text, start, end, rank
    ['保険期間 令和6年4月1日から令和7年4月1日まで', '2024-04-01', '2025-04-01', 111],
    // Chinese glyphs: 保期間 is no label, 自 … 至 on one line still pairs.
    ['自動車損害賠价责任保证明書\n证明書番号123456789\n保期間自2024年4月1日至2025年4月1日\n車台番号 ABC-1234567', '2024-04-01', '2025-04-01', 93],
    // A previous contract's period is ignored.
    ['前契約 保険期間 2023年4月1日から2024年4月1日\n今回 保険期間 2024年4月1日から2025年4月1日', '2024-04-01', '2025-04-01', 111],
    // 自 and 至 on separate lines under a context line.
    ['保険期間\n自 2024年4月1日\n至 2025年4月1日', '2024-04-01', '2025-04-01', 103],
    // Five months: the dates, without the plausibility point.
    ['保険期間 2024年4月1日から2024年9月1日', '2024-04-01', '2024-09-01', 110],
    // Eleven years: nothing.
    ['保険期間 2024年4月1日から2035年4月2日', '', '', null],
    // 保険期間 running over several lines.
    ['保険期間\n2024年\n4月1日\nから\n2025年4月1日', '2024-04-01', '2025-04-01', 101],
  ])('%s', (text, start, end, rank) => {
    expect(period(text)).toEqual([start, end, rank]);
  });

  it('adds the bonus when the stated contract length fits', () => {
    const text = '契約期間 1年間\n保険期間 2024年4月1日から2025年4月1日';
    expect(period(text, 'auto_insurance_policy')).toEqual(['2024-04-01', '2025-04-01', 112]);
  });

  it('reads policy and vehicle numbers', () => {
    const f = extractCopyFields('証券番号 AB-12345678\n自動車登録番号 品川 300 あ 12-34\n車台番号 XYZ-999', 'auto_insurance_policy').fields;
    expect([f.policyNumber?.value, f.vehicleNumber?.value]).toEqual(['AB-12345678', '品川 300 あ 12-34']);
  });

  it.each([
    ['2024-04-01', '2025-04-01', 'compulsory_auto_insurance', 1],
    ['2024-04-01', '2024-09-01', 'compulsory_auto_insurance', 0],
    ['2024-04-01', '2024-09-01', 'auto_insurance_policy', 1],
    ['2024-04-01', '2024-03-01', 'auto_insurance_policy', null],
    ['2024-04-01', '2034-04-02', 'auto_insurance_policy', null],
  ] as const)('plausibility %s–%s %s', (s, e, kind, want) => expect(periodPlausibility(s, e, kind)).toBe(want));
});
