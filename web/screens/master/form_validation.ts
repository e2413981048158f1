// Input checks of the company, worker and project forms. Errors block saving;
// warnings are shown and saving goes on.
import { CCUS_ID_LENGTH, digitsOnly } from '../../data/ccus';
import { COMPANY_INPUT_MESSAGES as C, PROJECT_INPUT_MESSAGES as P, WORKER_INPUT_MESSAGES as W } from './form_messages';

export interface FormCheckResult {
  valid: boolean;
  errors: string[];
  warnings: string[];
  /** The first message of each field that has one, keyed by the field's column. */
  fields: Record<string, string>;
}

/** Form values as the forms hold them: texts, with numbers or null for a few fields. */
export type FormValues = Record<string, string | number | null | undefined>;

function text(v: unknown): string {
  return v === null || v === undefined ? '' : String(v);
}

function blank(v: unknown): boolean {
  return text(v).trim() === '';
}

export function isPhoneNumber(value: string | null | undefined): boolean {
  const s = text(value).replace(/\s+/g, '');
  return s === '' || /^0\d{1,4}-?\d{1,4}-?\d{3,4}$/.test(s);
}

export function isPostalCode(value: string | null | undefined): boolean {
  const s = text(value).replace(/\s+/g, '');
  return s === '' || /^\d{3}-?\d{4}$/.test(s);
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

function calendarParts(value: string): [number, number, number] | null {
  const m = /^(\d{4})[-/](\d{1,2})[-/](\d{1,2})$/.exec(value);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) return null;
  return [y, mo, d];
}

/** Empty, or a real calendar date written Y-M-D or Y/M/D. */
export function isCalendarDate(value: string | null | undefined): boolean {
  const s = text(value);
  return s === '' || calendarParts(s) !== null;
}

function ccusIssue(value: unknown, message: (length: number, n: number) => string): string | null {
  if (blank(value)) return null;
  const n = digitsOnly(text(value)).length;
  return n === CCUS_ID_LENGTH ? null : message(CCUS_ID_LENGTH, n);
}

class Check {
  readonly errors: string[] = [];
  readonly warnings: string[] = [];
  readonly fields: Record<string, string> = {};
  error(cond: boolean, message: string, field?: string): void {
    if (cond) {
      this.errors.push(message);
      this.mark(field, message);
    }
  }
  warn(cond: boolean, message: string | null, field?: string): void {
    if (cond && message !== null) {
      this.warnings.push(message);
      this.mark(field, message);
    }
  }
  private mark(field: string | undefined, message: string): void {
    if (field !== undefined && !(field in this.fields)) this.fields[field] = message;
  }
  result(): FormCheckResult {
    return { valid: this.errors.length === 0, errors: this.errors, warnings: this.warnings, fields: this.fields };
  }
}

export function validateCompanyInput(v: FormValues): FormCheckResult {
  const c = new Check();
  c.error(blank(v.company_name), C.companyNameRequired, 'company_name');
  c.error(blank(v.representative), C.representativeRequired, 'representative');
  c.warn(!isPhoneNumber(text(v.phone)), C.phone, 'phone');
  c.warn(!isPhoneNumber(text(v.fax)), C.fax, 'fax');
  c.warn(!isPostalCode(text(v.postal_code)), C.postalCode, 'postal_code');
  c.warn(!isCalendarDate(text(v.license_expiry)), C.licenseExpiry, 'license_expiry');
  const ccus = ccusIssue(v.ccus_jigyousha_id, C.ccusId);
  c.warn(ccus !== null, ccus, 'ccus_jigyousha_id');
  return c.result();
}

export function validateWorkerInput(v: FormValues): FormCheckResult {
  const c = new Check();
  c.error(blank(v.last_name), W.lastNameRequired, 'last_name');
  c.error(blank(v.first_name), W.firstNameRequired, 'first_name');
  if (blank(v.birth_date)) c.error(true, W.birthDateRequired, 'birth_date');
  else c.error(!isCalendarDate(text(v.birth_date)), W.birthDateFormat, 'birth_date');
  c.error(v.company_id === null || v.company_id === undefined || v.company_id === '', W.companyRequired, 'company_id');
  c.warn(!isPhoneNumber(text(v.phone)), W.phone, 'phone');
  c.warn(!isPhoneNumber(text(v.emergency_phone)), W.emergencyPhone, 'emergency_phone');
  c.warn(!isPostalCode(text(v.postal_code)), W.postalCode, 'postal_code');
  c.warn(!isCalendarDate(text(v.health_check_date)), W.healthCheckDate, 'health_check_date');
  c.warn(!isCalendarDate(text(v.retired_at).trim()), W.retiredAt, 'retired_at');
  const blood = text(v.blood_type).trim().toUpperCase();
  c.warn(blood !== '' && !['A', 'B', 'O', 'AB'].includes(blood), W.bloodType, 'blood_type');
  const ccus = ccusIssue(v.ccus_id, W.ccusId);
  c.warn(ccus !== null, ccus, 'ccus_id');
  c.warn(!isCalendarDate(text(v.ccus_expiry)), W.ccusExpiry, 'ccus_expiry');
  return c.result();
}

export function validateProjectInput(v: FormValues): FormCheckResult {
  const c = new Check();
  c.error(blank(v.project_name), P.projectNameRequired, 'project_name');
  const start = text(v.start_date);
  const end = text(v.end_date);
  c.warn(!isCalendarDate(start), P.startDate, 'start_date');
  c.warn(!isCalendarDate(end), P.endDate, 'end_date');
  const s = calendarParts(start);
  const e = calendarParts(end);
  if (s && e) {
    const later = s[0] !== e[0] ? s[0] > e[0] : s[1] !== e[1] ? s[1] > e[1] : s[2] > e[2];
    c.error(later, P.startAfterEnd, 'start_date');
  }
  const amount = blank(v.contract_amount) ? NaN : Number(text(v.contract_amount).trim());
  c.warn(amount < 0, P.negativeAmount, 'contract_amount');
  const ccus = ccusIssue(v.ccus_site_id, P.ccusSiteId);
  c.warn(ccus !== null, ccus, 'ccus_site_id');
  return c.result();
}
