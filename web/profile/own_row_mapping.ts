// The fixed mapping between the shared profile's default company and the own
// company's row: permit texts both ways, representative splitting, insurance
// statuses and optional insurances.
import { nextProfileId } from './formats';
import { INSURANCE_STATUS_LABELS, OWN_ROW_COLUMNS, REPRESENTATIVE_TITLES, type OwnRowValues } from './own_row_columns';
import { PREFECTURE_NAMES } from './prefectures';
import { defaultProfileOf, emptyCompanyProfile, isObject, type Obj } from './profile_store';

export type PermitKind = '一般' | '特定';

function str(v: unknown): string {
  return typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v);
}

function objects(v: unknown): Obj[] {
  return Array.isArray(v) ? v.filter(isObject) : [];
}

function permitKinds(permit: unknown): PermitKind[] {
  const trades = isObject(permit) ? objects(permit.trades) : [];
  const kinds = new Set(trades.map((t) => t.kind));
  return (['一般', '特定'] as const).filter((k) => kinds.has(k));
}

function buildPermitText(permit: unknown, spaced: boolean, yearOverride?: string): string {
  const p = isObject(permit) ? permit : {};
  const authority = str(p.authority).trim();
  const number = str(p.number).trim();
  const year = yearOverride ?? str(p.yearCode).trim();
  if (authority === '' && number === '') return '';
  const kinds = permitKinds(p)
    .map((k) => (k === '一般' ? '般' : '特'))
    .join('・');
  const bracket = kinds && year ? `（${kinds}-${year}）` : kinds || year ? `（${kinds || year}）` : '';
  const authorityPart = authority === '' ? '' : authority.endsWith('許可') ? authority : `${authority}${spaced ? ' ' : ''}許可`;
  return `${authorityPart}${bracket}${number ? `第${number}号` : ''}`;
}

/** 東京都知事許可（般-5）第12345号 */
export function permitText(permit: unknown): string {
  return buildPermitText(permit, false);
}

/** 東京都知事 許可（般-5）第12345号: the form the row shows by default. */
export function permitTextSpaced(permit: unknown, yearOverride?: string): string {
  return buildPermitText(permit, true, yearOverride);
}

export function parsePermitNumber(text: string): { authority: string; number: string } | null {
  const m = /^(.+?)許可\s*(?:[（(][^（()）]*[)）])?\s*第?\s*([0-9０-９]+)\s*号?$/u.exec(text.trim());
  if (!m || m[1].trim() === '') return null;
  return { authority: m[1].trim(), number: m[2].normalize('NFKC') };
}

const DASHES = '\\-‐‑–—―−ー－';
const AUTHORITY = `(?:国土交通大臣|(?:${PREFECTURE_NAMES.join('|')})知事)`;
const STRICT = new RegExp(`^${AUTHORITY}許可\\((般|特)(?:[・･,、/](般|特))?(?:[${DASHES}]([0-9]{1,2}))?\\)第[0-9]+号$`, 'u');
const LOOSE = /許可\(([般特・･、,/]+)(?:[-－]([0-9]{1,2}))?\)/u;

function sortedKinds(letters: Iterable<string>): PermitKind[] {
  const set = new Set(letters);
  const out: PermitKind[] = [];
  if (set.has('般')) out.push('一般');
  if (set.has('特')) out.push('特定');
  return out;
}

export function parsePermitKinds(text: string): { kinds: PermitKind[]; yearCode: string } | null {
  const normal = text.normalize('NFKC');
  const strict = STRICT.exec(normal.replace(/\s+/gu, ''));
  if (strict) return { kinds: sortedKinds([strict[1], strict[2]].filter(Boolean)), yearCode: strict[3] ?? '' };
  const loose = LOOSE.exec(normal);
  if (loose) return { kinds: sortedKinds(loose[1].split('')), yearCode: loose[2] ?? '' };
  return null;
}

