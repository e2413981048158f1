// The compact backup text assembled from the dump's select answer as bytes.
// The answer already holds every row as the JSON object the backup needs, so
// instead of parsing 600,000 values and writing them again, one pass over the
// bytes finds where each table's rows lie, checks that the text is what
// JSON.stringify would write for them, and rewrites the few numbers it would
// write differently. The result is the same text, byte for byte, as
// JSON.stringify of the parsed rows; anything this pass does not vouch for is
// answered with null and goes the parsing way.

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;

const encoder = new TextEncoder();

/** `{"\u0001table":"` as the host writes the mark of a table's rows. */
const MARK_PREFIX = encoder.encode('{"\\u0001table":"');

export interface BackupHeader {
  version: string;
  exported_at: string;
  app: string;
}

function isDigit(c: number): boolean {
  return c >= 0x30 && c <= 0x39;
}

function isHexLower(c: number): boolean {
  return isDigit(c) || (c >= 0x61 && c <= 0x66);
}

function startsWithMark(bytes: Uint8Array, at: number): boolean {
  if (at + MARK_PREFIX.length > bytes.length) return false;
  for (let k = 0; k < MARK_PREFIX.length; k++) if (bytes[at + k] !== MARK_PREFIX[k]) return false;
  return true;
}

/**
 * The end of the string starting at `i` (one past its closing quote), or -1
 * when its bytes are not exactly what JSON.stringify writes for its value:
 * only the escapes it writes, no raw control character, well-formed UTF-8.
 */
function stringEnd(b: Uint8Array, i: number): number {
  const n = b.length;
  i++;
  while (i < n) {
    const c = b[i];
    if (c === QUOTE) return i + 1;
    if (c === BACKSLASH) {
      const e = b[i + 1];
      if (e === QUOTE || e === BACKSLASH || e === 0x62 || e === 0x66 || e === 0x6e || e === 0x72 || e === 0x74) {
        i += 2;
        continue;
      }
      // \u00XX for a control character without a short form, lower-case hex.
      if (e !== 0x75 || b[i + 2] !== 0x30 || b[i + 3] !== 0x30 || !(b[i + 4] === 0x30 || b[i + 4] === 0x31) || !isHexLower(b[i + 5])) return -1;
      const code = ((b[i + 4] - 0x30) << 4) | (isDigit(b[i + 5]) ? b[i + 5] - 0x30 : b[i + 5] - 0x57);
      if (code === 0x08 || code === 0x09 || code === 0x0a || code === 0x0c || code === 0x0d) return -1;
      i += 6;
      continue;
    }
    if (c < 0x80) {
      if (c < 0x20) return -1;
      i++;
      continue;
    }
    // A UTF-8 sequence: no overlong form, no surrogate, nothing past U+10FFFF.
    const c1 = b[i + 1];
    if (c >= 0xc2 && c <= 0xdf) {
      if ((c1 & 0xc0) !== 0x80) return -1;
      i += 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      const lo = c === 0xe0 ? 0xa0 : 0x80;
      const hi = c === 0xed ? 0x9f : 0xbf;
      if (c1 < lo || c1 > hi || (b[i + 2] & 0xc0) !== 0x80) return -1;
      i += 3;
    } else if (c >= 0xf0 && c <= 0xf4) {
      const lo = c === 0xf0 ? 0x90 : 0x80;
      const hi = c === 0xf4 ? 0x8f : 0xbf;
      if (c1 < lo || c1 > hi || (b[i + 2] & 0xc0) !== 0x80 || (b[i + 3] & 0xc0) !== 0x80) return -1;
      i += 4;
    } else {
      return -1;
    }
  }
  return -1;
}

/** A number token that JSON.stringify would write otherwise, with the text it would write. */
interface Rewrite {
  start: number;
  end: number;
  text: Uint8Array;
}

/**
 * The compact backup text, as UTF-8 bytes, from the dump's select answer:
 * a JSON array in which a mark object `{"\u0001table":"name"}` precedes each
 * table's rows. `tables` gives the members of `data` in order; a table
 * without rows in the answer gets an empty list. Null when the answer is not
 * of that shape or holds text this pass cannot vouch for.
 */
