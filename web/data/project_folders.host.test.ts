// Received files placed into a project folder picked through the test host's
// dialog queue; names and paths checked by Python, not by our own code.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, expect, inject, test } from 'vitest';
import { getRequestAttachments } from './db_requests';
import { projectFolderName } from './file_name_rules';
import { chooseProjectFolder, ensureFolderOrChoose, pickReceivedFiles, placeReceivedFile, type PlacedItem } from './project_folders';
import { useSharedHost } from './testing/hosts';
import { uniqueName } from './testing/seed';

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

function sources(files: Record<string, string>): Record<string, string> {
  const dir = join(host.home, uniqueName('sources-'));
  mkdirSync(dir, { recursive: true });
  const out: Record<string, string> = {};
  for (const [name, content] of Object.entries(files)) {
    out[name] = join(dir, name);
    writeFileSync(out[name], content);
  }
  return out;
}

async function pick(paths: string[]): Promise<void> {
  await queueDialog([paths]);
  expect(await pickReceivedFiles()).toEqual(paths);
}

const item: PlacedItem = { key: 'insurance', docKey: 'insurance', docTitle: '社会保険の加入証明', target: '山田 太郎', title: '健康保険証の写し' };

/** Python's view of every file below a folder: UTF-16 length of the path and UTF-8 bytes of each name. */
function pythonLengths(folder: string): { path: string; units: number; name_bytes: number }[] {
  const script = `
import json, os, sys
out = []
for d, _, files in os.walk(sys.argv[1]):
    for f in files:
        p = os.path.join(d, f)
        out.append({"path": p, "units": len(p.encode("utf-16-le")) // 2, "name_bytes": max(len(s.encode()) for s in p.split("/") if s)})
print(json.dumps(out))`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, folder], { encoding: 'utf8' }));
}

test('the project folder is made in the picked folder, or is the picked folder itself', async () => {
  const base = join(host.home, uniqueName('picked-'));
  mkdirSync(base);
  await queueDialog([base]);
  const folder = await chooseProjectFolder('駅前ビル新築工事', null);
  expect(folder).toBe(join(base, '駅前ビル新築工事_安全書類'));
  expect(readdirSync(base)).toEqual(['駅前ビル新築工事_安全書類']);
  await queueDialog([folder]);
  expect(await chooseProjectFolder('駅前ビル新築工事', base)).toBe(folder);
  await queueDialog([null]);
  expect(await chooseProjectFolder('駅前ビル新築工事')).toBeNull();
  // A stored folder that can be made is kept without asking.
  expect(await ensureFolderOrChoose(join(folder!, 'sub'), '駅前ビル新築工事')).toBe(join(folder!, 'sub'));
});

test('the same file twice is stored once, numbering continues after the stored files', async () => {
  const base = join(host.home, uniqueName('place-'));
  mkdirSync(base);
  await queueDialog([base]);
  const folder = (await chooseProjectFolder('倉庫改修'))!;
  const requestId = uniqueName('REQ-');
  const src = sources({ 'a.pdf': 'first', 'b.PDF': 'second', 'c.pdf': 'third' });
  await pick([src['a.pdf'], src['b.PDF'], src['c.pdf']]);

  const first = await placeReceivedFile({ folder, companyName: '株式会社テスト', item, requestId, paths: [src['a.pdf'], src['a.pdf'], src['b.PDF']] });
  expect(first.added).toBe(2);
  expect(first.skipped).toBe(1);
  const itemFolder = join(folder, '株式会社テスト', '社会保険の加入証明');
  expect(first.stored).toEqual([join(itemFolder, '山田 太郎_健康保険証の写し.pdf'), join(itemFolder, '山田 太郎_健康保険証の写し_2.pdf')]);

  const second = await placeReceivedFile({
    folder,
    companyName: '株式会社テスト',
    item,
    requestId,
    paths: [src['a.pdf'], src['c.pdf']],
    expiryDate: '2027-03-31',
  });
  expect(second).toMatchObject({ added: 1, skipped: 1 });
  expect(second.stored).toEqual([join(itemFolder, '山田 太郎_健康保険証の写し_3.pdf')]);
  const rows = await getRequestAttachments(requestId);
  expect(rows.map((r) => [r.file_name, r.item_key, r.doc_key, r.file_size, r.expiry_date])).toEqual([
    ['山田 太郎_健康保険証の写し.pdf', 'insurance', 'insurance', 5, ''],
    ['山田 太郎_健康保険証の写し_2.pdf', 'insurance', 'insurance', 6, ''],
    ['山田 太郎_健康保険証の写し_3.pdf', 'insurance', 'insurance', 5, '2027-03-31'],
  ]);
  const sums = execFileSync(
    'sha256sum',
    rows.map((r) => r.file_path),
    { encoding: 'utf8' },
  )
    .trim()
    .split('\n')
    .map((l) => l.split(' ')[0]);
  expect(sums).toEqual(rows.map((r) => r.sha256));
});

