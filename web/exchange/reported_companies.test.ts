import { describe, expect, it } from 'vitest';
import { findCompaniesByName, foldReportedCompanyName, remapSheetCompany, resolveReportedCompany, type RenamableSheet } from './reported_companies';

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

describe('resolveReportedCompany', () => {
  const sheet: RenamableSheet = {
    context: { company_name: '山田建設（株）' },
    records: [
      { kind: 'company', values: { company_name: '山田建設（株）', tier: '2次' } },
      { kind: 'worker', values: { name: '山田 太郎' } },
    ],
  };
  const entries = [
    { companyName: '山田建設（株）', tier: '2次', parentCompanyName: '一次工業', sheets: [sheet] },
    { companyName: '田中工業', tier: '3次', parentCompanyName: '山田建設（株）', sheets: [] },
  ];
  const project = { primeName: '元請建設', assignments: [{ companyId: 5, role: '1次', parentCompanyName: '' }] };

  it('takes the registered name, tier and parent, and can be undone', () => {
    const matched = resolveReportedCompany(entries, '山田建設（株）', { id: 5, name: '株式会社山田建設' }, project);
    expect(matched[0]).toMatchObject({
      companyName: '株式会社山田建設',
      tier: '1次',
      parentCompanyName: '元請建設',
      matchedCompanyId: 5,
      sourceCompanyName: '山田建設（株）',
      itemKey: '',
      candidateOriginal: { companyName: '山田建設（株）', tier: '2次', parentCompanyName: '一次工業' },
    });
    expect(matched[0].sheets[0].context.company_name).toBe('株式会社山田建設');
    expect(matched[0].sheets[0].records[0].values.company_name).toBe('株式会社山田建設');
    expect(matched[1].parentCompanyName).toBe('株式会社山田建設');
    expect(remapSheetCompany(sheet, matched[0]).context.company_name).toBe('株式会社山田建設');

    const undone = resolveReportedCompany(matched, '株式会社山田建設', null, project);
    expect(undone[0]).toMatchObject({ companyName: '山田建設（株）', tier: '2次', parentCompanyName: '一次工業', matchedCompanyId: null });
    expect(undone[0].candidateOriginal).toBeUndefined();
    expect(undone[1].parentCompanyName).toBe('山田建設（株）');
    expect(remapSheetCompany(sheet, undone[0])).toBe(sheet);
  });
});
