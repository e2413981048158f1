/**
 * Deciding which kind of copy a received file is, and which requirement of the
 * request it answers, from its name, its PDF title lines and body words, and the
 * recognised text of its pages. Pure: the page worker and the interface share it.
 */
import type { ExternalChecklistRow } from '../exchange/external_types';
import type { CopyFieldSet } from './copy_field_tables';
import { docKeyFromFileName, DOC_TITLE_SYNONYMS, FILE_NAME_DOC_PATTERNS } from '../rules/doc_names';
import { ACCEPTED_COPY_KINDS, ACCEPTED_ITEM_FALLBACK, ACCEPTED_ITEM_TITLES, COPY_KINDS, COPY_KIND_TITLES, type CopyKind } from './copy_kind_tables';

export { COPY_KIND_TITLES, type CopyKind } from './copy_kind_tables';

/** The parts of a prime's external checklist row that decide accepted kinds. */
export type CopyChecklistRow = Pick<ExternalChecklistRow, 'key' | 'title'> & { note?: string | null };

type EvidenceSource = 'name' | 'pdf' | 'body' | 'ocr' | 'vlm';
type EvidenceBasis = 'title' | 'body' | 'score';

export interface CopyEvidence {
  source: EvidenceSource;
  key: string;
  kind?: CopyKind;
  term: string;
  acceptedAs?: string;
  basis?: EvidenceBasis;
  approximate?: boolean;
  score?: number;
  vehicleInsurance?: boolean;
  model?: string;
  confidence?: number;
}

export type CopyFileState = 'text' | 'no-text' | 'image' | 'unreadable' | 'limited';

export interface OcrSummary {
  pages: number;
  milliseconds: number;
  confidence: number;
  partial?: boolean;
}

export interface CopyClassification {
  state: CopyFileState;
  evidence: CopyEvidence[];
  conflict: boolean;
  docKey: string;
  message: string;
  fields?: CopyFieldSet[];
  ocr?: OcrSummary;
  vlm?: { model: string; confidence: number; review: boolean };
}

export function copyKindTitle(kind: CopyKind): string {
  return COPY_KIND_TITLES[kind][0];
}

/**
 * NFKC without white space and underscores: the form texts are searched in.
 * Whatever the recogniser made of the 運 of 運転免許証 (迅, 迎 …, and 证 for 証)
 * is read as 運転免許証, so that the 免許証 inside it never names a qualification.
 */
export function foldText(text: unknown): string {
  return String(text ?? '')
    .normalize('NFKC')
    .replace(/[\s_]/gu, '')
    .replace(/\p{L}?転免許[証证]/gu, '運転免許証');
}

// ---------------------------------------------------------------------------
// Kinds named in a text

const SPECIFIC_QUALIFICATION_KINDS: readonly CopyKind[] = ['supervising_engineer_card', 'technical_exam_certificate', 'skill_training', 'special_training'];

interface QualificationTest {
  kind: CopyKind;
  term: string;
  test: (window: string) => boolean;
}

const has = (w: string, ...words: string[]) => words.some((x) => w.includes(x));

const QUALIFICATION_TESTS: readonly QualificationTest[] = [
  {
    kind: 'supervising_engineer_card',
    term: '監理技術者資格者証',
    test: (w) => w.includes('監理技術者') && has(w, '資格者証', '資格証', '資格者'),
  },
  {
    kind: 'technical_exam_certificate',
    term: '技術検定合格証明書',
    test: (w) => w.includes('技術検定') && w.includes('合格') && has(w, '証明', '証書'),
  },
  { kind: 'skill_training', term: '技能講習修了証', test: (w) => w.includes('技能講習') && has(w, '修了証', '修了証明') },
  { kind: 'special_training', term: '特別教育修了証', test: (w) => w.includes('特別教育') && has(w, '修了証', '修了証明') },
];

/** Certificates recognised from words spread over up to three neighbouring lines. */
export function qualificationCertificateKinds(text: unknown): { kind: CopyKind; term: string }[] {
  const lines = String(text ?? '')
    .normalize('NFKC')
    .split(/\r\n|\r|\n/u)
    .map(foldText);
  const windows: string[] = [];
  const count = Math.max(1, lines.length - 2);
  for (let i = 0; i < count; i += 1)
    windows.push(
      lines
        .slice(i, i + 3)
        .join('')
        .slice(0, 240),
    );
  return QUALIFICATION_TESTS.filter((t) => windows.some((w) => t.test(w))).map(({ kind, term }) => ({ kind, term }));
}

/** Copy kinds whose terms occur in the text, in table order, each once. */
export function copyKindsInText(text: unknown): CopyKind[] {
  return kindFindings(text).map((f) => f.kind);
}