test('a project folder of 200 characters is refused before anything is written', async () => {
  const folder = join(host.home, 'x'.repeat(200 - host.home.length - 1));
  expect(folder.length).toBe(200);
  await expect(placeReceivedFile({ folder, companyName: 'A', item, requestId: uniqueName('REQ-'), paths: [] })).rejects.toThrow(
    '工事フォルダの場所が深すぎるため、書類を置くと Windows のパスの長さの上限（260文字）を超えます。「保管」の工事フォルダを［選び直す］で、浅い場所（例: ~/工事書類）を選んでください',
  );
});

/** A picked project folder whose full path has exactly `length` characters. */
async function deepProjectFolder(length: number, projectName: string): Promise<string> {
  const name = projectFolderName(projectName);
  const prefix = join(host.home, uniqueName('deep-'));
  const filler = length - prefix.length - 2 - name.length;
  const folder = join(prefix, 'd'.repeat(filler), name);
  expect(folder.length).toBe(length);
  mkdirSync(folder, { recursive: true });
  await queueDialog([folder]);
  expect(await chooseProjectFolder(projectName)).toBe(folder);
  return folder;
}

test('long kanji names stay within 250 units per path, 218 for spreadsheets, 255 bytes per name', async () => {
  const longItem: PlacedItem = { key: 'k', docKey: 'k', docTitle: '書'.repeat(60), target: '対'.repeat(30), title: '題'.repeat(60) };
  const shallow = await deepProjectFolder(60, '長'.repeat(10));
  const src = sources({ 'a.pdf': 'pdf', 'b.xlsx': 'sheet', 'c.jpg': 'jpg' });
  await pick(Object.values(src));
  const placed = await placeReceivedFile({
    folder: shallow,
    companyName: '会'.repeat(60),
    item: longItem,
    requestId: uniqueName('REQ-'),
    paths: Object.values(src),
  });
  expect(placed.added).toBe(3);
  const deep = await deepProjectFolder(100, '長'.repeat(10));
  await placeReceivedFile({ folder: deep, companyName: '会'.repeat(60), item: longItem, requestId: uniqueName('REQ-'), paths: Object.values(src) });
  const seen = [...pythonLengths(shallow), ...pythonLengths(deep)];
  expect(seen).toHaveLength(6);
  for (const f of seen) {
    expect(f.units).toBeLessThanOrEqual(f.path.endsWith('.xlsx') ? 218 : 250);
    expect(f.name_bytes).toBeLessThanOrEqual(255);
  }
  // The shallow folder leaves room, so the 30 + 60 kanji name is cut for Linux' bytes, not for Windows' units.
  const shallowPdf = seen.find((f) => f.path.startsWith(shallow) && f.path.endsWith('.pdf'))!;
  expect(shallowPdf.name_bytes).toBeGreaterThan(240);
});

test('at the deepest folder a spreadsheet cannot fit and is refused with the folder named', async () => {
  const folder = await deepProjectFolder(187, '深'.repeat(5));
  const src = sources({ 'list.xlsx': 'sheet' });
  await pick([src['list.xlsx']]);
  await expect(placeReceivedFile({ folder, companyName: '会社', item, requestId: uniqueName('REQ-'), paths: [src['list.xlsx']] })).rejects.toThrow(
    `表計算のファイルを置くとパスが長くなりすぎます。「保管」の工事フォルダを［選び直す］で浅い場所を選んでください: ${join(folder, '会社', '社会保険の加入証明')}`,
  );
});

test('a file gone after the pick ends with the file-system text, keeping what was placed', async () => {
  const base = join(host.home, uniqueName('gone-'));
  mkdirSync(base);
  await queueDialog([base]);
  const folder = (await chooseProjectFolder('消えた書類'))!;
  const src = sources({ 'one.pdf': '1', 'two.pdf': '2' });
  await pick(Object.values(src));
  execFileSync('rm', [src['two.pdf']]);
  const requestId = uniqueName('REQ-');
  await expect(placeReceivedFile({ folder, companyName: '会社', item, requestId, paths: [src['one.pdf'], src['two.pdf']] })).rejects.toBeTruthy();
  expect((await getRequestAttachments(requestId)).map((r) => r.file_name)).toEqual(['山田 太郎_健康保険証の写し.pdf']);
});
