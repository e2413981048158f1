// The start-up routine against the real host: a fresh database matches the
// golden listing, a second start changes nothing, and a database of the first
// version is brought up to date with its rows kept.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, describe, expect, test } from 'vitest';
import { dataHomeOf, startTestHost, type TestHost } from '../../tests/host/testhost';
import type { SqlHandle, SqlInput } from '../host/sql';
import { getDb } from './connection';
import { todayIso } from './dates';
import { migrateSchema } from './schema';
import { schemaCounts, schemaListing } from './testing/schema_listing';
import { useHost, useSharedHost } from './testing/hosts';

const GOLDEN = readFileSync(join(__dirname, 'schema.golden.txt'), 'utf8');

const homes: string[] = [];
let running: TestHost[] = [];

function newHome(): string {
  const home = mkdtempSync(join(tmpdir(), 'calverond-schema-'));
  homes.push(home);
  return home;
}

function appDataOf(home: string): string {
  return join(dataHomeOf(home), 'com.obrivan.calverond');
}

/** A host on the given home; the home outlives the host, so a restart finds the same files. */
async function hostOn(home: string): Promise<TestHost> {
  const host = await startTestHost({ home });
  running.push(host);
  useHost(host);
  return host;
}

async function stop(host: TestHost): Promise<void> {
  await host.stop();
  running = running.filter((h) => h !== host);
}

afterEach(async () => {
  for (const host of running) await host.stop();
  running = [];
  for (const home of homes.splice(0)) rmSync(home, { recursive: true, force: true });
  useSharedHost();
});

afterAll(() => useSharedHost());

/** Passes everything through and notes each statement sent. */
function recording(db: SqlHandle, sent: string[]): SqlHandle {
  return {
    execute: (q: string, v?: readonly SqlInput[]) => (sent.push(q), db.execute(q, v)),
    select: <T>(q: string, v?: readonly SqlInput[]) => (sent.push(q), db.select<T>(q, v)),
  };
}

describe('a fresh database', () => {
  test('has the 23 tables, 5 indexes and the trigger of the golden listing; a second start alters nothing', async () => {
    const home = newHome();
    const host = await hostOn(home);
    const db = await getDb();
    expect(await schemaCounts(db)).toEqual({ tables: 23, indexes: 5, triggers: 1 });
    expect(await schemaListing(db)).toBe(GOLDEN);

    // The file is in write-ahead-log mode, as the host creates it.
    expect((await db.select<{ journal_mode: string }>('PRAGMA journal_mode'))[0].journal_mode).toBe('wal');

    // Running the migrations again on a complete database sends no ALTER at all.
    const sent: string[] = [];
    await migrateSchema(recording(db, sent));
    expect(sent.filter((s) => /^\s*ALTER/i.test(s))).toEqual([]);

    // A restart of the application on the same file: the same listing.
    await db.execute("INSERT INTO companies (company_name, representative) VALUES ('再起動建設', '')");
    await stop(host);
    await hostOn(home);
    const again = await getDb();
    expect(await schemaListing(again)).toBe(GOLDEN);
    expect(await again.select('SELECT company_name FROM companies')).toEqual([{ company_name: '再起動建設' }]);
  });
});

