// The field lists of the submission package. Other installations read the
// file, so the order here is the order of its members and must not change.

export const PACKAGE_KIND = 'Calverond-SubmissionPackage';
export const PACKAGE_VERSION = '1.4.0';

export const PACKAGE_COMPANY_FIELDS = [
  'company_name',
  'representative',
  'postal_code',
  'address',
  'phone',
  'fax',
  'license_number',
  'license_type',
  'license_expiry',
  'insurance_number',
  'social_insurance_number',
  'retirement_fund_number',
  'fiscal_month',
  'license_trades',
  'license_renewal_date',
  'health_insurance_status',
  'pension_status',
  'emp_insurance_status',
  'office_symbol',
  'employment_manager',
  'ccus_jigyousha_id',
  'extra_insurance_company',
  'extra_insurance_number',
  'extra_insurance_expiry',
  'liability_insurance_company',
  'liability_insurance_number',
  'liability_insurance_expiry',
] as const;

export const PACKAGE_WORKER_FIELDS = [
  'last_name',
  'first_name',
  'last_name_kana',
  'first_name_kana',
  'birth_date',
  'gender',
  'postal_code',
  'address',
  'phone',
  'blood_type',
  'emergency_contact',
  'emergency_phone',
  'health_check_date',
  'health_insurance_type',
  'pension_type',
  'employment_insurance',
  'occupation',
  'ccus_id',
  'ccus_level',
  'ccus_expiry',
  'experience_years',
  'kentaikyo',
  'chutaikyo',
  'insurance_exempt_reason',
] as const;

export const PACKAGE_QUALIFICATION_FIELDS = ['qualification_name', 'qualification_type', 'acquired_date', 'expiry_date', 'certificate_number'] as const;

export const PACKAGE_FOREIGN_FIELDS = [
  'nationality',
  'residence_status',
  'residence_period',
  'residence_card_number',
  'ccus_id',
  'passport_number',
  'remarks',
  'work_category',
  'residence_expiry',
  'ccus_checked_date',
  'plan_period',
  'plan_manager',
] as const;

export const PACKAGE_ASSIGNMENT_FIELDS = [
  'work_content',
  'work_start_date',
  'work_end_date',
  'contract_date',
  'contract_amount',
  'chief_engineer',
  'chief_engineer_qual',
  'engineer_exclusive',
  'specialist_engineer',
  'specialist_engineer_qual',
  'specialist_work',
  'site_agent_name',
  'site_agent_authority',
  'specific_specialty_work',
  'foreign_worker_status',
] as const;

export const PACKAGE_MACHINE_FIELDS = [
  'machine_name',
  'specification',
  'manufacturer',
  'inspection_date',
  'operator',
  'qualification_name',
  'use_period',
  'machine_kind',
  'self_inspection_date',
  'certificate_expiry',
  'insurance_company',
  'insurance_expiry',
] as const;

export const PACKAGE_ANSWER_KEYS = [
  'resub_planned',
  'resub_companies',
  'machinery_planned',
  'note',
  'vehicles_planned',
  'chemicals_planned',
  'fire_planned',
  'planned_works',
] as const;

/** Answers reduced to "あり"/"なし". */
export const PLANNED_ANSWER_KEYS: readonly string[] = ['resub_planned', 'machinery_planned', 'vehicles_planned', 'chemicals_planned', 'fire_planned'];

/**
 * Worker fields that blank filling may write on a registered worker. The
 * birth date is among them: a worker registered without one is matched by
 * name alone, and a later return that carries it must fill it, or every
 * check keeps asking for it. Blank filling never overwrites a registered value.
 */
export const WORKER_UPDATE_FIELDS: readonly string[] = PACKAGE_WORKER_FIELDS.filter(
  (f) => !['last_name', 'first_name', 'employment_insurance', 'kentaikyo', 'chutaikyo'].includes(f),
);

/** Date fields normalised before a merge, per part of the package. */
export const PACKAGE_DATE_FIELDS = {
  company: ['license_expiry', 'license_renewal_date', 'extra_insurance_expiry', 'liability_insurance_expiry'],
  worker: ['birth_date', 'health_check_date', 'ccus_expiry'],
  qualification: ['acquired_date', 'expiry_date'],
  foreign: ['residence_expiry', 'ccus_checked_date'],
  assignment: ['work_start_date', 'work_end_date', 'contract_date'],
  machine: ['inspection_date', 'self_inspection_date', 'certificate_expiry', 'insurance_expiry'],
} as const;
