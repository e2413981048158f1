// The submission page's import: the backup first, then the merge under the
// exclusive lock, against the real host's database.
import { beforeAll, describe, expect, test } from 'vitest';
import { runExclusive, subscribeBusy, getBusyLabel } from '../core/exclusive';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { listBackups } from '../data/backup';
import { count, seedProject, uniqueName } from '../data/testing/seed';
import { useSharedHost } from '../data/testing/hosts';
import { buildSubmissionPackage } from './package';
import { importSubmissionPackage } from './package_db';

beforeAll(() => useSharedHost());

const importBackups = async () => (await listBackups()).filter((b) => b.kind.includes('import')).length;

function pkgNamed(name: string) {
  return buildSubmissionPackage({
    company: { company_name: name },
    workers: [{ worker: { last_name: '山田', first_name: '太郎', birth_date: '1980-05-15' } }],
    createdAt: '2026-04-01T00:00:00.000Z',
  });
}

describe('importing under the exclusive lock', () => {
  test.each([false, true])('saves the import backup first and merges under the lock (overwrite %s)', async (overwrite) => {
    const name = uniqueName('提出会社');
    const projectId = await seedProject();
    const before = await importBackups();
    const labels: (string | null)[] = [];
    const stop = subscribeBusy(() => labels.push(getBusyLabel()));
    try {
      const r = await importSubmissionPackage(
        pkgNamed(name),
        { updateExistingCompany: overwrite, assignToProjectId: projectId, assignRole: '2次' },
        { exclusive: true },
      );
      expect(r).toMatchObject({ companyCreated: true, workersAdded: 1, assignedCompany: true });
    } finally {
      stop();
    }
    expect(await importBackups()).toBe(before + 1);
    expect(labels).toEqual([EXCLUSIVE_LABELS.submissionImport, null]);
    expect(
      await count("SELECT 1 FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE c.company_name = $1 AND pc.role = '2次'", [name]),
    ).toBe(1);
  });

  test('refused during another exclusive operation: no backup, nothing merged, the lock names the other', async () => {
    const name = uniqueName('待たされる会社');
    const before = await importBackups();
    let release = () => {};
    const other = runExclusive(EXCLUSIVE_LABELS.restore, () => new Promise<void>((r) => (release = r)));
    try {
      await expect(importSubmissionPackage(pkgNamed(name), { updateExistingCompany: false }, { exclusive: true })).rejects.toThrow(
        '「データの復元」の最中です。終わってからもう一度操作してください。',
      );
    } finally {
      release();
      await other;
    }
    expect(await importBackups()).toBe(before);
    expect(await count('SELECT 1 FROM companies WHERE company_name = $1', [name])).toBe(0);
  });
});
