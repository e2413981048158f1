// JSON strings read from and written to UTF-8 bytes directly. A backup runs
// to megabytes; decoding it into a string only to have JSON.parse unescape
// it, or escaping a string only to encode it again, costs whole passes over
// the text that these byte loops save.

const QUOTE = 0x22;
const BACKSLASH = 0x5c;

/** Keeps a byte-order mark that happens to start the string's content: it is part of the value. */
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

function hexDigit(c: number): number {
  if (c >= 0x30 && c <= 0x39) return c - 0x30;
  if (c >= 0x61 && c <= 0x66) return c - 0x57;
  if (c >= 0x41 && c <= 0x46) return c - 0x37;
  return -1;
}

/** The byte a one-letter escape stands for, or -1. */
function shortEscape(c: number): number {
  switch (c) {
    case QUOTE:
      return QUOTE;
    case BACKSLASH:
      return BACKSLASH;
    case 0x2f: // '/'
      return 0x2f;
    case 0x62: // 'b'
      return 0x08;
    case 0x66: // 'f'
      return 0x0c;
    case 0x6e: // 'n'
      return 0x0a;
    case 0x72: // 'r'
      return 0x0d;
    case 0x74: // 't'
      return 0x09;
    default:
      return -1;
  }
}

/**
 * The value of a JSON text that is one string literal, unescaped in the bytes
 * and decoded once. Answers null for any other text and for a string that
 * holds what this loop leaves to JSON.parse (an escape of a character beyond
 * ASCII, a raw control character, anything after the closing quote), so the
 * caller's JSON.parse gives exactly the value or the refusal it always gave.
 * Bytes that are not UTF-8 are replaced as a decoder of the whole text would,
 * since every escape stands for an ASCII byte.
 */
export function jsonStringFromBytes(bytes: Uint8Array): string | null {
  const n = bytes.length;
  if (n < 2 || bytes[0] !== QUOTE || bytes[n - 1] !== QUOTE) return null;
  const end = n - 1;
  const out = new Uint8Array(end - 1);
  let o = 0;
  let i = 1;
  while (i < end) {
    const c = bytes[i];
    if (c === BACKSLASH) {
      if (i + 1 >= end) return null;
      const e = bytes[i + 1];
      if (e === 0x75) {
        // 'u' and four hex digits, all before the closing quote.
        if (i + 5 >= end) return null;
        const a = hexDigit(bytes[i + 2]);
        const b = hexDigit(bytes[i + 3]);
        const d = hexDigit(bytes[i + 4]);
        const f = hexDigit(bytes[i + 5]);
        if ((a | b | d | f) < 0) return null;
        const code = (a << 12) | (b << 8) | (d << 4) | f;
        if (code >= 0x80) return null;
        out[o++] = code;
        i += 6;
        continue;
      }
      const v = shortEscape(e);
      if (v < 0) return null;
      out[o++] = v;
      i += 2;
      continue;
    }
    if (c === QUOTE || c < 0x20) return null;
    out[o++] = c;
    i++;
  }
  return decoder.decode(out.subarray(0, o));
}

const HEX = '0123456789abcdef';

/** How many bytes each byte takes inside a JSON string as JSON.stringify writes it. */
const ESCAPED_WIDTH = Uint8Array.from({ length: 256 }, (_, c) => {
  if (c === QUOTE || c === BACKSLASH) return 2;
  if (c >= 0x20) return 1;
  return c === 0x08 || c === 0x09 || c === 0x0a || c === 0x0c || c === 0x0d ? 2 : 6;
});

/** The length of the JSON string literal `writeJsonString` writes for `bytes`. */
function jsonStringLength(bytes: Uint8Array): number {
  let size = 2;
  for (let i = 0; i < bytes.length; i++) size += ESCAPED_WIDTH[bytes[i]];
  return size;
}

/**
 * Writes the UTF-8 text in `bytes` at `o` of `out` as a JSON string literal,
 * escaped as JSON.stringify escapes it (quote, backslash and control
 * characters; every other byte as it is), and answers where it ends. The
 * bytes must be well-formed UTF-8.
 */
function writeJsonString(bytes: Uint8Array, size: number, out: Uint8Array, o: number): number {
  const n = bytes.length;
  out[o++] = QUOTE;
  if (size === n + 2) {
    out.set(bytes, o);
    o += n;
  } else {
    for (let i = 0; i < n; i++) {
      const c = bytes[i];
      if (c >= 0x20 && c !== QUOTE && c !== BACKSLASH) {
        out[o++] = c;
        continue;
      }
      out[o++] = BACKSLASH;
      switch (c) {
        case QUOTE:
        case BACKSLASH:
          out[o++] = c;
          break;
        case 0x08:
          out[o++] = 0x62;
          break;
        case 0x09:
          out[o++] = 0x74;
          break;
        case 0x0a:
          out[o++] = 0x6e;
          break;
        case 0x0c:
          out[o++] = 0x66;
          break;
        case 0x0d:
          out[o++] = 0x72;
          break;
        default:
          out[o++] = 0x75;
          out[o++] = 0x30;
          out[o++] = 0x30;
          out[o++] = HEX.charCodeAt(c >> 4);
          out[o++] = HEX.charCodeAt(c & 15);
      }
    }
  }
  out[o++] = QUOTE;
  return o;
}

/** The UTF-8 text in `bytes` (well-formed) as a JSON string literal, escaped as JSON.stringify escapes it. */
export function jsonStringBytes(bytes: Uint8Array): Uint8Array {
  const size = jsonStringLength(bytes);
  const out = new Uint8Array(size);
  writeJsonString(bytes, size, out, 0);
  return out;
}

const encoder = new TextEncoder();

/**
 * A JSON object of text members written straight to UTF-8 bytes. A member
 * given as bytes (UTF-8 text) is escaped straight into the result and never
 * becomes a string. The same object through JSON.stringify and a UTF-8
 * encoder gives the same bytes.
 */
export function jsonObjectBytes(members: ReadonlyArray<readonly [string, string | Uint8Array]>): Uint8Array {
  /** Per member: the bytes up to its value, then the value (as text already written, or raw with its escaped length). */
  const parts = members.map(([key, value], index) => {
    const lead = encoder.encode(`${index === 0 ? '{' : ','}${JSON.stringify(key)}:`);
    if (typeof value === 'string') return { lead, text: encoder.encode(JSON.stringify(value)), raw: null, size: 0 };
    return { lead, text: null, raw: value, size: jsonStringLength(value) };
  });
  const close = encoder.encode(members.length === 0 ? '{}' : '}');
  let total = close.length;
  for (const p of parts) total += p.lead.length + (p.text ? p.text.length : p.size);
  const out = new Uint8Array(total);
  let o = 0;
  for (const p of parts) {
    out.set(p.lead, o);
    o += p.lead.length;
    if (p.text) {
      out.set(p.text, o);
      o += p.text.length;
    } else {
      o = writeJsonString(p.raw, p.size, out, o);
    }
  }
  out.set(close, o);
  return out;
}
