// An independent check of the law-data canonical form and of the maker's
// signing tool, run by ctest as: node canonical_vectors.test.mjs <tool>.
//
// The canonicaliser below is written from the rules alone and shares nothing
// with the native one: numbers are judged by their written text with BigInt,
// doubles are laid out from V8's shortest digits, names are ordered by their
// UTF-8 bytes with Buffer.compare. Signatures are checked with node:crypto.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { generateKeyPairSync, verify } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const tool = process.argv[2];
if (!tool) throw new Error('usage: node canonical_vectors.test.mjs <calverond-sign-law-data>');

// ---- the independent canonicaliser ---------------------------------------

// Parses JSON into {t:'obj', m: Map} / {t:'arr', a} / {t:'num', raw} / {t:'str', s} / literals.
function parse(text) {
  let i = 0;
  const ws = () => { while (i < text.length && ' \t\n\r'.includes(text[i])) i++; };
  const fail = (why) => { throw new SyntaxError(`${why} at ${i}`); };
  function str() {
    i++;
    let s = '';
    for (;;) {
      if (i >= text.length) fail('unterminated');
      const c = text[i];
      if (c === '"') { i++; return s; }
      if (c.charCodeAt(0) < 0x20) fail('control');
      if (c !== '\\') { s += c; i++; continue; }
      const e = text[i + 1];
      i += 2;
      const simple = { '"': '"', '\\': '\\', '/': '/', b: '\b', f: '\f', n: '\n', r: '\r', t: '\t' };
      if (e in simple) { s += simple[e]; continue; }
      if (e !== 'u' || !/^[0-9a-fA-F]{4}$/.test(text.slice(i, i + 4))) fail('escape');
      s += String.fromCharCode(parseInt(text.slice(i, i + 4), 16));
      i += 4;
    }
  }
  function value() {
    ws();
    const c = text[i];
    if (c === '{') {
      i++; ws();
      const m = new Map();
      if (text[i] === '}') { i++; return { t: 'obj', m }; }
      for (;;) {
        ws();
        if (text[i] !== '"') fail('name');
        const k = str();
        ws();
        if (text[i++] !== ':') fail('colon');
        m.delete(k); // the later member wins
        m.set(k, value());
        ws();
        if (text[i] === ',') { i++; continue; }
        if (text[i] === '}') { i++; return { t: 'obj', m }; }
        fail('object');
      }
    }
    if (c === '[') {
      i++; ws();
      const a = [];
      if (text[i] === ']') { i++; return { t: 'arr', a }; }
      for (;;) {
        a.push(value());
        ws();
        if (text[i] === ',') { i++; continue; }
        if (text[i] === ']') { i++; return { t: 'arr', a }; }
        fail('array');
      }
    }
    if (c === '"') return { t: 'str', s: str() };
    const num = /^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?/.exec(text.slice(i));
    if (num) { i += num[0].length; return { t: 'num', raw: num[0] }; }
    for (const [w, v] of [['true', true], ['false', false], ['null', null]]) {
      if (text.startsWith(w, i)) { i += w.length; return { t: 'lit', v }; }
    }
    fail('value');
  }
  const v = value();
  ws();
  if (i !== text.length) fail('trailing');
  return v;
}

function canonNumber(raw) {
  if (/^-?[0-9]+$/.test(raw)) {
    const n = BigInt(raw);
    const negativeZero = raw.startsWith('-') && n === 0n;
    if (!negativeZero && n >= -(2n ** 63n) && n <= 2n ** 64n - 1n) return n.toString();
  }
  const x = Number(raw);
  if (!Number.isFinite(x)) throw new RangeError('number out of range');
  if (x === 0) return Object.is(x, -0) ? '-0.0' : '0.0';
  const sign = x < 0 ? '-' : '';
  // toExponential() without an argument gives the shortest digits that read back.
  const [mant, exp] = Math.abs(x).toExponential().split('e');
  const digits = mant.replace('.', '');
  const n = Number(exp) + 1;
  if (n >= 1 && n <= 16) {
    return sign + (digits.length <= n ? digits.padEnd(n, '0') + '.0' : digits.slice(0, n) + '.' + digits.slice(n));
  }
  if (n >= -4 && n <= 0) return sign + '0.' + '0'.repeat(-n) + digits;
  return sign + digits[0] + (digits.length > 1 ? '.' + digits.slice(1) : '') + 'e' + (n - 1);
}

function canonString(s) {
  const short = { '"': '\\"', '\\': '\\\\', '\b': '\\b', '\t': '\\t', '\n': '\\n', '\f': '\\f', '\r': '\\r' };
  let out = '"';
  for (const ch of s) {
    if (ch in short) out += short[ch];
    else if (ch.charCodeAt(0) < 0x20) out += '\\u00' + ch.charCodeAt(0).toString(16).padStart(2, '0');
    else out += ch;
  }
  return out + '"';
}

