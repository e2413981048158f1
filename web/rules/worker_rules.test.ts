import { describe, expect, it } from 'vitest';
import {
  ageAt,
  ageCategory,
  ageCategoryLabel,
  ageRestrictionFor,
  compactText,
  employmentInsuranceLabel,
  isSpecifiedSkilled1,
  personKey,
  personName,
  socialInsuranceIssues,
  workersWithInsuranceIssues,
  type InsuranceWorker,
} from './worker_rules';

const day = (iso: string) => {
  const [y, m, d] = iso.split('-').map(Number);
  return new Date(y, m - 1, d);
};

describe('ages', () => {
  it.each([
    ['2008-02-29', '2026-02-28', 17],
    ['2008-02-29', '2026-03-01', 18],
    ['2008-02-29', '2028-02-29', 20],
    ['2008-04-01', '2026-03-31', 17],
    ['2008-04-01', '2026-04-01', 18],
    ['1961-04-01', '2026-04-01', 65],
    ['1961-04-01', '2026-03-31', 64],
    ['1951-04-01', '2026-04-01', 75],
    ['昭和36年4月1日', '2026-04-01', 65],
    ['不明', '2026-04-01', NaN],
    ['', '2026-04-01', NaN],
  ])('born %s, on %s → %s', (birth, on, age) => {
    expect(ageAt(birth, day(on))).toBe(age);
  });

  it.each([
    [17, 'minor'],
    [18, 'normal'],
    [64, 'normal'],
    [65, 'elderly'],
    [74, 'elderly'],
    [75, 'late_elderly'],
    [NaN, 'normal'],
  ] as const)('age %s is %s', (age, category) => {
    expect(ageCategory(age)).toBe(category);
  });

  it('gives the finding of each category and none for normal or unreadable dates', () => {
    const on = day('2026-04-01');
    const minor = ageRestrictionFor(1, '見本 一郎', '2009-04-02', on)!;
    expect(minor).toMatchObject({ worker_id: 1, worker_name: '見本 一郎', age: 16, category: 'minor', warning_level: 'prohibited' });
    expect(minor.restrictions).toHaveLength(7);
    expect(minor.restrictions[0]).toBe('足場の組立・解体作業の禁止（労基法第62条）');
    expect(minor.restrictions[6]).toBe('坑内労働の禁止（労基法第63条）');

    const elderly = ageRestrictionFor(2, 'b', '1961-04-01', on)!;
    expect(elderly).toMatchObject({ age: 65, category: 'elderly', warning_level: 'caution' });
    expect(elderly.restrictions).toHaveLength(3);

    const late = ageRestrictionFor(3, 'c', '1951-03-31', on)!;
    expect(late).toMatchObject({ age: 75, category: 'late_elderly', warning_level: 'check_required' });
    expect(late.restrictions).toHaveLength(4);

    expect(ageRestrictionFor(4, 'd', '2008-04-01', on)).toBeNull();
    expect(ageRestrictionFor(5, 'e', '2026-02-30', on)).toBeNull();
  });

  it('labels the categories', () => {
    expect(['minor', 'elderly', 'late_elderly', 'normal'].map((c) => ageCategoryLabel(c as never))).toEqual(['年少者', '高年齢者', '後期高齢者', '']);
  });
});

