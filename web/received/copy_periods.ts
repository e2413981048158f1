/**
 * The period, policy number and vehicle of a car-insurance certificate. Such
 * papers print several dates and numbers (the previous contract, payment days,
 * chassis numbers), so every reading becomes a scored candidate and the best
 * ones win.
 */
import { LABEL_PATTERN_WORDS } from './copy_field_tables';
import type { CopyKind } from './copy_kind_tables';

export interface PeriodCandidate {
  field: 'startDate' | 'endDate' | 'policyNumber' | 'vehicleNumber';
  value: string;
  score: number;
  line: number;
  term: string;
  pair?: string;
}

export interface PeriodLine {
  fixed: string;
}

type DateReader = (text: string) => { value: string; at: number; end: number }[];

const PREVIOUS = /前契約|前年契約|旧契約|前年度/gu;
const CURRENT = /今回|本契約|当契約|現在/gu;
const OTHER_DATE = /前契約|前年契約|旧契約|前年度|契約年月日|契約日|支払期日|支払日|払込期日|払込日|生年月日|交付年月日|交付日|発行日/u;
const OTHER_NUMBER = /車台番号|車体番号|契約番号|お客様番号|顧客番号|受付番号|整理番号|管理番号|電話番号/u;
const NUMBER_LABEL = /保険証券番号|証券番号|証明書番号|自動車登録番号|車両登録番号|登録番号|車両番号/u;
const BONUS_NUMBER_LABELS = ['保険証券番号', '証明書番号', '自動車登録番号', '車両登録番号'];
const BEFORE_DATE = '(?=\\s*(?:令和|平成|昭和|[RHSrhs]|\\d))';
const START_SOURCE = `保険期間(?:始期日?|開始日)?|有効期間|始期日?|保険開始|開始日|自${BEFORE_DATE}`;
const END_SOURCE = `保険期間の(?:満期|満了日|終了日)|満期日?|満了日|有効期限|終了日|至${BEFORE_DATE}`;
const START_LABEL = new RegExp(START_SOURCE, 'u');
const END_LABEL = new RegExp(END_SOURCE, 'u');
/** Start and end labels in one pass; the end forms of 保険期間 go first so that they are not read as its start. */
const SPAN_LABELS = new RegExp(`(${END_SOURCE})|(${START_SOURCE})`, 'gu');
/** The labels of a single date, remembered for pairing. */
const SINGLE_LABELS = new RegExp(`始期日?|保険開始|開始日|満期日?|満了日|終了日|自${BEFORE_DATE}|至${BEFORE_DATE}`, 'gu');
const SINGLE_END = /^(?:至|満期|満了|終了)/u;
/** Any label of a copy's label lists: a number's value ends where the next one begins. */
const ANY_LABEL = new RegExp(LABEL_PATTERN_WORDS.join('|'), 'u');
const CONTEXT = /保険期間|有効期間/u;
const JOINER = /から|まで|〜|～|~/u;
const PLATE = /^[\p{Script=Han}\p{Script=Katakana}]{1,10}\s*[0-9A-Za-z]{2,3}\s*\p{Script=Hiragana}\s*(?:\d{1,2}-?\d{2}|[.・]{0,3}\d{1,4})/u;

/** Start of the last match lying wholly before `pos` (ends sorted), or -1. */
function lastBefore(ends: readonly number[], starts: readonly number[], pos: number): number {
  let lo = 0;
  let hi = ends.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ends[mid] <= pos) lo = mid + 1;
    else hi = mid;
  }
  return lo === 0 ? -1 : starts[lo - 1];
}

/** Where a page's previous-contract and current-contract words are, answering the previous-contract rule for any position. */
function previousContractTest(all: string): (pos: number) => boolean {
  const prev = [...all.matchAll(PREVIOUS)];
  const cur = [...all.matchAll(CURRENT)];
  const prevEnds = prev.map((m) => m.index + m[0].length);
  const prevStarts = prev.map((m) => m.index);
  const curEnds = cur.map((m) => m.index + m[0].length);
  const curStarts = cur.map((m) => m.index);
  return (pos) => {
    const p = lastBefore(prevEnds, prevStarts, pos);
    return p >= 0 && p > lastBefore(curEnds, curStarts, pos);
  };
}

