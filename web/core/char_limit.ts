// Length limits of the interface count characters (code points), as every
// validator does: 𠮷 is one character, not the two UTF-16 units the browser's
// own `maxLength` counts.

/** Length in code points: what the limits count. */
export function charCount(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

/** The text as typed when within `max` characters; else its first `max` characters (never half of one). */
export function withinChars(text: string, max: number): string {
  // Fewer UTF-16 units than the limit cannot be more characters than it.
  if (text.length <= max || charCount(text) <= max) return text;
  let out = '';
  let n = 0;
  for (const c of text) {
    if (n === max) break;
    out += c;
    n++;
  }
  return out;
}
