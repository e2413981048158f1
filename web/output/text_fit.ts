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

/**
 * A character that is a grapheme by itself when the next one is plain too:
 * Latin and its supplements without combining marks, kana without the
 * combining sound marks, kanji, full-width forms, tab and line feed.
 */
function plain(c: number): boolean {
  return (
    c === 0x09 ||
    c === 0x0a ||
    (c >= 0x20 && c < 0x7f) ||
    (c >= 0xa0 && c < 0x300) ||
    (c >= 0x3000 && c <= 0x9fff && c !== 0x3099 && c !== 0x309a) ||
    (c >= 0xff01 && c <= 0xffef)
  );
}

/**
 * The graphemes of a text, in order. The segmenter takes microseconds per
 * grapheme, so plain characters are taken one by one without it and only
 * the stretches around anything else (surrogate pairs, combining marks,
 * joiners, variation selectors) are handed to it.
 */
export function* eachGrapheme(text: string): Generator<string> {
  const n = text.length;
  let i = 0;
  while (i < n) {
    if (plain(text.charCodeAt(i)) && (i + 1 >= n || plain(text.charCodeAt(i + 1)))) {
      yield text[i];
      i++;
      continue;
    }
    const j = complexEnd(text, i);
    for (const seg of segmenter.segment(text.slice(i, j))) yield seg.segment;
    i = j;
  }
}

export function graphemes(text: string): string[] {
  const out: string[] = [];
  const n = text.length;
  let i = 0;
  while (i < n) {
    if (plain(text.charCodeAt(i)) && (i + 1 >= n || plain(text.charCodeAt(i + 1)))) {
      out.push(text[i]);
      i++;
      continue;
    }
    if (supplementaryKanji(text, i) && (i + 2 >= n || plain(text.charCodeAt(i + 2)))) {
      out.push(text.slice(i, i + 2));
      i += 2;
      continue;
    }
    const j = complexEnd(text, i);
    for (const seg of segmenter.segment(text.slice(i, j))) out.push(seg.segment);
    i = j;
  }
  return out;
}

/** A kanji outside the basic plane (𠮷, 𩸽) as a surrogate pair at `i`. */
function supplementaryKanji(text: string, i: number): boolean {
  const c = text.codePointAt(i) ?? 0;
  return c >= 0x20000 && c <= 0x3ffff;
}

