import { describe, expect, it } from 'vitest';
import { extractCopyFields } from './copy_fields';
import { periodPlausibility, policyNumberOf } from './copy_periods';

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

  it.each([
    // value, policy number
    ['AB-12345678', 'AB-12345678'],
    // A short series before the number belongs to it.
    ['AB 12345678', 'AB 12345678'],
    ['SJ 1234567号', 'SJ 1234567号'],
    // Two long tokens: the second is something else (a date, a branch code).
    ['12345678 20240401', '12345678'],
    ['SJ 1234 5678', 'SJ 1234'],
    // A token running into other text is not part of the number.
    ['AB 2024年4月1日', 'AB'],
    ['12345678（自賠責）', '12345678'],
    ['A', null],
    ['第1234号', null],
  ])('policy number of "%s"', (value, want) => expect(policyNumberOf(value)).toBe(want));

  it('cuts a vehicle number that is not a plate at the next label', () => {
    const f = extractCopyFields('車両番号 ABC-123 氏名 山田 太郎\n保険期間 2024年4月1日から2025年4月1日', 'auto_insurance_policy').fields;
    expect(f.vehicleNumber?.value).toBe('ABC-123');
  });

  it('reads a spaced policy number from the page', () => {
    const f = extractCopyFields('保険証券番号 SJ 1234567号\n保険期間 2024年4月1日から2025年4月1日', 'auto_insurance_policy').fields;
    expect([f.policyNumber?.value, f.policyNumber?.candidateRank]).toEqual(['SJ 1234567号', 32]);
  });

  it.each([
    // text, start, end, rank of the end date
    // One date under an end label, four lines down: the span reader reaches five lines, the single-date reader three.
    ['有効期限\n（継続契約なし）\n記名被保険者 山田 太郎\n※注意事項あり\n2025年4月1日', '', '2025-04-01', 40],
    // With まで the text reads as half of a span: no single date.
    ['有効期限 2025年4月1日まで', '', '', null],
    // A bare 保険期間 with one date gives nothing.
    ['保険期間 2024年4月1日', '', '', null],
    // No label at all, but から: the whole line is a span.
    ['2024年4月1日から2025年4月1日まで', '2024-04-01', '2025-04-01', 91],
  ])('single dates and unlabelled spans: %s', (text, start, end, rank) => {
    const f = extractCopyFields(text, 'compulsory_auto_insurance').fields;
    expect([f.startDate?.value, f.endDate?.value, f.endDate?.candidateRank ?? null]).toEqual([start, end, rank]);
  });

  it.each([
    // A value line below 発行日 still names the period: the pair on the next line counts as near it.
    ['保険期間\n発行日\n有効期間\n始期 2024年4月1日 満期 2025年4月1日', '2024-04-01', '2025-04-01', 111],
    // Start and end under different context lines are not paired.
    ['保険期間\n始期 2024年4月1日\n有効期間\n満期 2025年4月1日', '2024-04-01', '2025-04-01', 50],
    // Same context, 自 then 至 on later lines: paired with the 自…至 point.
    ['保険期間\n（記名被保険者の運転に限る）\n自 2024年4月1日\n（午後4時）\n至 2025年4月1日', '2024-04-01', '2025-04-01', 103],
  ])('pairing remembered dates: %s', (text, start, end, rank) => {
    expect(period(text)).toEqual([start, end, rank]);
  });

  it('a page of 5,000 period lines with previous-contract words: finishes with the period', () => {
    const text = '前契約なし 今回 保険期間 自2024年4月1日至2025年4月1日 満期 始期\n'.repeat(5000);
    const f = extractCopyFields(text, 'auto_insurance_policy').fields;
    expect([f.startDate?.value, f.endDate?.value, f.startDate?.ambiguous ?? false]).toEqual(['2024-04-01', '2025-04-01', false]);
  });
});
