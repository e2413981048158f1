import { isZenginChar, ZENGIN_FOLDING } from './zengin_kana_table';

export interface ZenginKanaResult {
  value: string;
  /** Characters that cannot be folded, each once, in order of first appearance. */
  invalid: string[];
}

function widen(c: string): string {
  const cp = c.codePointAt(0)!;
  if (cp >= 0x3041 && cp <= 0x3096) return String.fromCodePoint(cp + 0x60);
  if (cp >= 0xff01 && cp <= 0xff5e) c = String.fromCodePoint(cp - 0xfee0);
  return c >= 'a' && c <= 'z' ? c.toUpperCase() : c;
}

/** Folds an account-holder name into bank-transfer characters, character by character. */
export function zenginKana(input: string): ZenginKanaResult {
  let value = '';
  const invalid: string[] = [];
  for (const c of String(input ?? '')) {
    const w = widen(c);
    const mapped = ZENGIN_FOLDING.get(w) ?? w;
    if ([...mapped].every(isZenginChar)) {
      value += mapped;
    } else {
      value += c;
      if (!invalid.includes(c)) invalid.push(c);
    }
  }
  return { value, invalid };
}
