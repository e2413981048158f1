// The typed plugin clients against the real host: each travels with the
// argument keys the host expects and gets back what it promises.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, inject, test } from 'vitest';
import { dataHomeOf, hostPath } from '../../tests/host/testhost';
import { getVersion } from './app';
import { open, save } from './dialog';
import { BROKEN_PATH_TEXT, exists, fsClientFor, mkdir, readDir, readFile, readTextFile, remove, stat, writeFile, writeTextFile } from './fs';
import { appDataDir, documentDir, join as joinPath } from './path';

const host = inject('host');
const dataHome = dataHomeOf(host.home);

async function queueDialogAnswers(answers: unknown[]): Promise<void> {
  const res = await fetch(`${host.base.replace(/\/ipc$/, '')}/__test/dialog`, {
    method: 'POST',
    headers: { 'X-Calverond-Token': host.token, 'Content-Type': 'application/json' },
    body: JSON.stringify({ answers }),
  });
  expect(res.status).toBe(200);
}

test('application version and folders', async () => {
  expect(await getVersion()).toBe('1.15.8');
  expect(await appDataDir()).toBe(hostPath(host.appData));
  expect(typeof (await documentDir())).toBe('string');
  expect(await joinPath(host.appData, 'backups', 'daily.json')).toBe(join(host.appData, 'backups', 'daily.json'));
});

describe('file system', () => {
  // Each answered with one Japanese sentence, whichever way the path travels (JSON body or a write's request head).
  test.each<[string, (path: string) => Promise<unknown>]>([
    ['writeFile', (p) => writeFile(p, new Uint8Array([1]))],
    ['writeTextFile', (p) => writeTextFile(p, 'x')],
    ['readFile', (p) => readFile(p)],
    ['readTextFile', (p) => readTextFile(p)],
    ['exists', (p) => exists(p)],
    ['rename', (p) => fsClientFor().rename(join(host.appData, 'ある.txt'), p)],
  ])('%s: a path with half a character, and a 10,000-character name', async (_name, call) => {
    await expect(call(join(host.appData, '壊れた\uD842名前.txt'))).rejects.toThrow(BROKEN_PATH_TEXT);
    const long = join(host.appData, `${'名'.repeat(10_000)}.txt`);
    await expect(call(long)).rejects.toThrow(`パスが長すぎます（${new TextEncoder().encode(long).length} バイト）`);
  });

  // The other calls that carry a path: the same sentences, not the host's message about its request.
  // A join is measured piece by piece (by the host), a dialog's default path whole.
  const name = (p: string) => p.slice(host.appData.length + 1);
  test.each<[string, (path: string) => Promise<unknown>, (path: string) => string]>([
    ['save dialog', (p) => save({ defaultPath: p }), (p) => p],
    ['open dialog', (p) => open({ defaultPath: p }), (p) => p],
    ['open dialog for a folder', (p) => open({ directory: true, defaultPath: p }), (p) => p],
    ['path join', (p) => joinPath(host.appData, name(p)), name],
  ])('%s: a path with half a character, and a 10,000-character name', async (_name, call, measured) => {
    await expect(call(join(host.appData, '壊れた\uD842名前.txt'))).rejects.toThrow(BROKEN_PATH_TEXT);
    const long = join(host.appData, `${'名'.repeat(10_000)}.txt`);
    await expect(call(long)).rejects.toThrow(`パスが長すぎます（${new TextEncoder().encode(measured(long)).length} バイト）`);
  });

  test('bytes and text written by the client are read back, and seen on disk the same', async () => {
    // `local*` as this machine names the files, the rest as the host does.
    const localDir = join(host.appData, 'クライアント 試験', 'sub');
    const dir = hostPath(localDir);
    await mkdir(dir, { recursive: true });
    await mkdir(dir, { recursive: true });
    const bytes = Uint8Array.from({ length: 256 }, (_, i) => i);
    const binPath = hostPath(join(localDir, 'バイト 列.bin'));
    await writeFile(binPath, bytes);
    expect(await readFile(binPath)).toEqual(bytes);
    expect(new Uint8Array(readFileSync(join(localDir, 'バイト 列.bin')))).toEqual(bytes);

    const textPath = hostPath(join(localDir, 'メモ.txt'));
    await writeTextFile(textPath, '一行目\n');
    await writeTextFile(textPath, '二行目\n', { append: true });
    expect(await readTextFile(textPath)).toBe('一行目\n二行目\n');
    expect(readFileSync(join(localDir, 'メモ.txt'), 'utf8')).toBe('一行目\n二行目\n');

    expect(await exists(textPath)).toBe(true);
    expect(await exists(hostPath(join(localDir, 'ない.txt')))).toBe(false);

    // Listing and file information reach only folders the user picked.
    await expect(readDir(dir)).rejects.toMatch(/forbidden|not allowed|scope|permission|denied/i);
    await queueDialogAnswers([dir]);
    expect(await open({ directory: true, recursive: true })).toBe(dir);
    const entries = await readDir(dir);
    expect(entries.map((e) => [e.name, e.isFile, e.isDirectory]).sort()).toEqual([
      ['バイト 列.bin', true, false],
      ['メモ.txt', true, false],
    ]);
    const info = await stat(binPath);
    expect(info).toMatchObject({ size: 256, isFile: true, isDirectory: false, isSymlink: false });
    expect(typeof info.mtime).toBe('number');
  });

  test('a relative path under the base folder "Data" lands in the shared folder', async () => {
    await mkdir('Obrivan/Shared', { baseDir: 'Data', recursive: true });
    await writeTextFile('Obrivan/Shared/client-test.txt', '共有', { baseDir: 'Data' });
    expect(readFileSync(join(dataHome, 'Obrivan', 'Shared', 'client-test.txt'), 'utf8')).toBe('共有');
    expect(await readTextFile('Obrivan/Shared/client-test.txt', { baseDir: 'Data' })).toBe('共有');
  });

  test('paths outside the scopes are refused with the host text', async () => {
    const outside = join(host.home, 'outside.txt');
    await expect(writeTextFile(hostPath(outside), 'x')).rejects.toMatch(/forbidden|not allowed|scope|permission|denied/i);
    await expect(writeFile(hostPath(outside), new Uint8Array([1]))).rejects.toMatch(/forbidden|not allowed|scope|permission|denied/i);
    expect(existsSync(outside)).toBe(false);
  });

  test('removal inside the hand-off copies folder', async () => {
    const dir = join(host.appData, 'pellumo', 'client-test');
    await mkdir(hostPath(dir), { recursive: true });
    await writeTextFile(hostPath(join(dir, 'a.txt')), 'a');
    await remove(hostPath(dir), { recursive: true });
    expect(existsSync(dir)).toBe(false);
  });
});

test('dialogs: a picked path, several paths, a cancel', async () => {
  const [picked, other, saved] = ['picked.pdf', 'b.pdf', 'save.xlsx'].map((name) => hostPath(join(host.home, name)));
  await queueDialogAnswers([picked, [picked, other], null, saved]);
  expect(await open({ title: '選択', filters: [{ name: 'PDF', extensions: ['pdf'] }] })).toBe(picked);
  expect(await open({ multiple: true })).toEqual([picked, other]);
  expect(await open({ directory: true, recursive: true })).toBeNull();
  expect(await save({ defaultPath: 'save.xlsx', filters: [{ name: 'Excel', extensions: ['xlsx'] }] })).toBe(saved);
});
