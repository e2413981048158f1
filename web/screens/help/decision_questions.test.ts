import { afterEach, describe, expect, it, vi } from 'vitest';
import { BUILDING_ICHISHIKI_QUESTION, IMPORTANT_FACILITY_QUESTION, PUBLIC_WORKS_QUESTION } from './decision_questions';

afterEach(() => {
  vi.useRealTimers();
});

function on(date: string): void {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(`${date}T09:00:00+09:00`));
}

describe('decision questions', () => {
  it.each([
    ['2025-01-31', '建築一式工事は 7,000万円、それ以外は 4,500万円', '4,000万円（建築一式工事は 8,000万円）以上'],
    ['2025-02-01', '建築一式工事は 8,000万円、それ以外は 5,000万円', '4,500万円（建築一式工事は 9,000万円）以上'],
  ])('effects follow the law amounts in force on %s, read after read', (date, ledger, exclusive) => {
    on(date);
    expect(BUILDING_ICHISHIKI_QUESTION.effect).toContain(ledger);
    expect(IMPORTANT_FACILITY_QUESTION.effect).toContain(exclusive);
  });

  it('the same object answers the new amount once the amounts change, without being rebuilt', () => {
    on('2025-01-31');
    const before = BUILDING_ICHISHIKI_QUESTION.effect;
    on('2025-02-01');
    expect(BUILDING_ICHISHIKI_QUESTION.effect).not.toBe(before);
    expect(BUILDING_ICHISHIKI_QUESTION.effect).toBe('施工体制台帳が必要になる金額が変わります（建築一式工事は 8,000万円、それ以外は 5,000万円）。');
  });

  it('the public-works effect names no amount', () => {
    expect(PUBLIC_WORKS_QUESTION.effect).not.toMatch(/円/);
  });
});
