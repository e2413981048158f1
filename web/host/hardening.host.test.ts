// Hostile input against the real host: payloads a caller might send, files
// planted in the data folder and links in a granted folder. After each, the
// host must have answered, stayed alive and written nothing outside its
// scopes.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { configureHost, invoke } from './invoke';
import { dataHomeOf, hostPath, plantedLinksUnseen, startTestHost, type TestHost } from '../../tests/host/testhost';
import { scaled } from '../../tests/slowness.mjs';

const sharedHost = inject('host');
let host: TestHost;

beforeAll(async () => {
  host = await startTestHost({ env: { OBRIVAN_SHARED_DIR: undefined } });
  configureHost({ base: host.base, token: host.token });
});
afterAll(async () => {
  configureHost({ base: sharedHost.base, token: sharedHost.token });
  await host?.stop();
});

interface Reply {
  status: number;
  body: unknown;
}

// One call with the body sent exactly as given; a host that does not answer
// within `timeoutMs` fails the test instead of hanging it.
async function send(cmd: string, body: string, timeoutMs = scaled(30_000), h: TestHost = host): Promise<Reply> {
  const res = await fetch(`${h.base}/${encodeURIComponent(cmd)}`, {
    method: 'POST',
    headers: { 'X-Calverond-Token': h.token, 'Content-Type': 'application/json' },
    body,
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await res.text();
  return { status: res.status, body: text === '' ? null : JSON.parse(text) };
}

async function stillAnswers(): Promise<void> {
  const version = await send('plugin:app|version', '{}');
  expect(version.status).toBe(200);
  expect(typeof version.body).toBe('string');
  expect(host.process.exitCode).toBeNull();
}

const tokyoToday = () => new Intl.DateTimeFormat('sv-SE', { timeZone: 'Asia/Tokyo' }).format(new Date());

test('a payload nested 100,000 deep is refused and the host answers the next call', async () => {
  const depth = 100_000;
  const deep = '['.repeat(depth) + ']'.repeat(depth);
  const refused = await send('shift_jis_issues', `{"cells":[${deep}]}`);
  expect(refused).toEqual({
    status: 400,
    body: 'invalid args `cells` for command `shift_jis_issues`: invalid type: sequence, expected a string',
  });
  const ok = await send('shift_jis_issues', '{"cells":["a"]}');
  expect(ok).toEqual({ status: 200, body: [[]] });
  // A plugin's arguments are refused as a whole when nested that deep.
  const plugin = await send('plugin:fs|exists', `{"path":"/tmp","options":{"x":${deep}}}`);
  expect(plugin.status).toBe(400);
  expect(plugin.body).toMatch(/^invalid args `payload` for command `exists`: recursion limit exceeded/);
  await stillAnswers();
});

describe('a link whose target climbs out with ".."', () => {
  let docs: string, shared: string, outside: string;
  beforeAll(() => {
    docs = join(host.home, 'Documents');
    shared = join(dataHomeOf(host.home), 'Obrivan', 'Shared');
    outside = mkdtempSync(join(tmpdir(), 'calverond-outside-'));
    mkdirSync(join(docs, 'sub'), { recursive: true });
    mkdirSync(shared, { recursive: true });
    writeFileSync(join(shared, 'profile.json'), '{}');
    symlinkSync('missing/../../../escaped_dir', join(docs, 'sub', 'evil'));
    symlinkSync('next/x', join(docs, 'sub', 'chain'));
    symlinkSync('gone/../../../escaped_chain', join(docs, 'sub', 'next'));
    symlinkSync(join(outside, 'missing', '..', 'abs'), join(docs, 'sub', 'absolute'));
    symlinkSync('missing/../../../../escaped_shared', join(shared, 'evil'));
  });
  afterAll(() => rmSync(outside, { recursive: true, force: true }));

  test('is refused by every writing command and nothing appears outside', async (ctx) => {
    const linksUnseen = plantedLinksUnseen();
    if (linksUnseen) ctx.skip(linksUnseen);
    const sub = join(docs, 'sub');
    const calls: [string, Record<string, unknown> | Uint8Array, Record<string, string>?][] = [
      ['plugin:fs|mkdir', { path: join(sub, 'evil', 'inner'), options: { recursive: true } }],
      ['plugin:fs|mkdir', { path: join(sub, 'evil') }],
      ['plugin:fs|mkdir', { path: join(sub, 'chain', 'inner'), options: { recursive: true } }],
      ['plugin:fs|mkdir', { path: join(sub, 'absolute', 'inner'), options: { recursive: true } }],
      ['plugin:fs|write_file', new Uint8Array([1]), { path: encodeURIComponent(hostPath(join(sub, 'evil', 'a.bin'))) }],
      ['plugin:fs|write_text_file', { path: join(sub, 'evil', 'a.txt'), data: 'x' }],
      ['plugin:fs|write_text_file', { path: join(sub, 'chain'), data: 'x' }],
      ['plugin:fs|rename', { oldPath: join(shared, 'profile.json'), newPath: join(shared, 'evil', 'profile.json') }],
      ['plugin:fs|rename', { oldPath: join(shared, 'evil', 'x.json'), newPath: join(shared, 'y.json') }],
      ['plugin:fs|remove', { path: join(shared, 'evil', 'x.json') }],
    ];
    // The host is handed its own spelling of each path.
    const spelled = (args: Record<string, unknown> | Uint8Array) =>
      args instanceof Uint8Array
        ? args
        : Object.fromEntries(Object.entries(args).map(([k, v]) => [k, /^(path|oldPath|newPath)$/.test(k) ? hostPath(String(v)) : v]));
    for (const [cmd, args, headers] of calls) {
      const text = await invoke(cmd, spelled(args), { headers }).then(
        () => 'answered success',
        (e: unknown) => String(e),
      );
      expect(text, `${cmd} ${JSON.stringify(args)}`).toMatch(/^forbidden path: /);
    }
    for (const p of [
      join(host.home, 'escaped_dir'),
      join(host.home, 'escaped_chain'),
      join(outside, 'abs'),
      join(dataHomeOf(host.home), '..', 'escaped_shared'),
    ])
      expect(existsSync(p), p).toBe(false);
    expect(existsSync(join(shared, 'profile.json'))).toBe(true);
  });
});

describe('a NUL byte after the JSON text', () => {
  test('backup_save refuses the text and the daily copy stays due', async () => {
    const reply = await send('backup_save', JSON.stringify({ kind: 'daily', json: '{"data":{}}\u0000garbage' }));
    expect(reply).toEqual({ status: 400, body: 'バックアップの中身が JSON として読めません' });
    expect(await invoke('backup_daily_needed')).toBe(true);
  });

  test('a consent record followed by NUL and garbage is no record', async () => {
    const status = await invoke<{ terms_sha256: string }>('get_eula_status');
    await invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
    const file = join(host.appData, 'eula_consent.json');
    writeFileSync(file, Buffer.concat([readFileSync(file), Buffer.from('\u0000garbage')]));
    expect(await invoke('get_eula_status')).toMatchObject({ reason: 'no_record', needed: true });
    rmSync(file);
  });
});

describe('files planted in the data folder', () => {
  test('a pipe as the consent record answers "no_record" and nothing queues behind it', async () => {
    mkdirSync(host.appData, { recursive: true });
    const file = join(host.appData, 'eula_consent.json');
    execFileSync('mkfifo', [file]);
    try {
      const reply = await send('get_eula_status', '{}');
      expect(reply.status).toBe(200);
      expect(reply.body).toMatchObject({ reason: 'no_record', needed: true });
      await stillAnswers();
    } finally {
      rmSync(file);
    }
  });

  test('backup_read of a pipe or a link under a valid name answers its error', async (ctx) => {
    const linksUnseen = plantedLinksUnseen();
    if (linksUnseen) ctx.skip(linksUnseen);
    const backups = join(host.appData, 'backups');
    mkdirSync(backups, { recursive: true });
    execFileSync('mkfifo', [join(backups, 'daily_2020-01-01.json')]);
    writeFileSync(join(host.appData, 'elsewhere.json'), '{"data":{}}');
    symlinkSync(join(host.appData, 'elsewhere.json'), join(backups, 'daily_2020-01-02.json'));
    expect(await send('backup_read', '{"name":"daily_2020-01-01.json"}')).toEqual({
      status: 400,
      body: 'バックアップを読めません（通常のファイルではありません）',
    });
    expect(await send('backup_read', '{"name":"daily_2020-01-02.json"}')).toEqual({
      status: 400,
      body: 'バックアップを読めません（シンボリックリンクは読みません）',
    });
    await stillAnswers();
    rmSync(backups, { recursive: true });
  });

  test('links at the temporary names are never written through', async (ctx) => {
    const linksUnseen = plantedLinksUnseen();
    if (linksUnseen) ctx.skip(linksUnseen);
    const victim = join(host.home, 'victim.txt');
    writeFileSync(victim, 'untouched');
    symlinkSync(victim, join(host.appData, 'eula_consent.json.tmp'));
    const backups = join(host.appData, 'backups');
    mkdirSync(backups, { recursive: true });
    const outsideFile = join(host.home, 'created-outside.json');
    const daily = `daily_${tokyoToday()}.json`;
    symlinkSync(outsideFile, join(backups, `${daily}.tmp`));

    const status = await invoke<{ terms_sha256: string }>('get_eula_status');
    await invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
    expect(await invoke('get_eula_status')).toMatchObject({ reason: 'ok' });
    const saved = await invoke<{ saved: boolean; name: string }>('backup_save', { kind: 'daily', json: '{"data":{}}' });
    expect(saved).toMatchObject({ saved: true, name: daily });

    expect(readFileSync(victim, 'utf8')).toBe('untouched');
    expect(existsSync(outsideFile)).toBe(false);
    expect(readFileSync(join(backups, daily), 'utf8')).toBe('{"data":{}}');
  });
});

test('pellumo_read_file checks the names before looking for the hand-off folder', async () => {
  for (const args of [
    { folder: '..', file: 'b.jpg' },
    { folder: 'h', file: 'x/../b.jpg' },
  ]) {
    const reply = await send('pellumo_read_file', JSON.stringify(args));
    expect(reply, JSON.stringify(args)).toEqual({ status: 400, body: '受け渡しの相対名が不正です' });
  }
});

test("malformed argument JSON is refused with the reader's description", async () => {
  expect(await send('ocr_recognize', '{"id":"a","width":01,"height":1,"pixels":[0]}')).toEqual({
    status: 400,
    body: 'invalid args `id` for command `ocr_recognize`: expected `,` or `}` at line 1 column 20',
  });
  expect(await send('encode_shift_jis', '{"text":"a","allowLossy":false,"x":tru}')).toEqual({
    status: 400,
    body: 'invalid args `text` for command `encode_shift_jis`: expected ident at line 1 column 39',
  });
  expect(await send('encode_shift_jis', '{"text":"a","allowLossy":false,"x":true}')).toEqual({ status: 200, body: [97] });
});

test.each([
  ['U+3000', '\u3000'],
  ['U+00A0', '\u00a0'],
  ['mixed', ' \u3000\u2003\t'],
])('OBRIVAN_SHARED_DIR of only Unicode white space (%s) counts as absent', async (_label, value) => {
  const h = await startTestHost({ env: { OBRIVAN_SHARED_DIR: value } });
  try {
    expect(await send('get_shared_dir', '{}', undefined, h)).toEqual({
      status: 200,
      body: { path: null, from_env: false, error: null },
    });
  } finally {
    await h.stop();
  }
});
