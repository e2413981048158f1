import { describe, expect, it } from 'vitest';
import { companySubtree } from './prime_form_output';

describe('companySubtree', () => {
  const row = (company_id: number, parent_company_id: number | null) => ({ company_id, parent_company_id });
  it.each([
    ['the own company alone', [row(1, null), row(2, 1)], 2, [2]],
    ['children and grandchildren, in the order assigned', [row(1, null), row(3, 2), row(2, 1), row(4, 3), row(5, 1)], 2, [3, 2, 4]],
    ['a parent loop ends', [row(2, 3), row(3, 2), row(4, 9)], 2, [2, 3]],
    ['a company not assigned gives nothing', [row(1, null)], 7, []],
  ])('%s', (_name, assigned, own, expected) => {
    expect(companySubtree(assigned, own)).toEqual(expected);
  });
});