/** 1 for a usual length of the kind's policy, 0 otherwise, null when no period at all. */
export function periodPlausibility(start: string, end: string, kind: CopyKind): number | null {
  const s = Date.parse(start);
  const e = Date.parse(end);
  if (!Number.isFinite(s) || !Number.isFinite(e) || e <= s) return null;
  const tenYears = new Date(s);
  tenYears.setUTCFullYear(tenYears.getUTCFullYear() + 10);
  if (e > tenYears.getTime()) return null;
  const months = (e - s) / 86_400_000 / (365.25 / 12);
  const [lo, hi] = kind === 'compulsory_auto_insurance' ? [11.8, 37.2] : [0.8, 60.2];
  return months >= lo && months <= hi ? 1 : 0;
}

function lengthBonus(start: string, end: string, years: number | null): number {
  if (!years) return 0;
  const s = new Date(start);
  s.setUTCFullYear(s.getUTCFullYear() + years);
  return Math.abs(Date.parse(end) - s.getTime()) <= 7 * 86_400_000 ? 1 : 0;
}

function cutAtOther(text: string): string {
  const m = OTHER_DATE.exec(text) ?? OTHER_NUMBER.exec(text);
  return m ? text.slice(0, m.index) : text;
}

/** Cut at the next start, end or other label. */
function cutAtLabel(text: string): string {
  const m = new RegExp(SPAN_LABELS.source, 'u').exec(text);
  return cutAtOther(m ? text.slice(0, m.index) : text);
}

/**
 * A policy number: the leading run of letters, digits and hyphens, possibly
 * in several space-separated tokens; when two tokens of 4 or more characters
 * follow each other in it (a number and, say, a year), only the first is kept.
 */
export function policyNumberOf(value: string): string | null {
  const text = value.replace(/\s+/gu, ' ').trim();
  const run = /^[A-Za-z0-9-]+(?: [A-Za-z0-9-]+(?=\s|$|号))*/u.exec(text);
  if (!run) return null;
  const tokens = run[0].split(' ');
  const kept: string[] = [];
  let long = 0;
  for (const t of tokens) {
    if (t.length >= 4 && ++long === 2) break;
    kept.push(t);
  }
  let number = kept.join(' ').slice(0, 64);
  if (number.replace(/ /gu, '').length < 2) return null;
  if (kept.length === tokens.length && number.length === run[0].length && text[run[0].length] === '号') number += '号';
  return number;
}

interface Single {
  field: 'startDate' | 'endDate';
  value: string;
  line: number;
  term: string;
}

