/**
 * Keys and splitters for the company, person, tier and qualification cells of
 * received sheets and copies, so that what was read can be matched against
 * registered data.
 */
import { compactText } from './worker_rules';
import { qualificationKey, requirementAccepts } from './work_matching';
import { WORK_QUALIFICATIONS } from './work_qualifications';
import { FORM_HEADER_FIELDS, KNOWN_FORMS } from './known_forms';
import { PREFECTURE_NAMES } from '../profile/prefectures';

// ---------------------------------------------------------------------------
// Company cells

export interface CompanyCell {
  company_name: string;
  ccus_jigyousha_id: string;
}

const LEGAL_FORM_WORDS = ['株式会社', '有限会社', '合同会社', '合資会社', '合名会社', '(株)', '(有)', '(同)', '(資)', '(名)'];

/** Telephone numbers as written on forms: 03-1234-5678, 090-1234-5678, (03)1234-5678. */
const PHONE = String.raw`\(?0\d{1,4}\)?[-‐‑–—−ー()]?\d{1,4}[-‐‑–—−ー]\d{3,4}`;

const CONTACT_WORD = String.raw`(?:付記|連絡先|担当|携帯|電話|住所|所在地|TEL|FAX|CCUS|事業者\s*ID|ID|〒|${PHONE}|\d{10})`;