function kindFindings(text: unknown): { kind: CopyKind; term: string }[] {
  const folded = foldText(text);
  const found: { kind: CopyKind; term: string }[] = [];
  for (const kind of COPY_KINDS) {
    for (const term of COPY_KIND_TITLES[kind].slice(1)) {
      if (folded.includes(term)) found.push({ kind, term });
    }
  }
  found.push(...qualificationCertificateKinds(text));
  if (has(folded, '自動車保険証券', '自動車保険の証券', '自動車保険証書', '自動車保険の証書') || (folded.includes('自賠責') && folded.includes('任意保険'))) {
    found.push({ kind: 'auto_insurance_policy', term: '自動車保険証券' });
  }
  const specific = found.some((f) => SPECIFIC_QUALIFICATION_KINDS.includes(f.kind));
  const kept = found.filter((f) => !(specific && f.kind === 'qualification_certificate') && !found.some((g) => g.term !== f.term && g.term.includes(f.term)));
  return COPY_KINDS.flatMap((kind) => {
    const first = kept.find((f) => f.kind === kind);
    return first ? [first] : [];
  });
}

/** The first copy kind named in the text, if any. */
export function termKind(text: unknown): CopyKind | undefined {
  return copyKindsInText(text)[0];
}

// ---------------------------------------------------------------------------
// Accepted kinds

/** The kinds a requirement takes: the prime's checklist notes, else its titles, else the standard table. */
export function acceptedKindsFor(key: string, rows: readonly CopyChecklistRow[] = []): CopyKind[] {
  const own = rows.filter((r) => r.key === key);
  const named = (pick: (r: CopyChecklistRow) => string) => [...new Set(own.flatMap((r) => copyKindsInText(pick(r))))];
  const fromNotes = named((r) => r.note ?? '');
  if (fromNotes.length > 0) return fromNotes;
  const fromTitles = named((r) => r.title);
  if (fromTitles.length > 0) return fromTitles;
  return [...(ACCEPTED_COPY_KINDS[key] ?? [])];
}

function checklistNamesKinds(key: string, rows: readonly CopyChecklistRow[]): boolean {
  return rows.some((r) => r.key === key && (copyKindsInText(r.note ?? '').length > 0 || copyKindsInText(r.title).length > 0));
}

export function acceptsAs(key: string, evidence: CopyEvidence, rows: readonly CopyChecklistRow[] = []): boolean {
  const kind = evidence.kind ?? termKind(evidence.term);
  if (kind) return acceptedKindsFor(key, rows).includes(kind);
  return evidence.key === key && !checklistNamesKinds(key, rows);
}

function itemTitle(key: string, rows: readonly CopyChecklistRow[]): string {
  const row = rows.find((r) => r.key === key && r.title.trim() !== '');
  return row?.title ?? ACCEPTED_ITEM_TITLES[key] ?? ACCEPTED_ITEM_FALLBACK;
}

/** " {kind}として読み取り → {item}として受付。" for each distinct accepted kind. */
export function acceptedAsNote(evidence: readonly CopyEvidence[], rows: readonly CopyChecklistRow[] = []): string {
  const seen = new Set<string>();
  let note = '';
  for (const e of evidence) {
    if (!e.kind || !e.acceptedAs) continue;
    const id = `${e.kind}\u0000${e.acceptedAs}`;
    if (seen.has(id)) continue;
    seen.add(id);
    note += ` ${copyKindTitle(e.kind)}として読み取り → ${itemTitle(e.acceptedAs, rows)}として受付。`;
  }
  return note;
}

// ---------------------------------------------------------------------------
// Body words

const WORD_PAIRS: readonly { first: readonly string[]; second: readonly string[]; key: string; kind: (w: string) => CopyKind }[] = [
  {
    first: ['実務経験', '営業所専任技術者', '技術検定'],
    second: ['証明'],
    key: 'chief_engineer_proof',
    kind: (w) => (w === '技術検定' ? 'technical_exam_certificate' : 'experience_certificate'),
  },
  { first: ['建設業'], second: ['許可'], key: 'license_copy', kind: () => 'construction_license' },
  {
    first: ['建退共', '建設業退職金共済'],
    second: ['加入', '履行', '掛金', '共済契約'],
    key: 'custom',
    kind: () => 'retirement_mutual_aid',
  },
  { first: ['下請', '請負', '注文者'], second: ['契約', '注文', '請書'], key: 'subcontract_contract', kind: () => 'contract' },
];

/** Body evidence: certificates found over neighbouring lines, and word pairs anywhere in the text. */
export function bodyWords(text: unknown): CopyEvidence[] {
  const out: CopyEvidence[] = qualificationCertificateKinds(text).map(({ kind, term }) => ({
    source: 'body',
    key: kind === 'skill_training' || kind === 'special_training' ? 'worker_qual_copies' : 'chief_engineer_proof',
    kind,
    term,
  }));
  const folded = foldText(text);
  for (const pair of WORD_PAIRS) {
    const a = pair.first.find((w) => folded.includes(w));
    const b = pair.second.find((w) => folded.includes(w));
    if (a && b) out.push({ source: 'body', key: pair.key, kind: pair.kind(a), term: `${a}＋${b}` });
  }
  return out;
}

// ---------------------------------------------------------------------------
// Classification from the name and the PDF text

