// The kinds of the company-profile members, as the profile check reads them.
// Members the format does not know are not checked.

export type MemberKind =
  | { kind: 'text' }
  | { kind: 'date' }
  | { kind: 'image' }
  | { kind: 'boolean' }
  | { kind: 'count' } // whole number ≥ 0
  | { kind: 'month' } // whole number 1–12
  | { kind: 'choice'; choices: readonly string[] }
  | { kind: 'texts' }
  | { kind: 'choices'; choices: readonly string[] }
  | { kind: 'object'; members: MemberTable }
  | { kind: 'objects'; members: MemberTable }
  | { kind: 'anyObject' };

export type MemberTable = Readonly<Record<string, MemberKind>>;

const text = { kind: 'text' } as const;
const date = { kind: 'date' } as const;
const image = { kind: 'image' } as const;
const count = { kind: 'count' } as const;
const choice = (...choices: string[]) => ({ kind: 'choice', choices }) as const;

export const STAFF_ROLES: readonly (readonly [string, string])[] = [
  ['site_agent', '現場代理人'],
  ['chief_engineer', '主任技術者'],
  ['supervising_engineer', '監理技術者'],
  ['dedicated_engineer', '営業所技術者'],
  ['safety_manager', '安全衛生責任者'],
  ['employment_manager', '雇用管理責任者'],
  ['sales', '営業'],
  ['estimator', '見積'],
  ['accounting', '経理'],
];

export const COMPANY_PROFILE_MEMBERS: MemberTable = {
  id: text,
  basic: {
    kind: 'object',
    members: {
      name: text,
      nameKana: text,
      nameEn: text,
      corporateNumber: text,
      entityType: choice('corporation', 'sole_proprietor'),
      representativeTitle: text,
      representativeName: text,
      postalCode: text,
      address: text,
      phone: text,
      fax: text,
      email: text,
      website: text,
      establishedOn: date,
      capital: count,
      fiscalYearEndMonth: { kind: 'month' },
    },
  },
  offices: {
    kind: 'objects',
    members: {
      id: text,
      name: text,
      kind: choice('main', 'branch', 'other'),
      postalCode: text,
      address: text,
      phone: text,
      fax: text,
      managerName: text,
      dedicatedEngineerIds: { kind: 'texts' },
    },
  },
  construction: {
    kind: 'object',
    members: {
      permits: {
        kind: 'objects',
        members: {
          authority: text,
          number: text,
          yearCode: text,
          trades: { kind: 'objects', members: { trade: text, kind: choice('一般', '特定') } },
          issuedOn: date,
          expiresOn: date,
        },
      },
      ccusBusinessId: text,
      keishin: {
        kind: 'object',
        members: {
          baseDate: date,
          notifiedOn: date,
          scores: { kind: 'objects', members: { trade: text, p: count } },
        },
      },
    },
  },
  otherLicenses: {
    kind: 'objects',
    members: { name: text, authority: text, number: text, issuedOn: date, expiresOn: date },
  },
  invoice: { kind: 'object', members: { registrationNumber: text, registeredOn: date } },
  insurance: {
    kind: 'object',
    members: {
      laborInsuranceNumber: text,
      socialInsuranceNumber: text,
      officeSymbol: text,
      retirementFundNumber: text,
      health: choice('enrolled', 'not_enrolled', 'exempt'),
      pension: choice('enrolled', 'not_enrolled', 'exempt'),
      employment: choice('enrolled', 'not_enrolled', 'exempt'),
      employmentManager: text,
      optional: {
        kind: 'objects',
        members: {
          kind: choice('labor_extra', 'contractor_liability', 'other'),
          insurer: text,
          policyNumber: text,
          coverage: text,
          expiresOn: date,
        },
      },
    },
  },
  bankAccounts: {
    kind: 'objects',
    members: {
      id: text,
      bankName: text,
      bankCode: text,
      branchName: text,
      branchCode: text,
      accountType: choice('ordinary', 'checking', 'savings'),
      accountNumber: text,
      holderKana: text,
      isDefault: { kind: 'boolean' },
    },
  },
  staff: {
    kind: 'objects',
    members: {
      id: text,
      name: text,
      nameKana: text,
      title: text,
      roles: { kind: 'choices', choices: STAFF_ROLES.map(([v]) => v) },
      phone: text,
      email: text,
      qualifications: { kind: 'objects', members: { name: text, number: text, acquiredOn: date } },
      supervisingEngineerCard: { kind: 'object', members: { number: text, expiresOn: date } },
      supervisingLectureOn: date,
      ccusTechnicianId: text,
      sealImage: image,
    },
  },
  documentDefaults: {
    kind: 'object',
    members: {
      estimateValidDays: count,
      paymentTerms: text,
      transferFeeBorneBy: choice('payer', 'payee'),
      invoiceNumberPrefix: text,
      remarks: text,
    },
  },
  assets: { kind: 'object', members: { sealRound: image, sealSquare: image, logo: image } },
  extensions: { kind: 'anyObject' },
};
