// Registering the prime's checklist on a real test host: the stored JSON and
// the created custom documents read by sqlite3 from the database file, the
// import backup in the backups folder, the digest of the read workbook from
// Python's hashlib.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, expect, inject, test } from 'vitest';
import { runExclusive } from '../core/exclusive';
import { getDb } from '../data/connection';
import { useSharedHost } from '../data/testing/hosts';
import { uniqueName } from '../data/testing/seed';
import { CHECKLIST_TITLE_UNDECIDED, readChecklistWorkbook, registerExternalChecklist } from './checklist_register';
import type { ExternalChecklistRow } from './external_types';
import { foreignFixture } from './testing/foreign_fixtures';

const host = inject('host');
beforeAll(() => useSharedHost());

function sqlite(query: string): string {
  return execFileSync('sqlite3', ['-readonly', join(host.appData, 'calverond.db'), query], { encoding: 'utf8' }).trim();
}

function importBackups(): string[] {
  const dir = join(host.appData, 'backups');
  return existsSync(dir) ? readdirSync(dir).filter((n) => n.startsWith('before-import_')) : [];
}

async function queueDialog(answers: unknown[]): Promise<void> {
  const res = await fetch(`${host.base.replace(/\/ipc$/, '')}/__test/dialog`, {
    method: 'POST',
    headers: { 'X-Calverond-Token': host.token, 'Content-Type': 'application/json' },
    body: JSON.stringify({ answers }),
  });
  expect(res.status).toBe(200);
}

async function newProject(): Promise<number> {
  const db = await getDb();
  return (await db.execute("INSERT INTO projects (project_name, status) VALUES ($1, 'active')", [uniqueName('チェック表工事')])).lastInsertId;
}

function row(title: string, key = ''): ExternalChecklistRow {
  return { title, key, first: true, all: null, viewpoint: '署名の有無', note: '', source: '要求側の追加指定', companyChoices: { '5': false } };
}

test('rows without key link to one custom document per compact title; the list is stored after an import backup', async () => {
  const projectId = await newProject();
  const title = uniqueName('安全衛生誓約書');
  const before = importBackups().length;
  await registerExternalChecklist(projectId, [row(title), row(title.replace('安全衛生', '安全衛生 ')), row('作業員名簿', 'worker_roster')]);
  expect(importBackups().length).toBe(before + 1);

  const docs = JSON.parse(
    sqlite(
      `SELECT json_group_array(json_object('id', id, 'what', what, 'default_on', default_on, 'target', target)) FROM custom_docs WHERE title = '${title}'`,
    ),
  );
  expect(docs).toHaveLength(1);
  expect(docs[0]).toMatchObject({ what: '署名の有無', default_on: 0, target: 'company' });
  const stored = JSON.parse(sqlite(`SELECT foreign_checklist_json FROM projects WHERE id = ${projectId}`));
  expect(stored.map((r: ExternalChecklistRow) => [r.key, r.customId ?? null, r.all, r.companyChoices])).toEqual([
    ['', String(docs[0].id), null, { '5': false }],
    ['', String(docs[0].id), null, { '5': false }],
    ['worker_roster', null, null, { '5': false }],
  ]);
});

test('an undecided title, or another operation holding the lock, stores nothing', async () => {
  const projectId = await newProject();
  const before = importBackups().length;
  await expect(registerExternalChecklist(projectId, [row('誓約書'), row('書類名未確定（A9）')])).rejects.toThrow(CHECKLIST_TITLE_UNDECIDED);
  let release = () => {};
  const held = runExclusive('データの復元', () => new Promise<void>((r) => (release = r)));
  await expect(registerExternalChecklist(projectId, [row('誓約書')])).rejects.toThrow('「データの復元」の最中です');
  release();
  await held;
  expect(importBackups().length).toBe(before);
  expect(sqlite(`SELECT foreign_checklist_json FROM projects WHERE id = ${projectId}`)).toBe('[]');
});

test('the rows read from the workbook name the file and its SHA-256', async () => {
  const dir = join(host.home, uniqueName('checklist-'));
  mkdirSync(dir);
  const path = join(dir, '提出書類一覧.xlsx');
  writeFileSync(path, foreignFixture('checklist.xlsx'));
  const digest = execFileSync('/usr/bin/python3', ['-c', 'import hashlib,sys; print(hashlib.sha256(open(sys.argv[1],"rb").read()).hexdigest())', path], {
    encoding: 'utf8',
  }).trim();
  await queueDialog([path]);
  const rows = (await readChecklistWorkbook())!;
  expect(rows.map((r) => [r.title, r.first, r.all])).toEqual([
    ['作業員名簿', false, false],
    ['持込機械使用届', true, null],
    ['車両使用届', false, false],
    ['火気使用届', null, true],
  ]);
  for (const r of rows) expect(r.source.startsWith(`提出書類一覧.xlsx／SHA-256:${digest}／提出書類一覧／`)).toBe(true);
  await queueDialog([null]);
  expect(await readChecklistWorkbook()).toBeNull();
});
