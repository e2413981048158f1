import { describe, expect, test } from 'vitest';
import { alertsByDay, alertsOfMonth, monthGrid, stepMonth } from './calendar_month';

describe('stepMonth', () => {
  test.each([
    [{ year: 2026, month: 12 }, 1, { year: 2027, month: 1 }],
    [{ year: 2027, month: 1 }, -1, { year: 2026, month: 12 }],
    [{ year: 2026, month: 6 }, 0, { year: 2026, month: 6 }],
    [{ year: 2026, month: 1 }, -13, { year: 2024, month: 12 }],
    [{ year: 2026, month: 11 }, 14, { year: 2028, month: 1 }],
  ])('%o %i → %o', (from, delta, to) => {
    expect(stepMonth(from, delta)).toEqual(to);
  });
});

describe('monthGrid', () => {
  test.each([
    // 2026-12-01 is a Tuesday; 2027-02 has 28 days and starts on a Monday; 2028-02 has 29.
    [
      { year: 2026, month: 12 },
      { leading: 2, days: 31 },
    ],
    [
      { year: 2027, month: 2 },
      { leading: 1, days: 28 },
    ],
    [
      { year: 2028, month: 2 },
      { leading: 2, days: 29 },
    ],
    [
      { year: 2026, month: 3 },
      { leading: 0, days: 31 },
    ],
  ])('%o', (month, grid) => {
    expect(monthGrid(month)).toEqual(grid);
  });
});

const a = (id: string, expiry_date: string, date_invalid = false) => ({ id, expiry_date, date_invalid });

describe('dated alerts', () => {
  const alerts = [
    a('late', '2026-12-31'),
    a('blank', ''),
    a('bad', '2026-12-05', true),
    a('early', '2026-12-05'),
    a('next-year', '2027-01-05'),
    a('early2', '2026-12-05'),
  ];

  test('the month list leaves out empty and invalid dates and sorts by date, stable within a day', () => {
    expect(alertsOfMonth(alerts, { year: 2026, month: 12 }).map((x) => x.id)).toEqual(['early', 'early2', 'late']);
    expect(alertsOfMonth(alerts, { year: 2027, month: 1 }).map((x) => x.id)).toEqual(['next-year']);
  });

  test('days hold only readable dates', () => {
    const byDay = alertsByDay(alerts);
    expect(byDay.get('2026-12-05')?.map((x) => x.id)).toEqual(['early', 'early2']);
    expect(byDay.has('')).toBe(false);
    expect([...byDay.keys()].sort()).toEqual(['2026-12-05', '2026-12-31', '2027-01-05']);
  });
});