/** The licence text the row shows: the typed text while it still says what the permit says. */
export function licenseNumberFor(permit: unknown, typed: unknown): string {
  const text = str(typed);
  if (text === '') return permitTextSpaced(permit);
  const parsed = parsePermitNumber(text);
  if (!parsed) return permitTextSpaced(permit) || text;
  const p = isObject(permit) ? permit : {};
  const typedKinds = parsePermitKinds(text);
  const typedYear = typedKinds?.yearCode ?? '';
  const year = str(p.yearCode).trim();
  const sameKinds = JSON.stringify(typedKinds?.kinds ?? []) === JSON.stringify(permitKinds(p));
  if (parsed.authority === str(p.authority).trim() && parsed.number === str(p.number).trim() && sameKinds && (year === '' || year === typedYear)) {
    return text;
  }
  return permitTextSpaced(p, year === '' ? typedYear : year);
}

export function permitKindLabel(permit: unknown): string {
  const kinds = permitKinds(permit);
  if (kinds.length === 2) return '一般・特定';
  return kinds[0] ?? '';
}

export function permitTradesText(permit: unknown): string {
  const trades = isObject(permit) ? objects(permit.trades) : [];
  const both = permitKinds(permit).length === 2;
  return trades
    .filter((t) => str(t.trade).trim() !== '')
    .map((t) => (both ? `${str(t.trade).trim()}（${t.kind === '特定' ? '特' : '般'}）` : str(t.trade).trim()))
    .join('、');
}

function typedLicenseText(profile: Obj): string {
  const ext = isObject(profile.extensions) && isObject(profile.extensions.calverond) ? profile.extensions.calverond : {};
  return str(ext.licenseNumberText);
}

function firstPermit(profile: Obj): Obj | null {
  const c = isObject(profile.construction) ? profile.construction : {};
  const permits = Array.isArray(c.permits) ? c.permits : [];
  return isObject(permits[0]) ? permits[0] : null;
}

function statusLabel(v: unknown): string {
  return INSURANCE_STATUS_LABELS.find(([k]) => k === v)?.[1] ?? '';
}

function statusValue(label: string): string | null {
  return INSURANCE_STATUS_LABELS.find(([, l]) => l === label)?.[0] ?? null;
}

function firstOptional(profile: Obj, kind: string): Obj | null {
  const ins = isObject(profile.insurance) ? profile.insurance : {};
  return objects(ins.optional).find((o) => o.kind === kind) ?? null;
}

export function profileToOwnRow(profile: unknown): OwnRowValues {
  const p = isObject(profile) ? profile : {};
  const basic = isObject(p.basic) ? p.basic : {};
  const ins = isObject(p.insurance) ? p.insurance : {};
  const construction = isObject(p.construction) ? p.construction : {};
  const permit = firstPermit(p);
  const extra = firstOptional(p, 'labor_extra');
  const liability = firstOptional(p, 'contractor_liability');
  const month = basic.fiscalYearEndMonth;
  return {
    company_name: str(basic.name),
    representative: [str(basic.representativeTitle).trim(), str(basic.representativeName).trim()].filter((s) => s !== '').join(' '),
    postal_code: str(basic.postalCode),
    address: str(basic.address),
    phone: str(basic.phone),
    fax: str(basic.fax),
    license_number: permit ? licenseNumberFor(permit, typedLicenseText(p)) : '',
    license_type: permit ? permitKindLabel(permit) : '',
    license_trades: permit ? permitTradesText(permit) : '',
    license_renewal_date: permit ? str(permit.issuedOn) : '',
    license_expiry: permit ? str(permit.expiresOn) : '',
    fiscal_month: typeof month === 'number' && Number.isInteger(month) && month >= 1 && month <= 12 ? String(month) : '',
    insurance_number: str(ins.laborInsuranceNumber),
    social_insurance_number: str(ins.socialInsuranceNumber),
    office_symbol: str(ins.officeSymbol),
    retirement_fund_number: str(ins.retirementFundNumber),
    health_insurance_status: statusLabel(ins.health),
    pension_status: statusLabel(ins.pension),
    emp_insurance_status: statusLabel(ins.employment),
    employment_manager: str(ins.employmentManager),
    ccus_jigyousha_id: str(construction.ccusBusinessId),
    extra_insurance_company: str(extra?.insurer),
    extra_insurance_number: str(extra?.policyNumber),
    extra_insurance_expiry: str(extra?.expiresOn),
    liability_insurance_company: str(liability?.insurer),
    liability_insurance_number: str(liability?.policyNumber),
    liability_insurance_expiry: str(liability?.expiresOn),
  };
}

