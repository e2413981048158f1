// The request data of a project whose stored checklist record cannot be read,
// on a real test host: the strict load refuses, the showing load keeps every
// company row with the reader's text, no request can be built from it, and the
// record itself is left as it was (read back by sqlite3 from the database file).
// Likewise for an unreadable prime-form record.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { beforeAll, describe, expect, inject, test } from 'vitest';
import { getDb } from '../data/connection';
import { useSharedHost } from '../data/testing/hosts';
import { uniqueName } from '../data/testing/seed';
import { issueDocFlags } from './request_tab_model';
import { CHECKLIST_UNREADABLE } from '../exchange/external_checklist';
import { buildCompanyRequest, loadRequestProjectData, requesterFor } from '../exchange/request_workflow';
import { WRITE_STATE_UNREADABLE } from '../exchange/write_state';
import { saveRequest } from '../data/db_requests';
import { recheckReturn } from './request_returns';

const host = inject('host');
beforeAll(() => useSharedHost());

function sqlite(query: string): string {
  return execFileSync('sqlite3', ['-readonly', join(host.appData, 'calverond.db'), query], { encoding: 'utf8' }).trim();
}

async function seed(checklistJson: string): Promise<{ projectId: number; subId: number }> {
  const db = await getDb();
  const projectId = (
    await db.execute("INSERT INTO projects (project_name, status, public_works, foreign_checklist_json) VALUES ($1, 'active', 0, $2)", [
      uniqueName('チェック表破損工事'),
      checklistJson,
    ])
  ).lastInsertId;
  const company = async (name: string) =>
    (await db.execute("INSERT INTO companies (company_name, representative) VALUES ($1, '代表 太郎')", [uniqueName(name)])).lastInsertId;
  const primeId = await company('元請建設');
  const subId = await company('一次工業');
  await db.execute("INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [projectId, primeId]);
  await db.execute("INSERT INTO project_companies (project_id, company_id, role, parent_company_id) VALUES ($1, $2, '1次', $3)", [projectId, subId, primeId]);
  return { projectId, subId };
}

describe.each([
  ['cut-off JSON', '[{"title": "作業員名簿", "key": "worker_roster"'],
  ['an object instead of a list', '{"title": "作業員名簿"}'],
  ['a bare string', '"作業員名簿"'],
])('a checklist record holding %s', (_label, stored) => {
  test('refuses the strict load, shows the rows with the reader text, builds nothing and keeps the record', async () => {
    const { projectId, subId } = await seed(stored);

    await expect(loadRequestProjectData(projectId)).rejects.toThrow(CHECKLIST_UNREADABLE);

    const data = await loadRequestProjectData(projectId, { unreadableChecklist: 'report' });
    expect(data.foreignChecklistError).toBe(CHECKLIST_UNREADABLE);
    expect(data.foreignChecklist).toEqual([]);
    const sub = data.determination.companies.find((c) => c.companyId === subId);
    expect(sub?.tier).toBe(1);
    // Without the checklist every locked legal document stays asked for, whatever the clerk ticked off.
    const locked = sub!.docs.filter((d) => d.locked);
    expect(locked.length).toBeGreaterThan(0);
    const off = Object.fromEntries(sub!.docs.map((d) => [d.key, false]));
    const flags = issueDocFlags(sub!, data.foreignChecklist, off);
    for (const d of locked) expect(flags[d.key], d.key).toBe(true);

    await expect(buildCompanyRequest({ reqs: data, company: sub!, party: requesterFor(data), today: '2026-05-01' })).rejects.toThrow(CHECKLIST_UNREADABLE);
    expect(sqlite(`SELECT foreign_checklist_json FROM projects WHERE id = ${projectId}`)).toBe(stored);
    expect(sqlite(`SELECT count(*) FROM submission_requests WHERE project_id = ${projectId}`)).toBe('0');
  });
});

test('a readable or empty checklist record loads as before, without an error text', async () => {
  for (const stored of ['', '[]']) {
    const { projectId } = await seed(stored);
    const data = await loadRequestProjectData(projectId, { unreadableChecklist: 'report' });
    expect(data.foreignChecklistError).toBeUndefined();
    expect(data.foreignChecklist).toEqual([]);
  }
});

test('a prime-form record that cannot be read stops only what needs it: the tab loads, returns are checked, no request is built', async () => {
  const { projectId, subId } = await seed('');
  const broken = '{"templates": [';
  const db = await getDb();
  const data0 = await loadRequestProjectData(projectId, { unreadableChecklist: 'report' });
  const sub0 = data0.determination.companies.find((c) => c.companyId === subId)!;
  const request = await buildCompanyRequest({ reqs: data0, company: sub0, party: requesterFor(data0), today: '2026-05-01', dueDate: '2026-05-20' });
  await saveRequest({ requestId: request.request_id, projectId, companyId: subId, dueDate: request.due_date, requestJson: JSON.stringify(request) });
  await db.execute('UPDATE projects SET foreign_templates_json = $1 WHERE id = $2', [broken, projectId]);

  await expect(loadRequestProjectData(projectId)).rejects.toThrow(WRITE_STATE_UNREADABLE);
  const data = await loadRequestProjectData(projectId, { unreadableChecklist: 'report' });
  expect(data.foreignBasesError).toBe(WRITE_STATE_UNREADABLE);
  expect(data.foreignBases).toEqual([]);
  expect(data.determination.companies.map((c) => c.companyId)).toContain(subId);
  // The request's items and its check still come.
  const row = data.requests.get(subId)!;
  const rechecked = await recheckReturn(projectId, row);
  expect(rechecked.check.items.length).toBeGreaterThan(0);
  const sub = data.determination.companies.find((c) => c.companyId === subId)!;
  await expect(buildCompanyRequest({ reqs: data, company: sub, party: requesterFor(data), today: '2026-05-01' })).rejects.toThrow(WRITE_STATE_UNREADABLE);
  expect(sqlite(`SELECT foreign_templates_json FROM projects WHERE id = ${projectId}`)).toBe(broken);
});
