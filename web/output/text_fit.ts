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
 * combining sound marks, kanji, full-width and half-width forms without the
 * half-width sound marks, tab and line feed.
 */
function plain(c: number): boolean {
  return (
    c === 0x09 ||
    c === 0x0a ||
    (c >= 0x20 && c < 0x7f) ||
    (c >= 0xa0 && c < 0x300) ||
    (c >= 0x1e00 && c <= 0x1eff) ||
    (c >= 0x3000 && c <= 0x9fff && !(c >= 0x302a && c <= 0x302f) && c !== 0x3099 && c !== 0x309a) ||
    (c >= 0xff01 && c <= 0xffef && c !== 0xff9e && c !== 0xff9f)
  );
}

/**
 * The length in UTF-16 units of the character at `i` when it is plain: 1 for
 * a plain character, 2 for a kanji outside the basic plane (𠮷, 𩸽), else 0.
 */
function plainAt(text: string, i: number): number {
  const c = text.charCodeAt(i);
  if (plain(c)) return 1;
  if (c >= 0xd840 && c <= 0xd8bf) {
    const cp = text.codePointAt(i) ?? 0;
    if (cp >= 0x20000 && cp <= 0x3ffff) return 2;
  }
  return 0;
}

/**
 * The graphemes of a text, in order. The segmenter takes tens of microseconds
 * per call, so plain characters are taken one by one without it and only the
 * stretches around anything else (emoji, combining marks, joiners, variation
 * selectors) are handed to it.
 */
export function* eachGrapheme(text: string): Generator<string> {
  const n = text.length;
  let i = 0;
  while (i < n) {
    const len = plainAt(text, i);
    if (len > 0 && (i + len >= n || plainAt(text, i + len) > 0)) {
      yield len === 1 ? text[i] : text.slice(i, i + 2);
      i += len;
      continue;
    }
    const j = complexEnd(text, i);
    for (const seg of segmenter.segment(text.slice(i, j))) yield seg.segment;
    i = j;
  }
}

export function graphemes(text: string): string[] {
  const out: string[] = [];
  forEachGrapheme(text, (start, end) => {
    out.push(end - start === 1 ? text[start] : text.slice(start, end));
    return true;
  });
  return out;
}

/** Up to the next plain character that follows a plain one: no grapheme crosses that point. */
function complexEnd(text: string, i: number): number {
  let j = i + 1;
  while (j < text.length && !(plain(text.charCodeAt(j)) && plain(text.charCodeAt(j - 1)) && text.charCodeAt(j - 1) !== 0x0d)) j++;
  return j;
}

/**
 * Calls `visit` with the start and end of each grapheme of the text, in
 * order, until it answers false. No string is made for a plain character.
 */
function forEachGrapheme(text: string, visit: (start: number, end: number) => boolean): void {
  const n = text.length;
  let i = 0;
  while (i < n) {
    const len = plainAt(text, i);
    if (len > 0 && (i + len >= n || plainAt(text, i + len) > 0)) {
      if (!visit(i, i + len)) return;
      i += len;
      continue;
    }
    const j = complexEnd(text, i);
    let k = i;
    for (const seg of segmenter.segment(text.slice(i, j))) {
      const end = k + seg.segment.length;
      if (!visit(k, end)) return;
      k = end;
    }
    i = j;
  }
}

// Width of each grapheme at size 1, per font. A text's width is the sum of
// its graphemes' advances (the PDF writer adds no kerning to advances), so
// fitting measures each grapheme once instead of shaping every candidate.
const fontWidths = new WeakMap<MeasuringFont, FontWidths>();

/** Widths at size 1 of a font's graphemes: one code unit by its code, longer ones by their text. */
class FontWidths {
  private readonly units = new Float64Array(0x10000).fill(-1);
  private readonly longer = new Map<string, number>();
  constructor(private readonly font: MeasuringFont) {}

  static of(font: MeasuringFont): FontWidths {
    let widths = fontWidths.get(font);
    if (!widths) {
      widths = new FontWidths(font);
      fontWidths.set(font, widths);
    }
    return widths;
  }

  /** The width of the grapheme text[start, end). */
  at(text: string, start: number, end: number): number {
    if (end - start === 1) {
      const c = text.charCodeAt(start);
      let w = this.units[c];
      if (w < 0) {
        w = this.font.widthOfTextAtSize(text[start], 1);
        this.units[c] = w;
      }
      return w;
    }
    return this.of(text.slice(start, end));
  }

  of(g: string): number {
    if (g.length === 1) return this.at(g, 0, 1);
    let w = this.longer.get(g);
    if (w === undefined) {
      w = this.font.widthOfTextAtSize(g, 1);
      this.longer.set(g, w);
    }
    return w;
  }
}