function canon(v) {
  switch (v.t) {
    case 'obj': {
      const names = [...v.m.keys()].sort((a, b) => Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8')));
      return '{' + names.map((k) => canonString(k) + ':' + canon(v.m.get(k))).join(',') + '}';
    }
    case 'arr': return '[' + v.a.map(canon).join(',') + ']';
    case 'str': return canonString(v.s);
    case 'num': return canonNumber(v.raw);
    default: return JSON.stringify(v.v);
  }
}

const independent = (text) => canon(parse(text));

function ourCanonical(text) {
  const r = spawnSync(tool, ['canonical'], { input: Buffer.from(text, 'utf8') });
  assert.equal(r.status, 0, `tool failed on ${text}: ${r.stderr}`);
  return r.stdout.toString('utf8');
}

// ---- the vectors ------------------------------------------------------------

const VECTORS = [
  ['nested objects', '{"b":1,"a":[{"d":"\\u0001","c":null}]}', '{"a":[{"c":null,"d":"\\u0001"}],"b":1}'],
  ['deeper nesting', '{"z":{"y":{"x":[[],{},[{"q":[1,{"p":{}}]}]]}},"a":0}', null],
  ['escapes', '["\\u0001", "\\/", "/", "\\u007f", "\u007f", "\\u65e5本", "é", "\\ud83d\\ude00", "\\"\\\\\\b\\f\\n\\r\\t", "\\u001F\\u000b"]',
    '["\\u0001","/","/","\u007f","\u007f","日本","é","\u{1F600}","\\"\\\\\\b\\f\\n\\r\\t","\\u001f\\u000b"]'],
  ['1e3', '1e3', '1000.0'],
  ['100', '100', '100'],
  ['-0', '-0', '-0.0'],
  ['1e16', '1e16', '1e16'],
  ['1.5e-7', '1.5e-7', '1.5e-7'],
  ['largest unsigned integer', '18446744073709551615', '18446744073709551615'],
  ['one past it', '18446744073709551616', '1.8446744073709552e19'],
  ['smallest signed integer', '-9223372036854775808', '-9223372036854775808'],
  ['one below it', '-9223372036854775809', '-9.223372036854776e18'],
  ['duplicated names', '{"a":1,"b":{"c":1,"c":[2]},"a":"later"}', '{"a":"later","b":{"c":[2]}}'],
  ['byte order of names', '{"\u{1F600}":1,"\uFF21":2,"b":3,"B":4,"":5,"ab":6,"a":7}', null],
  ['number layouts', '[1.0, 12.34, 0.001234, 1.234e33, 0.0001, 0.00001, 1E+2, 9999999999999998, 9999999999999998.0, 1e15, 0.1, 5e-324, -2.5e-5]', null],
  ['white space', ' \n\t{ "k" : [ 1 , 2 ] }\r\n', '{"k":[1,2]}'],
  ['literals', '[true,false,null,{"n":null}]', '[true,false,null,{"n":null}]'],
];

test('our canonical form equals the independent one over the vector table', () => {
  for (const [what, input, expected] of VECTORS) {
    const theirs = independent(input);
    if (expected !== null) assert.equal(theirs, expected, `independent canonicaliser disagrees with the rules: ${what}`);
    assert.equal(ourCanonical(input), theirs, what);
  }
});

// ---- the signing tool -------------------------------------------------------

const PAYLOAD = `{
  "format": "calverond-law-data", "schema": 1, "serial": 7,
  "amounts": {"ledger": 50000000, "rate": 1.5e-7, "big": 18446744073709551616},
  "note": "\\u65e5\\u672c\\u0001/"
}`;

test('the tool signs the canonical payload so that an independent verifier accepts it', () => {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-sign-'));
  try {
    const { publicKey, privateKey } = generateKeyPairSync('rsa', { modulusLength: 3072 });
    writeFileSync(join(dir, 'key.pem'), privateKey.export({ type: 'pkcs8', format: 'pem' }));
    writeFileSync(join(dir, 'payload.json'), PAYLOAD);
    const r = spawnSync(tool, ['sign', join(dir, 'key.pem'), join(dir, 'payload.json')]);
    assert.equal(r.status, 0, r.stderr.toString());
    const file = r.stdout.toString('utf8');

    const envelope = parse(file);
    const payloadCanon = canon(envelope.m.get('payload'));
    assert.equal(payloadCanon, independent(PAYLOAD));
    const signature = envelope.m.get('signature').s;
    assert.match(signature, /^[A-Za-z0-9+/]+={0,2}$/);
    assert.equal(signature.length % 4, 0);
    const message = Buffer.from('calverond-law-data/v1\n' + payloadCanon, 'utf8');
    assert.equal(verify('sha256', message, publicKey, Buffer.from(signature, 'base64')), true);
    // A changed payload does not verify with the same signature.
    const changed = Buffer.from('calverond-law-data/v1\n' + payloadCanon.replace('"serial":7', '"serial":8'), 'utf8');
    assert.equal(verify('sha256', changed, publicKey, Buffer.from(signature, 'base64')), false);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the tool refuses short keys and payloads of another kind', () => {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-sign-'));
  try {
    const { privateKey } = generateKeyPairSync('rsa', { modulusLength: 2048 });
    writeFileSync(join(dir, 'short.pem'), privateKey.export({ type: 'pkcs8', format: 'pem' }));
    writeFileSync(join(dir, 'payload.json'), PAYLOAD);
    writeFileSync(join(dir, 'other.json'), '{"format":"something-else"}');
    const short = spawnSync(tool, ['sign', join(dir, 'short.pem'), join(dir, 'payload.json')]);
    assert.notEqual(short.status, 0);
    assert.equal(short.stdout.length, 0);
    assert.match(short.stderr.toString(), /2048 ビット/);

    const big = generateKeyPairSync('rsa', { modulusLength: 3072 }).privateKey;
    writeFileSync(join(dir, 'key.pem'), big.export({ type: 'pkcs8', format: 'pem' }));
    const other = spawnSync(tool, ['sign', join(dir, 'key.pem'), join(dir, 'other.json')]);
    assert.notEqual(other.status, 0);
    assert.equal(other.stdout.length, 0);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
