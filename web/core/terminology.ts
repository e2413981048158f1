// Folding of superseded interface words into the current ones, applied when a
// text is shown rather than where it is made.
//
// The table must only ever touch the system's own wording. A message that
// carries a value typed by the user or read from a file ("工事「市民病院工事管理棟」
// を削除します") is built with `composeText`, which remembers which stretches of
// the resulting text are fixed wording and which are values; every display
// path (`applyTerminology`, notifications, dialogs) then folds the fixed
// stretches only. Texts are plain strings throughout, so the record is kept in
// a bounded registry keyed by the text itself (the most recent texts win; an
// evicted or concatenated text is folded as a whole, as plain wording is).
import { TERMINOLOGY_REPLACEMENTS } from './terminology_table';

export { TERMINOLOGY_REPLACEMENTS };

/** One stretch of a composed text: fixed wording (folded) or a value (kept). */
export interface TextPart {
  text: string;
  value: boolean;
}

const REGISTRY_LIMIT = 2000;
const registry = new Map<string, readonly TextPart[]>();

function remember(text: string, parts: readonly TextPart[]): void {
  if (!parts.some((p) => p.value)) return;
  registry.delete(text);
  registry.set(text, parts);
  while (registry.size > REGISTRY_LIMIT) {
    const oldest = registry.keys().next().value as string;
    registry.delete(oldest);
  }
}

function pushPart(parts: TextPart[], text: string, value: boolean): void {
  if (text === '') return;
  const last = parts[parts.length - 1];
  if (last && last.value === value && !value) last.text += text;
  else parts.push({ text, value });
}

/** The recorded stretches of a text; a text never composed is one fixed stretch. */
export function textParts(text: string): readonly TextPart[] {
  const parts = registry.get(text);
  if (parts) return parts;
  return text === '' ? [] : [{ text, value: false }];
}

/** Builds a text from parts and records it, so display paths keep its values. */
export function joinParts(parts: readonly TextPart[]): string {
  const merged: TextPart[] = [];
  for (const p of parts) pushPart(merged, p.text, p.value);
  const text = merged.map((p) => p.text).join('');
  remember(text, merged);
  return text;
}

/** The stretches that cover `[start, end)` of the text the parts spell. */
export function cutParts(parts: readonly TextPart[], start: number, end: number): TextPart[] {
  const out: TextPart[] = [];
  let offset = 0;
  for (const p of parts) {
    const from = Math.max(start, offset);
    const to = Math.min(end, offset + p.text.length);
    if (from < to) out.push({ text: p.text.slice(from - offset, to - offset), value: p.value });
    offset += p.text.length;
  }
  return out;
}

/**
 * Tagged template for messages that mix fixed wording and values:
 * composeText`工事「${name}」を削除します`. The literal parts are the system's
 * wording; every interpolated value is kept exactly as given when the text is
 * shown. An interpolated text that was itself composed keeps its own split.
 */
export function composeText(strings: TemplateStringsArray, ...values: unknown[]): string {
  const parts: TextPart[] = [];
  strings.forEach((literal, i) => {
    pushPart(parts, literal, false);
    if (i < values.length) {
      const v = values[i];
      if (typeof v === 'string' && registry.has(v)) {
        for (const p of registry.get(v)!) pushPart(parts, p.text, p.value);
      } else {
        pushPart(parts, String(v), true);
      }
    }
  });
  return joinParts(parts);
}

/**
 * Joins texts of the system's own wording, each keeping the values it was
 * composed with (a plain text joins as wording).
 */
export function joinTexts(...texts: string[]): string {
  return joinParts(texts.flatMap((t) => textParts(t)));
}

/** Applies the table, in order, to every occurrence in a text of the system's own wording. */
export function replaceTerms(text: string): string {
  let out = text;
  for (const [from, to] of TERMINOLOGY_REPLACEMENTS) {
    if (out.includes(from)) out = out.split(from).join(to);
  }
  return out;
}

function foldText(text: string): string {
  const parts = registry.get(text);
  if (!parts) return replaceTerms(text);
  return joinParts(parts.map((p) => (p.value ? p : { text: replaceTerms(p.text), value: false })));
}

/**
 * A text comes back folded (values of a composed text untouched); any other
 * value (a number, null, an element) comes back unchanged.
 */
export function applyTerminology<T>(value: T): T extends string ? string : T;
export function applyTerminology(value: unknown): unknown {
  return typeof value === 'string' ? foldText(value) : value;
}

/** Forgets every recorded composition (tests). */
export function resetComposedTexts(): void {
  registry.clear();
}
