/**
 * Reading the few values a prime checks on a received copy (permit number and
 * authority, trades, dates, name, qualification …) from its text, page by page,
 * with the page, line and label each value was found at; merging pages,
 * user corrections, and the form stored with a return round.
 */
import { parseEraDate } from '../data/dates';
import {
  CAR_INSURANCE_KINDS,
  CHOICE_FIELDS,
  CHOICE_VALUES,
  ERA_NAMES,
  EXTRA_EVIDENCE_TERMS,
  FURTHER_LABELS,
  ISSUE_LABELS,
  LABEL_PATTERN_WORDS,
  NAME_LABELS,
  NAME_ONLY_KINDS,
  NO_EXPIRY,
  NO_EXPIRY_WORDS,
  NUMBER_AND_DATE_LABELS,
  OTHER_END_LABELS,
  OTHER_ISSUE_LABELS,
  OTHER_QUALIFICATION_LABELS,
  QUALIFICATION_END_LABELS,
  QUALIFICATION_KINDS,
  QUALIFICATION_LABELS,
  START_LABELS,
  TRADE_LABELS,
  type CopyFieldEvidence,
  type CopyFieldName,
  type CopyFieldSet,
  type CopyFieldValue,
} from './copy_field_tables';
import { COPY_KINDS, type CopyKind } from './copy_kind_tables';
import { copyKindsInText, termKind, type CopyClassification } from './copy_kinds';
import { periodCandidates } from './copy_periods';

export { COPY_FIELD_LABELS, type CopyFieldName, type CopyFieldSet } from './copy_field_tables';

const MAX_FIELD_LENGTH = 120;

export interface CopyPage {
  text: string;
  page: number;
  source: 'pdf' | 'ocr';
}

export function copyFieldsOf(kind: CopyKind): CopyFieldName[] {
  if (NAME_ONLY_KINDS.includes(kind)) return ['namePresent'];
  if (QUALIFICATION_KINDS.includes(kind)) return ['qualification', 'name', 'issuedDate', 'endDate'];
  switch (kind) {
    case 'construction_license':
      return ['licenseNumber', 'licenseAuthority', 'trades', 'startDate', 'endDate'];
    case 'compulsory_auto_insurance':
      return ['policyNumber', 'startDate', 'endDate', 'vehicleNumber'];
    case 'auto_insurance_policy':
      return ['policyNumber', 'startDate', 'endDate', 'vehicleNumber', 'bodily', 'property'];
    default:
      return [];
  }
}

/** A field set of the kind with every field empty. */
/** A field set of the kind with every field empty and no evidence. */
export function emptyCopyFields(kind: CopyKind): CopyFieldSet {
  const fields: CopyFieldSet['fields'] = {};
  for (const f of copyFieldsOf(kind)) fields[f] = { value: '', evidence: [] };
  return { kind, fields };
}

// ---------------------------------------------------------------------------
// Lines

const ALL_LABELS = [...new Set([...NUMBER_AND_DATE_LABELS, ...FURTHER_LABELS, '許可行政庁'])];
const SPACED_LABELS = ALL_LABELS.filter((l) => l.length > 1).map((l) => ({
  label: l,
  re: new RegExp([...l].join('[ \\t\\u3000]*'), 'gu'),
}));
const LABEL_RE = new RegExp(LABEL_PATTERN_WORDS.join('|'), 'gu');

const OCR_FIXES: Readonly<Record<string, string>> = { エ: '工', ロ: '口', ー: '一', カ: '力', O: '0', o: '0', l: '1', I: '1' };

// Two-character misreadings that cost dates: がら hides the から of a period, 令利 the era 令和.
const OCR_PAIR_FIXES: Readonly<Record<string, string>> = { がら: 'から', 令利: '令和' };

/** Common misreadings put right, each as long as what it replaces, so positions stay the same. */
export function ocrFixed(line: string): string {
  return line.replace(/[エローカOolI]/gu, (c) => OCR_FIXES[c] ?? c).replace(/がら|令利/gu, (p) => OCR_PAIR_FIXES[p] ?? p);
}

