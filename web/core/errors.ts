// The one Japanese sentence shown for a failure, and the technical form of it
// for details blocks and the console.
import { ERROR_ADVICE } from './error_advice';
import { cutParts, joinParts, textParts, type TextPart } from './terminology';

export { ERROR_ADVICE };

export const UNKNOWN_ERROR_TEXT = '原因の分からないエラーです。もう一度お試しください。';

const CLASS_PREFIX = /^(?:[A-Z][A-Za-z]*)?Error:\s*/;
const MACHINE_CODE = /^E_[A-Z0-9_]+:\s*/;

function rawErrorText(error: unknown): string {
  if (error instanceof Error) return error.message !== '' ? error.message : error.name;
  if (typeof error === 'string') {
    const m = CLASS_PREFIX.exec(error);
    return m ? error.slice(m[0].length) : error;
  }
  if (typeof error === 'object' && error !== null && 'message' in error) {
    return String(error.message);
  }
  return String(error);
}

/**
 * Any thrown value → the sentence shown for it: known causes get their advice
 * with the original text in brackets; anything else is shown as it is.
 */
export function describeError(error: unknown): string {
  const raw = rawErrorText(error);
  // A composed text keeps its split through the prefix and code removal.
  let parts: TextPart[] =
    typeof error === 'string' && raw !== error ? cutParts(textParts(error), error.length - raw.length, error.length) : [...textParts(raw)];
  const start = raw.length - raw.trimStart().length;
  const end = raw.trimEnd().length;
  let text = raw.slice(start, end);
  parts = cutParts(parts, start, end);
  const code = MACHINE_CODE.exec(text);
  if (code) {
    parts = cutParts(parts, code[0].length, text.length);
    text = text.slice(code[0].length);
  }
  for (const [pattern, advice] of ERROR_ADVICE) {
    if (pattern.test(text)) {
      return joinParts([{ text: `${advice}（詳細: `, value: false }, ...parts, { text: '）', value: false }]);
    }
  }
  if (text === '') return UNKNOWN_ERROR_TEXT;
  return joinParts(parts);
}

/** Technical form: "ClassName: message" for an error object, else the value as text. */
export function errorToText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}