/** Any row shape: missing columns read as empty text. */
export type OwnRowLike = Partial<Record<string, unknown>>;

function rowValue(row: OwnRowLike, column: string): string {
  return str(row[column]).trim();
}

export function rowHasLicence(row: OwnRowLike): boolean {
  return ['license_number', 'license_trades', 'license_expiry', 'license_renewal_date'].some((c) => rowValue(row, c) !== '');
}

function splitRepresentative(text: string, currentTitle: string): { title: string; name: string } {
  const t = text.replace(/\u3000/g, ' ').trim();
  const titles = [currentTitle, ...REPRESENTATIVE_TITLES].filter((x) => x !== '');
  for (const title of titles) {
    if (t.startsWith(`${title} `)) return { title, name: t.slice(title.length).trim() };
  }
  return { title: '', name: t };
}

function tradesFromRow(text: string, typeLabel: string): Obj[] {
  const fallback: PermitKind = typeLabel === '特定' ? '特定' : '一般';
  return text
    .split(/[、,，\r\n]/u)
    .map((s) => s.trim())
    .filter((s) => s !== '')
    .map((s) => {
      const m = /^(.*?)[（(](特|般|特定|一般)[)）]$/u.exec(s);
      if (m) return { trade: m[1].trim(), kind: m[2].startsWith('特') ? '特定' : '一般' };
      return { trade: s, kind: fallback };
    });
}

export function ownRowToProfile(row: OwnRowLike, existing: unknown, id: string): Obj {
  const profile: Obj = isObject(existing) ? structuredClone(existing) : emptyCompanyProfile(id);
  const basic: Obj = isObject(profile.basic) ? profile.basic : (profile.basic = {});
  basic.name = rowValue(row, 'company_name');
  const rep = splitRepresentative(rowValue(row, 'representative'), str(basic.representativeTitle).trim());
  basic.representativeTitle = rep.title;
  basic.representativeName = rep.name;
  basic.postalCode = rowValue(row, 'postal_code');
  basic.address = rowValue(row, 'address');
  basic.phone = rowValue(row, 'phone');
  basic.fax = rowValue(row, 'fax');
  const month = rowValue(row, 'fiscal_month');
  basic.fiscalYearEndMonth = /^[0-9]+$/.test(month) && Number(month) >= 1 && Number(month) <= 12 ? Number(month) : null;

  const construction: Obj = isObject(profile.construction) ? profile.construction : (profile.construction = {});
  construction.ccusBusinessId = rowValue(row, 'ccus_jigyousha_id');
  const permits: unknown[] = Array.isArray(construction.permits) ? construction.permits : (construction.permits = []);
  const extensions: Obj = isObject(profile.extensions) ? profile.extensions : (profile.extensions = {});
  const calverond: Obj = isObject(extensions.calverond) ? extensions.calverond : {};
  const storedTyped = str(calverond.licenseNumberText);

  if (rowHasLicence(row)) {
    const original: Obj = isObject(permits[0]) ? permits[0] : { authority: '', number: '', yearCode: '', trades: [], issuedOn: null, expiresOn: null };
    const permit = structuredClone(original);
    const typed = rowValue(row, 'license_number');
    const unchanged = typed === licenseNumberFor(original, storedTyped);
    if (!unchanged) {
      const parsed = parsePermitNumber(typed);
      permit.authority = parsed?.authority ?? '';
      permit.number = parsed?.number ?? '';
      permit.yearCode = parsePermitKinds(typed)?.yearCode ?? '';
    }
    if (str(permit.yearCode) === '') permit.yearCode = parsePermitKinds(typed)?.yearCode ?? '';
    if (typed === '' || typed === permitTextSpaced(permit)) delete calverond.licenseNumberText;
    else calverond.licenseNumberText = typed;
    const tradesSame = rowValue(row, 'license_trades') === permitTradesText(original) && rowValue(row, 'license_type') === permitKindLabel(original);
    if (!(unchanged && tradesSame)) permit.trades = tradesFromRow(rowValue(row, 'license_trades'), rowValue(row, 'license_type'));
    permit.issuedOn = rowValue(row, 'license_renewal_date') || null;
    permit.expiresOn = rowValue(row, 'license_expiry') || null;
    if (permits.length > 0) permits[0] = permit;
    else permits.push(permit);
  } else {
    if (permits.length > 0) permits.shift();
    delete calverond.licenseNumberText;
  }
  if (Object.keys(calverond).length > 0) extensions.calverond = calverond;
  else delete extensions.calverond;

  const ins: Obj = isObject(profile.insurance) ? profile.insurance : (profile.insurance = {});
  ins.laborInsuranceNumber = rowValue(row, 'insurance_number');
  ins.socialInsuranceNumber = rowValue(row, 'social_insurance_number');
  ins.officeSymbol = rowValue(row, 'office_symbol');
  ins.retirementFundNumber = rowValue(row, 'retirement_fund_number');
  ins.employmentManager = rowValue(row, 'employment_manager');
  ins.health = statusValue(rowValue(row, 'health_insurance_status'));
  ins.pension = statusValue(rowValue(row, 'pension_status'));
  ins.employment = statusValue(rowValue(row, 'emp_insurance_status'));
  const optional: unknown[] = Array.isArray(ins.optional) ? ins.optional : (ins.optional = []);
  for (const [kind, prefix] of [
    ['labor_extra', 'extra_insurance'],
    ['contractor_liability', 'liability_insurance'],
  ] as const) {
    const insurer = rowValue(row, `${prefix}_company`);
    const policyNumber = rowValue(row, `${prefix}_number`);
    const expiresOn = rowValue(row, `${prefix}_expiry`) || null;
    const entry = optional.find((o) => isObject(o) && o.kind === kind) as Obj | undefined;
    if (entry) Object.assign(entry, { insurer, policyNumber, expiresOn });
    else if (insurer !== '' || policyNumber !== '' || expiresOn !== null) optional.push({ kind, insurer, policyNumber, coverage: '', expiresOn });
  }
  return profile;
}

