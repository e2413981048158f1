import { describe, expect, it } from 'vitest';
import { companyRecordRow, parseSnapshot, SNAPSHOT_FIELD_LABELS, type CompanyRecordSource } from './company_records';

const company = (values: Partial<CompanyRecordSource> = {}): CompanyRecordSource =>
  ({
    id: 5,
    company_id: 5,
    role: '1次',
    company_name: '山田建設',
    address: '本町1',
    is_own_company: 0,
    company_snapshot: null,
    ...values,
  }) as CompanyRecordSource;

describe('the company record of a project', () => {
  it('has a label for each of the 29 recorded columns', () => {
    expect(Object.keys(SNAPSHOT_FIELD_LABELS)).toHaveLength(29);
  });

  it.each([
    [null, null],
    ['', null],
    ['not json', null],
    ['{"company_name": "a"', null],
    ['[1,2]', null],
    ['"text"', null],
    ['42', null],
    ['null', null],
    ['{"company_name":"a"}', { company_name: 'a' }],
  ])('reads the snapshot %j as %j', (text, expected) => {
    expect(parseSnapshot(text)).toEqual(expected);
  });

  it('treats a malformed or non-object snapshot as no record', () => {
    for (const snapshot of ['{broken', '[{"company_name":"x"}]']) {
      expect(companyRecordRow(company({ company_snapshot: snapshot }))).toEqual({
        companyId: 5,
        name: '山田建設',
        role: '1次',
        state: 'none',
        recordedAt: '',
        differences: [],
      });
    }
  });

  it('lists the differing columns by label, comparing trimmed text and the own-company mark', () => {
    const snapshot = JSON.stringify({ company_name: '山田建設 ', address: '旧町9', is_own_company: 1, phone: null, _recorded_at: '2026-04-01' });
    const row = companyRecordRow(company({ company_snapshot: snapshot, phone: '' }));
    expect(row.state).toBe('dated');
    expect(row.recordedAt).toBe('2026-04-01');
    expect(row.name).toBe('山田建設');
    expect(row.differences).toEqual([
      { column: 'address', label: '住所', recorded: '旧町9', current: '本町1' },
      { column: 'is_own_company', label: '自社の印', recorded: '自社', current: '' },
    ]);
  });

  it('shows the recorded name and marks a snapshot without date', () => {
    const row = companyRecordRow(company({ company_snapshot: JSON.stringify({ company_name: '旧社名', address: '本町1' }) }));
    expect(row.state).toBe('undated');
    expect(row.name).toBe('旧社名');
    expect(row.differences.map((d) => d.column)).toEqual(['company_name']);
  });
});