interface Line {
  raw: string;
  fixed: string;
  labels: { label: string; at: number; end: number }[];
}

function readLines(text: string): Line[] {
  return String(text ?? '')
    .normalize('NFKC')
    .split(/\r\n|\r|\n/u)
    .map((l) => {
      let raw = l.trim();
      for (const { label, re } of SPACED_LABELS) if (raw.includes(label[0])) raw = raw.replace(re, label);
      const fixed = ocrFixed(raw);
      const labels: Line['labels'] = [];
      LABEL_RE.lastIndex = 0;
      for (let m = LABEL_RE.exec(fixed); m; m = LABEL_RE.exec(fixed)) labels.push({ label: m[0], at: m.index, end: m.index + m[0].length });
      return { raw, fixed, labels };
    });
}

// ---------------------------------------------------------------------------
// Dates

const DIGITISH = '[0-9Oo〇]';
const DATE_RE = new RegExp(
  `(?:(?:令和|平成|昭和|[RHSrhs])\\s*)?(?:元|${DIGITISH}{1,4})\\s*(?:年|[./-])\\s*${DIGITISH}{1,2}\\s*(?:月|[./-])\\s*${DIGITISH}{1,2}\\s*日?`,
  'gu',
);

/** The dates written in a text, read with the page's era for dates written without one; unreadable ones are left out. */
function datesIn(text: string, era: string | null): { value: string; at: number; end: number }[] {
  const out: { value: string; at: number; end: number }[] = [];
  DATE_RE.lastIndex = 0;
  for (let m = DATE_RE.exec(text); m; m = DATE_RE.exec(text)) {
    // 元年 is the era's first year.
    const value = parseEraDate(m[0].replace('元', '1'), era);
    if (value) out.push({ value, at: m.index, end: m.index + m[0].length });
  }
  return out;
}

/** Date-like texts, readable or not (2024年2月30日 counts, so that it is not taken for the only date). */
function dateTexts(text: string): number {
  DATE_RE.lastIndex = 0;
  return (text.match(DATE_RE) ?? []).length;
}

function defaultEra(lines: readonly Line[]): string | null {
  const named = ERA_NAMES.filter((e) => lines.some((l) => l.fixed.includes(e)));
  return named.length === 1 ? named[0] : null;
}

// ---------------------------------------------------------------------------
// Label values

interface Found {
  value: string;
  line: number;
  term: string;
}

/**
 * Values written after any of the labels: the rest of the line, else the next
 * non-empty line within three that does not begin with a label; cut at the next label.
 * `raw` takes the text as written, without the OCR fixes (names, qualifications).
 */
function labelValues(lines: readonly Line[], wanted: readonly string[], raw = false): Found[] {
  const out: Found[] = [];
  lines.forEach((line, i) => {
    line.labels.forEach((lab, j) => {
      if (!wanted.includes(lab.label)) return;
      const text = raw ? line.raw : line.fixed;
      const next = line.labels[j + 1];
      let value = text
        .slice(lab.end, next ? next.at : undefined)
        .replace(/^[\s:：]+/u, '')
        .trim();
      let at = i;
      if (value === '' && !next) {
        for (let k = i + 1; k <= i + 3 && k < lines.length; k += 1) {
          const l = lines[k];
          if (l.fixed === '') continue;
          if (l.labels[0]?.at === 0) break;
          const cut = l.labels[0]?.at;
          value = (raw ? l.raw : l.fixed).slice(0, cut).trim();
          at = k;
          break;
        }
      }
      out.push({ value: value.slice(0, MAX_FIELD_LENGTH), line: at + 1, term: lab.label });
    });
  });
  return out;
}

// ---------------------------------------------------------------------------
// Construction permits