export function backupTextFromAnswer(answer: Uint8Array, header: BackupHeader, tables: readonly string[]): Uint8Array | null {
  const b = answer;
  const n = b.length;
  if (n < 2 || b[0] !== 0x5b || b[n - 1] !== 0x5d) return null;
  const order = new Map(tables.map((t, i) => [t, i]));
  /** Per table: [first row start, last row end), or none. */
  const ranges: Array<[number, number] | undefined> = new Array<[number, number] | undefined>(tables.length);
  const rewrites: Rewrite[] = [];
  let current = -1;
  let lastTable = -1;
  let depth = 0;
  let elementStart = -1;
  let i = 0;
  while (i < n) {
    const c = b[i];
    if (c === QUOTE) {
      // Keys and values stand inside a row, never between the rows.
      if (depth < 2) return null;
      const end = stringEnd(b, i);
      if (end < 0) return null;
      // A key that reads as an array index would move to the front of a parsed object.
      if (depth === 2 && isDigit(b[i + 1]) && b[end] === COLON) return null;
      i = end;
      continue;
    }
    if (c === 0x7b || c === 0x5b) {
      depth++;
      if (depth === 2) {
        if (c !== 0x7b) return null;
        elementStart = i;
        if (startsWithMark(b, i)) {
          // The mark: the table's name, then `"}`.
          const nameStart = i + MARK_PREFIX.length;
          const nameEnd = b.indexOf(QUOTE, nameStart);
          if (nameEnd < 0 || b[nameEnd + 1] !== 0x7d) return null;
          const table = order.get(String.fromCharCode(...b.subarray(nameStart, nameEnd)));
          // Each table once and in order, as the dump asks for them.
          if (table === undefined || table <= lastTable) return null;
          current = lastTable = table;
          depth--;
          i = nameEnd + 2;
          elementStart = -1;
          continue;
        }
      }
      i++;
      continue;
    }
    if (c === 0x7d || c === 0x5d) {
      depth--;
      if (depth === 1) {
        // The end of a row: rows of one table stand together, commas between.
        if (current < 0) return null;
        const range = ranges[current];
        if (range) range[1] = i + 1;
        else ranges[current] = [elementStart, i + 1];
      } else if (depth < 0 || (depth === 0 && i !== n - 1)) {
        return null;
      }
      i++;
      continue;
    }
    if (c === COMMA || c === COLON) {
      i++;
      continue;
    }
    if (depth < 2) return null;
    if (c === 0x2d || isDigit(c)) {
      const start = i;
      let plain = true;
      i++;
      while (i < n) {
        const d = b[i];
        if (isDigit(d)) i++;
        else if (d === 0x2e || d === 0x65 || d === 0x45 || d === 0x2b || d === 0x2d) {
          plain = false;
          i++;
        } else break;
      }
      // Integers up to 15 digits are written alike; reals, long integers and -0 are checked.
      if (!plain || i - start > 15 || (c === 0x2d && b[start + 1] === 0x30)) {
        const token = String.fromCharCode(...b.subarray(start, i));
        const value = Number(token);
        if (!Number.isFinite(value)) return null;
        const canonical = JSON.stringify(value);
        if (canonical !== token) rewrites.push({ start, end: i, text: encoder.encode(canonical) });
      }
      continue;
    }
    // null, true, false; nothing else (no white space) stands between the tokens.
    if (c === 0x6e || c === 0x74 || c === 0x66) {
      const word = c === 0x6e ? 'null' : c === 0x74 ? 'true' : 'false';
      for (let k = 1; k < word.length; k++) if (b[i + k] !== word.charCodeAt(k)) return null;
      i += word.length;
      continue;
    }
    return null;
  }
  if (depth !== 0) return null;

  const head = encoder.encode(
    `{"version":${JSON.stringify(header.version)},"exported_at":${JSON.stringify(header.exported_at)},"app":${JSON.stringify(header.app)},"data":{`,
  );
  const keys = tables.map((t, k) => encoder.encode(`${k === 0 ? '' : ','}${JSON.stringify(t)}:[`));
  const close = encoder.encode(']');
  const tail = encoder.encode('}}');
  let size = head.length + tail.length;
  for (let k = 0; k < tables.length; k++) {
    const range = ranges[k];
    size += keys[k].length + close.length + (range ? range[1] - range[0] : 0);
  }
  for (const r of rewrites) size += r.text.length - (r.end - r.start);
  const out = new Uint8Array(size);
  let o = 0;
  const put = (part: Uint8Array) => {
    out.set(part, o);
    o += part.length;
  };
  let next = 0;
  put(head);
  for (let k = 0; k < tables.length; k++) {
    put(keys[k]);
    const range = ranges[k];
    if (range) {
      let from = range[0];
      for (; next < rewrites.length && rewrites[next].start < range[1]; next++) {
        const r = rewrites[next];
        if (r.start < from) continue;
        put(b.subarray(from, r.start));
        put(r.text);
        from = r.end;
      }
      put(b.subarray(from, range[1]));
    }
    put(close);
  }
  put(tail);
  return out;
}
