// The template file of a prime's own document, picked through the test
// host's dialog queue: 10 MiB is kept byte for byte, one byte more is refused,
// and a huge sparse file is refused from its size alone, without being read.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, expect, inject, test } from 'vitest';
import { useSharedHost } from '../data/testing/hosts';
import { uniqueName } from '../data/testing/seed';
import { CUSTOM_TEMPLATE_MAX_BYTES, CUSTOM_TEMPLATE_TOO_LARGE, pickCustomDocTemplate } from './custom_doc_template';
import { base64ToBytes } from './form_cells';

const host = inject('host');
beforeAll(() => useSharedHost());

async function queueDialog(answers: unknown[]): Promise<void> {
  const res = await fetch(`${host.base.replace(/\/ipc$/, '')}/__test/dialog`, {
    method: 'POST',
    headers: { 'X-Calverond-Token': host.token, 'Content-Type': 'application/json' },
    body: JSON.stringify({ answers }),
  });
  expect(res.status).toBe(200);
}

const dir = join(inject('host').home, uniqueName('templates-'));

function fileOf(name: string, size: number): string {
  mkdirSync(dir, { recursive: true });
  const path = join(dir, name);
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i += 4096) bytes[i] = i % 251;
  writeFileSync(path, bytes);
  return path;
}

function pythonSha(path: string): string {
  return execFileSync('/usr/bin/python3', ['-c', 'import hashlib,sys; print(hashlib.sha256(open(sys.argv[1],"rb").read()).hexdigest())', path], {
    encoding: 'utf8',
  }).trim();
}

test('exactly 10 MiB is kept byte for byte under its file name', async () => {
  const path = fileOf('誓約書.pdf', CUSTOM_TEMPLATE_MAX_BYTES);
  await queueDialog([path]);
  const picked = (await pickCustomDocTemplate())!;
  expect(picked.name).toBe('誓約書.pdf');
  const back = join(dir, 'back.pdf');
  writeFileSync(back, base64ToBytes(picked.data));
  expect(pythonSha(back)).toBe(pythonSha(path));
});

test('one byte more is refused, and so is a huge sparse file that is never read', async () => {
  await queueDialog([fileOf('over.docx', CUSTOM_TEMPLATE_MAX_BYTES + 1)]);
  await expect(pickCustomDocTemplate()).rejects.toThrow(CUSTOM_TEMPLATE_TOO_LARGE);
  const huge = join(dir, 'huge.xlsx');
  // 16 GiB on disk as holes: reading it into the page would fail long before a refusal.
  execFileSync('truncate', ['-s', '16G', huge]);
  await queueDialog([huge]);
  await expect(pickCustomDocTemplate()).rejects.toThrow(CUSTOM_TEMPLATE_TOO_LARGE);
});

test('a cancelled dialog picks nothing; a vanished file is a reading failure', async () => {
  await queueDialog([null]);
  expect(await pickCustomDocTemplate()).toBeNull();
  await queueDialog([join(dir, 'gone.pdf')]);
  await expect(pickCustomDocTemplate()).rejects.toThrow(/^ファイルを読めませんでした: /);
});