export function mergeOwnRowIntoDocument(document: Obj, row: OwnRowLike): Obj {
  const doc = structuredClone(document);
  const profiles: unknown[] = Array.isArray(doc.profiles) ? doc.profiles : (doc.profiles = []);
  const current = defaultProfileOf(doc);
  if (current) {
    const index = profiles.indexOf(current);
    profiles[index] = ownRowToProfile(row, current, str(current.id) || 'p1');
  } else {
    const id = nextProfileId(profiles, 'p');
    profiles.push(ownRowToProfile(row, null, id));
    doc.defaultProfileId = id;
  }
  return doc;
}

/** Fills an empty year of each profile's first permit from the stored typed text when it names the same permit. */
export function fillPermitYears(document: Obj): Obj {
  const doc = structuredClone(document);
  for (const p of objects(doc.profiles)) {
    const permit = firstPermit(p);
    const typed = typedLicenseText(p);
    if (!permit || str(permit.yearCode) !== '' || typed === '') continue;
    const parsed = parsePermitNumber(typed);
    if (parsed && parsed.authority === str(permit.authority).trim() && parsed.number === str(permit.number).trim()) {
      const year = parsePermitKinds(typed)?.yearCode ?? '';
      if (year !== '') permit.yearCode = year;
    }
  }
  return doc;
}

export interface OwnRowChange {
  key: string;
  label: string;
  before: string;
  after: string;
}

export function ownRowChanges(row: OwnRowLike | null, mapped: OwnRowValues): OwnRowChange[] {
  const out: OwnRowChange[] = [];
  for (const [key, label] of OWN_ROW_COLUMNS) {
    const before = row ? rowValue(row, key) : '';
    const after = mapped[key].trim();
    if (before !== after) out.push({ key, label, before, after });
  }
  return out;
}
