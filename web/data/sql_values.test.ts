import { expect, test } from 'vitest';
import { money, optionalCompanyId, text, triToDb, wholeNonNegative } from './sql_values';

test.each([
  [undefined, null],
  ['', null],
  [null, null],
  [0, null],
  [-3, null],
  [2.5, null],
  ['abc', null],
  ['7', 7],
  [' 7 ', 7],
  [7, 7],
])('company id %o → %o', (value, expected) => {
  expect(optionalCompanyId(value)).toBe(expected);
});

test.each([
  [12.6, 13],
  [-5, 0],
  [12.4, 12],
  ['30', 30],
  ['x', 0],
  [undefined, 0],
  [Number.NaN, 0],
])('whole non-negative %o → %o', (value, expected) => {
  expect(wholeNonNegative(value)).toBe(expected);
});

test.each([
  [1, 1],
  ['1', 1],
  [true, 1],
  [0, 0],
  ['0', 0],
  [false, 0],
  [null, null],
  [undefined, null],
  ['', null],
  ['はい', null],
  [2, null],
])('triToDb(%o) → %o', (value, expected) => {
  expect(triToDb(value)).toBe(expected);
});

test.each([
  [undefined, 0],
  ['', 0],
  [1500000, 1500000],
  ['1,500,000', 1500000],
  ['１，５００，０００円', 1500000],
  ['  2500.5 ', 2500.5],
])('money %o → %o', (value, expected) => {
  expect(money(value)).toBe(expected);
});

test('money refuses text that is no number, in Japanese', () => {
  expect(() => money('百万円', '契約金額')).toThrow('契約金額は数値で入力してください（百万円）');
  expect(() => money(Number.POSITIVE_INFINITY)).toThrow('金額は数値で入力してください');
});

test.each([
  [undefined, ''],
  [null, ''],
  [false, ''],
  [0, ''],
  ['x', 'x'],
  [12, '12'],
])('text %o → %o', (value, expected) => {
  expect(text(value)).toBe(expected);
});
