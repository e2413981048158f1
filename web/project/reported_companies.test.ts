import { describe, expect, it } from 'vitest';
import { findCompaniesByName, foldReportedCompanyName } from './reported_companies';

describe('findCompaniesByName', () => {
  const companies = [
    { id: 1, name: '山田建設株式会社' },
    { id: 2, name: '（有）ＡＢ' },
    { id: 3, name: '12345' },
    { id: 4, name: '【山田 建設】' },
  ];
  it.each([
    ['(株)山田建設', [1, 4]],
    ['株式会社 山田建設', [1, 4]],
    ['AB', []],
    ['有限会社ab', []],
    ['12345', []],
    ['田中工業', []],
  ])('%s → %j', (name, ids) => {
    expect(findCompaniesByName(name, companies).map((c) => c.id)).toEqual(ids);
  });

  it('folds case, width and brackets', () => {
    expect(foldReportedCompanyName('「ＡＢＣ」工業（株）')).toBe('abc工業');
  });
});