export const MESSAGE_NAME_PDF_CONFLICT = 'ファイル名と PDF の推定、または複数の候補の種類が一致しません。書類を確認して種類を選んでください。';
const MESSAGE_BODY = '本文の語から推定しました（表題より弱い根拠）。書類を確認して種類と受領する明細を選んでください。';
export const MESSAGE_TITLE = 'PDF の表題の語から推定しました。種類と受領する明細を確認してください。';
const MESSAGE_TEXT_NONE = 'PDF の文字は読めましたが、表題から種類を特定できません。名前の推定を確認するか、種類を選んでください。';
const MESSAGE_UNREADABLE = 'PDF の文字を読めません。破損・パスワードを確認し、名前の推定を確認するか、種類を選んでください。';
const MESSAGE_LIMITED = 'PDF が解析上限を超えたため、中身の推定を確定していません。名前の推定を確認するか、種類を選んでください。';
export const MESSAGE_IMAGE_UNREADABLE =
  'OCRで書類を読めませんでした。破損・圧縮方式を確認し、種類を選んでください。TIFFのタイル・BigTIFF・旧JPEGなど対象外の形式はPNGに変換してください。';

const FALLBACK_NAME_TERM = 'ファイル名・フォルダ名';

/** The requirement key a file name points at, with the words that showed it. */
function nameEvidence(fileName: string): CopyEvidence | null {
  const folded = foldText(fileName);
  const key = docKeyFromFileName(fileName);
  if (key) {
    const pattern = FILE_NAME_DOC_PATTERNS.find((p) => p.pattern.test(folded))?.pattern;
    const matched = pattern ? (folded.match(pattern)?.[0] ?? '') : '';
    return { source: 'name', key, term: matched || FALLBACK_NAME_TERM };
  }
  for (const [k, titles] of Object.entries(DOC_TITLE_SYNONYMS)) {
    const title = titles?.find((t) => folded.includes(t));
    if (title) return { source: 'name', key: k, term: title };
  }
  return null;
}

function titleEntries(): [string, string][] {
  return Object.entries(DOC_TITLE_SYNONYMS).flatMap(([k, titles]) => (titles ?? []).map((t): [string, string] => [k, t]));
}

/** `pdf` evidence from title lines: each title found, leaving out titles inside another one found on the line. */
function titleLineEvidence(titleLines: readonly string[]): CopyEvidence[] {
  const out: CopyEvidence[] = [];
  const entries = titleEntries();
  for (const raw of titleLines) {
    const line = foldText(raw);
    if (line.length < 2 || line.length > 40) continue;
    const found = entries.filter(([, t]) => line.includes(t));
    for (const [key, title] of found) {
      if (found.some(([, other]) => other !== title && other.includes(title))) continue;
      if (out.some((e) => e.term === title)) continue;
      out.push({ source: 'pdf', key, term: title, kind: termKind(title) });
    }
  }
  return out;
}

const candidateOf = (e: CopyEvidence) => e.acceptedAs ?? e.key;

export function classifyReceivedFile(
  fileName: string,
  titleLines: readonly string[],
  state: CopyFileState,
  body: readonly CopyEvidence[],
  rows: readonly CopyChecklistRow[] = [],
): CopyClassification {
  const named = nameEvidence(fileName);
  let found: CopyEvidence[] = state === 'text' ? titleLineEvidence(titleLines) : [];
  const bodyQual = body.filter((e) => e.kind && SPECIFIC_QUALIFICATION_KINDS.includes(e.kind));
  let usedBody = false;
  if (bodyQual.length > 0 && found.some((e) => e.kind === 'qualification_certificate')) {
    found = [...found.filter((e) => e.kind !== 'qualification_certificate'), ...bodyQual.map((e) => ({ ...e }))];
  }
  if (found.length === 0 && body.length > 0) {
    for (const e of body) if (!found.some((f) => f.key === e.key && f.term === e.term)) found.push({ ...e });
    usedBody = true;
  }
  for (const e of found) {
    e.kind = e.kind ?? termKind(e.term);
    delete e.acceptedAs;
    if (named && acceptsAs(named.key, e, rows)) e.acceptedAs = named.key;
  }
  const candidates = [...new Set(found.map(candidateOf))];
  const conflict = candidates.length > 1 || (named !== null && found.some((e) => e.acceptedAs !== named.key));
  const docKey = conflict ? '' : (candidates[0] ?? named?.key ?? '');
  const evidence = named ? [named, ...found] : found;
  let message = '';
  if (conflict) message = MESSAGE_NAME_PDF_CONFLICT;
  else {
    if (state === 'text') message = usedBody ? MESSAGE_BODY : candidates.length > 0 ? MESSAGE_TITLE : MESSAGE_TEXT_NONE;
    else if (state === 'unreadable') message = MESSAGE_UNREADABLE;
    else if (state === 'limited') message = MESSAGE_LIMITED;
    message += acceptedAsNote(evidence, rows);
  }
  return { state, evidence, conflict, docKey, message };
}
