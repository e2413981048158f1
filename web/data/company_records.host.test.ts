// The project's company records through the real host: damaged snapshots and
// the replacement of a record by the current company data.
import { beforeAll, describe, expect, test } from 'vitest';
import { getDb } from './connection';
import { companyRecordRow, getCompanyRecordSources, refreshCompanyRecord } from './company_records';
import { updateCompany } from './db_companies';
import { assignCompanyToProject, getCompanyRemovalImpact, getProjectCompanies } from './db_projects';
import { todayIso } from './dates';
import type { CompanyRecord } from './records';
import { row, seedCompany, seedProject } from './testing/seed';
import { useSharedHost } from './testing/hosts';

beforeAll(() => useSharedHost());

async function setSnapshot(project: number, company: number, text: string | null): Promise<void> {
  await (await getDb()).execute('UPDATE project_companies SET company_snapshot = $1 WHERE project_id = $2 AND company_id = $3', [text, project, company]);
}

describe('damaged snapshots', () => {
  test.each([
    ['malformed text', '{"company_name": "途中で'],
    ['a JSON list', '[{"company_name":"リストの名前"}]'],
    ['a JSON text', '"記録"'],
  ])('%s reads the live company everywhere and counts as no record', async (_, snapshot) => {
    const project = await seedProject();
    const parent = await seedCompany();
    const company = await seedCompany({ address: '本町1', license_number: '第123号' });
    const live = await row<CompanyRecord>('companies', company);
    await assignCompanyToProject(project, parent, '元請');
    await assignCompanyToProject(project, company, '1次', parent);
    await setSnapshot(project, company, snapshot);
    await setSnapshot(project, parent, snapshot);

    const listed = await getProjectCompanies(project);
    expect(listed.find((r) => r.company_id === company)).toMatchObject({ company_name: live.company_name, address: '本町1', license_number: '第123号' });
    // The children's names of the removal question go through the snapshot as well.
    expect((await getCompanyRemovalImpact(project, parent)).children).toEqual([live.company_name]);

    const sources = await getCompanyRecordSources(project);
    const mine = companyRecordRow(sources.find((s) => s.company_id === company)!);
    expect(mine).toMatchObject({ state: 'none', name: live.company_name, differences: [] });
  });
});

describe('refreshCompanyRecord', () => {
  test("replaces the record by the current data with today's date; differences disappear", async () => {
    const project = await seedProject();
    const company = await seedCompany({ address: '旧町1' });
    await assignCompanyToProject(project, company, '元請');
    const stored = await row<CompanyRecord>('companies', company);
    await updateCompany(company, { ...stored, address: '新町2' });

    const before = companyRecordRow((await getCompanyRecordSources(project))[0]);
    expect(before.differences).toEqual([{ column: 'address', label: '住所', recorded: '旧町1', current: '新町2' }]);
    expect((await getProjectCompanies(project))[0].address).toBe('旧町1');

    expect(await refreshCompanyRecord(project, company)).toBe(true);
    const after = companyRecordRow((await getCompanyRecordSources(project))[0]);
    expect(after).toMatchObject({ state: 'dated', recordedAt: todayIso(), differences: [] });
    expect((await getProjectCompanies(project))[0].address).toBe('新町2');
  });

  test('answers false for a company that is not on the project', async () => {
    const project = await seedProject();
    const company = await seedCompany();
    expect(await refreshCompanyRecord(project, company)).toBe(false);
  });
});
