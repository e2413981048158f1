/**
 * The local model's answer as one more piece of evidence about a received
 * copy, and its guess at the form of an unknown sheet. An answer never
 * decides alone: it either agrees with what the name and the text showed,
 * turns a disagreement into a conflict, or stands as a candidate to review.
 */
import { KNOWN_FORMS } from '../rules/known_forms';
import type { SheetAiCandidate } from '../exchange/external_types';
import { classifyWithLocalAi, LOCAL_AI_MAX_MS, type LocalAiAnswer, type LocalAiFetch, type LocalAiChoice } from './local_ai_client';
import { ACCEPTED_COPY_KINDS, COPY_KINDS } from './copy_kind_tables';
import {
  acceptsAs,
  classifyReceivedFile,
  COPY_KIND_TITLES,
  copyKindTitle,
  termKind,
  type CopyChecklistRow,
  type CopyClassification,
  type CopyEvidence,
  type CopyKind,
} from './copy_kinds';

export const MESSAGE_AI_CONFLICT = '画像判定と名前・OCRの候補が食い違います。原本を確認して種類を選んでください。';
export const MESSAGE_AI_CONFIRMED = '画像判定と名前・OCRの種類が一致しました。種類と受領する明細を確認してください。';
export const MESSAGE_AI_ONLY = '画像判定だけの候補を選択済みにしました。自動確定せず、原本を確認して種類と受領する明細を選んでください。';
export const FIRST_PAGE_ONLY_SUFFIX = ' 画像判定は先頭1頁だけです。残りの頁も原本で確認してください。';

/** Largest file whose first page is prepared for the model. */
export const MAX_REFINE_BYTES = 100 * 1024 * 1024;

/** The 20 copy kinds with their display titles, in table order. */
export const COPY_KIND_CHOICES: readonly LocalAiChoice[] = COPY_KINDS.map((kind) => ({ kind, label: copyKindTitle(kind) }));

/** The known forms with their titles. */
export const KNOWN_FORM_CHOICES: readonly LocalAiChoice[] = KNOWN_FORMS.map((f) => ({ kind: f.id, label: f.title }));

const CONTENT_SOURCES = new Set(['ocr', 'pdf', 'body']);

function isCopyKind(kind: string): kind is CopyKind {
  return (COPY_KINDS as readonly string[]).includes(kind);
}

/** Help is asked once, and only when the name and the text left the kind open or in dispute. */
export function needsLocalAi(classification: CopyClassification): boolean {
  if (classification.evidence.some((e) => e.source === 'vlm')) return false;
  return classification.conflict || classification.docKey === '' || !classification.evidence.some((e) => CONTENT_SOURCES.has(e.source));
}

/** The requirement a kind answers: as its first term would be read as a PDF title, else the first requirement taking it. */
export function localAiKeyFor(kind: CopyKind): string {
  const term = COPY_KIND_TITLES[kind][1];
  const asTitle = term ? classifyReceivedFile('', [term], 'text', []).evidence.find((e) => e.source === 'pdf')?.key : undefined;
  if (asTitle) return asTitle;
  return Object.entries(ACCEPTED_COPY_KINDS).find(([, kinds]) => kinds.includes(kind))?.[0] ?? 'custom';
}

/** The classification with the model's answer merged in; unchanged when the answer is no copy kind or no help was needed. */
export function mergeLocalAiAnswer(classification: CopyClassification, answer: LocalAiAnswer, rows: readonly CopyChecklistRow[] = []): CopyClassification {
  if (!isCopyKind(answer.kind) || !needsLocalAi(classification)) return classification;
  const kind = answer.kind;
  const ai: CopyEvidence = { source: 'vlm', key: localAiKeyFor(kind), kind, term: copyKindTitle(kind), model: answer.model, confidence: answer.confidence };
  const named = classification.evidence.find((e) => e.source === 'name');
  const home = classification.docKey !== '' ? classification.docKey : (named?.key ?? '');
  if (home !== '' && acceptsAs(home, ai, rows)) ai.acceptedAs = home;
  const others = classification.evidence;
  const agrees = (e: CopyEvidence): boolean => {
    const k = e.kind ?? termKind(e.term);
    return k ? k === kind : acceptsAs(e.key, ai, rows);
  };
  const conflict = classification.conflict || others.some((e) => !agrees(e));
  const confirmed = !conflict && others.length > 0;
  const message = conflict ? MESSAGE_AI_CONFLICT : confirmed ? MESSAGE_AI_CONFIRMED : MESSAGE_AI_ONLY;
  return {
    ...classification,
    evidence: [...others, ai],
    conflict,
    docKey: conflict ? '' : (ai.acceptedAs ?? ai.key),
    vlm: { model: answer.model, confidence: answer.confidence, review: !confirmed },
    message: message + FIRST_PAGE_ONLY_SUFFIX,
  };
}

export interface RefineOptions {
  model: string;
  fetch: LocalAiFetch;
  signal?: AbortSignal;
  checklistRows?: readonly CopyChecklistRow[];
  timeoutMs?: number;
  /** Makes the first page's JPEG (the page's own preparation by default; tests give their own). */
  prepareJpeg?: (fileName: string, bytes: Uint8Array, signal?: AbortSignal) => Promise<string>;
  onTimeout?: () => void;
}

/** A copy's classification refined by the model when it needs help; on any failure or cancel it stays as it was. */
export async function refineWithLocalAi(
  fileName: string,
  bytes: Uint8Array,
  classification: CopyClassification,
  options: RefineOptions,
): Promise<CopyClassification> {
  if (!needsLocalAi(classification) || bytes.length === 0 || bytes.length > MAX_REFINE_BYTES || options.signal?.aborted) return classification;
  try {
    const prepare = options.prepareJpeg ?? (await import('./local_ai_images')).prepareVlmJpeg;
    const answer = await classifyWithLocalAi(
      COPY_KIND_CHOICES,
      { prepareJpeg: (signal) => prepare(fileName, bytes, signal) },
      {
        model: options.model,
        fetch: options.fetch,
        timeoutMs: Math.min(options.timeoutMs ?? LOCAL_AI_MAX_MS, LOCAL_AI_MAX_MS),
        ...(options.signal ? { signal: options.signal } : {}),
        ...(options.onTimeout ? { onTimeout: options.onTimeout } : {}),
      },
    );
    if (!answer || options.signal?.aborted) return classification;
    return mergeLocalAiAnswer(classification, answer, options.checklistRows ?? []);
  } catch {
    return classification;
  }
}

export interface SheetCandidateOptions {
  model: string;
  fetch: LocalAiFetch;
  signal?: AbortSignal;
  timeoutMs?: number;
  onTimeout?: () => void;
}

/** The model's guess at an unknown sheet's form from its fixed headings alone (no image); nothing without headings. */
export async function sheetAiCandidate(headings: readonly string[], options: SheetCandidateOptions): Promise<SheetAiCandidate | null> {
  if (headings.length === 0) return null;
  const answer = await classifyWithLocalAi(
    KNOWN_FORM_CHOICES,
    { headings },
    {
      model: options.model,
      fetch: options.fetch,
      ...(options.timeoutMs !== undefined ? { timeoutMs: options.timeoutMs } : {}),
      ...(options.signal ? { signal: options.signal } : {}),
      ...(options.onTimeout ? { onTimeout: options.onTimeout } : {}),
    },
  );
  return answer ? { form: answer.kind, model: answer.model, confidence: answer.confidence } : null;
}
