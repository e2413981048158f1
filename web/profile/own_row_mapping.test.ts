import { describe, expect, it } from 'vitest';
import { isSampleName } from '../data/sample_name';
import {
  licenseNumberFor,
  mergeOwnRowIntoDocument,
  ownRowChanges,
  ownRowToProfile,
  parsePermitKinds,
  parsePermitNumber,
  permitKindLabel,
  permitText,
  permitTextSpaced,
  permitTradesText,
  profileToOwnRow,
} from './own_row_mapping';
import { sectionSummary, reviewProfileChange, bankChangeConfirmed } from './own_company_sync';
import { emptyCompanyProfile, emptyProfileDocument, type Obj } from './profile_store';

const permit = (authority: string, number: string, yearCode: string, kinds: string[], extra: Obj = {}) => ({
  authority,
  number,
  yearCode,
  trades: kinds.map((kind, i) => ({ trade: `業種${i}`, kind })),
  issuedOn: null,
  expiresOn: null,
  ...extra,
});

describe('permit texts', () => {
  it.each([
    [permit('東京都知事', '12345', '5', ['一般']), '東京都知事許可（般-5）第12345号', '東京都知事 許可（般-5）第12345号'],
    [permit('国土交通大臣許可', '1', '', ['一般', '特定', '一般']), '国土交通大臣許可（般・特）第1号', '国土交通大臣許可（般・特）第1号'],
    [permit('大阪府知事', '', '3', []), '大阪府知事許可（3）', '大阪府知事 許可（3）'],
    [permit('', '77', '', []), '第77号', '第77号'],
    [permit(' ', ' ', '5', ['一般']), '', ''],
  ])('%o', (p, plain, spaced) => {
    expect(permitText(p)).toBe(plain);
    expect(permitTextSpaced(p)).toBe(spaced);
  });

  it.each([
    ['東京都知事 許可（般-5）第12345号', { authority: '東京都知事', number: '12345' }],
    ['国土交通大臣許可（特-3）第０００１２３号', { authority: '国土交通大臣', number: '000123' }],
    ['北海道知事許可 123', { authority: '北海道知事', number: '123' }],
    ['許可第1号', null],
    ['第12345号', null],
  ])('parsePermitNumber %s', (text, expected) => {
    expect(parsePermitNumber(text)).toEqual(expected);
  });

  it.each([
    ['国土交通大臣許可（特-3）第000123号', { kinds: ['特定'], yearCode: '3' }],
    ['東京都知事 許可（特・般－５）第12号', { kinds: ['一般', '特定'], yearCode: '5' }],
    ['神奈川県知事許可(般ー10)第9号', { kinds: ['一般'], yearCode: '10' }],
    ['どこか許可（般/特-2）', { kinds: ['一般', '特定'], yearCode: '2' }],
    ['架空県知事許可(特)第1号', { kinds: ['特定'], yearCode: '' }],
    ['許可なし', null],
  ])('parsePermitKinds %s', (text, expected) => {
    expect(parsePermitKinds(text)).toEqual(expected);
  });

  it('keeps a typed licence text while it says what the permit says; a changed year gives the built text', () => {
    const p = permit('国土交通大臣', '000123', '3', ['特定']);
    const typed = '国土交通大臣許可（特-3）第000123号';
    expect(licenseNumberFor(p, typed)).toBe(typed);
    expect(licenseNumberFor({ ...p, yearCode: '4' }, typed)).toBe('国土交通大臣 許可（特-4）第000123号');
    expect(licenseNumberFor({ ...p, yearCode: '' }, typed)).toBe(typed);
    expect(licenseNumberFor(p, '')).toBe('国土交通大臣 許可（特-3）第000123号');
    expect(licenseNumberFor(permit('', '', '', []), 'どこかの番号')).toBe('どこかの番号');
  });

  it('kind labels and trades', () => {
    expect(permitKindLabel(permit('a', '1', '', ['一般', '特定']))).toBe('一般・特定');
    expect(permitKindLabel(permit('a', '1', '', ['特定']))).toBe('特定');
    expect(permitKindLabel(permit('a', '1', '', []))).toBe('');
    expect(permitTradesText(permit('a', '1', '', ['一般', '特定']))).toBe('業種0（般）、業種1（特）');
    expect(permitTradesText(permit('a', '1', '', ['一般']))).toBe('業種0');
  });
});

function profileWith(fill: (p: Obj) => void): Obj {
  const p = emptyCompanyProfile('p1');
  fill(p);
  return p;
}

