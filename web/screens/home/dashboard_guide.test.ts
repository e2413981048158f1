import { describe, expect, test } from 'vitest';
import { initialGuideOpen, parseGuideChoice } from './dashboard_guide';

describe('parseGuideChoice', () => {
  test.each([
    ['"open"', 'open'],
    ['"closed"', 'closed'],
    [null, null],
    ['open', null],
    ['{', null],
    ['yes', null],
    ['"OPEN"', null],
    ['true', null],
    ['["open"]', null],
    ['', null],
  ])('%s → %s', (stored, expected) => {
    expect(parseGuideChoice(stored)).toBe(expected);
  });
});

describe('initialGuideOpen', () => {
  test.each([
    [null, 0, true],
    [null, 3, false],
    ['closed', 0, false],
    ['open', 3, true],
  ] as const)('choice %s with %i projects → %s', (choice, projects, open) => {
    expect(initialGuideOpen(choice, projects)).toBe(open);
  });
});
