import { describe, expect, test } from 'vitest';
import { readView, writeView } from './view_state';

function memory(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
}

const DEFAULTS = { query: '', companyFilter: '', showRetired: false, top: 0 };

describe('page view in session storage', () => {
  test('what a page wrote comes back, per page', () => {
    const store = memory();
    writeView('workers', { ...DEFAULTS, query: 'やまだ', showRetired: true, top: 1234 }, store);
    writeView('companies', { query: '建設' }, store);
    expect(readView('workers', DEFAULTS, store)).toEqual({ query: 'やまだ', companyFilter: '', showRetired: true, top: 1234 });
    expect(readView('companies', { query: '' }, store)).toEqual({ query: '建設' });
  });

  test.each([
    ['nothing stored', undefined],
    ['not JSON', '{oops'],
    ['an array', '[1,2]'],
    ['null', 'null'],
    ['wrong types and unknown keys', JSON.stringify({ query: 5, showRetired: 'yes', top: null, extra: 1 })],
  ])('%s gives the defaults', (_, stored) => {
    const store = memory(stored === undefined ? {} : { 'calverond.page.workers': stored });
    expect(readView('workers', DEFAULTS, store)).toEqual(DEFAULTS);
  });

  test('storage that refuses reads or writes is ignored', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('quota');
      },
    };
    expect(() => writeView('workers', DEFAULTS, broken)).not.toThrow();
    expect(readView('workers', DEFAULTS, broken)).toEqual(DEFAULTS);
  });
});