function graphemeWidth(font: MeasuringFont, g: string): number {
  return FontWidths.of(font).of(g);
}

/** The width of a text at a size, as the sum of its graphemes' widths. */
export function textWidth(font: MeasuringFont, text: string, size: number): number {
  const widths = FontWidths.of(font);
  let total = 0;
  forEachGrapheme(text, (start, end) => {
    total += widths.at(text, start, end);
    return true;
  });
  return total * size;
}

/**
 * The text as one line that fits the width: whole when it fits, else the
 * longest grapheme prefix followed by "…" (only "…" when not even one
 * grapheme fits with it). Empty text, or a width ≤ 0, comes back as it is.
 * Widths are summed once, and only as far as the first grapheme past the
 * width: the cut lies before it, so a long text costs no more than its cut.
 */
export function fitText(text: string | null | undefined, font: MeasuringFont, size: number, maxWidth: number): string {
  const line = oneLineText(text);
  if (line === '' || !(maxWidth > 0)) return line;
  const widths = FontWidths.of(font);
  const ellipsis = widths.of(ELLIPSIS);
  let width = 0; // at size 1
  let cut = 0; // end of the longest prefix that fits with "…"
  let over = false;
  forEachGrapheme(line, (start, end) => {
    width += widths.at(line, start, end);
    if (width * size > maxWidth) {
      over = true;
      return false;
    }
    if ((width + ellipsis) * size <= maxWidth) cut = end;
    return true;
  });
  if (!over) return line;
  return cut === 0 ? ELLIPSIS : line.slice(0, cut) + ELLIPSIS;
}

/**
 * Lines of the text wrapped to the width, breaking between graphemes and at
 * every line feed (an empty line stays). More lines than the maximum: the
 * first lines up to one less, and as the last the rest joined and fitted
 * with "…". Empty text gives no lines; a width ≤ 0 gives the text as one line.
 * Only the graphemes up to the last line are measured.
 */
export function wrapText(text: string | null | undefined, font: MeasuringFont, size: number, maxWidth: number, maxLines = 3): string[] {
  const clean = cleanText(text);
  if (clean === '') return [];
  if (!(maxWidth > 0)) return [oneLineText(clean)];
  const limit = Math.max(1, Math.floor(maxLines));
  const widths = FontWidths.of(font);
  // Each line is clean[lineStart, lineEnd): lines are cut between graphemes and a line feed belongs to none.
  const lines: string[] = [];
  let lineStart = 0;
  let lineEnd = 0;
  let lastStart = 0; // where line `limit` began, once it has
  let lineWidth = 0; // at size 1
  let over = false;
  const push = (next: number) => {
    lines.push(clean.slice(lineStart, lineEnd));
    if (lines.length === limit) lastStart = lineStart;
    lineStart = next;
    lineEnd = next;
  };
  forEachGrapheme(clean, (start, end) => {
    if (lines.length >= limit) {
      // More lines than allowed: stopping here spares measuring a long text line by line.
      over = true;
      return false;
    }
    if (clean.charCodeAt(start) === 0x0a) {
      push(end);
      lineWidth = 0;
      return true;
    }
    const w = widths.at(clean, start, end);
    if (lineEnd > lineStart && (lineWidth + w) * size > maxWidth) {
      push(start);
      lineWidth = 0;
    }
    lineEnd = end;
    lineWidth += w;
    return true;
  });
  if (!over && lineEnd > lineStart && lines.length >= limit) over = true;
  if (over) {
    // The last line is the rest of the text from the start of line `limit`, without its line feeds, fitted with "…".
    const head = lines.slice(0, limit - 1);
    head.push(fitText(clean.slice(lastStart).replace(/\n/g, ''), font, size, maxWidth));
    return head;
  }
  if (lineEnd > lineStart || lines.length === 0) lines.push(clean.slice(lineStart, lineEnd));
  return lines;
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

/**
 * The room (as `CellBox.height`) a text needs so that `fitCell` prints it
 * whole in a cell of the width: its lines at the smallest size it shrinks to.
 * A table whose rows may grow asks this before it draws a row.
 */
export function roomToPrintWhole(text: string | null | undefined, font: MeasuringFont, size: number, width: number): number {
  const clean = cleanText(text);
  if (clean === '' || !(width > 0)) return 0;
  const smallest = Math.min(size, MIN_TEXT_SIZE);
  const lines = breakLines(clean, font, smallest, width, Number.MAX_SAFE_INTEGER);
  return smallest * 1.15 + (lines.length - 1) * lineStep(smallest) + 1e-6;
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
