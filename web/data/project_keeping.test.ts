import { describe, expect, it } from 'vitest';
import { keepingMethodOf, retentionDates } from './project_keeping';

describe('retention dates', () => {
  it.each([
    ['2024-02-29', false, { ledgerPart: '2029-02-28', diagram: '2034-02-28', years: 5 }],
    ['2024-02-29', true, { ledgerPart: '2034-02-28', diagram: '2034-02-28', years: 10 }],
    ['2026-03-31', false, { ledgerPart: '2031-03-31', diagram: '2036-03-31', years: 5 }],
    ['2024-02-30', false, null],
    ['2024/02/29', false, null],
    ['令和6年2月29日', true, null],
    ['', false, null],
    [null, false, null],
  ])('handover %s, new housing %s', (date, newHousing, expected) => {
    expect(retentionDates(date, newHousing)).toEqual(expected);
  });
});

describe('keeping method', () => {
  it.each([
    ['paper', 'paper'],
    ['data', 'data'],
    ['', null],
    ['cloud', null],
    [null, null],
  ])('%s reads as %s', (stored, method) => {
    expect(keepingMethodOf(stored)).toBe(method);
  });
});
