// Saves over rows that another page changed or deleted, through the real host.
import { beforeAll, describe, expect, test } from 'vitest';
import { deleteCompany, deleteWorker, updateCompany, updateWorker } from './db_companies';
import { deleteProject, updateProject } from './db_projects';
import type { CompanyRecord, ProjectRecord, WorkerRecord } from './records';
import { RECORD_CHANGED_MESSAGE, RecordChangedError, RecordGoneError } from './row_stamp';
import { count, row, seedCompany, seedProject, seedWorker } from './testing/seed';
import { useSharedHost } from './testing/hosts';

beforeAll(() => useSharedHost());

describe('two pages editing one row', () => {
  test('the second save, made from the row as read before the first, is refused and the first one stays', async () => {
    const id = await seedCompany({ address: '旧住所', phone: '03-0000-0000' });
    const readByA = await row<CompanyRecord>('companies', id);
    const readByB = await row<CompanyRecord>('companies', id);
    // Both saves fall within the same second: the stamp still moves on.
    await updateCompany(id, { ...readByA, address: '新住所' }, readByA.updated_at);
    const b = updateCompany(id, { ...readByB, phone: '03-9999-9999' }, readByB.updated_at);
    await expect(b).rejects.toBeInstanceOf(RecordChangedError);
    await expect(b).rejects.toThrow(RECORD_CHANGED_MESSAGE);
    const stored = await row<CompanyRecord>('companies', id);
    expect(stored).toMatchObject({ address: '新住所', phone: '03-0000-0000' });
    expect(stored.updated_at > readByA.updated_at).toBe(true);

    // Read again, the save goes through.
    await updateCompany(id, { ...stored, phone: '03-9999-9999' }, stored.updated_at);
    expect(await row<CompanyRecord>('companies', id)).toMatchObject({ address: '新住所', phone: '03-9999-9999' });
  });

  test('a refused own-company save leaves the own flag where it was', async () => {
    const own = await seedCompany({ is_own_company: 1 });
    const other = await seedCompany();
    const stale = await row<CompanyRecord>('companies', other);
    await updateCompany(other, { ...stale, address: '先に保存' }, stale.updated_at);
    await expect(updateCompany(other, { ...stale, is_own_company: 1 }, stale.updated_at)).rejects.toBeInstanceOf(RecordChangedError);
    expect(await count('SELECT id FROM companies WHERE is_own_company = 1 AND id = $1', [own])).toBe(1);
    expect((await row<CompanyRecord>('companies', other)).is_own_company).toBe(0);
  });

  test.each([
    ['worker', 'workers'],
    ['project', 'projects'],
  ] as const)('a %s saved from a stale read is refused', async (kind, table) => {
    const company = await seedCompany();
    const id = kind === 'worker' ? await seedWorker(company, { last_name: '山田', first_name: '一郎' }) : await seedProject({ project_name: '旧工事名' });
    const stale = await row<WorkerRecord & ProjectRecord>(table, id);
    const save = (change: Record<string, string>) =>
      kind === 'worker' ? updateWorker(id, { ...stale, ...change }, stale.updated_at) : updateProject(id, { ...stale, ...change }, stale.updated_at);
    await save(kind === 'worker' ? { first_name: '二郎' } : { project_name: '新工事名' });
    await expect(save(kind === 'worker' ? { phone: '090-1111-2222' } : { site_address: '東京都' })).rejects.toBeInstanceOf(RecordChangedError);
    const stored = await row<WorkerRecord & ProjectRecord>(table, id);
    if (kind === 'worker') expect(stored).toMatchObject({ first_name: '二郎', phone: '' });
    else expect(stored).toMatchObject({ project_name: '新工事名', site_address: '' });
  });
});

describe('a save after a delete', () => {
  test.each([
    ['会社', 'with the stamp as read', true],
    ['会社', 'without a stamp', false],
    ['作業員', 'with the stamp as read', true],
    ['作業員', 'without a stamp', false],
    ['工事', 'with the stamp as read', true],
    ['工事', 'without a stamp', false],
  ] as const)('of a %s (%s) says it is gone and writes no row', async (noun, _label, withStamp) => {
    const company = await seedCompany();
    if (noun === '会社') {
      const read = await row<CompanyRecord>('companies', company);
      await deleteCompany(company);
      const save = updateCompany(company, read, withStamp ? read.updated_at : undefined);
      await expect(save).rejects.toBeInstanceOf(RecordGoneError);
      await expect(save).rejects.toThrow('この会社はもう登録されていません');
      expect(await count('SELECT id FROM companies WHERE id = $1', [company])).toBe(0);
    } else if (noun === '作業員') {
      const id = await seedWorker(company);
      const read = await row<WorkerRecord>('workers', id);
      await deleteWorker(id);
      await expect(updateWorker(id, read, withStamp ? read.updated_at : undefined)).rejects.toThrow('この作業員はもう登録されていません');
      expect(await count('SELECT id FROM workers WHERE id = $1', [id])).toBe(0);
    } else {
      const id = await seedProject();
      const read = await row<ProjectRecord>('projects', id);
      await deleteProject(id);
      await expect(updateProject(id, read, withStamp ? read.updated_at : undefined)).rejects.toThrow('この工事はもう登録されていません');
      expect(await count('SELECT id FROM projects WHERE id = $1', [id])).toBe(0);
    }
  });
});
