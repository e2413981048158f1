// Views of a company profile used by other screens: engineer candidates, role
// marks by name, the main office and the dated items for the expiry alerts.
import { lectureExpiry, parseIsoDate } from './formats';
import { isObject, type Obj } from './profile_store';

function str(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

function objects(v: unknown): Obj[] {
  return Array.isArray(v) ? v.filter(isObject) : [];
}

export interface EngineerCandidate {
  name: string;
  qualifications: string;
}

/** Staff with a name: those holding the role first, then those with no role at all; each name once. */
export function engineerCandidatesFromProfile(profile: unknown, role: string): EngineerCandidate[] {
  const staff = isObject(profile) ? objects(profile.staff) : [];
  const named = staff.filter((s) => str(s.name).trim() !== '');
  const roles = (s: Obj): unknown[] => (Array.isArray(s.roles) ? (s.roles as unknown[]) : []);
  const ordered = [...named.filter((s) => roles(s).includes(role)), ...named.filter((s) => roles(s).length === 0)];
  const seen = new Set<string>();
  const out: EngineerCandidate[] = [];
  for (const s of ordered) {
    const name = str(s.name).trim();
    if (seen.has(name)) continue;
    seen.add(name);
    const qualifications = objects(s.qualifications)
      .map((q) => str(q.name).trim())
      .filter((n) => n !== '')
      .join('、');
    out.push({ name, qualifications });
  }
  return out;
}

/** NFKC with all white space removed. */
function compactName(text: string): string {
  return text.normalize('NFKC').replace(/\s+/gu, '');
}

const MARKED_ROLES: readonly (readonly [string, string])[] = [
  ['site_agent', '現場代理人'],
  ['chief_engineer', '主任技術者'],
  ['safety_manager', '安全衛生責任者'],
];

export function staffRolesByName(profile: unknown): Map<string, string[]> {
  const out = new Map<string, string[]>();
  const staff = isObject(profile) ? objects(profile.staff) : [];
  for (const s of staff) {
    const key = compactName(str(s.name));
    if (key === '') continue;
    const roles = Array.isArray(s.roles) ? s.roles : [];
    const labels = out.get(key) ?? [];
    for (const [role, label] of MARKED_ROLES) if (roles.includes(role) && !labels.includes(label)) labels.push(label);
    out.set(key, labels);
  }
  return out;
}

export function mainOfficeOf(profile: unknown): { name: string; address: string } | null {
  const offices = isObject(profile) ? objects(profile.offices) : [];
  const office = offices.find((o) => o.kind === 'main') ?? offices[0];
  if (!office) return null;
  const name = str(office.name).trim();
  const address = str(office.address).trim();
  return name === '' && address === '' ? null : { name, address };
}

export interface ProfileExpiryItem {
  id: string;
  kind: 'license' | 'insurance' | 'qualification';
  name: string;
  expiresOn: string;
  mirroredInOwnRow: boolean;
}

const OPTIONAL_NAMES: Record<string, string> = { labor_extra: '労災上乗せ保険', contractor_liability: '請負業者賠償責任保険' };

export function profileExpiryItems(profile: unknown): ProfileExpiryItem[] {
  if (!isObject(profile)) return [];
  const pid = str(profile.id) || 'p';
  const out: ProfileExpiryItem[] = [];
  const dated = (v: unknown) => (parseIsoDate(v) ? (v as string) : null);
  const construction = isObject(profile.construction) ? profile.construction : {};
  const permits = Array.isArray(construction.permits) ? construction.permits : [];
  permits.forEach((p, i) => {
    if (!isObject(p)) return;
    const expiresOn = dated(p.expiresOn);
    if (!expiresOn) return;
    const authority = str(p.authority).trim();
    out.push({
      id: `profile-${pid}-permit-${i}`,
      kind: 'license',
      name: authority ? `建設業許可（${authority}）` : '建設業許可',
      expiresOn,
      mirroredInOwnRow: i === 0,
    });
  });
  const licenses = Array.isArray(profile.otherLicenses) ? profile.otherLicenses : [];
  licenses.forEach((l, i) => {
    if (!isObject(l)) return;
    const expiresOn = dated(l.expiresOn);
    if (!expiresOn) return;
    out.push({ id: `profile-${pid}-license-${i}`, kind: 'license', name: str(l.name).trim() || '許可・登録', expiresOn, mirroredInOwnRow: false });
  });
  const insurance = isObject(profile.insurance) ? profile.insurance : {};
  const optional = Array.isArray(insurance.optional) ? insurance.optional : [];
  const firstOfKind = new Map<string, number>();
  optional.forEach((o, i) => {
    if (isObject(o) && typeof o.kind === 'string' && !firstOfKind.has(o.kind)) firstOfKind.set(o.kind, i);
  });
  optional.forEach((o, i) => {
    if (!isObject(o)) return;
    const expiresOn = dated(o.expiresOn);
    if (!expiresOn) return;
    const kind = str(o.kind);
    const insurer = str(o.insurer).trim();
    const base = OPTIONAL_NAMES[kind] ?? '任意保険';
    const mirrored = (kind === 'labor_extra' || kind === 'contractor_liability') && firstOfKind.get(kind) === i;
    out.push({ id: `profile-${pid}-optional-${i}`, kind: 'insurance', name: insurer ? `${base}（${insurer}）` : base, expiresOn, mirroredInOwnRow: mirrored });
  });
  for (const s of objects(profile.staff)) {
    const name = str(s.name).trim() || '（氏名なし）';
    const sid = str(s.id) || name;
    const card = isObject(s.supervisingEngineerCard) ? s.supervisingEngineerCard : {};
    const cardExpiry = dated(card.expiresOn);
    if (cardExpiry)
      out.push({
        id: `profile-${pid}-card-${sid}`,
        kind: 'qualification',
        name: `監理技術者資格者証｜${name}`,
        expiresOn: cardExpiry,
        mirroredInOwnRow: false,
      });
    const lecture = lectureExpiry(s.supervisingLectureOn);
    if (lecture)
      out.push({ id: `profile-${pid}-lecture-${sid}`, kind: 'qualification', name: `監理技術者講習｜${name}`, expiresOn: lecture, mirroredInOwnRow: false });
  }
  return out;
}
