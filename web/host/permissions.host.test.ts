// Which plugin commands the page may call and which paths they may touch,
// decided by the real host over a temporary home: granted and refused keys,
// the capability's path scopes, links, letter case, "..", a recursive folder
// pick and the shared folder named by the environment; and the SQL pool
// under a failing batch and concurrent callers.
import { mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, test } from 'vitest';
import { configureHost, invoke } from './invoke';
import { dataHomeOf, hostPath, startTestHost, testHostBinary, type TestHost } from '../../tests/host/testhost';

const sharedHost = inject('host');
let host: TestHost;

// Each test file here starts its own host so that no pick of another file
// has widened the run-time scope.
beforeAll(async () => {
  host = await startTestHost({ env: { OBRIVAN_SHARED_DIR: undefined } });
  configureHost({ base: host.base, token: host.token });
});
afterAll(async () => {
  configureHost({ base: sharedHost.base, token: sharedHost.token });
  await host?.stop();
});

// 'ok', 'forbidden', 'traversal', 'acl', or the host's own refusal text.
type Outcome = string;

// The rows name paths as this machine does; the host is handed its own spelling.
const PATH_ARGS = ['path', 'oldPath', 'newPath'];

async function outcome(cmd: string, args: Record<string, unknown> | Uint8Array, headers?: Record<string, string>): Promise<Outcome> {
  const hostArgs =
    args instanceof Uint8Array
      ? args
      : Object.fromEntries(Object.entries(args).map(([k, v]) => [k, PATH_ARGS.includes(k) && typeof v === 'string' ? hostPath(v) : v]));
  try {
    await invoke(cmd, hostArgs, { headers });
    return 'ok';
  } catch (e) {
    const text = String(e);
    if (text.startsWith('forbidden path: ')) return 'forbidden';
    if (text === 'cannot traverse directory, rewrite the path without the use of `../`') return 'traversal';
    if (text === `Command ${cmd} not allowed by ACL`) return 'acl';
    return text;
  }
}

