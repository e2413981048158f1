// The requests tab's boxes and the issued request agree: for every kind of
// checklist mark, on a legal (locked) and an optional document, the flag the
// card shows is the flag the stored request_json carries, read back from the
// database file by the sqlite3 shell.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { startFreshHost, type FreshHost } from '../data/backup/testing/host';
import { getDb } from '../data/connection';
import { saveRequest } from '../data/db_requests';
import { buildCompanyRequest, loadRequestProjectData, requesterFor, type RequestCompany } from '../exchange/request_workflow';
import { seedRequestProject, type RequestProject } from '../exchange/testing/request_project';
import { effectiveDocFlag, issueDocFlags } from './request_tab_model';

let h: FreshHost;
let p: RequestProject;
const TODAY = '2026-12-01';

beforeAll(async () => {
  h = await startFreshHost();
  p = await seedRequestProject();
});

afterAll(async () => {
  await h?.stop();
});

type Marks = { first?: boolean | null; all?: boolean | null; companyChoices?: Record<string, boolean | null> };

const MARKS: [string, (companyId: number) => Marks][] = [
  ['○ for the first tier', () => ({ first: true })],
  ['ー for the first tier', () => ({ first: false })],
  ['blank', () => ({ first: null, all: null })],
  ['未確定 (unreadable mark)', () => ({ first: null })],
  ['company chosen yes over ー', (id) => ({ first: false, companyChoices: { [String(id)]: true } })],
  ['company chosen no over ○', (id) => ({ first: true, companyChoices: { [String(id)]: false } })],
];

function storedRequestJson(requestId: string): { docs: { key: string; requested: boolean }[] } {
  const file = join(h.host.appData, 'calverond.db');
  const out = execFileSync('sqlite3', ['-json', file, `SELECT request_json FROM submission_requests WHERE request_id = '${requestId}'`], { encoding: 'utf8' });
  const rows = JSON.parse(out) as { request_json: string }[];
  return JSON.parse(rows[0].request_json) as { docs: { key: string; requested: boolean }[] };
}

describe('effective flags on the real host', () => {
  const cases = MARKS.flatMap(([name, marks]) =>
    [true, false].flatMap((locked) => [undefined, false].map((override) => [name, locked, override, marks] as const)),
  );

  test.each(cases)('%s, locked %s, clerk choice %s', async (_name, locked, override, marks) => {
    await h.use();
    const before = await loadRequestProjectData(p.projectId);
    const company: RequestCompany = before.determination.companies.find((c) => c.companyId === p.firstA)!;
    const doc = company.docs.find((d) => d.locked === locked);
    expect(doc, `a ${locked ? 'locked' : 'free'} document of the first-tier company`).toBeDefined();
    const row = { title: doc!.title, key: doc!.key, first: null, all: null, viewpoint: '', note: '', source: 'テスト', companyChoices: {}, ...marks(p.firstA) };
    const db = await getDb();
    await db.execute('UPDATE projects SET foreign_checklist_json = $1 WHERE id = $2', [JSON.stringify([row]), p.projectId]);
    const data = await loadRequestProjectData(p.projectId);
    const target = data.determination.companies.find((c) => c.companyId === p.firstA)!;
    const overrides = override === undefined ? {} : { [doc!.key]: override };
    const shown = effectiveDocFlag(
      target.docs.find((d) => d.key === doc!.key)!,
      data.foreignChecklist,
      target.tier,
      target.companyId,
      overrides[doc!.key],
    );
    expect(shown.byChecklist).toBe(true);
    if (locked) expect(shown.requested).toBe(true);
    // A row that says no switches off only a document the law does not require.
    if (!locked && _name.startsWith('ー')) expect(shown.requested).toBe(false);

    const request = await buildCompanyRequest({
      reqs: data,
      company: target,
      party: requesterFor(data),
      today: TODAY,
      dueDate: '2026-12-15',
      requestedOverride: issueDocFlags(target, data.foreignChecklist, overrides),
    });
    await saveRequest({
      requestId: request.request_id,
      projectId: p.projectId,
      companyId: p.firstA,
      dueDate: request.due_date,
      requestJson: JSON.stringify(request),
    });
    const issued = storedRequestJson(request.request_id).docs.find((d) => d.key === doc!.key);
    expect(issued?.requested).toBe(shown.requested);
  });
});