describe('a database of the first version', () => {
  test('gains every later column with its default, the merged insurance number and filled snapshots', async () => {
    const home = newHome();
    execFileSync('node', [join(__dirname, 'fixtures', 'old_database.mjs'), join(appDataOf(home), 'calverond.db')]);
    await hostOn(home);

    const db = await getDb();
    expect(await schemaCounts(db)).toEqual({ tables: 23, indexes: 5, triggers: 1 });
    // Same columns, declarations, keys and indexes as a new file; only the physical column order differs.
    const sortedGolden = await goldenSorted();
    expect(await schemaListing(db, { sortColumns: true })).toBe(sortedGolden);

    const company = (await db.select<Record<string, unknown>>('SELECT * FROM companies WHERE id = 1'))[0];
    expect(company).toMatchObject({
      insurance_number: '12345',
      labor_insurance_number: '',
      fiscal_month: '',
      is_own_company: 0,
      ccus_jigyousha_id: '',
      liability_insurance_expiry: '',
    });
    expect((await db.select('SELECT insurance_number, labor_insurance_number FROM companies WHERE id = 2'))[0]).toEqual({
      insurance_number: '999',
      labor_insurance_number: '123',
    });

    const worker = (await db.select<Record<string, unknown>>('SELECT * FROM workers WHERE id = 1'))[0];
    expect(worker).toMatchObject({ last_name: '古川', kentaikyo: 0, chutaikyo: 0, retired_at: '', insurance_exempt_reason: '', ccus_level: '' });
    const request = (await db.select<Record<string, unknown>>("SELECT * FROM submission_requests WHERE request_id = 'REQ-OLD'"))[0];
    expect(request).toMatchObject({ record_kind: 'request', foreign_json: '{"rounds":[]}' });
    const project = (await db.select<Record<string, unknown>>('SELECT * FROM projects WHERE id = 1'))[0];
    expect(project).toMatchObject({
      foreign_checklist_json: '[]',
      foreign_templates_json: '{"templates":[],"completed":[]}',
      public_works: null,
      new_housing: 0,
      doc_folder: '',
    });
    expect((await db.select('SELECT subject FROM request_items'))[0]).toEqual({ subject: '' });
    expect((await db.select('SELECT item_key FROM request_attachments'))[0]).toEqual({ item_key: '' });
    expect((await db.select('SELECT result_note FROM documents'))[0]).toEqual({ result_note: '' });
    const vehicle = (await db.select<Record<string, unknown>>('SELECT * FROM project_vehicles'))[0];
    expect(vehicle).toMatchObject({ company_id: null, vehicle_name: '', route: '' });

    // The NOT NULL columns added later refuse NULL like those of a new file.
    await expect(db.execute("UPDATE submission_requests SET record_kind = NULL WHERE request_id = 'REQ-OLD'")).rejects.toMatch(/NOT NULL/);

    // The assignment made before snapshots existed now has one, dated by this start, with the merged number.
    const pc = (
      await db.select<{ company_snapshot: string; specific_specialty_work: string }>('SELECT company_snapshot, specific_specialty_work FROM project_companies')
    )[0];
    expect(pc.specific_specialty_work).toBe('非該当');
    const snapshot = JSON.parse(pc.company_snapshot) as Record<string, unknown>;
    expect(Object.keys(snapshot)).toHaveLength(30);
    expect(snapshot).toMatchObject({ company_name: '旧式建設', insurance_number: '12345', labor_insurance_number: '', _recorded_at: todayIso() });
  });
});

async function goldenSorted(): Promise<string> {
  // The golden listing with each table's column lines sorted, as `sortColumns` lists them.
  const out: string[] = [];
  let block: string[] = [];
  const flush = () => {
    out.push(...block.filter((l) => l.startsWith('  column ')).sort(), ...block.filter((l) => !l.startsWith('  column ')));
    block = [];
  };
  for (const line of GOLDEN.trimEnd().split('\n')) {
    if (!line.startsWith('  ')) {
      flush();
      out.push(line);
    } else block.push(line);
  }
  flush();
  return `${out.join('\n')}\n`;
}

describe('opening', () => {
  test('a failed first open is forgotten: the next call runs the whole routine again', async () => {
    const home = newHome();
    const blocker = join(appDataOf(home), 'calverond.db');
    // A folder where the database file belongs: nothing can be opened or created there.
    mkdirSync(blocker, { recursive: true });
    await hostOn(home);
    const first = getDb();
    const concurrent = getDb();
    expect(concurrent).toBe(first);
    await expect(first).rejects.toBeTruthy();

    rmSync(blocker, { recursive: true });
    const db = await getDb();
    expect(await schemaCounts(db)).toEqual({ tables: 23, indexes: 5, triggers: 1 });
    expect(await getDb()).toBe(db);
  });
});
