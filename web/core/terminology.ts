// Folding of superseded interface words into the current ones.
//
// The table must only ever touch the system's own wording, never a value a
// user typed or a file brought: 「東都工事管理株式会社」 is a company name, not the
// old word 工事管理. So every text that notifications, questions and message
// banners show is a `UiText`: a string whose wording has already been folded
// and whose values were put in untouched. A `UiText` can only be made by
//   - the `ui` tag: ui`工事「${name}」を削除します` folds the literal parts and
//     keeps every interpolated value exactly as given;
//   - `wording(text)`: a whole text that is the system's own wording (a
//     constant, a table entry), folded as a whole.
// The notification, question and banner components accept `UiText` only, so a
// plain string (a template literal carrying a company name) is refused by the
// compiler instead of being folded at display. A `UiText` is final: nothing
// folds it again.
import { TERMINOLOGY_REPLACEMENTS } from './terminology_table';

export { TERMINOLOGY_REPLACEMENTS };

declare const UI_TEXT: unique symbol;

/** A text ready to be shown: wording folded, values as stored. */
export type UiText = string & { readonly [UI_TEXT]: true };

/** Applies the table, in order, to every occurrence of an old term in a text. */
export function replaceTerms(text: string): string {
  let out = text;
  for (const [from, to] of TERMINOLOGY_REPLACEMENTS) {
    if (out.includes(from)) out = out.split(from).join(to);
  }
  return out;
}

/** A value put into a message: shown exactly as given (a `UiText` is already final). */
type UiValue = string | number | bigint | boolean | null | undefined;

/**
 * Tagged template for every message shown to the user: the literal parts are
 * the system's wording and are folded; every interpolated value is kept as it
 * is (null and undefined show as empty text).
 */
export function ui(strings: TemplateStringsArray, ...values: readonly UiValue[]): UiText {
  let out = '';
  strings.forEach((literal, i) => {
    out += replaceTerms(literal);
    if (i < values.length) {
      const v = values[i];
      out += v === null || v === undefined ? '' : String(v);
    }
  });
  return out as UiText;
}

/** A whole text of the system's own wording (no values in it), folded. */
export function wording(text: string): UiText {
  return replaceTerms(text) as UiText;
}

/** Joins finished texts with a separator of the system's wording. */
export function joinUi(texts: readonly UiText[], separator = ''): UiText {
  return texts.join(replaceTerms(separator)) as UiText;
}

/**
 * A text of the system's wording comes back folded; any other value (a
 * number, null, an element) comes back unchanged. Only for texts known to
 * carry no values: a value is shown through `ui` instead.
 */
export function applyTerminology<T>(value: T): T extends string ? string : T;
export function applyTerminology(value: unknown): unknown {
  return typeof value === 'string' ? replaceTerms(value) : value;
}