const PERMIT_TYPE = /[(（]?([般特])\s*[-ー−–—一]\s*([0-9OoDlI〇]{1,2})[)）]?/gu;
const PERMIT_NUMBER = /第\s*([0-9OoDlI〇]{1,10})\s*号/u;
const AUTHORITY_RE = /国土交通大[臣巨]|(?:北海道|[\p{L}]{2,3}[都府県])知[事亊]|(?<![\p{L}])知[事亊](?=許可|[(（[［]|般|特|$)/gu;

function digitsOf(text: string): string {
  return text
    .replace(/\s/gu, '')
    .replace(/[OoD〇]/gu, '0')
    .replace(/[lI]/gu, '1');
}

export interface PermitRead {
  number: string;
  authority: string;
  line: number;
  authorityLine: number;
}

/** The permits written on a page: "(特-5)第012345号" and the authority nearest to it. */
export function readPermits(text: string): PermitRead[] {
  const lines = String(text ?? '')
    .normalize('NFKC')
    .split(/\r\n|\r|\n/u);
  const starts: number[] = [];
  let joined = '';
  for (const l of lines) {
    starts.push(joined.length);
    joined += l + '\n';
  }
  const lineAt = (pos: number) => {
    let lo = 0;
    let hi = starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (starts[mid] <= pos) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  // Authorities are looked for with labels and numbers blanked out, so that "許可番号" is not part of one.
  const blanked = joined.replace(LABEL_RE, (m) => ' '.repeat(m.length)).replace(/第[^\n第号]{0,12}号/gu, (m) => ' '.repeat(m.length));
  const authorities: { text: string; at: number; line: number }[] = [];
  AUTHORITY_RE.lastIndex = 0;
  for (let m = AUTHORITY_RE.exec(blanked); m; m = AUTHORITY_RE.exec(blanked)) {
    authorities.push({ text: m[0].replace(/巨/gu, '臣').replace(/亊/gu, '事'), at: m.index, line: lineAt(m.index) });
  }
  const types: { at: number; end: number; kind: string; digits: string }[] = [];
  PERMIT_TYPE.lastIndex = 0;
  for (let m = PERMIT_TYPE.exec(joined); m; m = PERMIT_TYPE.exec(joined)) {
    types.push({ at: m.index, end: m.index + m[0].length, kind: m[1], digits: digitsOf(m[2]) });
  }
  const out: PermitRead[] = [];
  for (const t of types) {
    const windowText = joined.slice(t.end, t.end + 160);
    const m = PERMIT_NUMBER.exec(windowText);
    if (!m) continue;
    const between = windowText.slice(0, m.index);
    PERMIT_TYPE.lastIndex = 0;
    if (PERMIT_TYPE.test(between) || /年月日|生年月日|証券|氏名/u.test(between)) continue;
    if ((between.match(/\n/gu) ?? []).length > 4) continue;
    const typeLine = lineAt(t.at);
    const numberLine = lineAt(t.end + m.index);
    const near = authorities
      .filter((a) => a.line >= typeLine - 4 && a.line <= numberLine + 3 && Math.abs(a.at - t.at) <= 240)
      .sort((a, b) => Math.abs(a.at - t.at) - Math.abs(b.at - t.at));
    let authority = near[0];
    if (!authority && authorities.length === 1 && types.length === 1 && joined.includes('許可番号')) authority = authorities[0];
    out.push({
      number: `(${t.kind}-${t.digits})第${digitsOf(m[1])}号`,
      authority: authority ? authority.text.replace(/\s/gu, '') : '',
      line: typeLine + 1,
      authorityLine: authority ? authority.line + 1 : 0,
    });
  }
  return out;
}

// ---------------------------------------------------------------------------
// Extraction

class FieldWriter {
  readonly set: CopyFieldSet;
  constructor(
    kind: CopyKind,
    private readonly page: number,
    private readonly source: 'pdf' | 'ocr',
  ) {
    this.set = emptyCopyFields(kind);
  }
  has(field: CopyFieldName): boolean {
    return field in this.set.fields;
  }
  /** The first value stays; a different second one marks the field ambiguous. */
  put(field: CopyFieldName, value: string, line: number, term: string): void {
    const slot = this.set.fields[field];
    const v = value.trim().slice(0, MAX_FIELD_LENGTH);
    if (!slot || v === '') return;
    const evidence = { page: this.page, line, term, source: this.source };
    if (slot.value === '') {
      slot.value = v;
      slot.evidence.push(evidence);
    } else if (slot.value.replace(/\s/gu, '') !== v.replace(/\s/gu, '')) {
      slot.ambiguous = true;
      slot.evidence.push(evidence);
    }
  }
}

const HAS_LETTER = /[\p{L}]/u;
const NAME_ABSENT = /^(?:なし|無し|記載なし)$/u;
const QUALIFICATION_TITLE = /([\p{L}\p{N}・･ー]{2,40}(?:技能講習修了証|特別教育修了証))|([12]級[\p{L}]*?(?:施工管理技士|技術検定))/u;

function readNamePresent(w: FieldWriter, lines: readonly Line[]): void {
  for (const f of labelValues(lines, NAME_LABELS, true)) {
    if (!HAS_LETTER.test(f.value)) continue;
    w.put('namePresent', NAME_ABSENT.test(f.value) ? 'なし' : 'あり', f.line, f.term);
    return;
  }
}

function readPermitFields(w: FieldWriter, lines: readonly Line[]): void {
  const permits = readPermits(lines.map((l) => l.raw).join('\n'));
  for (const p of permits) {
    w.put('licenseNumber', p.number, p.line, '許可番号');
    if (p.authority) w.put('licenseAuthority', p.authority, p.authorityLine, '許可');
  }
  for (const f of labelValues(lines, TRADE_LABELS)) w.put('trades', f.value, f.line, f.term);
  if (permits.length === 0) {
    lines.forEach((l, i) => {
      const around = l.raw + (lines[i + 1]?.raw ?? '');
      if (!around.includes('許可')) return;
      AUTHORITY_RE.lastIndex = 0;
      for (const m of l.raw.matchAll(AUTHORITY_RE)) {
        if (/^知[事亊]$/u.test(m[0])) continue;
        w.put('licenseAuthority', m[0].replace(/巨/gu, '臣').replace(/亊/gu, '事'), i + 1, '許可');
      }
    });
  }
}

function readQualification(w: FieldWriter, kind: CopyKind, lines: readonly Line[], era: string | null): void {
  lines.forEach((l, i) => {
    const compact = l.fixed.replace(/\s/gu, '');
    // The title pattern backtracks over 40 letters at every position: try it only where its ending occurs.
    if (!/修了証|施工管理技士|技術検定/u.test(compact)) return;
    const m = QUALIFICATION_TITLE.exec(compact);
    if (!m) return;
    const end = m.index + m[0].length;
    LABEL_RE.lastIndex = 0;
    const labelBefore = [...compact.slice(0, end).matchAll(LABEL_RE)].length > 0;
    if (labelBefore) return;
    // Cut from the line as written, so that names in katakana or Latin letters keep their letters.
    const rawCompact = l.raw.replace(/\s/gu, '');
    w.put('qualification', rawCompact.slice(m.index, end), i + 1, '資格・講習の表題');
  });
  const labels = QUALIFICATION_LABELS[kind] ?? OTHER_QUALIFICATION_LABELS;
  for (const f of labelValues(lines, labels, true)) w.put('qualification', f.value, f.line, f.term);
  const q = w.set.fields.qualification;
  if (kind === 'technical_exam_certificate' && q && q.value !== '' && !/[12]級/u.test(q.value)) {
    const at = (q.evidence[0]?.line ?? 1) - 1;
    for (let k = Math.max(0, at - 2); k <= at + 2 && k < lines.length; k += 1) {
      const g = /(?:級別|等級)\s*[:：]?\s*([12])\s*級/u.exec(lines[k].fixed);
      if (g) {
        q.value = `${g[1]}級${q.value}`.slice(0, MAX_FIELD_LENGTH);
        break;
      }
    }
  }
  for (const f of labelValues(lines, ['氏名'], true)) {
    const name = personName(f.value);
    if (HAS_LETTER.test(name)) w.put('name', name, f.line, f.term);
  }
  if (kind === 'supervising_engineer_card' || kind === 'technical_exam_certificate') readMinisterIssue(w, lines, era);
}

// A date as cards print it beside a name: western or era, 昭和60年5月3日 or S60.5.3, or
// an era whose date the recogniser broke up (昭和60年 5月). OCR fixes are applied first, so
// 6O and l2 count as digits.
const NAME_DATE_START = new RegExp(`${DATE_RE.source}|(?:令和|平成|昭和|大正)\\s*(?:元|${DIGITISH}{1,2})\\s*年`, 'u');
const NAME_TRAILING_NOISE = /[\s:：・.。,、]+$/u;

/**
 * The person's name in a label value: what comes before a birth date (which
 * licences and cards print on the name's line, often followed by 生), trimmed
 * of the punctuation and specks the recogniser leaves around it.
 */
export function personName(value: string): string {
  const fixed = ocrFixed(value);
  const date = NAME_DATE_START.exec(fixed);
  const cut = date ? value.slice(0, date.index) : value;
  return cut.replace(NAME_TRAILING_NOISE, '').replace(/^[\s:：・.]+/u, '');
}

const BEFORE_ISSUE_REJECT = /生年月日|出生|有効|保険期間|修了|合格年月日|交付|発行/u;

/** Around a line naming the minister, a line that is one date alone is the issue date. */
function readMinisterIssue(w: FieldWriter, lines: readonly Line[], era: string | null): void {
  lines.forEach((l, i) => {
    const minister = /国土交通大臣|厚生労働大臣/u.exec(l.fixed.replace(/巨/gu, '臣'));
    if (!minister) return;
    const hits: { value: string; line: number }[] = [];
    for (let k = Math.max(0, i - 2); k <= i + 2 && k < lines.length; k += 1) {
      const text = lines[k].fixed;
      const dates = datesIn(text, era);
      if (dates.length !== 1 || text.replace(DATE_RE, '').replace(/\s/gu, '') !== '') continue;
      let p = k - 1;
      while (p >= 0 && lines[p].fixed === '') p -= 1;
      if (p >= 0 && BEFORE_ISSUE_REJECT.test(lines[p].fixed)) continue;
      hits.push({ value: dates[0].value, line: k + 1 });
    }
    if (hits.length === 1) w.put('issuedDate', hits[0].value, hits[0].line, minister[0]);
  });
}

function readDateLabels(w: FieldWriter, kind: CopyKind, lines: readonly Line[], era: string | null): void {
  const qualification = QUALIFICATION_KINDS.includes(kind);
  const endLabels = qualification ? QUALIFICATION_END_LABELS : OTHER_END_LABELS;
  const issueLabels = ISSUE_LABELS[kind] ?? OTHER_ISSUE_LABELS;
  const single = (field: CopyFieldName, labels: readonly string[]) => {
    if (!w.has(field)) return;
    for (const f of labelValues(lines, labels)) {
      if (field === 'endDate' && NO_EXPIRY_WORDS.includes(f.value.replace(/\s/gu, ''))) {
        w.put(field, NO_EXPIRY, f.line, f.term);
        continue;
      }
      const dates = datesIn(f.value, era);
      const pairAllowed = field === 'startDate' && (f.term === '始期' || f.term === '自');
      if (dates.length === 1 && dateTexts(f.value) === 1) w.put(field, dates[0].value, f.line, f.term);
      else if (pairAllowed && dates.length === 2) w.put(field, dates[0].value, f.line, f.term);
    }
  };
  single(
    'startDate',
    START_LABELS.filter((l) => l !== '自'),
  );
  single(
    'endDate',
    endLabels.filter((l) => l !== '至' && l !== '有効期間'),
  );
  single('issuedDate', issueLabels);
  // 自 / 至 before a date on the line.
  lines.forEach((l, i) => {
    for (const [mark, field] of [
      ['自', 'startDate'],
      ['至', 'endDate'],
    ] as const) {
      if (!w.has(field) || (field === 'endDate' && qualification)) continue;
      const at = l.fixed.indexOf(mark);
      if (at < 0) continue;
      const rest = l.fixed.slice(at + 1);
      const d = datesIn(rest, era);
      if (d.length > 0 && d[0].at <= 1) w.put(field, d[0].value, i + 1, mark);
      else if (kind === 'construction_license' && l.fixed === mark) {
        for (let k = i + 1; k <= i + 3 && k < lines.length; k += 1) {
          const n = datesIn(lines[k].fixed, era);
          if (n.length > 0) {
            w.put(field, n[0].value, k + 1, mark);
            break;
          }
        }
      }
    }
  });
  readValidityPeriod(w, lines, era);
  lines.forEach((l, i) => {
    if (!w.has('endDate')) return;
    const t = l.fixed;
    if (!(/有効(?:です)?$/u.test(t) || /まで(?:の間)?有効/u.test(t)) || /生年月日|交付/u.test(t)) return;
    const d = datesIn(t, era);
    if (d.length === 1) w.put('endDate', d[0].value, i + 1, '有効期限');
  });
}

const PERIOD_STOP = /氏名|生年月日|交付|証券番号|登録番号|対人|対物|保険者番号/u;

/** 有効期間 (or 保険期間) running over up to five lines: two dates joined by から, 〜, 自 … 至 give start and end. */
function readValidityPeriod(w: FieldWriter, lines: readonly Line[], era: string | null): void {
  lines.forEach((l, i) => {
    const m = /有効期間|保険期間/u.exec(l.fixed);
    if (!m || !l.fixed.includes('有効期間')) return;
    let text = l.fixed.slice(m.index + m[0].length);
    for (let k = i + 1; k <= i + 5 && k < lines.length && datesIn(text, era).length < 2; k += 1) {
      const next = lines[k];
      if (next.labels.length > 0 || PERIOD_STOP.test(next.fixed)) break;
      text += next.fixed;
    }
    const d = datesIn(text, era);
    if (d.length === 2 && /から|まで|〜|～|~|自|至/u.test(text)) {
      w.put('startDate', d[0].value, i + 1, '有効期間');
      w.put('endDate', d[1].value, i + 1, '有効期間');
    }
  });
}

const CHOICE_NONE = /^(?:なし|無し|無(?![\p{L}])|対象外|付保なし)/u;
const CHOICE_SOME = /^(?:あり|有|無制限|[0-9,]+\s*万?円)/u;

function readCoverage(w: FieldWriter, lines: readonly Line[]): void {
  for (const [field, labels] of [
    ['bodily', ['対人', '対人賠償']],
    ['property', ['対物', '対物賠償']],
  ] as const) {
    for (const f of labelValues(lines, labels)) {
      const v = f.value.replace(/\s/gu, '');
      // 無制限 begins with 無, so the "some" test goes first.
      if (CHOICE_SOME.test(v)) w.put(field, 'あり', f.line, f.term);
      else if (CHOICE_NONE.test(v)) w.put(field, 'なし', f.line, f.term);
    }
  }
}

/** The label-list word a reader's label begins with (始期日 → 始期), so that stored evidence keeps it. */
function evidenceTerm(term: string): string {
  if (EVIDENCE_TERMS.has(term)) return term;
  return [...EVIDENCE_TERMS].filter((t) => term.startsWith(t)).sort((a, b) => b.length - a.length)[0] ?? term;
}

/** The best candidates of the period reader; differing pairs among them make the field ambiguous. */
function readPeriod(w: FieldWriter, kind: CopyKind, lines: readonly Line[], era: string | null): void {
  const candidates = periodCandidates(lines, kind, (t) => datesIn(t, era));
  for (const field of ['startDate', 'endDate', 'policyNumber', 'vehicleNumber'] as const) {
    const mine = candidates.filter((c) => c.field === field);
    if (mine.length === 0 || !w.has(field)) continue;
    const top = Math.max(...mine.map((c) => c.score));
    const best = mine.filter((c) => c.score === top);
    for (const c of best) w.put(field, c.value, c.line, evidenceTerm(c.term));
    const slot = w.set.fields[field]!;
    slot.candidateRank = top;
    if (best[0].pair) slot.periodPair = best[0].pair;
    if (new Set(best.map((c) => c.pair ?? '')).size > 1) slot.ambiguous = true;
  }
}

function extractPage(text: string, kind: CopyKind, page: number, source: 'pdf' | 'ocr'): CopyFieldSet {
  const w = new FieldWriter(kind, page, source);
  const lines = readLines(text);
  const era = defaultEra(lines);
  if (NAME_ONLY_KINDS.includes(kind)) {
    // Health and employment papers: only whether a name is written; numbers are never read.
    readNamePresent(w, lines);
    return w.set;
  }
  if (kind === 'construction_license') readPermitFields(w, lines);
  if (QUALIFICATION_KINDS.includes(kind)) readQualification(w, kind, lines, era);
  if (!CAR_INSURANCE_KINDS.includes(kind)) readDateLabels(w, kind, lines, era);
  if (kind === 'auto_insurance_policy') readCoverage(w, lines);
  if (CAR_INSURANCE_KINDS.includes(kind)) readPeriod(w, kind, lines, era);
  return w.set;
}

/** The fields of one kind read from a text or from pages. */
export function extractCopyFields(input: string | readonly CopyPage[], kind: CopyKind): CopyFieldSet {
  const pages: readonly CopyPage[] = typeof input === 'string' ? [{ text: input, page: 1, source: 'ocr' }] : input;
  return mergeCopyFields(pages.map((p) => extractPage(p.text, kind, p.page, p.source)))[0] ?? emptyCopyFields(kind);
}

/** Field sets of one page: the first name-only kind when there is one, else each kind that has fields. */
export function extractFromText(text: string, page = 1, source: 'pdf' | 'ocr' = 'ocr', kinds: readonly CopyKind[] = copyKindsInText(text)): CopyFieldSet[] {
  const nameOnly = kinds.find((k) => NAME_ONLY_KINDS.includes(k));
  if (nameOnly) return [extractPage(text, nameOnly, page, source)];
  return kinds.filter((k) => copyFieldsOf(k).length > 0).map((k) => extractPage(text, k, page, source));
}

// ---------------------------------------------------------------------------
// Merging, corrections and the stored form

/** One set per kind: ranked candidates win, other differing values make the field ambiguous. */
export function mergeCopyFields(sets: readonly CopyFieldSet[]): CopyFieldSet[] {
  const out: CopyFieldSet[] = [];
  for (const set of sets) {
    let target = out.find((s) => s.kind === set.kind);
    if (!target) {
      target = emptyCopyFields(set.kind);
      out.push(target);
    }
    for (const [name, incoming] of Object.entries(set.fields) as [CopyFieldName, CopyFieldValue][]) {
      const have = target.fields[name] ?? { value: '', evidence: [] };
      target.fields[name] = have;
      const evidence = [...have.evidence, ...incoming.evidence];
      if (incoming.candidateRank !== undefined && incoming.value !== '') {
        const rank = have.candidateRank ?? -Infinity;
        if (have.value === '' || incoming.candidateRank > rank) {
          target.fields[name] = { ...incoming, evidence: [...incoming.evidence] };
          continue;
        }
        if (incoming.candidateRank < rank) continue;
        if (incoming.periodPair !== have.periodPair) have.ambiguous = true;
      } else if (incoming.value !== '' && have.value !== '' && incoming.value !== have.value) have.ambiguous = true;
      else if (have.value === '' && incoming.value !== '') have.value = incoming.value;
      if (incoming.ambiguous) have.ambiguous = true;
      have.evidence = evidence;
    }
  }
  return out;
}

function isChoiceField(field: CopyFieldName): boolean {
  return CHOICE_FIELDS.includes(field);
}

/** The set with the user's value for one field; anything the kind cannot hold leaves it unchanged. */
export function setCopyField(set: CopyFieldSet, field: CopyFieldName, value: string): CopyFieldSet {
  if (!copyFieldsOf(set.kind).includes(field)) return set;
  const v = String(value ?? '')
    .trim()
    .slice(0, MAX_FIELD_LENGTH);
  if (isChoiceField(field) && !CHOICE_VALUES.includes(v)) return set;
  const old = set.fields[field];
  return {
    ...set,
    fields: { ...set.fields, [field]: { ...(old ?? { evidence: [] }), value: v, evidence: [...(old?.evidence ?? [])], corrected: true } },
    reviewed: false,
  };
}

const EVIDENCE_TERMS = new Set([...ALL_LABELS, ...EXTRA_EVIDENCE_TERMS]);

function isPositiveWhole(n: unknown): n is number {
  return typeof n === 'number' && Number.isInteger(n) && n > 0;
}

/** A stored field set cleaned of anything it cannot hold; null when it names no known kind. */
export function sanitizeCopyFields(input: unknown): CopyFieldSet | null {
  if (!input || typeof input !== 'object') return null;
  const raw = input as Record<string, unknown>;
  const kind = raw.kind as CopyKind;
  if (!(COPY_KINDS as readonly string[]).includes(kind)) return null;
  const rawFields = raw.fields && typeof raw.fields === 'object' ? (raw.fields as Record<string, unknown>) : {};
  const out: CopyFieldSet = { kind, fields: {} };
  for (const name of copyFieldsOf(kind)) {
    const f = rawFields[name];
    const entry = f && typeof f === 'object' ? (f as Record<string, unknown>) : {};
    let value = typeof entry.value === 'string' ? entry.value.trim().slice(0, MAX_FIELD_LENGTH) : '';
    if (isChoiceField(name) && !CHOICE_VALUES.includes(value)) value = '';
    const evidence = (Array.isArray(entry.evidence) ? entry.evidence : []).flatMap((e): CopyFieldEvidence[] => {
      if (!e || typeof e !== 'object') return [];
      const { page, line, term, source } = e as Record<string, unknown>;
      if (!isPositiveWhole(page) || !isPositiveWhole(line)) return [];
      if (source !== 'pdf' && source !== 'ocr') return [];
      if (typeof term !== 'string' || !EVIDENCE_TERMS.has(term)) return [];
      return [{ page, line, term, source }];
    });
    const cleaned: CopyFieldValue = { value, evidence };
    if (entry.ambiguous === true) cleaned.ambiguous = true;
    if (entry.corrected === true) cleaned.corrected = true;
    out.fields[name] = cleaned;
  }
  if (raw.reviewed === true) out.reviewed = true;
  return out;
}

/** The field set to offer for a classified file: its only one, else that of the one kind the evidence names. */
export function singleCopyKind(classification: CopyClassification): CopyFieldSet | null {
  const sets = classification.fields ?? [];
  if (sets.length === 1) return sets[0];
  const kinds = new Set(
    classification.evidence
      .filter((e) => e.source !== 'name')
      .flatMap((e) => {
        const k = e.kind ?? termKind(e.term);
        return k ? [k] : [];
      }),
  );
  if (kinds.size !== 1) return null;
  const [kind] = kinds;
  return sets.find((s) => s.kind === kind) ?? emptyCopyFields(kind);
}
