// Saving a confirmed form basis on a real test host. The import backup comes
// before the exclusive lock (taken inside it, the backup would be refused and
// no basis could ever be saved); the stored write state is read back by
// sqlite3 from the database file.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, expect, inject, test } from 'vitest';
import { runExclusive } from '../core/exclusive';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { getDb } from '../data/connection';
import { useSharedHost } from '../data/testing/hosts';
import { uniqueName } from '../data/testing/seed';
import { findKnownForm } from '../rules/known_forms';
import { draftFormBasis } from './form_basis_read';
import { BASIS_TEMPLATE_CHANGED, saveFormBasis } from './form_basis_save';
import { bytesToBase64 } from './form_cells';
import type { FormBasis } from './form_types';
import { foreignFixture } from './testing/foreign_fixtures';
import { loadWorkbook } from './workbook_load';
import { saveWriteState, type ExternalFormTemplates } from './write_state';

const host = inject('host');
beforeAll(() => useSharedHost());

function storedState(projectId: number): ExternalFormTemplates {
  const text = execFileSync(
    'sqlite3',
    ['-readonly', join(host.appData, 'calverond.db'), `SELECT foreign_templates_json FROM projects WHERE id = ${projectId}`],
    {
      encoding: 'utf8',
    },
  );
  return JSON.parse(text) as ExternalFormTemplates;
}

function importBackups(): number {
  const dir = join(host.appData, 'backups');
  return existsSync(dir) ? readdirSync(dir).filter((n) => n.startsWith('before-import_')).length : 0;
}

/** A project whose write state holds the recognition workbook with a draft basis per roster sheet. */
async function seeded(): Promise<{ projectId: number; data: string; bases: FormBasis[] }> {
  const bytes = foreignFixture('recognition.xlsx');
  const data = bytesToBase64(bytes);
  const workbook = await loadWorkbook(bytes);
  const roster = findKnownForm('roster')!;
  // Two sheets of one shape (the titled roster, also hidden) and one without the title.
  const bases = ['作業員名簿', '非表示の名簿', 'Sheet1 (2)'].map((name, i) =>
    draftFormBasis(workbook.getWorksheet(name)!, roster, 'recognition.xlsx／SHA-256:00', `00:${i + 1}`, '2026-06-01'),
  );
  const db = await getDb();
  const projectId = (await db.execute("INSERT INTO projects (project_name, status) VALUES ($1, 'active')", [uniqueName('基準の工事')])).lastInsertId;
  await runExclusive(EXCLUSIVE_LABELS.fieldBasisCheck, () =>
    saveWriteState(projectId, { templates: [{ name: 'recognition.xlsx', data, forms: ['作業員名簿'], warnings: [], bases }], completed: [1] }),
  );
  return { projectId, data, bases };
}

function confirmedDraft(b: FormBasis): FormBasis {
  return {
    ...b,
    version: '2025年4月版 記入要領2頁',
    checkedBy: '山田',
    fields: b.fields.map((f) => ({ ...f, owner: f.group === -1 ? 'common' : 'reporter', requirement: 'optional' })),
  };
}

test('a basis is saved behind an import backup and given to the basis of the same form and shape, not to another shape', async () => {
  const { projectId, data, bases } = await seeded();
  const before = importBackups();
  await saveFormBasis(projectId, data, confirmedDraft(bases[0]), '2026-06-02');
  expect(importBackups()).toBe(before + 1);

  const stored = storedState(projectId).templates[0].bases;
  expect(stored.map((b) => [b.id, b.sheet, b.checkedAt, b.checkedBy])).toEqual([
    ['00:1', '作業員名簿', '2026-06-02', '山田'],
    ['00:2', '非表示の名簿', '2026-06-02', '山田'],
    ['00:3', 'Sheet1 (2)', '', ''],
  ]);
  expect(stored[1].fields).toEqual(stored[0].fields);
  expect(storedState(projectId).completed).toEqual([1]);
});

test('a basis whose template is gone, or one with problems (which takes no backup), leaves the stored state as it was', async () => {
  const { projectId, data, bases } = await seeded();
  const untouched = storedState(projectId);
  await expect(saveFormBasis(projectId, data, { ...confirmedDraft(bases[0]), id: 'ff:9' }, '2026-06-02')).rejects.toThrow(BASIS_TEMPLATE_CHANGED);
  const backupsBefore = importBackups();
  await expect(saveFormBasis(projectId, data, { ...confirmedDraft(bases[0]), checkedBy: '' }, '2026-06-02')).rejects.toThrow(
    '原本の版・記入要領の参照箇所、確認者、確認日が必要です',
  );
  expect(importBackups()).toBe(backupsBefore);
  expect(storedState(projectId)).toEqual(untouched);
});
