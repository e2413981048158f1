/**
 * Evidence of a copy's kind from the recognised text of one page: exact and
 * approximate titles, body words, and word profiles scored against the page.
 * Edit distances run only on short title lines and on fixed-length windows
 * found through an exact half of the word, so a huge page stays cheap.
 */
import { DOC_TITLE_SYNONYMS } from '../rules/doc_names';
import { WORD_PROFILES, type CopyKind } from './copy_kind_tables';
import {
  acceptedAsNote,
  acceptsAs,
  bodyWords,
  classifyReceivedFile,
  foldText,
  qualificationCertificateKinds,
  termKind,
  type CopyChecklistRow,
  type CopyClassification,
  type CopyEvidence,
  type CopyFileState,
  type OcrSummary,
} from './copy_kinds';

// ---------------------------------------------------------------------------
// Amounts

const AMOUNT_CHAR = '[0-9OoDQlI|iZzSsBgq]';
const AMOUNT = new RegExp(`(¥)?(${AMOUNT_CHAR}{1,3}(?:[.,、]${AMOUNT_CHAR}{3})+)(?!${AMOUNT_CHAR})(円)?`, 'gu');
const LETTER_DIGITS: Readonly<Record<string, string>> = {
  O: '0',
  o: '0',
  D: '0',
  Q: '0',
  l: '1',
  I: '1',
  '|': '1',
  i: '1',
  Z: '2',
  z: '2',
  S: '5',
  s: '5',
  B: '8',
  g: '9',
  q: '9',
};

function amountPass(text: string, fixLetters: boolean): string {
  return text.replace(AMOUNT, (whole, yen: string | undefined, digits: string, en: string | undefined) => {
    const separators = (digits.match(/[.,、]/gu) ?? []).length;
    if (!yen && !en && separators < 2) return whole;
    if (!/\d/u.test(digits)) return whole;
    let body = digits.replace(/[.,、]/gu, ',');
    if (fixLetters) body = body.replace(/[OoDQlI|iZzSsBgq]/gu, (c) => LETTER_DIGITS[c] ?? c);
    return (yen ?? '') + body + (en ?? '');
  });
}

/** NFKC, one ¥ sign, and grouped amounts written with "," and digits only. */
export function normalizeAmounts(text: string): string {
  let t = String(text ?? '').normalize('NFKC');
  t = t.replace(/[\\¥]{1,2}/gu, '¥').replace(/¥\s+(?=\d)/gu, '¥');
  t = amountPass(t, false);
  t = amountPass(t, true);
  return amountPass(t, false);
}

// ---------------------------------------------------------------------------
// Edit distance

function levenshtein(a: string, b: string): number {
  const m = a.length;
  const n = b.length;
  let prev = Array.from({ length: n + 1 }, (_, j) => j);
  for (let i = 1; i <= m; i += 1) {
    const cur = [i];
    for (let j = 1; j <= n; j += 1) {
      cur[j] = Math.min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
    }
    prev = cur;
  }
  return prev[n];
}

/** True when one substitution, insertion or deletion (or none) turns a into b. */
function withinOne(a: string, b: string): boolean {
  if (Math.abs(a.length - b.length) > 1) return false;
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) i += 1;
  if (a.length === b.length) return a.slice(i + 1) === b.slice(i + 1);
  return a.length > b.length ? a.slice(i + 1) === b.slice(i) : a.slice(i) === b.slice(i + 1);
}

/**
 * A window of the word's length ± 1 within edit distance 1 of the word. Such a
 * window keeps one half of the word intact, so only windows next to an exact
 * half are compared.
 */