async function queueDialogAnswers(h: TestHost, answers: unknown[]): Promise<void> {
  const res = await fetch(`${h.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'X-Calverond-Token': h.token, 'Content-Type': 'application/json' },
    body: JSON.stringify({ answers: answers.map((a) => (typeof a === 'string' ? hostPath(a) : a)) }),
  });
  expect(res.status).toBe(200);
}

describe('command keys', () => {
  test.each([
    ['plugin:fs|copy_file', 'acl'],
    ['plugin:window|close', 'acl'],
    ['plugin:log|log', 'acl'],
    ['plugin:fs|Read_file', 'acl'],
    ['plugin:fs|readFile', 'acl'],
    ['plugin:app|set_app_theme', 'acl'],
    ['plugin:app|version', 'ok'],
    ['plugin:path|resolve_directory', 'ok'],
    // Granted, but no plugin of this shell answers it.
    ['plugin:window|title', 'Command plugin:window|title not found'],
    ['plugin:fs|scope-app-index', 'Command plugin:fs|scope-app-index not found'],
  ])('%s → %s', async (key, expected) => {
    const args = key === 'plugin:path|resolve_directory' ? { directory: 'AppData' } : {};
    expect(await outcome(key, args)).toBe(expected);
  });
});

describe('path scopes', () => {
  let docs: string, shared: string, outside: string, exeFile: string;

  beforeAll(() => {
    docs = join(host.home, 'Documents');
    shared = join(dataHomeOf(host.home), 'Obrivan', 'Shared');
    // Outside the home, so that a pick of the home does not reach it.
    outside = mkdtempSync(join(tmpdir(), 'calverond-outside-'));
    for (const d of [join(docs, 'sub'), shared, join(host.appData, 'pellumo'), outside]) mkdirSync(d, { recursive: true });
    writeFileSync(join(docs, 'sub', 'report.txt'), '報告');
    writeFileSync(join(shared, 'profile.tmp'), '{}');
    writeFileSync(join(host.appData, 'pellumo', 'photo.jpg'), 'x');
    writeFileSync(join(host.appData, 'calverond-keep.db'), 'x');
    writeFileSync(join(outside, 'secret.txt'), '秘密');
    symlinkSync(outside, join(docs, 'escape'));
    // The smallest regular file next to the executable.
    const exeDir = dirname(testHostBinary());
    exeFile = readdirSync(exeDir)
      .map((n) => join(exeDir, n))
      .filter((p) => statSync(p).isFile())
      .sort((a, b) => statSync(a).size - statSync(b).size)[0];
  });

  afterAll(() => rmSync(outside, { recursive: true, force: true }));

  const bytes = new Uint8Array([1, 2, 3]);
  const writeFile = (p: string) => outcome('plugin:fs|write_file', bytes, { path: encodeURIComponent(hostPath(p)) });

  test('each command reaches its own places and nothing else', async () => {
    const rows: [string, () => Promise<Outcome>, Outcome][] = [
      ['write_file below Documents', () => writeFile(join(docs, 'sub', 'new.bin')), 'ok'],
      ['write_file on the Documents folder itself', () => writeFile(docs), 'forbidden'],
      ['write_text_file outside every scope', () => outcome('plugin:fs|write_text_file', { path: join(host.home, 'x.txt'), data: 'x' }), 'forbidden'],
      ['exists on the shared folder itself', () => outcome('plugin:fs|exists', { path: shared }), 'ok'],
      ['exists on the Documents folder itself', () => outcome('plugin:fs|exists', { path: docs }), 'forbidden'],
      ['read_file next to the executable', () => outcome('plugin:fs|read_file', { path: exeFile }), 'ok'],
      // A file that may be read may be measured, with no dialog before it.
      ['stat below Documents', () => outcome('plugin:fs|stat', { path: join(docs, 'sub', 'report.txt') }), 'ok'],
      ['stat outside every scope', () => outcome('plugin:fs|stat', { path: join(host.home, 'x.txt') }), 'forbidden'],
      ['write_file next to the executable', () => writeFile(join(dirname(exeFile), 'planted.bin')), 'forbidden'],
      [
        'rename inside Documents',
        () => outcome('plugin:fs|rename', { oldPath: join(docs, 'sub', 'report.txt'), newPath: join(docs, 'sub', 'r.txt') }),
        'forbidden',
      ],
      [
        'rename inside the shared folder',
        () => outcome('plugin:fs|rename', { oldPath: join(shared, 'profile.tmp'), newPath: join(shared, 'profile.json') }),
        'ok',
      ],
      ['remove below $APPDATA/pellumo', () => outcome('plugin:fs|remove', { path: join(host.appData, 'pellumo', 'photo.jpg') }), 'ok'],
      ['remove elsewhere in the data folder', () => outcome('plugin:fs|remove', { path: join(host.appData, 'calverond-keep.db') }), 'forbidden'],
      ['a path differing only in letter case', () => outcome('plugin:fs|exists', { path: join(host.home, 'DOCUMENTS', 'Sub', 'report.txt') }), 'ok'],
      ['".." leading back inside', () => outcome('plugin:fs|read_text_file', { path: join(docs, 'sub') + '/../sub/report.txt' }), 'traversal'],
      ['a link from Documents to outside', () => outcome('plugin:fs|read_text_file', { path: join(docs, 'escape', 'secret.txt') }), 'forbidden'],
      ['stat through a link from Documents to outside', () => outcome('plugin:fs|stat', { path: join(docs, 'escape', 'secret.txt') }), 'forbidden'],
      ['read_dir before any pick', () => outcome('plugin:fs|read_dir', { path: docs }), 'forbidden'],
      // Without OBRIVAN_SHARED_DIR the default shared folder is reached only through the scoped grants.
      ['read_dir on the default shared folder', () => outcome('plugin:fs|read_dir', { path: shared }), 'forbidden'],
    ];
    const got = [];
    for (const [label, run, expected] of rows) got.push([label, await run(), expected]);
    expect(got.map(([label, actual]) => [label, actual])).toEqual(rows.map(([label, , expected]) => [label, expected]));
    expect(existsSync(join(docs, 'sub', 'new.bin'))).toBe(true);
    expect(existsSync(join(dirname(exeFile), 'planted.bin'))).toBe(false);
    expect(existsSync(join(host.appData, 'calverond-keep.db'))).toBe(true);
    expect(existsSync(join(shared, 'profile.json'))).toBe(true);
  });

  test('read_dir after a recursive pick of a folder above', async () => {
    expect(await outcome('plugin:fs|read_dir', { path: join(docs, 'sub') })).toBe('forbidden');
    await queueDialogAnswers(host, [host.home]);
    expect(await invoke('plugin:dialog|open', { options: { directory: true, recursive: true } })).toBe(hostPath(host.home));
    expect(await outcome('plugin:fs|read_dir', { path: docs })).toBe('ok');
    expect(await outcome('plugin:fs|read_dir', { path: join(docs, 'sub') })).toBe('ok');
    expect(await outcome('plugin:fs|stat', { path: join(docs, 'sub', 'report.txt') })).toBe('ok');
    // The link still leads outside the picked folder.
    expect(await outcome('plugin:fs|read_dir', { path: join(docs, 'escape') })).toBe('forbidden');
  });

  test('bad paths are refused with a clear text and nothing is written', async () => {
    const before = readdirSync(join(docs, 'sub')).sort();
    const inside = join(docs, 'sub', 'bad.bin');
    const rows: [string, () => Promise<Outcome>, RegExp][] = [
      ['a NUL byte', () => outcome('plugin:fs|write_text_file', { path: `${inside}\u0000.txt`, data: 'x' }), /NUL/],
      ['a NUL byte in the header', () => writeFile(`${inside}\u0000.txt`), /NUL/],
      ['an overlong path', () => outcome('plugin:fs|write_text_file', { path: join(docs, 'sub', 'a'.repeat(5000)), data: 'x' }), /長すぎ/],
      ['invalid UTF-8 in the header', () => outcome('plugin:fs|write_file', bytes, { path: `${encodeURIComponent(hostPath(inside))}%FF` }), /UTF-8/],
    ];
    const got = [];
    for (const [label, run] of rows) got.push([label, await run()]);
    for (const [i, [label, text]] of got.entries()) {
      expect(text, label).toMatch(rows[i][2]);
      expect(text, label).not.toMatch(/^(ok|forbidden|traversal|acl)$/);
    }
    expect(readdirSync(join(docs, 'sub')).sort()).toEqual(before);
  });

  test('a write_file without its path header writes nothing', async () => {
    const before = readdirSync(join(docs, 'sub')).sort();
    expect(await outcome('plugin:fs|write_file', bytes)).toMatch(/missing header `path`/);
    expect(readdirSync(join(docs, 'sub')).sort()).toEqual(before);
  });
});

test('the shared folder named by the environment is open to every granted command', async () => {
  const root = mkdtempSync(join(tmpdir(), 'calverond-shared-'));
  const sharedDir = join(root, '共有');
  mkdirSync(join(sharedDir, 'history'), { recursive: true });
  writeFileSync(join(sharedDir, 'history', 'a.jsonl'), '{}\n');
  const other = await startTestHost({ env: { OBRIVAN_SHARED_DIR: sharedDir } });
  configureHost({ base: other.base, token: other.token });
  try {
    expect(await outcome('plugin:fs|read_dir', { path: sharedDir })).toBe('ok');
    expect(await outcome('plugin:fs|stat', { path: join(sharedDir, 'history', 'a.jsonl') })).toBe('ok');
    expect(await outcome('plugin:fs|write_text_file', { path: join(sharedDir, 'history', 'b.jsonl'), data: 'x' })).toBe('ok');
    expect(await outcome('plugin:fs|read_dir', { path: root })).toBe('forbidden');
  } finally {
    configureHost({ base: host.base, token: host.token });
    await other.stop();
    rmSync(root, { recursive: true, force: true });
  }
});

describe('SQL pool', () => {
  const db = 'sqlite:calverond.db';
  const execute = (query: string, values: unknown[] = []) => invoke<[number, number]>('plugin:sql|execute', { db, query, values });
  const select = <T>(query: string, values: unknown[] = []) => invoke<T[]>('plugin:sql|select', { db, query, values });

  beforeAll(async () => {
    expect(await invoke('plugin:sql|load', { db })).toBe(db);
    await execute(
      'CREATE TABLE parent(id INTEGER PRIMARY KEY, name TEXT);\n' +
        'CREATE TABLE child(id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)',
    );
  });

  test('a batch failing at COMMIT does not hold the write lock', async () => {
    const batch = 'BEGIN IMMEDIATE;\nINSERT OR ROLLBACK INTO parent(id, name) VALUES ($1, $2);\nINSERT OR ROLLBACK INTO child(parent_id) VALUES ($3);\nCOMMIT';
    await expect(execute(batch, [1, '親', 999])).rejects.toMatch(/FOREIGN KEY constraint failed/);
    // Straight away, without any ROLLBACK from the caller.
    expect(await execute('INSERT INTO parent(id, name) VALUES ($1, $2)', [2, '次'])).toEqual([1, 2]);
    expect(await select<{ id: number; name: string }>('SELECT id, name FROM parent ORDER BY id')).toEqual([{ id: 2, name: '次' }]);
  });

  test('a syntax error, a parameter count mismatch and a NUL byte are refused and write nothing', async () => {
    const rows: [string, unknown[], RegExp][] = [
      ['INSERT INTO parent(id, name) VALUES ($1 $2)', [50, 'x'], /syntax error/],
      ['INSERT INTO parent(id, name) VALUES ($1, $2)', [50], /パラメータと値の数が合いません/],
      ['INSERT INTO parent(id, name) VALUES ($1, $2)', [50, 'x', 'extra'], /パラメータと値の数が合いません/],
      ['INSERT INTO parent(id, name) VALUES ($1, $2);\u0000INSERT INTO parent(id) VALUES (51)', [50, 'x'], /NUL/],
    ];
    for (const [query, values, text] of rows) await expect(execute(query, values), query).rejects.toMatch(text);
    expect(await select('SELECT id FROM parent WHERE id IN (50, 51)')).toEqual([]);
  });

  test('ten concurrent callers', async () => {
    const rounds = await Promise.all(
      Array.from({ length: 10 }, (_, caller) =>
        execute(
          'BEGIN IMMEDIATE;\nINSERT OR ROLLBACK INTO parent(name) VALUES ($1);\nINSERT OR ROLLBACK INTO child(parent_id) VALUES (last_insert_rowid());\nCOMMIT',
          [`caller ${caller}`],
        ),
      ),
    );
    expect(rounds.every(([rows]) => rows === 2)).toBe(true);
    const [{ n }] = await select<{ n: number }>("SELECT count(*) AS n FROM parent WHERE name LIKE 'caller %'");
    expect(n).toBe(10);
    const [{ orphans }] = await select<{ orphans: number }>('SELECT count(*) AS orphans FROM child WHERE parent_id NOT IN (SELECT id FROM parent)');
    expect(orphans).toBe(0);
  });
});