/** Where contact details begin after the company name. */
const CONTACT_MARKERS: readonly RegExp[] = [
  /(?:CCUS\s*)?事業者\s*ID/giu,
  /CCUS\s*[-‐]?\s*ID/giu,
  // A word only when neither side is part of a name: "TEL通信" and "FAXシステム" are names.
  /(?<=^|[\s\d\p{P}\p{S}])(?:TELEPHONE|TEL|FAX)(?=$|[\s\d\p{P}\p{S}])/giu,
  // Followed by a colon, digit or 〒; or standing alone, which needs a blank, colon or
  // bracket (or the cell's start) before it, so that "山田電話 03-…" keeps its name.
  /(?:電話番号|電話|住所|所在地)(?=[:：\d〒])/gu,
  /(?<=^|[\s:：([（［【〔「『])(?:電話番号|電話|住所|所在地)(?=\s|$)/gu,
  /〒/gu,
  /[|｜]/gu,
  new RegExp(String.raw`[・･/／]\s*${CONTACT_WORD}`, 'giu'),
];

const LEGAL_FORM_ONLY = new RegExp('^(?:' + LEGAL_FORM_WORDS.map((w) => w.replace(/[()]/g, (c) => '\\' + c)).join('|') + ')$', 'u');

function firstContactCut(text: string): number {
  const found: { at: number; end: number }[] = [];
  for (const re of CONTACT_MARKERS) {
    re.lastIndex = 0;
    for (let m = re.exec(text); m; m = re.exec(text)) {
      found.push({ at: m.index, end: m.index + m[0].length });
      if (m[0] === '') re.lastIndex += 1;
    }
  }
  found.sort((a, b) => a.at - b.at);
  for (const { at, end } of found) {
    // A marker right after a bare legal-form word ("株式会社 TEL通信") is part of the name.
    const before = text.slice(0, at).replace(/[\s・･/／:：,，、]+$/u, '');
    if (LEGAL_FORM_ONLY.test(before)) continue;
    // A marker at the cell's start that runs straight on into a name would leave no name at all.
    if (before === '' && NAME_CHARACTER.test(text.slice(end, end + 1))) continue;
    return at;
  }
  return -1;
}

/** A character that belongs to a name: not a blank, punctuation, symbol or digit. */
const NAME_CHARACTER = /^[^\s\d\p{P}\p{S}]$/u;

// The municipality needs at least one character before 市/区/町/村/郡: "東京都市サービス" is a name.
const ADDRESS_START = new RegExp(String.raw`\s(?:${PREFECTURE_NAMES.join('|')})\S+?[市区町村郡]`, 'u');
const BRACKETED_DIGITS = /[([［【〔][\d\s\-‐]*\d[\d\s\-‐]*[)\]］】〕]/gu;
const LONG_DIGITS = /\d{10,}/gu;
const TRAILING_PHONE = new RegExp(String.raw`\s*${PHONE}\s*$`, 'u');
const TRAILING_NUMBER_GROUP = /[\s\-‐]*\d[\d\s\-‐]*$/u;
const EMPTY_BRACKETS = /[([［【〔「『]\s*[)\]］】〕」』]/gu;
// The long-vowel mark ー is left alone: katakana names end with it (…ビルダー). An opening
// bracket left by a cut ("山田建設(TEL)…") is a separator too.
const TRAILING_SEPARATORS = /[\s・･/／:：,，、|｜\-‐([［【〔「『]+$/u;
const ONLY_DIGITS_AND_PUNCTUATION = /^[\d\s\p{P}\p{S}]*$/u;

/**
 * The company name and the construction-career business id written in one
 * cell ("株式会社山田建設（12345678901234） TEL 03-…"). The id is taken only
 * when exactly one distinct 14-digit number stands in the cell.
 */
export function splitCompanyCell(text: string | null | undefined): CompanyCell {
  const t = String(text ?? '')
    .normalize('NFKC')
    .trim();
  const ids = new Set(Array.from(t.matchAll(/(?<!\d)\d{14}(?!\d)/gu), (m) => m[0]));
  const ccus_jigyousha_id = ids.size === 1 ? [...ids][0] : '';

  let name = t;
  const cut = firstContactCut(name);
  if (cut >= 0) name = name.slice(0, cut);
  name = name.replace(BRACKETED_DIGITS, '').replace(LONG_DIGITS, '').replace(TRAILING_PHONE, '');
  const address = ADDRESS_START.exec(name);
  // A cut that would leave only a legal-form word ("株式会社 東京都…サービス") keeps the cell whole.
  if (address && !LEGAL_FORM_ONLY.test(name.slice(0, address.index).trim())) name = name.slice(0, address.index);
  name = name.replace(TRAILING_NUMBER_GROUP, '').replace(EMPTY_BRACKETS, '').replace(TRAILING_SEPARATORS, '').trim();
  if (ONLY_DIGITS_AND_PUNCTUATION.test(name) || [...name].length <= 2) name = '';
  return { company_name: name, ccus_jigyousha_id };
}

const VARIANT_CHARACTERS: readonly [string, string][] = [
  ['髙', '高'],
  ['﨑', '崎'],
  ['邊', '辺'],
  ['邉', '辺'],
  ['濵', '浜'],
  ['濱', '浜'],
  ['澤', '沢'],
  ['齋', '斎'],
  ['齊', '斉'],
  ['國', '国'],
  ['廣', '広'],
  ['德', '徳'],
  ['惠', '恵'],
  ['龍', '竜'],
];

/**
 * Comparison key of a company cell: the name without its legal form, with
 * old and variant characters folded, so that 株式会社 髙橋工業 and 高橋工業(株)
 * are the same company.
 */
export function companyNameKey(text: string | null | undefined): string {
  let key = compactText(splitCompanyCell(text).company_name);
  for (const w of LEGAL_FORM_WORDS) key = key.split(w).join('');
  for (const [from, to] of VARIANT_CHARACTERS) key = key.split(from).join(to);
  return key;
}

export interface CompanyKeyEntry {
  companyName?: string | null;
  /** Receipt mode: the registered company the user chose (null: register a new one). */
  matchedCompanyId?: number | null;
  /** The user chose to keep this written form apart from others of the same key. */
  separateCompany?: boolean;
}

/**
 * The key function for company names within one intake. In receipt mode the
 * user has chosen a company per entry, so names are only grouped when written
 * identically; otherwise names fold by `companyNameKey`, except those the user
 * asked to keep apart.
 */
export function companyMatchKeyFn(entries: readonly CompanyKeyEntry[]): (name: string) => string {
  const receipt = entries.some((e) => e.matchedCompanyId !== undefined);
  if (receipt) {
    return (name) => (companyNameKey(name) !== '' ? `name:${String(name ?? '').trim()}` : '');
  }
  const apart = new Set(
    entries
      .filter((e) => e.separateCompany === true)
      .map((e) => companyNameKey(e.companyName))
      .filter((k) => k !== ''),
  );
  return (name) => {
    const key = companyNameKey(name);
    return apart.has(key) ? `exact:${splitCompanyCell(name).company_name}` : key;
  };
}

export const SEPARATE_COMPANY_CHOICE_LABEL = '表記ごとに別会社として分ける';
export const MERGED_SPELLINGS_HEADING = '同じ会社としてまとめた表記：';

export interface SpellingGroup {
  key: string;
  forms: string[];
}

/** Keys under which more than one written form was gathered, with those forms in first-seen order. */
export function mergedSpellingGroups(names: readonly string[], keyFn: (name: string) => string): SpellingGroup[] {
  const groups = new Map<string, string[]>();
  for (const raw of names) {
    const name = String(raw ?? '').trim();
    const key = keyFn(name);
    if (key === '' || name === '') continue;
    const forms = groups.get(key) ?? [];
    if (!forms.includes(name)) forms.push(name);
    groups.set(key, forms);
  }
  return [...groups].filter(([, forms]) => forms.length > 1).map(([key, forms]) => ({ key, forms }));
}

// ---------------------------------------------------------------------------
// People, tiers and lists

export function splitPersonName(text: string | null | undefined): { last_name: string; first_name: string } {
  const parts = String(text ?? '')
    .trim()
    .split(/[ \u3000]+/u)
    .filter((p) => p !== '');
  return { last_name: parts[0] ?? '', first_name: parts.slice(1).join(' ') };
}

const KANJI_DIGITS = '一二三四五六七八九';

/** Tier number of a cell ("2次", "二次", "(2)"); −1 when it is no tier. */
export function parseTier(text: string | null | undefined): number {
  const t = compactText(text).replace(/[()（）]/gu, '');
  const digits = /^(\d+)次?$/u.exec(t);
  if (digits) return Number(digits[1]);
  const kanji = /^([一二三四五六七八九])次?$/u.exec(t);
  if (kanji) return KANJI_DIGITS.indexOf(kanji[1]) + 1;
  return -1;
}

/** Names or items written in one cell, split at the usual separators. */
export function splitList(text: string | null | undefined): string[] {
  const out: string[] = [];
  for (const raw of String(text ?? '').split(/[・、，,／/]|[ \u3000]{2,}/u)) {
    const part = raw.trim();
    if (part !== '' && !out.includes(part)) out.push(part);
  }
  return out;
}

export const QUALIFICATION_SPLIT_REVIEW_REASON =
  '資格欄を分けると既知の資格名に一致しないものがあるため、元の1つの資格として扱います。資格名を確認してください';

const OPENING = '(（[［【「『〔';
const CLOSING = ')）]］】」』〕';
const SEPARATORS = new Set(['、', '，', ',', '・', '･', '／', '/', '\n', '\r']);

const REQUIREMENTS = WORK_QUALIFICATIONS.flatMap((w) => w.requirements);
const REQUIREMENT_NAME_KEYS = new Set(REQUIREMENTS.map((r) => qualificationKey(r.name)));

function isKnownQualification(name: string): boolean {
  return REQUIREMENT_NAME_KEYS.has(qualificationKey(name)) || REQUIREMENTS.some((r) => requirementAccepts(r, name));
}

/** Splits outside brackets; null when the brackets do not pair up. */
function splitOutsideBrackets(text: string): string[] | null {
  const parts: string[] = [];
  const stack: string[] = [];
  let current = '';
  for (const ch of text) {
    const open = OPENING.indexOf(ch);
    const close = CLOSING.indexOf(ch);
    if (open >= 0) stack.push(CLOSING[open]);
    else if (close >= 0) {
      if (stack.pop() !== ch) return null;
    }
    if (stack.length === 0 && SEPARATORS.has(ch)) {
      parts.push(current);
      current = '';
    } else current += ch;
  }
  if (stack.length > 0) return null;
  parts.push(current);
  return parts.map((p) => p.trim()).filter((p) => p !== '');
}

/**
 * The qualifications written in one roster cell. The cell is split only when
 * every part is a qualification the catalogue knows; otherwise it stays one
 * name, flagged for review, rather than becoming fragments that match nothing.
 */
export function splitQualificationCell(text: string | null | undefined): { names: string[]; reviewReason?: string } {
  const whole = String(text ?? '').trim();
  if (whole === '') return { names: [] };
  // A catalogue name that itself contains a middle dot (クレーン・デリック運転士免許) is one qualification.
  if (REQUIREMENT_NAME_KEYS.has(qualificationKey(whole))) return { names: [whole] };
  const parts = splitOutsideBrackets(whole);
  if (parts === null) return { names: [whole], reviewReason: QUALIFICATION_SPLIT_REVIEW_REASON };
  if (parts.length <= 1) return { names: [whole] };
  if (!parts.every(isKnownQualification)) return { names: [whole], reviewReason: QUALIFICATION_SPLIT_REVIEW_REASON };
  return { names: parts.filter((p, i) => parts.indexOf(p) === i) };
}

// ---------------------------------------------------------------------------
// Roster people of a return round

interface RosterSheetLike {
  form: string;
  status?: string;
  records: readonly { values: Readonly<Record<string, unknown>> }[];
}

/** A returned entry that may hold roster sheets, as kept in the return rounds. */
export interface RosterSource {
  companyId: number | string | null | undefined;
  roundNumber?: number;
  sheets: readonly RosterSheetLike[];
}

interface RosterPerson {
  companyId: number | string;
  /** The name as written on the roster. */
  name: string;
  compactName: string;
  compactBirthDate: string;
  surname: string;
  qualifications: string[];
}

interface RosterMatch {
  people: RosterPerson[];
  /** True when the written name was a surname alone and matched by surname. */
  surnameOnly: boolean;
}

export interface RoundRoster {
  people: RosterPerson[];
  hasCompany(companyId: number | string): boolean;
  match(writtenName: string): RosterMatch;
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/**
 * The people on the roster sheets of one return round (round 0: every round),
 * one per company, name and birth date; the same person listed twice by one
 * company keeps the union of the qualifications.
 */
export function rosterWorkersOfRound(sources: readonly RosterSource[], round = 0): RoundRoster {
  const people: RosterPerson[] = [];
  const byIdentity = new Map<string, RosterPerson>();
  const companies = new Set<string>();
  for (const source of sources) {
    if (source.companyId === null || source.companyId === undefined) continue;
    if (round !== 0 && source.roundNumber !== round) continue;
    for (const sheet of source.sheets) {
      if (sheet.form !== 'roster' || sheet.status === 'reference') continue;
      companies.add(String(source.companyId));
      for (const record of sheet.records) {
        const written = text(record.values.name).trim();
        const compactName = compactText(written);
        if (compactName === '') continue;
        const compactBirthDate = compactText(record.values.birth_date);
        const identity = `${String(source.companyId)}|${compactName}|${compactBirthDate}`;
        const qualifications = splitQualificationCell(text(record.values.qualification_name)).names;
        const known = byIdentity.get(identity);
        if (known) {
          for (const q of qualifications) if (!known.qualifications.includes(q)) known.qualifications.push(q);
          continue;
        }
        const person: RosterPerson = {
          companyId: source.companyId,
          name: written,
          compactName,
          compactBirthDate,
          surname: compactText(splitPersonName(written).last_name),
          qualifications: [...qualifications],
        };
        byIdentity.set(identity, person);
        people.push(person);
      }
    }
  }
  return {
    people,
    hasCompany: (companyId) => companies.has(String(companyId)),
    match(writtenName) {
      const written = String(writtenName ?? '').trim();
      const compact = compactText(written);
      if (compact === '') return { people: [], surnameOnly: false };
      const byName = people.filter((p) => p.compactName === compact);
      if (byName.length > 0 || /\s/u.test(written)) return { people: byName, surnameOnly: false };
      const bySurname = people.filter((p) => p.surname === compact);
      return { people: bySurname, surnameOnly: bySurname.length > 0 };
    },
  };
}

// ---------------------------------------------------------------------------
// Field labels

/** The display label of a field key, as the forms catalogue first names it. */
export function fieldLabelOf(key: string): string {
  for (const f of FORM_HEADER_FIELDS) if (f.key === key) return f.labels[0];
  for (const form of KNOWN_FORMS) for (const f of form.fields) if (f.key === key) return f.labels[0];
  return key;
}