/** Up to the next plain character that follows a plain one: no grapheme crosses that point. */
function complexEnd(text: string, i: number): number {
  let j = i + 1;
  while (j < text.length && !(plain(text.charCodeAt(j)) && plain(text.charCodeAt(j - 1)) && text.charCodeAt(j - 1) !== 0x0d)) j++;
  return j;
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

/**
 * The text as one line that fits the width: whole when it fits, else the
 * longest grapheme prefix followed by "…" (only "…" when not even one
 * grapheme fits with it). Empty text, or a width ≤ 0, comes back as it is.
 */
export function fitText(text: string | null | undefined, font: MeasuringFont, size: number, maxWidth: number): string {
  const line = oneLineText(text);
  if (line === '' || !(maxWidth > 0)) return line;
  const parts = graphemes(line);
  // prefix[k] = width of the first k graphemes at size 1.
  const prefix = new Float64Array(parts.length + 1);
  for (let k = 0; k < parts.length; k++) prefix[k + 1] = prefix[k] + graphemeWidth(font, parts[k]);
  if (prefix[parts.length] * size <= maxWidth) return line;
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

/** The smallest size a text is shrunk to before it is cut; identifiers shrink further. */
export const MIN_TEXT_SIZE = 5;
const SIZE_STEP = 0.5;
/** Below this an identifier could no longer be read even with a magnifier. */
const MIN_WHOLE_SIZE = 2;
/** Distance between the baselines of wrapped lines, for a font size. */
export const lineStep = (size: number): number => size * 1.2;

/**
 * How many lines of a size a cell holds: the first line takes the size and
 * its descent, each further one a line step.
 */
export function linesInHeight(height: number | undefined, size: number): number {
  if (height === undefined || !(height > 0)) return 1;
  return Math.max(1, 1 + Math.floor((height - size * 1.15) / lineStep(size) + 1e-9));
}

export interface CellBox {
  /** Room for the text across. */
  width: number;
  /** Room for the lines from the top of the first to the bottom of the last; one line when absent. */
  height?: number;
  /**
   * An identifier (ID, licence or phone number, date, a group of marks): each
   * of its lines is kept whole and never cut, shrunk as far as it must be.
   */
  whole?: boolean;
}

export interface FittedCell {
  lines: string[];
  size: number;
}

/**
 * Runs of printable ASCII (a number, a Latin word) stay together, so a
 * licence number or "ID-1234" breaks only when it is wider than a line; every
 * other grapheme, a blank and a line feed is a unit of its own.
 */
function* breakUnits(text: string): Generator<string> {
  let run = '';
  for (const g of eachGrapheme(text)) {
    if (g.length === 1 && g > ' ' && g <= '~') {
      run += g;
      continue;
    }
    if (run !== '') yield run;
    run = '';
    yield g;
  }
  if (run !== '') yield run;
}

function unitWidth(font: MeasuringFont, unit: string): number {
  if (unit.length === 1 || unit.length === 2) return graphemeWidth(font, unit);
  let w = 0;
  for (const g of graphemes(unit)) w += graphemeWidth(font, g);
  return w;
}

/**
 * The text broken into lines of the width (at size 1 widths × size), between
 * units, a unit wider than a line between its graphemes; a blank that ends a
 * line is dropped. Stops once there are more than `limit` lines, so the answer
 * holds at most limit + 1 lines; linear in the length of the text.
 */
function breakLines(text: string, font: MeasuringFont, size: number, maxWidth: number, limit: number): string[] {
  const lines: string[] = [];
  let line: string[] = [];
  let width = 0;
  const room = maxWidth / size;
  const push = () => {
    while (line.length > 0 && line[line.length - 1] === ' ') line.pop();
    lines.push(line.join(''));
    line = [];
    width = 0;
  };
  const place = (piece: string, w: number) => {
    if (line.length > 0 && width + w > room) {
      push();
      if (piece === ' ') return;
    }
    line.push(piece);
    width += w;
  };
  for (const unit of breakUnits(text)) {
    if (lines.length > limit) return lines;
    if (unit === '\n') {
      push();
      continue;
    }
    const w = unitWidth(font, unit);
    if (w <= room || unit.length <= 2) place(unit, w);
    else for (const g of graphemes(unit)) place(g, graphemeWidth(font, g));
  }
  if (line.length > 0 || lines.length === 0) push();
  return lines;
}

/** The last line with as much as fits of the rest and "…", cut between units where one fits. */
function cutLine(rest: string, font: MeasuringFont, size: number, maxWidth: number): string {
  const room = maxWidth / size - graphemeWidth(font, ELLIPSIS);
  let out = '';
  let width = 0;
  for (const unit of breakUnits(oneLineText(rest))) {
    const w = unitWidth(font, unit);
    if (width + w <= room) {
      out += unit;
      width += w;
      continue;
    }
    // A long Latin run is cut inside only when nothing stands before it.
    if (out.trim() === '') return fitText(rest, font, size, maxWidth);
    break;
  }
  return out.trimEnd() + ELLIPSIS;
}

/**
 * The one fitting rule of every form. A text that does not fit its cell at
 * the size is first wrapped onto the cell's lines, then made smaller half a
 * point at a time down to `MIN_TEXT_SIZE`, and only then cut with "…". An
 * identifier is never broken or cut: it is only made smaller.
 */
export function fitCell(text: string | null | undefined, font: MeasuringFont, size: number, box: CellBox): FittedCell {
  const maxWidth = box.width;
  if (box.whole) {
    const lines = cleanText(text)
      .split('\n')
      .filter((l) => l.trim() !== '')
      .map((l) => l.trim());
    if (lines.length === 0 || !(maxWidth > 0)) return { lines, size };
    const widest = Math.max(...lines.map((l) => textWidth(font, l, 1)));
    let fitted = widest * size > maxWidth ? maxWidth / widest : size;
    while (fitted > MIN_WHOLE_SIZE && linesInHeight(box.height, fitted) < lines.length) fitted -= 0.1;
    fitted = Math.floor(fitted * 100) / 100;
    // No real identifier comes near this; a value that would is no identifier and is fitted as text.
    if (fitted >= MIN_WHOLE_SIZE) return { lines, size: fitted };
    return fitCell(text, font, size, { width: maxWidth, height: box.height });
  }
  const clean = cleanText(text);
  if (clean === '') return { lines: [], size };
  if (!(maxWidth > 0)) return { lines: [oneLineText(clean)], size };
  const smallest = Math.min(size, MIN_TEXT_SIZE);
  const sizes: number[] = [];
  for (let s = size; s > smallest; s -= SIZE_STEP) sizes.push(s);
  sizes.push(smallest);
  for (const s of sizes) {
    const limit = linesInHeight(box.height, s);
    const lines = breakLines(clean, font, s, maxWidth, limit);
    if (lines.length <= limit && lines.every((l) => textWidth(font, l, s) <= maxWidth + 1e-6)) return { lines, size: s };
  }
  const limit = linesInHeight(box.height, smallest);
  // A grapheme wider than the cell (a glyph the font lacks, drawn wide) is cut like any other overflow.
  const lines = breakLines(clean, font, smallest, maxWidth, limit).map((l) =>
    textWidth(font, l, smallest) <= maxWidth ? l : fitText(l, font, smallest, maxWidth),
  );
  if (lines.length <= limit) return { lines, size: smallest };
  const head = lines.slice(0, limit - 1);
  head.push(cutLine(restAfter(clean, head), font, smallest, maxWidth));
  return { lines: head, size: smallest };
}

/** The text after the given first lines (which are the text with blanks at breaks dropped). */
function restAfter(clean: string, head: readonly string[]): string {
  let at = 0;
  for (const line of head) {
    const found = clean.indexOf(line, at);
    at = found < 0 ? at : found + line.length;
  }
  return clean.slice(at).replace(/^[\s]+/u, '');
}
