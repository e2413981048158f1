// The check of a whole company-profile document. Only codes beginning "E_"
// stop a save; everything else is a warning shown beside the form.
import { todayIso } from '../data/dates';
import {
  dayNumber,
  invoiceNumberIssue,
  isCcusId14,
  isCorporateNumber,
  isPostalCodeStrict,
  lectureExpiry,
  normalizeAssetPath,
  parseIsoDate,
  type IsoDate,
} from './formats';
import { PROFILE_ISSUE_MESSAGES } from './profile_issue_messages';
import { COMPANY_PROFILE_MEMBERS, type MemberKind, type MemberTable } from './profile_schema';
import { zenginKana } from './zengin_kana';

export interface ProfileIssue {
  code: string;
  severity: 'error' | 'warning';
  path: string;
  message: string;
  expiresOn?: string;
  daysLeft?: number;
}

export interface ProfileCheckOptions {
  /** "YYYY-MM-DD"; the local date when omitted. */
  today?: string;
  warnDays?: number;
}

type Obj = Record<string, unknown>;

function isObject(v: unknown): v is Obj {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function str(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

function isBlank(v: unknown): boolean {
  return str(v).trim() === '';
}

function list(v: unknown): unknown[] {
  return Array.isArray(v) ? v : [];
}

function objects(v: unknown): [Obj, number][] {
  return list(v).flatMap((m, i): [Obj, number][] => (isObject(m) ? [[m, i]] : []));
}

class Issues {
  readonly all: ProfileIssue[] = [];
  constructor(
    private readonly today: IsoDate,
    private readonly warnDays: number,
  ) {}

  add(code: string, path: string, extra: Partial<ProfileIssue> = {}): void {
    this.all.push({
      code,
      severity: code.startsWith('E_') ? 'error' : 'warning',
      path,
      message: PROFILE_ISSUE_MESSAGES[code] ?? code,
      ...extra,
    });
  }

  /** Expired or expiring within the warning window; an empty or invalid date gives nothing. */
  expiry(value: unknown, path: string): void {
    const d = parseIsoDate(value);
    if (!d) return;
    const daysLeft = dayNumber(d) - dayNumber(this.today);
    if (daysLeft < 0) this.add('W_EXPIRED', path, { expiresOn: value as string, daysLeft });
    else if (daysLeft <= this.warnDays) this.add('W_EXPIRING_SOON', path, { expiresOn: value as string, daysLeft });
  }

  /** Missing ids and repeated text ids among the objects of a list. */
  ids(value: unknown, path: string): void {
    const seen = new Set<string>();
    for (const [item, i] of objects(value)) {
      const id = item.id;
      if (id === undefined || id === null || id === '') {
        this.add('W_MISSING_ID', `${path}[${i}].id`);
      } else if (typeof id === 'string') {
        if (seen.has(id)) this.add('W_DUPLICATE_ID', `${path}[${i}].id`);
        seen.add(id);
      }
    }
  }

  types(value: Obj, members: MemberTable, path: string): void {
    for (const [key, kind] of Object.entries(members)) {
      const v = value[key];
      if (v === undefined || v === null) continue;
      this.typeOf(v, kind, `${path}.${key}`);
    }
  }

  private typeOf(v: unknown, k: MemberKind, path: string): void {
    switch (k.kind) {
      case 'text':
        if (typeof v !== 'string') this.add('W_TYPE', path);
        return;
      case 'date':
        if (typeof v !== 'string') this.add('W_TYPE', path);
        else if (v !== '' && !parseIsoDate(v)) this.add('W_DATE_FORMAT', path);
        return;
      case 'image':
        if (typeof v !== 'string') this.add('W_TYPE', path);
        else if (v.trim() !== '' && normalizeAssetPath(v) === null) this.add('W_ASSET_PATH', path);
        return;
      case 'boolean':
        if (typeof v !== 'boolean') this.add('W_TYPE', path);
        return;
      case 'count':
        if (typeof v !== 'number' || !Number.isInteger(v)) this.add('W_TYPE', path);
        else if (v < 0) this.add('W_RANGE', path);
        return;
      case 'month':
        if (typeof v !== 'number' || !Number.isInteger(v)) this.add('W_TYPE', path);
        else if (v < 1 || v > 12) this.add('W_RANGE', path);
        return;
      case 'choice':
        if (typeof v !== 'string') this.add('W_TYPE', path);
        else if (v !== '' && !k.choices.includes(v)) this.add('W_ENUM', path);
        return;
      case 'texts':
      case 'choices':
        if (!Array.isArray(v)) {
          this.add('W_TYPE', path);
          return;
        }
        v.forEach((m, i) => {
          if (typeof m !== 'string') this.add('W_TYPE', `${path}[${i}]`);
          else if (k.kind === 'choices' && m !== '' && !k.choices.includes(m)) this.add('W_ENUM', `${path}[${i}]`);
        });
        return;
      case 'object':
        if (!isObject(v)) this.add('W_TYPE', path);
        else this.types(v, k.members, path);
        return;
      case 'objects':
        if (!Array.isArray(v)) {
          this.add('W_TYPE', path);
          return;
        }
        v.forEach((m, i) => {
          if (!isObject(m)) this.add('W_TYPE', `${path}[${i}]`);
          else this.types(m, k.members, `${path}[${i}]`);
        });
        return;
      case 'anyObject':
        if (!isObject(v)) this.add('W_TYPE', path);
        return;
    }
  }
}

function member(o: unknown, key: string): unknown {
  return isObject(o) ? o[key] : undefined;
}

function checkProfile(p: Obj, path: string, out: Issues): void {
  out.types(p, COMPANY_PROFILE_MEMBERS, path);

  const basic = member(p, 'basic');
  if (isBlank(member(basic, 'name'))) out.add('E_NAME_REQUIRED', `${path}.basic.name`);
  const corporate = str(member(basic, 'corporateNumber'));
  if (corporate !== '') {
    if (!/^[0-9]{13}$/.test(corporate)) out.add('W_CORPORATE_NUMBER_FORMAT', `${path}.basic.corporateNumber`);
    else if (!isCorporateNumber(corporate)) out.add('W_CORPORATE_NUMBER_CHECK', `${path}.basic.corporateNumber`);
  }
  const postal = str(member(basic, 'postalCode'));
  if (postal !== '' && !isPostalCodeStrict(postal)) out.add('W_POSTAL_FORMAT', `${path}.basic.postalCode`);

  const registration = str(member(member(p, 'invoice'), 'registrationNumber'));
  if (registration !== '') {
    const entity = member(basic, 'entityType');
    const entityType = typeof entity === 'string' && entity !== '' ? entity : 'corporation';
    const issue = invoiceNumberIssue(registration, entityType);
    if (issue) out.add(issue, `${path}.invoice.registrationNumber`);
    else if (entityType === 'corporation' && isCorporateNumber(corporate) && corporate !== registration.slice(1)) {
      out.add('W_INVOICE_MISMATCH_CORPORATE', `${path}.invoice.registrationNumber`);
    }
  }

  const offices = member(p, 'offices');
  const staff = member(p, 'staff');
  const staffIds = new Set(objects(staff).map(([s]) => s.id));
  out.ids(offices, `${path}.offices`);
  if (objects(offices).filter(([o]) => o.kind === 'main').length > 1) out.add('W_MULTIPLE_MAIN_OFFICES', `${path}.offices`);
  const assigned = new Set<unknown>();
  for (const [o, i] of objects(offices)) {
    const officePath = `${path}.offices[${i}]`;
    const code = str(o.postalCode);
    if (code !== '' && !isPostalCodeStrict(code)) out.add('W_POSTAL_FORMAT', `${officePath}.postalCode`);
    const dedicated = list(o.dedicatedEngineerIds);
    dedicated.forEach((id) => assigned.add(id));
    if (dedicated.some((id) => !staffIds.has(id))) out.add('W_DEDICATED_UNKNOWN_STAFF', `${officePath}.dedicatedEngineerIds`);
  }

  const construction = member(p, 'construction');
  for (const [permit, i] of objects(member(construction, 'permits'))) {
    const permitPath = `${path}.construction.permits[${i}]`;
    const number = str(permit.number);
    if (number !== '' && !/^[0-9]+$/.test(number)) out.add('W_PERMIT_NUMBER_FORMAT', `${permitPath}.number`);
    const year = str(permit.yearCode);
    if (year !== '' && !/^[0-9]{1,2}$/.test(year)) out.add('W_PERMIT_YEAR_FORMAT', `${permitPath}.yearCode`);
    out.expiry(permit.expiresOn, `${permitPath}.expiresOn`);
  }
  const ccusBusiness = str(member(construction, 'ccusBusinessId'));
  if (ccusBusiness !== '' && !isCcusId14(ccusBusiness)) out.add('W_CCUS_FORMAT', `${path}.construction.ccusBusinessId`);

  for (const [license, i] of objects(member(p, 'otherLicenses'))) out.expiry(license.expiresOn, `${path}.otherLicenses[${i}].expiresOn`);
  for (const [ins, i] of objects(member(member(p, 'insurance'), 'optional'))) out.expiry(ins.expiresOn, `${path}.insurance.optional[${i}].expiresOn`);

  const accounts = member(p, 'bankAccounts');
  out.ids(accounts, `${path}.bankAccounts`);
  if (objects(accounts).filter(([a]) => a.isDefault === true).length > 1) out.add('W_MULTIPLE_DEFAULT_ACCOUNTS', `${path}.bankAccounts`);
  for (const [a, i] of objects(accounts)) {
    const accountPath = `${path}.bankAccounts[${i}]`;
    const checks: [string, RegExp, string][] = [
      ['bankCode', /^[0-9]{4}$/, 'W_BANK_CODE_FORMAT'],
      ['branchCode', /^[0-9]{3}$/, 'W_BRANCH_CODE_FORMAT'],
      ['accountNumber', /^[0-9]{7}$/, 'W_ACCOUNT_NUMBER_FORMAT'],
    ];
    for (const [key, pattern, code] of checks) {
      const v = str(a[key]);
      if (v !== '' && !pattern.test(v)) out.add(code, `${accountPath}.${key}`);
    }
    const holder = str(a.holderKana);
    if (holder !== '' && zenginKana(holder).invalid.length > 0) out.add('W_HOLDER_KANA_CHARS', `${accountPath}.holderKana`);
  }

  out.ids(staff, `${path}.staff`);
  for (const [s, i] of objects(staff)) {
    const staffPath = `${path}.staff[${i}]`;
    const technician = str(s.ccusTechnicianId);
    if (technician !== '' && !/^[0-9]{14}$/.test(technician)) out.add('W_CCUS_FORMAT', `${staffPath}.ccusTechnicianId`);
    const card = s.supervisingEngineerCard;
    out.expiry(member(card, 'expiresOn'), `${staffPath}.supervisingEngineerCard.expiresOn`);
    out.expiry(lectureExpiry(s.supervisingLectureOn), `${staffPath}.supervisingLectureOn`);
    const roles = list(s.roles);
    if (roles.includes('supervising_engineer')) {
      if (isBlank(member(card, 'number'))) out.add('W_SUPERVISING_NO_CARD', `${staffPath}.supervisingEngineerCard`);
      if (!parseIsoDate(s.supervisingLectureOn)) out.add('W_SUPERVISING_NO_LECTURE', `${staffPath}.supervisingLectureOn`);
    }
    if (roles.includes('supervising_engineer') || roles.includes('chief_engineer')) {
      const qualified = objects(s.qualifications).some(([q]) => !isBlank(q.name));
      if (!qualified) out.add('W_ENGINEER_NO_QUALIFICATION', `${staffPath}.qualifications`);
    }
    if (roles.includes('dedicated_engineer')) {
      const id = s.id;
      if (id !== undefined && id !== null && id !== '' && !assigned.has(id)) out.add('W_DEDICATED_NOT_ASSIGNED', `${staffPath}.roles`);
    }
  }
}

export function validateProfileDocument(doc: unknown, options: ProfileCheckOptions = {}): ProfileIssue[] {
  const todayText = options.today ?? todayIso();
  const today = parseIsoDate(todayText);
  if (!today) throw new Error('today must be YYYY-MM-DD');
  const out = new Issues(today, options.warnDays ?? 90);

  const profiles = member(doc, 'profiles');
  if (!Array.isArray(profiles) || profiles.length === 0) {
    out.add('E_NO_PROFILE', 'profiles');
    return out.all;
  }
  out.ids(profiles, 'profiles');
  const defaultId = member(doc, 'defaultProfileId');
  if (defaultId !== undefined && defaultId !== null) {
    if (typeof defaultId !== 'string') out.add('W_TYPE', 'defaultProfileId');
    else if (defaultId !== '' && !objects(profiles).some(([p]) => p.id === defaultId)) out.add('W_DEFAULT_PROFILE_MISSING', 'defaultProfileId');
  }
  profiles.forEach((p, i) => {
    if (!isObject(p)) out.add('W_TYPE', `profiles[${i}]`);
    else checkProfile(p, `profiles[${i}]`, out);
  });
  return out.all;
}
