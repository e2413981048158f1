// A restore reports every row it removes from the tables it keeps: also the
// rows that go because a row they point to went, in the same batch.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { SqlHandle } from '../../host/sql';
import { tableLabel } from './backup_tables';
import { dumpAllTables } from './dump';
import { restoreFromText } from './restore';
import { restoreResultMessage } from './restore_result';
import { startFreshHost, type FreshHost } from './testing/host';
import { seedVariedRows } from './testing/seed';

let fresh: FreshHost;
beforeAll(async () => {
  fresh = await startFreshHost();
});
afterAll(async () => {
  await fresh?.stop();
});

beforeEach(async () => {
  const db = await fresh.use();
  const tables = (await db.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")).map((r) => r.name);
  await db.execute(['PRAGMA foreign_keys = OFF', ...tables.map((t) => `DELETE FROM ${t}`), 'PRAGMA foreign_keys = ON'].join(';\n'));
  await seedVariedRows(db);
  await db.execute("DELETE FROM app_settings WHERE key = 'restore_in_progress'");
});

function backupOf(data: Record<string, unknown>): string {
  return JSON.stringify({ version: '1.1.0', exported_at: '2026-05-01T00:00:00.000Z', app: 'Calverond', data });
}

async function rowCounts(db: SqlHandle, tables: readonly string[]): Promise<Record<string, number>> {
  const out: Record<string, number> = {};
  for (const t of tables) out[t] = (await db.select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${t}`))[0].n;
  return out;
}

/** Restores `data` and checks that the removed rows counted per kept table are exactly the rows that went. */
async function restoreAndCompare(db: SqlHandle, data: Record<string, unknown>) {
  const kept = Object.keys(JSON.parse(await dumpAllTables()).data).filter((t) => !(t in data));
  const before = await rowCounts(db, kept);
  const result = await restoreFromText(backupOf(data));
  expect(result.errors).toEqual([]);
  expect(result.keptTables).toEqual(kept);
  const after = await rowCounts(db, kept);
  const went: Record<string, number> = {};
  for (const t of kept) if (before[t] !== after[t]) went[t] = before[t] - after[t];
  expect(result.orphansRemoved).toEqual(went);
  // The message names every table that lost rows, with its count.
  const details = restoreResultMessage(result).details.join('\n');
  for (const [t, n] of Object.entries(went)) expect(details).toContain(`${tableLabel(t)} ${n}件`);
  return result;
}

describe('rows removed from kept tables', () => {
  it('count a request together with its items, reminders and attachments', async () => {
    const db = await fresh.use();
    const backup = JSON.parse(await dumpAllTables()).data;
    // Added after the backup: a project with a request and its records.
    await db.execute(
      "INSERT INTO projects (id, project_name) VALUES (7, '後からの工事');\n" +
        "INSERT INTO submission_requests (request_id, project_id, company_id, request_json) VALUES ('req-7-1', 7, 1, '{}');\n" +
        "INSERT INTO request_items (request_id, item_key) VALUES ('req-7-1', 'a'), ('req-7-1', 'b');\n" +
        "INSERT INTO request_reminders (request_id, sent_on, item_count) VALUES ('req-7-1', '2026-05-02', 2);\n" +
        "INSERT INTO request_attachments (request_id, doc_key) VALUES ('req-7-1', 'x'), ('prime-7', 'y')",
    );
    // A backup of a version that knew no requests.
    for (const t of ['submission_requests', 'request_attachments', 'request_items', 'request_reminders']) delete backup[t];

    const result = await restoreAndCompare(db, backup);

    expect(result.orphansRemoved).toEqual({ submission_requests: 1, request_attachments: 2, request_items: 2, request_reminders: 1 });
    expect(await db.select('SELECT request_id FROM submission_requests')).toEqual([{ request_id: 'req-5-2' }]);
  });

  it("count a worker's qualifications, foreign-worker row and assignments when a company-only backup drops the company", async () => {
    const db = await fresh.use();
    await db.execute(
      "INSERT INTO qualifications (worker_id, qualification_name) VALUES (11, '足場の組立て等作業主任者');\n" +
        "INSERT INTO project_workers (project_id, worker_id, role_in_project) VALUES (5, 11, '作業員')",
    );
    const companies = JSON.parse(await dumpAllTables()).data.companies.filter((c: { id: number }) => c.id === 1);

    const result = await restoreAndCompare(db, { companies });

    expect(result.orphansRemoved).toMatchObject({
      workers: 1,
      qualifications: 1,
      foreign_worker_info: 1,
      project_workers: 1,
      submission_requests: 1,
      request_items: 1,
      request_reminders: 1,
    });
    expect(await db.select('SELECT id FROM workers')).toEqual([{ id: 10 }]);
    expect(await db.select('SELECT worker_id FROM qualifications')).toEqual([{ worker_id: 10 }]);
  });
});
