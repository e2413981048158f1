// Memory of the test host under many callers: a mixed soak (SQL, files,
// backups, Shift_JIS, OCR) from many connections at once, then a short idle.
// Prints the resident memory after the first recognition, the peak during
// the soak and the level after the idle, with the bound the host keeps: back
// within 100 MB of its level after the first recognition.
//   node bench/host/soak.mjs [connections] [seconds] [idle seconds]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const connections = Number(process.argv[2] ?? 24);
const seconds = Number(process.argv[3] ?? 20);
const idleSeconds = Number(process.argv[4] ?? 3);
const bin = process.env.CALVEROND_TESTHOST ?? 'build/calverond-testhost';
const home = mkdtempSync(join(tmpdir(), 'calverond-soak-'));
const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), TZ: 'Asia/Tokyo' };
const host = spawn(bin, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
const line = await new Promise((ok) => createInterface({ input: host.stdout }).once('line', ok));
const [, origin, token] = /^listening (\S+)\/ token=(\S+)$/.exec(line);

const rssMiB = () => {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${host.pid}/status`, 'utf8'));
  return m ? Number(m[1]) / 1024 : NaN;
};

const errors = new Map();
async function call(command, body, headers = {}) {
  const raw = body instanceof Uint8Array;
  const r = await fetch(`${origin}/ipc/${encodeURIComponent(command)}`, {
    method: 'POST',
    headers: { 'Content-Type': raw ? 'application/octet-stream' : 'application/json', 'X-Calverond-Token': token, ...headers },
    body: raw ? body : JSON.stringify(body),
  });
  const answer = await r.arrayBuffer();
  if (r.status !== 200 && !errors.has(command)) errors.set(command, new TextDecoder().decode(answer).slice(0, 200));
  return r.status;
}

// An A4 page at 300 dpi with bars where lines of text would be.
const width = 2480;
const height = 3508;
const page = new Uint8Array(width * height).fill(250);
for (let l = 0; l < 24; l++)
  for (let y = 300 + l * 120; y < 336 + l * 120; y++)
    for (let x = 250; x < 250 + 60 * ((l % 7) + 20); x++) if (Math.floor(x / 28) % 3 !== 2) page[y * width + x] = 20;
let ocrId = 0;
const ocr = () => call('ocr_recognize', page, { id: `soak-${ocrId++}`, width: String(width), height: String(height) });

const db = 'sqlite:soak.db';
await call('plugin:sql|load', { db });
await call('plugin:sql|execute', { db, query: 'CREATE TABLE IF NOT EXISTS w(id INTEGER PRIMARY KEY, name TEXT, note TEXT)', values: [] });
const appData = JSON.parse(
  await (
    await fetch(`${origin}/ipc/${encodeURIComponent('plugin:path|resolve_directory')}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': token },
      body: JSON.stringify({ directory: 'AppData' }),
    })
  ).text(),
);
const file = new Uint8Array(256 << 10).map((_, i) => i & 255);
await call('plugin:fs|mkdir', { path: join(appData, 'soak'), options: { recursive: true } });

for (let i = 0; i < 16; i++) await call('plugin:fs|write_file', file, { path: encodeURIComponent(join(appData, 'soak', `f${i}.bin`)) });

const started = rssMiB();
if ((await ocr()) !== 200) throw new Error('the first recognition failed');
const afterFirstOcr = rssMiB();

const text = '現場の安全書類、作業員名簿と資格の一覧。'.repeat(250); // about 15 kB of UTF-8
const backup = JSON.stringify({ data: { workers: Array.from({ length: 2000 }, (_, i) => ({ id: i, name: `作業員${i}`, note: text.slice(0, 80) })) } });
const rows = Array.from({ length: 20 }, (_, i) => `($${2 * i + 1}, $${2 * i + 2})`).join(',');
const rowValues = Array.from({ length: 40 }, (_, i) => (i % 2 ? text.slice(0, 200) : `名前${i}`));
const mix = [
  () => call('plugin:sql|execute', { db, query: `INSERT INTO w(name, note) VALUES ${rows}`, values: rowValues }),
  () => call('plugin:sql|select', { db, query: 'SELECT * FROM w ORDER BY id DESC LIMIT 200', values: [] }),
  (n) => call('plugin:fs|write_file', file, { path: encodeURIComponent(join(appData, 'soak', `f${n % 16}.bin`)) }),
  (n) => call('plugin:fs|read_file', { path: join(appData, 'soak', `f${n % 16}.bin`) }),
  () => call('backup_save', { kind: 'daily', json: backup }),
  () => call('encode_shift_jis', { text, allowLossy: true }),
  () => ocr(),
];

const spent = mix.map(() => 0);
const count = mix.map(() => 0);
let calls = 0;
let failed = 0;
let peak = afterFirstOcr;
const sampler = setInterval(() => (peak = Math.max(peak, rssMiB())), 50);
const end = performance.now() + seconds * 1000;
const t0 = performance.now();
await Promise.all(
  Array.from({ length: connections }, async (_, w) => {
    for (let n = w; performance.now() < end; n += connections) {
      const t = performance.now();
      const status = await mix[n % mix.length](n);
      spent[n % mix.length] += performance.now() - t;
      count[n % mix.length]++;
      calls++;
      // OCR answers "busy" while another page is read: expected, not a fault.
      if (status !== 200 && n % mix.length !== mix.length - 1) failed++;
    }
  }),
);
const rate = calls / ((performance.now() - t0) / 1000);
const atEnd = rssMiB();
await new Promise((r) => setTimeout(r, idleSeconds * 1000));
clearInterval(sampler);
const afterIdle = rssMiB();

const f = (v) => v.toFixed(0).padStart(5) + ' MB';
console.log(
  `soak: ${connections} connections, ${seconds} s, ${rate.toFixed(0)} calls/s, ${failed} failed calls; load ${loadavg()
    .map((v) => v.toFixed(1))
    .join(' ')}`,
);
console.log(`  resident at start          ${f(started)}`);
console.log(`  after the first OCR        ${f(afterFirstOcr)}`);
console.log(`  peak during the soak       ${f(peak)}`);
console.log(`  at the end of the soak     ${f(atEnd)}`);
console.log(
  `  after ${idleSeconds} s idle            ${f(afterIdle)}   (bound: ${f(afterFirstOcr + 100)}; ${(afterIdle - afterFirstOcr).toFixed(0)} MB above the first OCR's level)`,
);
console.log(
  `  mean ms per kind (sql insert, select, write, read, backup, Shift_JIS, OCR): ${spent.map((v, i) => (v / Math.max(1, count[i])).toFixed(0)).join(' ')}`,
);
for (const [command, text] of errors) console.log(`  first refusal of ${command}: ${text}`);
host.stdin.end();
await new Promise((r) => host.once('exit', r));
rmSync(home, { recursive: true, force: true });
