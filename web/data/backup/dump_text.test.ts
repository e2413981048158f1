// The backup text assembled from the select answer's bytes must be exactly
// what parsing the answer and writing the file with JSON.stringify gives; an
// answer the byte pass cannot vouch for must be left to that way (null).
import { describe, expect, it } from 'vitest';
import { backupTextFromAnswer, type BackupHeader } from './dump_text';

const TABLES = ['companies', 'workers', 'app_settings'];
const HEADER: BackupHeader = { version: '1.1.0', exported_at: '2026-05-01T05:30:15.123Z', app: 'Calverond' };
const MARK = '\u0001table';
const enc = (s: string) => new TextEncoder().encode(s);

/** The text the parsing way writes for the same answer. */
function reference(answer: string): string {
  const data: Record<string, unknown[]> = Object.fromEntries(TABLES.map((t) => [t, []]));
  let current: unknown[] | null = null;
  for (const row of JSON.parse(answer) as Record<string, unknown>[]) {
    if (row[MARK] !== undefined) current = data[String(row[MARK])] ?? null;
    else current?.push(row);
  }
  return JSON.stringify({ ...HEADER, data });
}

const mark = (t: string) => `{"\\u0001table":"${t}"}`;
const answer = (...parts: string[]) => `[${parts.join(',')}]`;

describe('the backup text from the dump answer', () => {
  it.each([
    [
      'integers, texts, nulls and blobs',
      answer(
        mark('companies'),
        '{"id":1,"name":"見本建設","fax":null,"logo":[0,255,7]}',
        '{"id":2,"name":"","fax":"03","logo":null}',
        mark('workers'),
        mark('app_settings'),
        '{"key":"k","value":"v"}',
      ),
    ],
    // The host writes reals in its own shortest form; JSON.stringify writes some otherwise.
    [
      'reals as the host writes them',
      answer(
        mark('companies'),
        '{"a":1.0,"b":1e+20,"c":-0.0,"d":5e-324,"e":1.7976931348623157e+308,"f":0.30000000000000004,"g":1e-07,"h":1e+21,"i":123456.789,"j":-2.5}',
        mark('workers'),
        mark('app_settings'),
      ),
    ],
    [
      'integers past 2^53, and the int64 ends',
      answer(
        mark('companies'),
        '{"a":9007199254740993,"b":9223372036854775807,"c":-9223372036854775808,"d":1234567890123456,"e":-5}',
        mark('workers'),
        mark('app_settings'),
      ),
    ],
    [
      'escapes the host writes',
      answer(mark('companies'), `{"t":${JSON.stringify('改行\n"引用"\\\t\u0001\u001f\u007f\u2028😀')}}`, mark('workers'), mark('app_settings')),
    ],
    ['tables with no mark at all get an empty list', answer(mark('workers'), '{"id":3}')],
    ['nothing', answer()],
  ])('%s: byte for byte what the parsing way writes', (_, text) => {
    const out = backupTextFromAnswer(enc(text), HEADER, TABLES);
    expect(out).not.toBeNull();
    expect(new TextDecoder().decode(out!)).toBe(reference(text));
  });

  it.each([
    ['white space between tokens', answer(mark('companies'), '{"id": 1}')],
    ['a row before any mark', answer('{"id":1}', mark('companies'))],
    ['a table the backup does not hold', answer(mark('companies'), mark('secrets'), '{"id":1}')],
    ['a table twice', answer(mark('companies'), '{"id":1}', mark('workers'), mark('companies'), '{"id":2}')],
    ['tables out of order', answer(mark('workers'), mark('companies'))],
    ['an escape JSON.stringify does not write', answer(mark('companies'), '{"t":"caf\\u00e9"}')],
    ['a short escape written long', answer(mark('companies'), '{"t":"a\\u000a"}')],
    ['upper-case hex', answer(mark('companies'), '{"t":"\\u001F"}')],
    ['a raw control character', answer(mark('companies'), '{"t":"a\tb"}')],
    ['a key that reads as an array index', answer(mark('companies'), '{"b":1,"7":2}')],
    ['a value between rows', answer(mark('companies'), '{"id":1}', '5', '{"id":2}')],
    ['a list for a row', answer(mark('companies'), '[1,2]')],
    ['not an array', '{"a":1}'],
    ['cut short', answer(mark('companies'), '{"id":1}').slice(0, -3) + ']'],
  ])('%s: left to the parsing way', (_, text) => {
    expect(backupTextFromAnswer(enc(text), HEADER, TABLES)).toBeNull();
  });

  it.each([
    ['a lone continuation byte', [0x80]],
    ['an overlong form', [0xc0, 0xaf]],
    ['a surrogate', [0xed, 0xa0, 0x80]],
    ['past U+10FFFF', [0xf4, 0x90, 0x80, 0x80]],
    ['a sequence cut by the quote', [0xe3, 0x81]],
  ])('text that is not UTF-8 (%s) is left to the parsing way', (_, bad) => {
    const head = enc(answer(mark('companies'), '{"t":"a'));
    const tail = enc(`b"}]`);
    const text = new Uint8Array([...head, ...bad, ...tail]);
    expect(backupTextFromAnswer(text, HEADER, TABLES)).toBeNull();
  });
});
