// The project form's save path against the real host: what the form opens
// with, saved untouched, writes back exactly what was stored.
import { beforeAll, describe, expect, test } from 'vitest';
import { getDb } from '../../data/connection';
import { updateProject, updateProjectConditions } from '../../data/db_projects';
import type { ProjectRecord } from '../../data/records';
import { useSharedHost } from '../../data/testing/hosts';
import { row, seedProject } from '../../data/testing/seed';
import { projectFormValues, projectSaveValues } from './project_form_values';

beforeAll(() => useSharedHost());

const SENTINEL = '2000-01-01 00:00:00';

/** A project as an import leaves it: empty status, an unreadable date, one condition unset. */
async function importedProject(): Promise<number> {
  const id = await seedProject({
    client_name: '〇〇市',
    prime_contractor: '<b>元請</b>',
    site_address: "'; DROP TABLE projects; --",
    site_agent: '現場 一郎',
    ccus_site_id: '12345678901234',
    start_date: 'S55.4.1',
    end_date: '2026-12-20',
    contract_amount: 12_345_678,
    client_address: '〇〇市1-1',
    contract_office_name: '本店',
    contract_office_address: '東京都',
    subcontract_office_name: '大阪支店',
    subcontract_office_address: '大阪府',
    public_works: 1,
    building_ichishiki: 0,
    important_facility: null,
  });
  const db = await getDb();
  await db.execute("UPDATE projects SET status = '', updated_at = $1 WHERE id = $2", [SENTINEL, id]);
  return id;
}

function withoutUpdatedAt(p: ProjectRecord): Omit<ProjectRecord, 'updated_at'> {
  const { updated_at: _, ...rest } = p;
  return rest;
}

describe('project form save', () => {
  test('a project with an empty status, saved untouched, keeps every column but updated_at', async () => {
    const id = await importedProject();
    const before = await row<ProjectRecord>('projects', id);
    expect(before.status).toBe('');
    const opened = projectFormValues(before, null);
    expect(opened.status).toBe('');
    await updateProject(id, projectSaveValues(opened, opened, before));
    const after = await row<ProjectRecord>('projects', id);
    expect(withoutUpdatedAt(after)).toEqual(withoutUpdatedAt(before));
    expect(after.updated_at).not.toBe(SENTINEL);
  });

  test('a condition answered on the requests tab while the form was open survives the form save', async () => {
    const id = await importedProject();
    const atOpen = await row<ProjectRecord>('projects', id);
    const opened = projectFormValues(atOpen, null);
    await updateProjectConditions(id, { public_works: 1, building_ichishiki: 0, important_facility: 1 });
    const values = { ...opened, site_agent: '現場 二郎', building_ichishiki: '1' };
    await updateProject(id, projectSaveValues(values, opened, await row<ProjectRecord>('projects', id)));
    expect(await row<ProjectRecord>('projects', id)).toMatchObject({
      site_agent: '現場 二郎',
      public_works: 1,
      building_ichishiki: 1,
      important_facility: 1,
      status: '',
    });
  });
});
