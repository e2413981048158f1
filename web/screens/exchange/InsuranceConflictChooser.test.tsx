import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { InsuranceConflictChooser } from './InsuranceConflictChooser';
import { buildSubmissionPackage, choosePackageInsurance } from '../../exchange/package';

const base = buildSubmissionPackage({ company: { company_name: '見本' }, workers: [], createdAt: 'x' });

describe('InsuranceConflictChooser', () => {
  it('renders nothing without a conflict', () => {
    expect(renderToStaticMarkup(<InsuranceConflictChooser pkg={base} onChange={() => {}} />)).toBe('');
  });

  it('offers both numbers and shows the choice', () => {
    const pkg = { ...base, labor_insurance_conflict: { current: '111', legacy: '222' } };
    const html = renderToStaticMarkup(<InsuranceConflictChooser pkg={choosePackageInsurance(pkg, 'legacy')} onChange={() => {}} />);
    expect(html).toContain('<legend');
    expect(html).toContain('労働保険番号が競合しています');
    expect(html).toContain('旧版の2つの欄に異なる値があります。使う番号を選んでください。元の値は両方保持します。');
    expect(html).toContain('現行列（insurance_number）: 111');
    expect(html).toContain('旧列（labor_insurance_number）: 222');
    expect(html).toMatch(/checked=""[^>]*value="legacy"|value="legacy"[^>]*checked=""/);
    expect(html).not.toMatch(/checked=""[^>]*value="current"|value="current"[^>]*checked=""/);
  });
});
