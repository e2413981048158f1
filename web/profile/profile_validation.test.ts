import { describe, expect, it } from 'vitest';
import { validateProfileDocument, type ProfileIssue } from './profile_validation';

const TODAY = '2025-04-01';
const CORPORATE = '7000012050002';

function doc(profile: Record<string, unknown>, extra: Record<string, unknown> = {}) {
  return {
    format: 'obrivan-company-profile',
    formatVersion: 1,
    revision: 3,
    defaultProfileId: 'p1',
    profiles: [{ id: 'p1', basic: { name: '山田建設' }, ...profile }],
    ...extra,
  };
}

const codes = (issues: ProfileIssue[]) => issues.map((i) => `${i.code}@${i.path}`);
const check = (d: unknown) => validateProfileDocument(d, { today: TODAY });

describe('validateProfileDocument', () => {
  it('a plain profile has no issues', () => {
    expect(check(doc({}))).toEqual([]);
  });

  it.each([[{}], [{ profiles: [] }], [{ profiles: {} }], [null]])('no profiles → only E_NO_PROFILE (%j)', (d) => {
    expect(check(d)).toEqual([{ code: 'E_NO_PROFILE', severity: 'error', path: 'profiles', message: '自社情報が1件もありません。' }]);
  });

  it('refuses a today that is not a date', () => {
    expect(() => validateProfileDocument(doc({}), { today: '2025/04/01' })).toThrow('today must be YYYY-MM-DD');
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>, string[]]>([
    ['blank name', { basic: { name: '  ' } }, {}, ['E_NAME_REQUIRED@profiles[0].basic.name']],
    [
      'profile ids',
      {},
      { profiles: [{ id: 'p1', basic: { name: 'a' } }, { id: 'p1', basic: { name: 'b' } }, { basic: { name: 'c' } }, 'x'] },
      ['W_DUPLICATE_ID@profiles[1].id', 'W_MISSING_ID@profiles[2].id', 'W_TYPE@profiles[3]'],
    ],
    ['default profile', {}, { defaultProfileId: 'p9' }, ['W_DEFAULT_PROFILE_MISSING@defaultProfileId']],
    ['default profile type', {}, { defaultProfileId: 1 }, ['W_TYPE@defaultProfileId']],
    ['corporate number format', { basic: { name: 'a', corporateNumber: '123' } }, {}, ['W_CORPORATE_NUMBER_FORMAT@profiles[0].basic.corporateNumber']],
    ['corporate number check', { basic: { name: 'a', corporateNumber: '8000012050002' } }, {}, ['W_CORPORATE_NUMBER_CHECK@profiles[0].basic.corporateNumber']],
    [
      'invoice check for a corporation',
      { basic: { name: 'a' }, invoice: { registrationNumber: 'T8000012050002' } },
      {},
      ['W_INVOICE_CHECK@profiles[0].invoice.registrationNumber'],
    ],
    [
      'invoice of a sole proprietor: format only',
      { basic: { name: 'a', entityType: 'sole_proprietor' }, invoice: { registrationNumber: 'T8000012050002' } },
      {},
      [],
    ],
    [
      'invoice format',
      { basic: { name: 'a' }, invoice: { registrationNumber: '8000012050002' } },
      {},
      ['W_INVOICE_FORMAT@profiles[0].invoice.registrationNumber'],
    ],
    [
      'invoice differs from the corporate number',
      { basic: { name: 'a', corporateNumber: CORPORATE }, invoice: { registrationNumber: 'T1234567890123' } },
      {},
      ['W_INVOICE_CHECK@profiles[0].invoice.registrationNumber'],
    ],
    ['postal code', { basic: { name: 'a', postalCode: '1234567' } }, {}, ['W_POSTAL_FORMAT@profiles[0].basic.postalCode']],
    [
      'type rules',
      {
        basic: { name: 'a', capital: -1, fiscalYearEndMonth: 13, entityType: 'kabushiki', establishedOn: '2020-1-1', phone: 3 },
        assets: { logo: '../logo.png' },
        staff: [{ id: 's1', roles: ['site_agent', 'boss', 4] }],
        extensions: [],
      },
      {},
      [
        'W_ENUM@profiles[0].basic.entityType',
        'W_TYPE@profiles[0].basic.phone',
        'W_DATE_FORMAT@profiles[0].basic.establishedOn',
        'W_RANGE@profiles[0].basic.capital',
        'W_RANGE@profiles[0].basic.fiscalYearEndMonth',
        'W_ENUM@profiles[0].staff[0].roles[1]',
        'W_TYPE@profiles[0].staff[0].roles[2]',
        'W_ASSET_PATH@profiles[0].assets.logo',
        'W_TYPE@profiles[0].extensions',
      ],
    ],
    ['nulls and unknown members are not checked', { basic: { name: 'a', capital: null, nickname: 5 }, offices: null, whatever: 1 }, {}, []],
    [
      'list of objects',
      { offices: [null, { id: 'o1', kind: 'main', dedicatedEngineerIds: 's1' }] },
      {},
      ['W_TYPE@profiles[0].offices[0]', 'W_TYPE@profiles[0].offices[1].dedicatedEngineerIds'],
    ],
    [
      'bank accounts',
      {
        bankAccounts: [
          { id: 'b1', isDefault: true, bankCode: '123', branchCode: '12', accountNumber: '123456', holderKana: '山田' },
          { id: 'b1', isDefault: true, bankCode: '1234', holderKana: 'ﾔﾏﾀﾞ' },
        ],
      },
      {},
      [
        'W_DUPLICATE_ID@profiles[0].bankAccounts[1].id',
        'W_MULTIPLE_DEFAULT_ACCOUNTS@profiles[0].bankAccounts',
        'W_BANK_CODE_FORMAT@profiles[0].bankAccounts[0].bankCode',
        'W_BRANCH_CODE_FORMAT@profiles[0].bankAccounts[0].branchCode',
        'W_ACCOUNT_NUMBER_FORMAT@profiles[0].bankAccounts[0].accountNumber',
        'W_HOLDER_KANA_CHARS@profiles[0].bankAccounts[0].holderKana',
      ],
    ],
    [
      'permits and CCUS',
      { construction: { permits: [{ number: '第123号', yearCode: '123' }], ccusBusinessId: '123' } },
      {},
      [
        'W_PERMIT_NUMBER_FORMAT@profiles[0].construction.permits[0].number',
        'W_PERMIT_YEAR_FORMAT@profiles[0].construction.permits[0].yearCode',
        'W_CCUS_FORMAT@profiles[0].construction.ccusBusinessId',
      ],
    ],
    [
      'engineers',
      {
        staff: [
          { id: 's1', roles: ['supervising_engineer'], supervisingEngineerCard: { number: ' ' }, qualifications: [{ name: ' ' }], ccusTechnicianId: '1' },
          { id: 's2', roles: ['chief_engineer'], qualifications: [{ name: '1級土木施工管理技士' }] },
        ],
      },
      {},
      [
        'W_CCUS_FORMAT@profiles[0].staff[0].ccusTechnicianId',
        'W_SUPERVISING_NO_CARD@profiles[0].staff[0].supervisingEngineerCard',
        'W_SUPERVISING_NO_LECTURE@profiles[0].staff[0].supervisingLectureOn',
        'W_ENGINEER_NO_QUALIFICATION@profiles[0].staff[0].qualifications',
      ],
    ],
    [
      'two main offices and an unassigned dedicated engineer',
      {
        offices: [
          { id: 'o1', kind: 'main', dedicatedEngineerIds: ['s9'] },
          { id: 'o2', kind: 'main', postalCode: '123' },
        ],
        staff: [{ id: 's1', roles: ['dedicated_engineer'] }],
      },
      {},
      [
        'W_MULTIPLE_MAIN_OFFICES@profiles[0].offices',
        'W_DEDICATED_UNKNOWN_STAFF@profiles[0].offices[0].dedicatedEngineerIds',
        'W_POSTAL_FORMAT@profiles[0].offices[1].postalCode',
        'W_DEDICATED_NOT_ASSIGNED@profiles[0].staff[0].roles',
      ],
    ],
  ])('%s', (_name, profile, extra, expected) => {
    const issues = check(doc(profile, extra));
    expect(codes(issues)).toEqual(expected);
    // Only the two error codes stop a save.
    for (const i of issues) expect(i.severity).toBe(i.code.startsWith('E_') ? 'error' : 'warning');
  });

  it('expiry: today is expiring with 0 days, yesterday expired with -1, the window is inclusive', () => {
    const issues = check(
      doc({
        construction: {
          permits: [
            { expiresOn: '2025-04-01' },
            { expiresOn: '2025-03-31' },
            { expiresOn: '2025-06-30' },
            { expiresOn: '2025-07-01' },
            { expiresOn: '' },
            { expiresOn: '2025-02-30' },
          ],
        },
        otherLicenses: [{ expiresOn: '2025-04-02' }],
        insurance: { optional: [{ expiresOn: '2024-04-01' }] },
        staff: [{ id: 's1', supervisingEngineerCard: { expiresOn: '2025-05-01' }, supervisingLectureOn: '2019-06-10' }],
      }),
    );
    expect(issues.map((i) => [i.code, i.path, i.expiresOn, i.daysLeft])).toEqual([
      ['W_DATE_FORMAT', 'profiles[0].construction.permits[5].expiresOn', undefined, undefined],
      ['W_EXPIRING_SOON', 'profiles[0].construction.permits[0].expiresOn', '2025-04-01', 0],
      ['W_EXPIRED', 'profiles[0].construction.permits[1].expiresOn', '2025-03-31', -1],
      ['W_EXPIRING_SOON', 'profiles[0].construction.permits[2].expiresOn', '2025-06-30', 90],
      ['W_EXPIRING_SOON', 'profiles[0].otherLicenses[0].expiresOn', '2025-04-02', 1],
      ['W_EXPIRED', 'profiles[0].insurance.optional[0].expiresOn', '2024-04-01', -365],
      ['W_EXPIRING_SOON', 'profiles[0].staff[0].supervisingEngineerCard.expiresOn', '2025-05-01', 30],
      ['W_EXPIRED', 'profiles[0].staff[0].supervisingLectureOn', '2024-12-31', -91],
    ]);
    expect(validateProfileDocument(doc({ otherLicenses: [{ expiresOn: '2025-04-11' }] }), { today: TODAY, warnDays: 5 })).toEqual([]);
  });
});