describe('row and profile', () => {
  it('maps a profile to the 27 columns', () => {
    const p = profileWith((p) => {
      Object.assign(p.basic as Obj, { name: '基礎工業', representativeTitle: '代表取締役', representativeName: ' 山田太郎 ', fiscalYearEndMonth: 3 });
      (p.construction as Obj).permits = [permit('東京都知事', '12345', '5', ['一般'], { issuedOn: '2024-04-01', expiresOn: '2029-03-31' })];
      Object.assign(p.insurance as Obj, {
        health: 'enrolled',
        pension: 'exempt',
        employment: 'bogus',
        optional: [
          { kind: 'other', insurer: 'X' },
          { kind: 'labor_extra', insurer: '見本損保', policyNumber: 'L-1', expiresOn: '2027-01-01' },
          { kind: 'labor_extra', insurer: '二件目' },
        ],
      });
    });
    const row = profileToOwnRow(p);
    expect(Object.keys(row)).toHaveLength(27);
    expect(row).toMatchObject({
      company_name: '基礎工業',
      representative: '代表取締役 山田太郎',
      license_number: '東京都知事 許可（般-5）第12345号',
      license_type: '一般',
      license_trades: '業種0',
      license_renewal_date: '2024-04-01',
      license_expiry: '2029-03-31',
      fiscal_month: '3',
      health_insurance_status: '加入',
      pension_status: '適用除外',
      emp_insurance_status: '',
      extra_insurance_company: '見本損保',
      extra_insurance_number: 'L-1',
      liability_insurance_company: '',
    });
  });

  it('splits the representative at an ideographic space', () => {
    const p = ownRowToProfile({ company_name: 'x', representative: '代表取締役\u3000山田太郎' }, null, 'p1');
    expect(p.basic).toMatchObject({ representativeTitle: '代表取締役', representativeName: '山田太郎' });
    const q = ownRowToProfile({ company_name: 'x', representative: '山田太郎' }, null, 'p1');
    expect(q.basic).toMatchObject({ representativeTitle: '', representativeName: '山田太郎' });
  });

  it('writes a typed licence number back exactly and keeps trades when nothing about them changed', () => {
    const typed = '国土交通大臣許可（特-3）第000123号';
    const existing = profileWith((p) => {
      (p.construction as Obj).permits = [permit('国土交通大臣', '000123', '3', ['特定'])];
      p.extensions = { calverond: { licenseNumberText: typed } };
    });
    const row = profileToOwnRow(existing);
    expect(row.license_number).toBe(typed);
    const back = ownRowToProfile(row, existing, 'p1');
    expect(back).toEqual(existing);
  });

  it('reads a new typed licence into the permit and rebuilds trades from the row', () => {
    const p = ownRowToProfile(
      {
        company_name: 'x',
        license_number: '東京都知事許可（般-5）第12345号',
        license_type: '特定',
        license_trades: '土木工事業（般）、建築工事業\n 管工事業(特定)',
      },
      null,
      'p1',
    );
    const permits = (p.construction as Obj).permits as Obj[];
    expect(permits[0]).toMatchObject({
      authority: '東京都知事',
      number: '12345',
      yearCode: '5',
      trades: [
        { trade: '土木工事業', kind: '一般' },
        { trade: '建築工事業', kind: '特定' },
        { trade: '管工事業', kind: '特定' },
      ],
    });
    expect((p.extensions as Obj).calverond).toEqual({ licenseNumberText: '東京都知事許可（般-5）第12345号' });
  });

  it('without licence data drops the first permit; optional insurances are added only when given', () => {
    const existing = profileWith((p) => {
      (p.construction as Obj).permits = [permit('a', '1', '', []), permit('b', '2', '', [])];
    });
    const p = ownRowToProfile({ company_name: 'x', liability_insurance_company: '見本損保' }, existing, 'p1');
    expect(((p.construction as Obj).permits as Obj[]).map((x) => x.authority)).toEqual(['b']);
    expect((p.insurance as Obj).optional).toEqual([{ kind: 'contractor_liability', insurer: '見本損保', policyNumber: '', coverage: '', expiresOn: null }]);
    expect('calverond' in (p.extensions as Obj)).toBe(false);
  });

  it('merging a row into a document without a default company appends one and makes it the default', () => {
    const doc = { ...emptyProfileDocument(), profiles: [] };
    const merged = mergeOwnRowIntoDocument(doc, { company_name: '甲' });
    expect(merged.defaultProfileId).toBe('p1');
    expect((merged.profiles as Obj[])[0]).toMatchObject({ id: 'p1', basic: { name: '甲' } });
  });

  it('lists changed columns with their labels', () => {
    const changes = ownRowChanges({ company_name: ' 甲 ', phone: '03' }, { ...profileToOwnRow(emptyCompanyProfile()), company_name: '甲' });
    expect(changes).toEqual([{ key: 'phone', label: '電話番号', before: '03', after: '' }]);
  });

  it('tells sample names', () => {
    expect(isSampleName(' 【見本】基礎工業')).toBe(true);
    expect(isSampleName('基礎工業【見本】')).toBe(false);
  });
});

describe('reviews', () => {
  const doc = (fill: (p: Obj) => void): Obj => ({ ...emptyProfileDocument(), revision: 4, defaultProfileId: 'p1', profiles: [profileWith(fill)] });

  it('names the sections of a change once each, in first-seen order', () => {
    const before = doc(() => {});
    const after = doc((p) => {
      p.staff = [{ id: 's1', name: '甲', phone: '1' }];
      (p.insurance as Obj).optional = [{ kind: 'other' }];
      (p.insurance as Obj).health = 'enrolled';
      (p.basic as Obj).name = '乙';
    });
    expect(sectionSummary(before, after).sections).toEqual(['基本情報', '労働保険・社会保険', '任意保険', '担当者・資格']);
    expect(sectionSummary(before, { ...before, defaultProfileId: 'p2' }).sections).toEqual(['既定の会社']);
  });

  it('a bank change needs the tick; shared and applied changes are listed once', () => {
    const acct = (n: string) => [{ id: 'b1', bankName: '見本銀行', accountNumber: n }];
    const current = doc((p) => (p.bankAccounts = acct('1111111')));
    const next = doc((p) => (p.bankAccounts = acct('2222222')));
    const review = reviewProfileChange(current, current, null, next);
    expect(review.bank.map((b) => b.id)).toEqual(['shared:b1#0']);
    expect(bankChangeConfirmed(review.bank, false)).toBe(false);
    expect(bankChangeConfirmed(review.bank, true)).toBe(true);
    const older = doc((p) => (p.bankAccounts = acct('0000000')));
    expect(reviewProfileChange(current, older, null, next).bank.map((b) => b.id)).toEqual(['shared:b1#0', 'applied:b1#0']);
  });
});
