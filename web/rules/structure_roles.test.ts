import { describe, expect, it } from 'vitest';
import { companyDescendants, hasRoleTag, newCompanyPlacement, parseContractAmount, toggleRoleTag } from './structure_roles';

describe('toggleRoleTag', () => {
  it.each([
    ['作業員', '職長', '職長'],
    ['職長', '職長', '作業員'],
    ['', '安全衛生責任者', '安全衛生責任者'],
    [null, '職長', '職長'],
    // Parts the tags do not own stay, after the tags.
    ['鉄筋工, 職長', '安全衛生責任者', '職長, 安全衛生責任者, 鉄筋工'],
    ['鉄筋工, 職長', '職長', '鉄筋工'],
    // Separators: commas of every width, 、, ・ and blanks.
    ['職長、安全衛生責任者', '現場代理人', '現場代理人, 職長, 安全衛生責任者'],
    ['職長・溶接工　安全衛生責任者', '職長', '安全衛生責任者, 溶接工'],
    ['職長，鳶工', '主任技術者', '主任技術者, 職長, 鳶工'],
    // "作業員" is dropped as a part and comes back only for an empty role.
    ['作業員, 職長', '安全衛生責任者', '職長, 安全衛生責任者'],
    // A part that contains the tag counts as it: turning the tag off removes it.
    ['職長代理, 鉄筋工', '職長', '鉄筋工'],
    // Tags are put in table order however they were stored.
    ['安全衛生責任者, 現場代理人', '作業主任者', '現場代理人, 作業主任者, 安全衛生責任者'],
  ])('%s + %s → %s', (stored, tag, expected) => {
    expect(toggleRoleTag(stored, tag)).toBe(expected);
  });

  it('turns a tag on and off again back to the text it started from', () => {
    const start = '現場代理人, 鉄筋工';
    expect(toggleRoleTag(toggleRoleTag(start, '職長'), '職長')).toBe(start);
  });

  it('counts a tag as chosen when the stored text contains it', () => {
    expect(hasRoleTag('職長代理', '職長')).toBe(true);
    expect(hasRoleTag('作業員', '職長')).toBe(false);
    expect(hasRoleTag(null, '職長')).toBe(false);
  });
});

describe('parseContractAmount', () => {
  it.each([
    ['0', 0],
    ['1200000', 1200000],
    ['1,200,000', 1200000],
    ['１２，０００円', 12000],
    [' 5 000 ', 5000],
    ['12.5', 12.5],
  ])('reads %j as %d', (text, expected) => {
    expect(parseContractAmount(text)).toBe(expected);
  });

  it.each(['', '   ', '-5', '-1', 'abc', '1e400', '1e3', 'Infinity', 'NaN', '0x10', '12円50', '+5'])('refuses %j', (text) => {
    expect(parseContractAmount(text)).toBeNull();
  });
});

describe('newCompanyPlacement', () => {
  it('makes the first company the prime without parent', () => {
    expect(newCompanyPlacement([])).toEqual({ role: '元請', parent: null });
  });
  it('puts later companies at the first tier under the prime', () => {
    expect(
      newCompanyPlacement([
        { company_id: 4, role: '1次' },
        { company_id: 7, role: '元請' },
      ]),
    ).toEqual({ role: '1次', parent: 7 });
  });
  it('gives no parent when the prime has left the project', () => {
    expect(newCompanyPlacement([{ company_id: 4, role: '1次' }])).toEqual({ role: '1次', parent: null });
  });
});

describe('companyDescendants', () => {
  const link = (company_id: number, parent_company_id: number | null) => ({ company_id, parent_company_id });
  it('collects children and their children', () => {
    const rows = [link(1, null), link(2, 1), link(3, 2), link(4, 1), link(5, null)];
    expect([...companyDescendants(rows, 1)].sort()).toEqual([2, 3, 4]);
    expect([...companyDescendants(rows, 3)]).toEqual([]);
  });
  it('ends on a loop in stored data', () => {
    const rows = [link(1, 3), link(2, 1), link(3, 2)];
    expect([...companyDescendants(rows, 1)].sort()).toEqual([1, 2, 3]);
  });
});
