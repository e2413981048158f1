// The write state against the real host: what is stored is what is read back,
// a text that cannot be read is refused and never overwritten, and nothing is
// written outside the exclusive lock.
import { beforeAll, describe, expect, test } from 'vitest';
import { runExclusive } from '../core/exclusive';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { getDb } from '../data/connection';
import { deleteProject, getProjects } from '../data/db_projects';
import { useSharedHost } from '../data/testing/hosts';
import { seedProject } from '../data/testing/seed';
import { loadWriteState, saveWriteState, updateWriteState, WRITE_STATE_UNREADABLE, type ExternalFormTemplates } from './write_state';

beforeAll(() => useSharedHost());

const LABEL = EXCLUSIVE_LABELS.primeFormPreparation;

async function storedText(projectId: number): Promise<string | null> {
  const db = await getDb();
  const rows = await db.select<{ t: string | null }>('SELECT foreign_templates_json AS t FROM projects WHERE id = $1', [projectId]);
  return rows[0]?.t ?? null;
}

async function setStoredText(projectId: number, text: string | null): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE projects SET foreign_templates_json = $1 WHERE id = $2', [text, projectId]);
}

const basis = {
  id: 'ab12:sheet1',
  form: 'reference',
  sheet: '参考',
  source: '元請様式.xlsx／SHA-256:ab12',
  version: '',
  shape: '40x20',
  fields: [],
  checkedBy: '',
  checkedAt: '',
};

describe('saveWriteState', () => {
  test('a saved state reads back whole, steps without repeats and in order, the project stamp untouched', async () => {
    const id = await seedProject();
    const db = await getDb();
    const before = await db.select<{ updated_at: string }>('SELECT updated_at FROM projects WHERE id = $1', [id]);
    const state: ExternalFormTemplates = {
      templates: [{ name: '元請様式.xlsx', data: 'UEsDBA==', forms: ['作業員名簿'], warnings: ['注意'], bases: [] }],
      completed: [2, 1, 2],
      lastFiles: ['/tmp/a.xlsx'],
    };
    await runExclusive(LABEL, () => saveWriteState(id, state));
    const raw = JSON.parse((await storedText(id)) ?? '') as ExternalFormTemplates;
    expect(raw.completed).toEqual([1, 2]);
    expect(raw.templates[0].data).toBe('UEsDBA==');
    const read = await loadWriteState(id);
    expect(read).toEqual({ ...state, completed: [1, 2] });
    const after = await db.select<{ updated_at: string }>('SELECT updated_at FROM projects WHERE id = $1', [id]);
    expect(after[0].updated_at).toBe(before[0].updated_at);
  });

  test('refused outside the exclusive lock, nothing written', async () => {
    const id = await seedProject();
    const text = await storedText(id);
    await expect(saveWriteState(id, { templates: [], completed: [1] })).rejects.toThrow(/exclusive lock/);
    expect(await storedText(id)).toBe(text);
  });

  test('a project deleted meanwhile is reported, not saved into nothing', async () => {
    const id = await seedProject();
    await deleteProject(id);
    await expect(runExclusive(LABEL, () => saveWriteState(id, { templates: [], completed: [] }))).rejects.toThrow('この工事はもう登録されていません');
  });

  test('sheet choices keep only valid bases on reading', async () => {
    const id = await seedProject();
    await setStoredText(id, JSON.stringify({ templates: [], completed: [], sheetChoices: [basis, { id: 3 }, 'x'] }));
    const state = await loadWriteState(id);
    expect(state.sheetChoices?.map((b) => b.id)).toEqual(['ab12:sheet1']);
  });
});

describe('list reads', () => {
  test('the project list leaves the stored workbooks out; the write state still reads them', async () => {
    const id = await seedProject();
    const state: ExternalFormTemplates = {
      templates: [{ name: '大きな様式.xlsx', data: 'QUJD'.repeat(1000), forms: [], warnings: [], bases: [] }],
      completed: [1],
    };
    await runExclusive(LABEL, () => saveWriteState(id, state));
    const listed = (await getProjects()).find((p) => p.id === id);
    expect(listed?.project_name).toBeTruthy();
    expect(listed && 'foreign_templates_json' in listed).toBe(false);
    expect((await loadWriteState(id)).templates[0].data).toBe(state.templates[0].data);
  });
});

describe('an unreadable stored text', () => {
  test.each([
    ['not JSON', '{"templates": ['],
    ['a list', '[]'],
    ['templates missing', '{"completed": []}'],
    ['completed not a list', '{"templates": [], "completed": 1}'],
  ])('%s is refused and left as it is', async (_name, text) => {
    const id = await seedProject();
    await setStoredText(id, text);
    await expect(loadWriteState(id)).rejects.toThrow(WRITE_STATE_UNREADABLE);
    await expect(runExclusive(LABEL, () => updateWriteState(id, (s) => ({ ...s, completed: [1] })))).rejects.toThrow(WRITE_STATE_UNREADABLE);
    expect(await storedText(id)).toBe(text);
  });

  test.each([
    ['NULL', null],
    ['empty', ''],
    ['blank', '  '],
  ])('%s counts as the empty state', async (_name, text) => {
    const id = await seedProject();
    await setStoredText(id, text);
    expect(await loadWriteState(id)).toEqual({ templates: [], completed: [] });
  });
});