describe('social insurance', () => {
  const EMPLOYMENT_NONE = '雇用保険が『なし』です。役員・事業主（一人親方）など加入しなくてよい理由かを確かめ、理由を記録してください。';
  const complete: InsuranceWorker = { employment_insurance: 1, health_insurance_type: '協会けんぽ', pension_type: '厚生年金' };

  it.each<[string, InsuranceWorker, string[]]>([
    ['complete', complete, []],
    ['employment not set', { ...complete, employment_insurance: null }, []],
    ['employment none', { ...complete, employment_insurance: 0 }, ['employment-none']],
    ['employment none, exempt', { ...complete, employment_insurance: 0, insurance_exempt_reason: '役員' }, []],
    ['health missing', { ...complete, health_insurance_type: '  ' }, ['health-missing']],
    ['pension missing', { ...complete, pension_type: null }, ['pension-missing']],
    ['exempt without reason', { ...complete, pension_type: '適用除外' }, ['exempt-reason']],
    ['exempt with reason', { ...complete, health_insurance_type: '適用除外', pension_type: '適用除外', insurance_exempt_reason: 'その他' }, []],
    ['everything empty', { employment_insurance: 0 }, ['employment-none', 'health-missing', 'pension-missing']],
    ['retired, everything empty', { employment_insurance: 0, retired_at: '2020-01-01' }, []],
    ['retiring later', { employment_insurance: 0, retired_at: '2999-01-01', ...{ health_insurance_type: 'a', pension_type: 'b' } }, ['employment-none']],
  ])('%s', (_name, worker, codes) => {
    expect(socialInsuranceIssues(worker).map((f) => f.code)).toEqual(codes);
  });

  it('hints at a sole proprietor only for national health insurance with the national pension', () => {
    const sole = socialInsuranceIssues({ employment_insurance: 0, health_insurance_type: '建設国保', pension_type: '国民年金' });
    expect(sole).toEqual([{ code: 'employment-none', message: EMPLOYMENT_NONE + '一人親方・事業主の可能性があります。' }]);
    const kokuho = socialInsuranceIssues({ employment_insurance: 0, health_insurance_type: '国民健康保険', pension_type: '国民年金' });
    expect(kokuho[0].message.endsWith('一人親方・事業主の可能性があります。')).toBe(true);
    const employee = socialInsuranceIssues({ employment_insurance: 0, health_insurance_type: '協会けんぽ', pension_type: '国民年金' });
    expect(employee[0].message).toBe(EMPLOYMENT_NONE);
  });

  it('keeps only workers with findings, in order', () => {
    const a = { ...complete, id: 'a' };
    const b = { ...complete, id: 'b', pension_type: '' };
    const c = { id: 'c', employment_insurance: 1 };
    expect(workersWithInsuranceIssues([a, b, c]).map((x) => [x.worker.id, x.notices.map((n) => n.code)])).toEqual([
      ['b', ['pension-missing']],
      ['c', ['health-missing', 'pension-missing']],
    ]);
  });

  it.each<[InsuranceWorker, string]>([
    [{ employment_insurance: 1 }, '有'],
    [{ employment_insurance: 0 }, '無'],
    [{ employment_insurance: 0, insurance_exempt_reason: '役員' }, '適用除外'],
    [{ employment_insurance: 0, insurance_exempt_reason: ' ' }, '無'],
    [{ employment_insurance: null, insurance_exempt_reason: '役員' }, '無'],
  ])('employment mark of %j is %s', (worker, mark) => {
    expect(employmentInsuranceLabel(worker)).toBe(mark);
  });
});

describe('identity', () => {
  it.each([
    ['特定技能1号', true],
    ['特定技能１号', true],
    [' 特定技能一号（建設） ', true],
    ['1号特定技能外国人', true],
    ['特定技能2号', false],
    ['技能実習', false],
    [null, false],
  ])('specified skilled (i): %s → %s', (status, yes) => {
    expect(isSpecifiedSkilled1(status)).toBe(yes);
  });

  it('compacts values for comparison', () => {
    expect(compactText(' 山田　太郎 ')).toBe('山田太郎');
    expect(compactText('ＡＢＣ １２')).toBe('ABC12');
    expect(compactText(null)).toBe('');
    expect(compactText(undefined)).toBe('');
    expect(compactText(12)).toBe('12');
  });

  it('names people and keys them by name and birth date', () => {
    expect(personName({ last_name: '山田', first_name: '太郎' })).toBe('山田 太郎');
    expect(personName({ last_name: '山田', first_name: '' })).toBe('山田');
    expect(personName({})).toBe('（氏名なし）');
    expect(personKey({ last_name: '山田 ', first_name: '太郎', birth_date: '1990-01-01' })).toBe('山田太郎|1990-01-01');
    // Written apart or together, half or full width, the same person has the same key.
    expect(personKey({ last_name: '山田太郎', first_name: '', birth_date: '１９９０-01-01' })).toBe(
      personKey({ last_name: '山田', first_name: '太郎', birth_date: '1990-01-01' }),
    );
  });
});
