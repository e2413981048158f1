// The one Japanese sentence shown for a failure, and the technical form of it
// for details blocks and the console.
import { ERROR_ADVICE } from './error_advice';
import { ui, type UiText } from './terminology';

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
 * with the original text in brackets; anything else is shown as it is. The
 * error's own text is never folded: it either came from elsewhere (the host,
 * a library, a path) or was made final by the code that threw it.
 */
export function describeError(error: unknown): UiText {
  const raw = rawErrorText(error).trim();
  const code = MACHINE_CODE.exec(raw);
  const text = code ? raw.slice(code[0].length) : raw;
  for (const [pattern, advice] of ERROR_ADVICE) {
    if (pattern.test(text)) return ui`${advice}（詳細: ${text}）`;
  }
  if (text === '') return ui`${UNKNOWN_ERROR_TEXT}`;
  return ui`${text}`;
}

/** Technical form: "ClassName: message" for an error object, else the value as text. */
export function errorToText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}
