// How values read from the database become the texts the forms print, and
// the company fields the notice and the ledger share.

export type Row = Record<string, unknown>;

/** Any value as text; nothing for null or undefined. */
export function str(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

export function blank(value: unknown): boolean {
  return str(value).trim() === '';
}

/** The value, or "—" when blank. */
export function dash(value: string | null | undefined): string {
  return blank(value) ? '—' : String(value);
}

/** The non-blank parts, trimmed, joined by a blank. */
export function joinBlank(...parts: (string | null | undefined)[]): string {
  return parts
    .filter((p) => !blank(p))
    .map((p) => String(p).trim())
    .join(' ');
}

/**
 * Labels of the notice's and the ledger's lines whose values are identifiers
 * (numbers, dates, amounts): such a line is printed whole, only made smaller,
 * because a cut number or date is a wrong one.
 */
export const IDENTIFIER_LABELS: ReadonlySet<string> = new Set([
  '電話',
  '許可',
  '許可番号',
  '許可(更新)年月日',
  '事業所整理記号',
  '労働保険番号',
  'CCUS事業者ID',
  'CCUS現場ID',
  '工期',
  '請負金額',
  '総請負金額',
  '契約日',
  '注文者との契約日',
]);

/** A company as of its assignment (the snapshot columns), as both the notice and the ledger print it. */
export interface CompanyFields {
  companyName: string;
  representative: string;
  address: string;
  phone: string;
  licenseNumber: string;
  licenseType: string;
  licenseTrades: string;
  licenseRenewalDate: string;
  healthInsuranceStatus: string;
  pensionStatus: string;
  empInsuranceStatus: string;
  officeSymbol: string;
  laborInsuranceNumber: string;
  ccusJigyoushaId: string;
}

export function companyFieldsOf(r: Row): CompanyFields {
  return {
    companyName: str(r.company_name),
    representative: str(r.representative),
    address: str(r.address),
    phone: str(r.phone),
    licenseNumber: str(r.license_number),
    licenseType: str(r.license_type),
    licenseTrades: str(r.license_trades),
    licenseRenewalDate: str(r.license_renewal_date),
    healthInsuranceStatus: str(r.health_insurance_status),
    pensionStatus: str(r.pension_status),
    empInsuranceStatus: str(r.emp_insurance_status),
    officeSymbol: str(r.office_symbol),
    laborInsuranceNumber: str(r.insurance_number),
    ccusJigyoushaId: str(r.ccus_jigyousha_id),
  };
}
