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
