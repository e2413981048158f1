import { describe, expect, test } from 'vitest';
import { sortByTier, tierRank } from './tier_order';

describe('tier order', () => {
  test.each([
    ['元請', 0],
    [' 元請 ', 0],
    ['1次', 1],
    ['２次', 2],
    ['三次', 3],
    ['(4次)', 4],
    ['10次', 10],
    ['12次', 12],
  ])('%s ranks %i', (role, rank) => {
    expect(tierRank(role)).toBe(rank);
  });

  test.each(['', null, undefined, 'sub', '下請', '次', '元請け'])('%s ranks after every numbered tier', (role) => {
    expect(tierRank(role)).toBeGreaterThan(tierRank('99次'));
  });

  test('the prime leads, tiers follow by number not by text, and each tier keeps its given order', () => {
    const rows = [
      { role: '2次', name: 'a' },
      { role: '10次', name: 'b' },
      { role: '1次', name: 'c' },
      { role: '未設定', name: 'd' },
      { role: '元請', name: 'e' },
      { role: '1次', name: 'f' },
      { role: '2次', name: 'g' },
    ];
    expect(sortByTier(rows).map((r) => r.name)).toEqual(['e', 'c', 'f', 'a', 'g', 'b', 'd']);
    expect(rows[0].name).toBe('a');
  });
});
