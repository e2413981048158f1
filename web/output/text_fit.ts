// Fitting text into the cells of a form. Everything is measured with the font
// it is drawn in and cut only between graphemes, so a surrogate pair (𠮷) or a
// character with its variation selector (葛󠄀) is never split.

/** What fitting needs of a font: the width of a text at a size (a pdf-lib font has it). */
export interface MeasuringFont {
  widthOfTextAtSize(text: string, size: number): number;
}

export const ELLIPSIS = '…';

const segmenter = new Intl.Segmenter('ja', { granularity: 'grapheme' });

// A surrogate without its partner cannot be encoded; it becomes U+FFFD.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
// Control characters other than the line breaks and the tab, which are mapped first.
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F]/g;
const BREAK_OR_TAB = /\r\n|[\r\n\t\u2028\u2029]/g;

/** Well-formed text with line feeds kept (CR LF and CR become LF), a tab as a blank, other controls dropped. */
export function cleanText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value)
    .replace(LONE_SURROGATE, '\uFFFD')
    .replace(/\r\n?|[\u2028\u2029]/g, '\n')
    .replace(/\t/g, ' ')
    .replace(CONTROL, '');
}

/**
 * One line of text: every line break and tab becomes a blank and other
 * control characters are dropped. The PDF writer would otherwise break the
 * text at a line feed by itself, over the next row of the form.
 */
export function oneLineText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value).replace(LONE_SURROGATE, '\uFFFD').replace(BREAK_OR_TAB, ' ').replace(CONTROL, '');
}

export function graphemes(text: string): string[] {
  const out: string[] = [];
  for (const s of segmenter.segment(text)) out.push(s.segment);
  return out;
}

// Width of each grapheme at size 1, per font. A text's width is the sum of
// its graphemes' advances (the PDF writer adds no kerning to advances), so
// fitting measures each grapheme once instead of shaping every candidate.
const graphemeWidthCache = new WeakMap<MeasuringFont, Map<string, number>>();

function graphemeWidth(font: MeasuringFont, g: string): number {
  let cache = graphemeWidthCache.get(font);
  if (!cache) {
    cache = new Map();
    graphemeWidthCache.set(font, cache);
  }
  let w = cache.get(g);
  if (w === undefined) {
    w = font.widthOfTextAtSize(g, 1);
    cache.set(g, w);
  }
  return w;
}

/** The width of a text at a size, as the sum of its graphemes' widths. */
export function textWidth(font: MeasuringFont, text: string, size: number): number {
  let total = 0;
  for (const g of graphemes(text)) total += graphemeWidth(font, g);
  return total * size;
}

function fits(font: MeasuringFont, text: string, size: number, maxWidth: number): boolean {
  return textWidth(font, text, size) <= maxWidth;
}

/**
 * The text as one line that fits the width: whole when it fits, else the
 * longest grapheme prefix followed by "…" (only "…" when not even one
 * grapheme fits with it). Empty text, or a width ≤ 0, comes back as it is.
 */
export function fitText(text: string | null | undefined, font: MeasuringFont, size: number, maxWidth: number): string {
  const line = oneLineText(text);
  if (line === '' || !(maxWidth > 0)) return line;
  if (fits(font, line, size, maxWidth)) return line;
  const parts = graphemes(line);
  // prefix[k] = width of the first k graphemes at size 1.
  const prefix = [0];
  for (const g of parts) prefix.push(prefix[prefix.length - 1] + graphemeWidth(font, g));
  const ellipsis = graphemeWidth(font, ELLIPSIS);
  let low = 0;
  let high = parts.length;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if ((prefix[mid] + ellipsis) * size <= maxWidth) low = mid;
    else high = mid - 1;
  }
  return low === 0 ? ELLIPSIS : parts.slice(0, low).join('') + ELLIPSIS;
}

/**
 * Lines of the text wrapped to the width, breaking between graphemes and at
 * every line feed (an empty line stays). More lines than the maximum: the
 * first lines up to one less, and as the last the rest joined and fitted
 * with "…". Empty text gives no lines; a width ≤ 0 gives the text as one line.
 */
export function wrapText(text: string | null | undefined, font: MeasuringFont, size: number, maxWidth: number, maxLines = 3): string[] {
  const clean = cleanText(text);
  if (clean === '') return [];
  if (!(maxWidth > 0)) return [oneLineText(clean)];
  const limit = Math.max(1, Math.floor(maxLines));
  const parts = graphemes(clean);
  const lines: string[] = [];
  const lineStarts: number[] = [];
  let lineStart = 0; // index of the grapheme that began the current line
  let line = '';
  let lineWidth = 0; // at size 1
  for (let i = 0; i < parts.length; i++) {
    if (lines.length >= limit) {
      // More lines than allowed: the last one is the rest of the text from the
      // start of line `limit`, without its line feeds, fitted with "…". Stopping
      // here spares measuring a long text line by line.
      const head = lines.slice(0, limit - 1);
      head.push(fitText(restFrom(parts, lineStarts[limit - 1]), font, size, maxWidth));
      return head;
    }
    const g = parts[i];
    if (g === '\n') {
      lines.push(line);
      lineStarts.push(lineStart);
      line = '';
      lineWidth = 0;
      lineStart = i + 1;
      continue;
    }
    const w = graphemeWidth(font, g);
    if (line !== '' && (lineWidth + w) * size > maxWidth) {
      lines.push(line);
      lineStarts.push(lineStart);
      line = g;
      lineWidth = w;
      lineStart = i;
    } else {
      line += g;
      lineWidth += w;
    }
  }
  if (line !== '' || lines.length === 0) {
    lines.push(line);
    lineStarts.push(lineStart);
  }
  if (lines.length <= limit) return lines;
  const head = lines.slice(0, limit - 1);
  head.push(fitText(lines.slice(limit - 1).join(''), font, size, maxWidth));
  return head;
}

function restFrom(parts: readonly string[], from: number): string {
  return parts
    .slice(from)
    .filter((g) => g !== '\n')
    .join('');
}

function blank(value: unknown): boolean {
  return value === null || value === undefined || String(value).trim() === '';
}

/** Start and end joined by " 〜 " ("—" for a blank side), or the text for none when both are blank. */
export function formatPeriod(start: string | null | undefined, end: string | null | undefined, none = ''): string {
  if (blank(start) && blank(end)) return none;
  const a = blank(start) ? '—' : String(start).trim();
  const b = blank(end) ? '—' : String(end).trim();
  return `${a} 〜 ${b}`;
}

/** A positive finite amount with Japanese digit grouping and " 円"; anything else "—". */
export function formatContractYen(value: unknown): string {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return '—';
  return `${value.toLocaleString('ja-JP')} 円`;
}
