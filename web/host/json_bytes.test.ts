// The byte paths must give exactly what the string paths give: the same value
// (or the same refusal) for an answer, the same bytes for a request.
import { describe, expect, it } from 'vitest';
import { parseJsonAnswer } from './invoke';
import { jsonObjectBytes, jsonStringBytes, jsonStringFromBytes } from './json_bytes';

const enc = (s: string) => new TextEncoder().encode(s);
const bytes = (...parts: Array<string | number[]>) => {
  const chunks = parts.map((p) => (typeof p === 'string' ? enc(p) : Uint8Array.from(p)));
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let o = 0;
  for (const c of chunks) {
    out.set(c, o);
    o += c.length;
  }
  return out;
};
/** What the answer meant before: the whole text decoded, then parsed. */
const throughText = (b: Uint8Array) => JSON.parse(new TextDecoder().decode(b));

const CONTROLS = Array.from({ length: 32 }, (_, c) => String.fromCharCode(c)).join('');

describe('an answer that is one JSON string', () => {
  it.each([
    ['plain', enc(JSON.stringify('abc'))],
    ['empty', enc('""')],
    ['Japanese, a non-BMP character, U+2028 and DEL', enc(JSON.stringify('現場𠮷😀\u2028\u007f'))],
    ['every control character', enc(JSON.stringify(CONTROLS))],
    ['a backup text with quotes and backslashes', enc(JSON.stringify('{"data":{"a":[{"t":"引用\\"符\\\\"}]}}'))],
    // A byte-order mark inside the string is content, not a mark to drop.
    ['a byte-order mark starting the content', enc(JSON.stringify('\uFEFF{"data":{}}'))],
    ['escapes JSON.stringify never writes', enc('"\\/\\u0041\\u001F\\u007f"')],
    ['bytes that are not UTF-8, beside escapes', bytes('"a', [0xe3, 0x81], '\\n', [0xff], '\\"', [0xed, 0xa0, 0x80], 'z"')],
  ])('%s: the same value as decoding and parsing the whole text', (_, answer) => {
    const fast = jsonStringFromBytes(answer);
    expect(fast).not.toBeNull();
    expect(fast).toBe(throughText(answer));
    expect(parseJsonAnswer(answer)).toBe(throughText(answer));
  });

  it.each([
    ['an escape beyond ASCII', '"caf\\u00e9"'],
    ['a surrogate pair escaped', '"\\ud83d\\ude00"'],
    ['a lone surrogate escaped', '"\\ud800"'],
    ['a raw control character', '"a\tb"'],
    ['a quote inside', '"a"b"'],
    ['white space after it', '"a" '],
    ['an escape cut by the end', '"ab\\"'],
    ['a short unicode escape', '"\\u12"'],
    ['a bad escape', '"\\x41"'],
    ['upper-case hex that is fine', '"\\u004A"'],
    ['no closing quote', '"abc'],
    ['an object', '{"a":"b"}'],
    ['a number', '12'],
  ])('%s: left to JSON.parse, with its value or its refusal', (_, text) => {
    const answer = enc(text);
    let expected: { value?: unknown; error?: string } = {};
    try {
      expected = { value: throughText(answer) };
    } catch (e) {
      expected = { error: String(e) };
    }
    if (jsonStringFromBytes(answer) !== null) expect(expected.value).toBe(jsonStringFromBytes(answer));
    if (expected.error !== undefined) expect(() => parseJsonAnswer(answer)).toThrow();
    else expect(parseJsonAnswer(answer)).toEqual(expected.value);
  });

  it('an empty answer is null', () => {
    expect(parseJsonAnswer(new Uint8Array())).toBeNull();
  });
});

describe('a request written straight to bytes', () => {
  const texts = ['', 'abc', CONTROLS, '"\\/\u007f', '現場𠮷😀\u2028\u2029', `{"data":{"t":[{"a":"x\\"y"}]}}`, 'a'.repeat(5000) + '"'];

  it.each(texts.map((t) => [JSON.stringify(t).slice(0, 40), t]))('%s escapes as JSON.stringify does', (_, text) => {
    expect(new TextDecoder().decode(jsonStringBytes(enc(text)))).toBe(JSON.stringify(text));
  });

  it('an object of members is the bytes of its JSON text', () => {
    const json = texts.join('|');
    expect(
      jsonObjectBytes([
        ['kind', 'restore'],
        ['json', enc(json)],
      ]),
    ).toEqual(enc(JSON.stringify({ kind: 'restore', json })));
    expect(
      jsonObjectBytes([
        ['kind', '"引用"'],
        ['json', json],
      ]),
    ).toEqual(enc(JSON.stringify({ kind: '"引用"', json })));
    expect(jsonObjectBytes([])).toEqual(enc('{}'));
  });
});