export function nearMatch(text: string, word: string): boolean {
  const n = word.length;
  if (n <= 2) return false;
  const h = Math.floor(n / 2);
  const head = word.slice(0, h);
  const tail = word.slice(h);
  for (let p = text.indexOf(head); p >= 0; p = text.indexOf(head, p + 1)) {
    for (let len = n - 1; len <= n + 1; len += 1) {
      if (p + len <= text.length && withinOne(text.slice(p, p + len), word)) return true;
    }
  }
  for (let q = text.indexOf(tail); q >= 0; q = text.indexOf(tail, q + 1)) {
    const end = q + tail.length;
    for (let len = n - 1; len <= n + 1; len += 1) {
      if (end - len >= 0 && withinOne(text.slice(end - len, end), word)) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Approximate titles

function pieceShare(title: string, window: string): number {
  const pieces: string[] = [];
  for (let i = 0; i + 4 <= title.length; i += 1) pieces.push(title.slice(i, i + 4));
  if (pieces.length === 0) return 0;
  return pieces.filter((p) => window.includes(p)).length / pieces.length;
}

function approximateScore(title: string, line: string): number {
  const n = title.length;
  const L = line.length;
  if (n === 5) {
    return L === 5 && line.slice(3) === title.slice(3) && levenshtein(line, title) === 1 ? 0.8 : 0;
  }
  let best = 0;
  for (let len = Math.max(6, n - 2); len <= Math.min(L, n + 2); len += 1) {
    for (let s = 0; s + len <= L; s += 1) {
      const w = line.slice(s, s + len);
      const k = levenshtein(title, w);
      let score = 0;
      if (k <= 2) score = 1 - k / Math.max(n, len);
      else {
        const p = pieceShare(title, w);
        if (p >= 0.6) score = p;
      }
      if (score > best) best = score;
    }
  }
  return best;
}

/** Titles a misread title line comes close to: all of the best score, marked approximate. */
export function approximateTitleEvidence(titleLines: readonly string[]): CopyEvidence[] {
  const scored: { key: string; title: string; score: number }[] = [];
  for (const raw of titleLines) {
    const line = foldText(normalizeAmounts(raw));
    if (line.length < 2 || line.length > 40) continue;
    for (const [key, titles] of Object.entries(DOC_TITLE_SYNONYMS)) {
      for (const title of titles ?? []) {
        if (title.length < 5 || title.length < 0.6 * line.length) continue;
        const score = approximateScore(title, line);
        if (score > 0) scored.push({ key, title, score });
      }
    }
  }
  const top = Math.max(0, ...scored.map((s) => s.score));
  const out: CopyEvidence[] = [];
  for (const s of scored) {
    if (s.score !== top || out.some((e) => e.term === s.title)) continue;
    out.push({ source: 'ocr', basis: 'title', approximate: true, key: s.key, term: s.title, kind: termKind(s.title), score: s.score });
  }
  return out;
}

// ---------------------------------------------------------------------------
// Word profiles

/** Profiles firing on the page: per kind the best, then those within 1 of the top, best first. */
export function wordScoreEvidence(pageText: string): CopyEvidence[] {
  const text = foldText(pageText);
  const fired: { order: number; ev: CopyEvidence }[] = [];
  WORD_PROFILES.forEach((profile, order) => {
    const matched: string[] = [];
    let near = false;
    for (const w of profile.words) {
      if (text.includes(w)) matched.push(w);
      else if (nearMatch(text, w)) {
        matched.push(w);
        near = true;
      }
    }
    // Rules test the matched words, near ones included, so a misread anchor still decides the kind.
    const ruleMatched = new Set(matched);
    if (matched.length < 3 || !profile.anchors.some((a) => matched.includes(a))) return;
    if (profile.required && !profile.required.every((w) => matched.includes(w))) return;
    const kind: CopyKind | undefined = profile.kinds.find((r) => r.all.every((w) => ruleMatched.has(w)))?.kind ?? profile.fallback;
    const ev: CopyEvidence = { source: 'ocr', basis: 'score', key: profile.key, term: matched.join('＋'), score: matched.length };
    if (kind) ev.kind = kind;
    if (near) ev.approximate = true;
    fired.push({ order, ev });
  });
  const best = new Map<string, { order: number; ev: CopyEvidence }>();
  for (const f of fired) {
    const id = f.ev.kind ?? f.ev.key;
    const have = best.get(id);
    if (!have || (f.ev.score ?? 0) > (have.ev.score ?? 0)) best.set(id, f);
  }
  const kept = [...best.values()];
  const top = Math.max(0, ...kept.map((f) => f.ev.score ?? 0));
  return kept
    .filter((f) => (f.ev.score ?? 0) >= top - 1)
    .sort((a, b) => (b.ev.score ?? 0) - (a.ev.score ?? 0) || a.order - b.order)
    .map((f) => f.ev);
}

// ---------------------------------------------------------------------------
// One page

interface PageLine {
  text: string;
  /** Top edge and height of the line's box, in image pixels. */
  top: number;
  height: number;
}

export interface PageLayout {
  lines: readonly PageLine[];
  imageHeight: number;
}

/** A recognised line as the recogniser answers it: text and the four corners of its box. */
export interface RecognisedLine {
  text: string;
  box: readonly (readonly [number, number])[];
}

/** The page layout of recognised lines: each line's top edge and height from its box. */
export function pageLayoutOf(lines: readonly RecognisedLine[], imageHeight: number): PageLayout {
  return {
    imageHeight,
    lines: lines.map((l) => {
      const ys = (l.box ?? []).map((p) => Number(p?.[1])).filter((y) => Number.isFinite(y));
      const top = ys.length > 0 ? Math.min(...ys) : 0;
      const bottom = ys.length > 0 ? Math.max(...ys) : 0;
      return { text: String(l.text ?? ''), top, height: bottom - top };
    }),
  };
}

/** Lines that may hold a title: high on the page or tall; without layout, the first third. */
export function titleLinesOf(pageText: string, layout?: PageLayout): string[] {
  let lines: string[];
  if (layout && layout.lines.length > 0) {
    const heights = layout.lines.map((l) => l.height).sort((a, b) => a - b);
    const median = heights[Math.floor(heights.length / 2)];
    lines = layout.lines.filter((l) => l.top < layout.imageHeight / 3 || l.height >= 1.3 * median).map((l) => l.text);
  } else {
    const all = pageText.split(/\r\n|\r|\n/u);
    lines = all.slice(0, Math.ceil(all.length / 3));
  }
  return lines.filter((l) => {
    const n = l.replace(/\s/gu, '').length;
    return n >= 2 && n <= 40;
  });
}

/** `ocr` evidence of one recognised page. */
export function ocrPageEvidence(pageText: string, layout?: PageLayout, rows: readonly CopyChecklistRow[] = []): CopyEvidence[] {
  const text = normalizeAmounts(String(pageText ?? ''));
  const titles = titleLinesOf(text, layout && { ...layout, lines: layout.lines.map((l) => ({ ...l, text: normalizeAmounts(l.text) })) });
  const classification = classifyReceivedFile('', titles, 'text', bodyWords(text), rows);
  const own = classification.evidence;
  const titleFound = own.some((e) => e.source === 'pdf');
  const certificates = qualificationCertificateKinds(text);
  let chosen: CopyEvidence[];
  if (certificates.length > 0) {
    chosen = own.filter((e) => e.kind !== 'qualification_certificate');
    if (!titleFound) {
      const kinds = new Set<CopyKind>(certificates.map((c) => c.kind));
      chosen.push(...wordScoreEvidence(text).filter((e) => e.kind && kinds.has(e.kind)));
    }
    for (const c of certificates) {
      if (chosen.some((e) => e.source === 'body' && e.kind === c.kind)) continue;
      chosen.push({
        source: 'body',
        key: c.kind === 'skill_training' || c.kind === 'special_training' ? 'worker_qual_copies' : 'chief_engineer_proof',
        kind: c.kind,
        term: c.term,
      });
    }
  } else if (!titleFound) {
    const extra = [...approximateTitleEvidence(titles), ...wordScoreEvidence(text)];
    chosen = extra.length > 0 ? extra : own;
  } else chosen = own;
  return chosen.map((e) => {
    const basis = e.basis ?? (e.source === 'pdf' ? 'title' : 'body');
    const out: CopyEvidence = { ...e, source: 'ocr', basis };
    delete out.acceptedAs;
    if (e.term.includes('自動車保険証券')) out.vehicleInsurance = true;
    return out;
  });
}

// ---------------------------------------------------------------------------
// The pages of one file

const H_SCORE = '語のまとまりの採点';
const H_BODY = '本文の語（表題より弱い根拠）';
const H_TITLE = '表題の語';

/** The requirement a prime's checklist item name points at, when the file name gives none. */
function keyFromItemName(itemName: string | null | undefined): string {
  const name = foldText(itemName);
  if (/任意保険|任意自動車保険/u.test(name)) return 'optional_insurance';
  if (/車両|自動車/u.test(name)) return 'vehicles';
  return '';
}

export function mergeOcrEvidence(
  fileName: string,
  pages: readonly (readonly CopyEvidence[])[],
  state: CopyFileState,
  summary: OcrSummary,
  itemName: string | null | undefined,
  rows: readonly CopyChecklistRow[] = [],
): CopyClassification {
  const byName = classifyReceivedFile(fileName, [], state, [], rows);
  const nameEv = byName.evidence.filter((e) => e.source === 'name');
  const N = nameEv[0]?.key || keyFromItemName(itemName);
  const merged: CopyEvidence[] = [];
  const pageValues: Set<string>[] = [];
  for (const page of pages) {
    const values = new Set<string>();
    for (const raw of page) {
      const e: CopyEvidence = { ...raw };
      e.kind = e.kind ?? termKind(e.term);
      delete e.acceptedAs;
      if (N && acceptsAs(N, e, rows)) e.acceptedAs = N;
      values.add(e.acceptedAs ?? e.kind ?? e.key);
      if (!merged.some((m) => m.key === e.key && m.term === e.term && m.basis === e.basis)) merged.push(e);
    }
    if (values.size > 0) pageValues.push(values);
  }
  const ocr = merged.filter((e) => e.source === 'ocr');
  const U = [...new Set(ocr.map((e) => e.acceptedAs ?? e.key))];
  const F = N !== '' && ocr.some((e) => e.acceptedAs === N);
  const G = N !== '' && ocr.some((e) => e.basis === 'title' && !e.approximate && e.acceptedAs !== N);
  let M = false;
  for (let i = 0; i < pageValues.length && !M; i += 1) {
    for (let j = i + 1; j < pageValues.length && !M; j += 1) {
      if (![...pageValues[i]].some((v) => pageValues[j].has(v))) M = true;
    }
  }
  const conflict = (U.length > 1 && (!F || G || M)) || G || (N !== '' && U.length > 0 && !F);
  const docKey = conflict ? '' : F ? N : (U[0] ?? byName.docKey);
  const evidence = [...nameEv, ...merged];
  const anyScore = evidence.some((e) => e.basis === 'score');
  const anyApprox = evidence.some((e) => e.approximate);
  const H = anyScore ? H_SCORE : evidence.some((e) => e.basis === 'body') ? H_BODY : H_TITLE;
  let message: string;
  if (conflict) message = `名前と OCR の推定、または複数の候補が一致しません（${H}）。候補の根拠を並べています。書類を確認して種類を選んでください。`;
  else if (F && (anyApprox || anyScore))
    message = `名前＋OCR（${anyScore ? '採点' : '近似'}）が一致しました。${H}で種類を推定しました。種類と受領する明細を確認してください。`;
  else if (U.length > 0) message = `OCR の${H}${anyApprox ? '（近似）' : ''}から候補を選択済みにしました。種類と受領する明細を確認してください。`;
  else message = 'OCR で種類を特定できません。書類を確認し、名前の推定を確認するか種類を選んでください。';
  if (!conflict) message += acceptedAsNote(evidence, rows);
  if (summary.partial) message += ` 先頭${summary.pages}頁だけで判定しました。残りの頁は原本で確認してください。`;
  return { state, evidence, conflict, docKey, message, ocr: { ...summary } };
}