/** Candidates for the period and numbers of a car-insurance page. */
export function periodCandidates(lines: readonly PeriodLine[], kind: CopyKind, dates: DateReader): PeriodCandidate[] {
  const out: PeriodCandidate[] = [];
  const offsets: number[] = [];
  let all = '';
  for (const l of lines) {
    offsets.push(all.length);
    all += l.fixed + '\n';
  }
  // Looked up by position: asking the text before every label would make long pages quadratic.
  const inPrevious = previousContractTest(all);
  const years = /(?:契約期間|保険期間|契約の期間)\s*[:：]?\s*(\d{1,2})\s*年間/u.exec(all);
  const contractYears = years ? Number(years[1]) : null;
  // contextAt[i]: the latest line up to i naming the period (not its end form) outside a previous contract.
  const contextAt: number[] = [];
  const singles: Single[] = [];
  const pairCandidates = (start: string, end: string, base: number, near: boolean, fromTo: boolean, line: number, term: string) => {
    const plausible = periodPlausibility(start, end, kind);
    if (plausible === null) return false;
    const score = base + (near ? 10 : 0) + (fromTo ? 2 : 0) + plausible + lengthBonus(start, end, contractYears);
    const pair = `${start}/${end}`;
    out.push({ field: 'startDate', value: start, score, line: line + 1, term, pair });
    out.push({ field: 'endDate', value: end, score, line: line + 1, term, pair });
    return true;
  };

  lines.forEach((line, i) => {
    const text = line.fixed;
    const at = offsets[i];
    // A value line below an other-date label still names the period when it does: the context is about lines, not candidates.
    const ctx = CONTEXT.exec(text);
    const context = ctx && !/保険期間の(?:満期|満了日|終了日)/u.test(text) && !inPrevious(at + ctx.index) ? i : (contextAt[i - 1] ?? -1);
    contextAt.push(context);
    if (i > 0 && OTHER_DATE.test(lines[i - 1].fixed) && dates(lines[i - 1].fixed).length === 0) return;

    // Numbers.
    const num = NUMBER_LABEL.exec(text);
    if (num && !inPrevious(at + num.index)) {
      let value = text.slice(num.index + num[0].length).replace(/^[\s:：]+/u, '');
      let distance = 0;
      for (let k = i + 1; value === '' && k <= i + 3 && k < lines.length; k += 1) {
        if (lines[k].fixed === '') continue;
        value = lines[k].fixed;
        distance = k - i;
      }
      const stop = /保険期間|有効期間|始期|満期|自(?=\d)|至(?=\d)/u.exec(value);
      value = cutAtOther(stop ? value.slice(0, stop.index) : value);
      const label = ANY_LABEL.exec(value);
      value = (label ? value.slice(0, label.index) : value).trim();
      const labelBonus = BONUS_NUMBER_LABELS.includes(num[0]) ? 2 : 0;
      if (/登録番号|車両番号/u.test(num[0])) {
        const plate = PLATE.exec(value);
        const v = plate ? plate[0] : value.slice(0, 120);
        if (v) out.push({ field: 'vehicleNumber', value: v, score: (plate ? 40 : 0) + 20 - 5 * distance + labelBonus, line: i + 1 + distance, term: num[0] });
      } else {
        const token = policyNumberOf(value);
        if (token) {
          const bonus = /\d/u.test(token) ? 10 : 0;
          out.push({ field: 'policyNumber', value: token, score: bonus + 20 - 5 * distance + labelBonus, line: i + 1 + distance, term: num[0] });
        }
      }
    }

    // Single dates after 始期, 満期, 自, 至 …, remembered for pairing.
    // An other-date label before a single date's label on the line voids it.
    const other = OTHER_DATE.exec(text);
    const otherEnd = other ? other.index + other[0].length : Infinity;
    const singleLabels = [...text.matchAll(SINGLE_LABELS)];
    for (const [j, m] of singleLabels.entries()) {
      if (inPrevious(at + m.index) || otherEnd <= m.index) continue;
      let rest = cutAtLabel(text.slice(m.index + m[0].length, singleLabels[j + 1]?.index ?? text.length));
      let k = i;
      while (dates(rest).length === 0 && k < i + 3 && k + 1 < lines.length && !START_LABEL.test(lines[k + 1].fixed) && !END_LABEL.test(lines[k + 1].fixed)) {
        k += 1;
        rest += cutAtOther(lines[k].fixed);
      }
      const d = dates(rest);
      if (d.length !== 1) continue;
      const field = SINGLE_END.test(m[0]) ? 'endDate' : 'startDate';
      out.push({ field, value: d[0].value, score: 40 + (k - i <= 1 ? 10 : 0), line: i + 1, term: m[0] });
      singles.push({ field, value: d[0].value, line: i, term: m[0] });
    }
    if ((/有効(?:です)?$/u.test(text) || /まで(?:の間)?有効/u.test(text)) && !OTHER_DATE.test(text)) {
      const d = dates(text);
      if (d.length === 1) out.push({ field: 'endDate', value: d[0].value, score: 30, line: i + 1, term: '有効期限' });
    }

    // Spans: from each start or end label (or the whole line with から or 自…至), over up to five lines.
    const labels = [...text.matchAll(SPAN_LABELS)];
    const starts: { at: number; term: string; isEnd: boolean; j: number }[] = labels
      .map((m, j) => ({ at: m.index, term: m[0], isEnd: m[1] !== undefined, j }))
      .filter((l) => !inPrevious(at + l.at));
    if (labels.length === 0 && /から|自[^至]*至/u.test(text) && !OTHER_DATE.test(text)) starts.push({ at: 0, term: '', isEnd: false, j: -1 });
    // For each label, the next label and the next start label after it.
    const nextAny: (RegExpExecArray | undefined)[] = [];
    const nextStart: (RegExpExecArray | undefined)[] = [];
    for (let j = labels.length - 1; j >= 0; j -= 1) {
      nextAny[j] = labels[j + 1];
      nextStart[j] = labels[j + 1] && labels[j + 1][2] !== undefined ? labels[j + 1] : nextStart[j + 1];
    }
    for (const label of starts) {
      const next = label.j < 0 ? undefined : label.isEnd ? nextAny[label.j] : nextStart[label.j];
      const whole = text.slice(label.at, next ? next.index : text.length);
      let span = cutAtOther(whole);
      const done = () => dates(span).length >= 2 || (label.isEnd && dates(span).length > 0);
      let last = i;
      if (!next && span === whole) {
        for (let k = i + 1; k <= i + 5 && k < lines.length && !done(); k += 1) {
          if (CONTEXT.test(lines[k].fixed) && !END_LABEL.test(lines[k].fixed)) break;
          span += cutAtOther(lines[k].fixed);
          last = k;
        }
      }
      const found = dates(span);
      const contextLabel = !label.isEnd && /^(?:保険期間|有効期間)/u.test(label.term);
      const bare = /^(?:保険期間|有効期間)$/u.test(label.term);
      const fromTo = /自[^至]*至/u.test(span);
      const term = label.term === '' ? (fromTo ? '自' : 'から') : label.term;
      if (found.length >= 2 && (contextLabel || JOINER.test(span) || fromTo || (START_LABEL.test(span) && END_LABEL.test(span)))) {
        pairCandidates(found[0].value, found[1].value, contextLabel ? 100 : 80, last - i <= 1, fromTo, i, term);
      } else if (found.length === 1 && label.term !== '' && !bare && !/から|まで|自|至/u.test(span)) {
        out.push({ field: label.isEnd ? 'endDate' : 'startDate', value: found[0].value, score: 40 + (last - i <= 1 ? 10 : 0), line: i + 1, term });
      }
    }
  });

  // Pairing remembered single dates: a start, then an end read under the same context line.
  // An implausible pair voids the unpaired dates between them; they are dropped once at the end.
  const voided = new Set<number>();
  singles.forEach((s, a) => {
    if (s.field !== 'startDate') return;
    let e: Single | undefined;
    for (let b = a + 1; b < singles.length && singles[b].line - s.line <= 12; b += 1) {
      const x = singles[b];
      if (x.field === 'endDate' && contextAt[x.line] === contextAt[s.line]) {
        e = x;
        break;
      }
    }
    if (!e) return;
    for (let k = s.line + 1; k < e.line; k += 1) if (OTHER_DATE.test(lines[k].fixed)) return;
    const context = contextAt[s.line];
    const anchor = context >= 0 ? context : s.line;
    const ok = pairCandidates(s.value, e.value, context >= 0 ? 100 : 80, e.line - anchor <= 1, s.term === '自' && e.term === '至', s.line, s.term);
    if (!ok) for (let k = s.line; k <= e.line; k += 1) voided.add(k);
  });
  return voided.size === 0 ? out : out.filter((c) => c.pair || (c.field !== 'startDate' && c.field !== 'endDate') || !voided.has(c.line - 1));
}
