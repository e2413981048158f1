// A backup carries every table unchanged into an empty database, and the dump
// is one snapshot even while another screen writes.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BACKUP_TABLE_NAMES } from './backup_tables';
import { dumpAllTables } from './dump';
import { restoreFromText } from './restore';
import { startFreshHost, type FreshHost } from './testing/host';
import { seedVariedRows, tableContents } from './testing/seed';

describe('backup and restore round trip', () => {
  let source: FreshHost;
  let target: FreshHost;
  beforeAll(async () => {
    source = await startFreshHost();
    target = await startFreshHost();
  });
  afterAll(async () => {
    await source?.stop();
    await target?.stop();
  });

  it('restores every table of a varied database into an empty one, equal row for row', async () => {
    const db = await source.use();
    await seedVariedRows(db);
    const before = await tableContents(db);
    const moment = new Date('2026-05-01T05:30:15.123Z');
    const compact = await dumpAllTables(false, { now: () => moment });
    const pretty = await dumpAllTables(true, { now: () => moment });

    expect(compact).not.toMatch(/\n/);
    expect(pretty.split('\n')[1]).toBe('  "version": "1.1.0",');
    expect(JSON.parse(pretty)).toEqual(JSON.parse(compact));
    const file = JSON.parse(compact);
    expect(Object.keys(file)).toEqual(['version', 'exported_at', 'app', 'data']);
    expect(file).toMatchObject({ version: '1.1.0', exported_at: '2026-05-01T05:30:15.123Z', app: 'Calverond' });
    expect(Object.keys(file.data)).toEqual(BACKUP_TABLE_NAMES);
    // The restore flag set in the source is never part of a backup.
    expect(file.data.app_settings.map((r: { key: string }) => r.key)).toEqual(['form.standard', 'law.max_serial']);
    // Values as a plain select answers them, columns in declaration order.
    expect(file.data.projects[0].contract_amount).toBe(0.1 + 0.2);
    expect(file.data.companies[1].postal_code).toBe('007');
    expect(Object.keys(file.data.companies[0])).toEqual(Object.keys(before.companies[0] as object));
    expect(file.data).toEqual({ ...before, app_settings: before.app_settings.filter((r) => (r as { key: string }).key !== 'restore_in_progress') });

    const tdb = await target.use();
    // An empty database: every table present and empty, the flag left out even while set.
    await tdb.execute("INSERT INTO app_settings (key, value) VALUES ('restore_in_progress', '2026-05-01 09:00')");
    const empty = JSON.parse(await dumpAllTables()).data;
    expect(empty).toEqual(Object.fromEntries(BACKUP_TABLE_NAMES.map((t) => [t, []])));
    const result = await restoreFromText(compact);
    expect(result).toMatchObject({ success: true, errors: [], keptTables: [], orphansRemoved: {} });
    expect(result.tables).toEqual(Object.fromEntries(BACKUP_TABLE_NAMES.map((t) => [t, file.data[t].length]).filter(([, n]) => n > 0)));
    const after = await tableContents(tdb);
    expect(after).toEqual({ ...before, app_settings: file.data.app_settings });
  });

  it('carries a table wider than one SQL function call takes', async () => {
    const db = await source.use();
    const extra = Array.from({ length: 120 }, (_, i) => `extra_${i}`);
    for (const c of extra) await db.execute(`ALTER TABLE custom_docs ADD COLUMN ${c} TEXT`);
    await db.execute('DELETE FROM custom_docs');
    await db.execute(
      `INSERT INTO custom_docs (id, title, ${extra.join(', ')}) VALUES (40, 'wide', ${extra.map((_, i) => `$${i + 1}`).join(', ')})`,
      extra.map((c, i) => (i % 3 === 0 ? null : `${c}-値`)),
    );
    const rows = JSON.parse(await dumpAllTables()).data.custom_docs;
    expect(rows).toEqual(await db.select('SELECT * FROM custom_docs'));
    expect(Object.keys(rows[0])).toHaveLength(9 + 120);
  });

  it('never dumps children without their parents while another connection writes', async () => {
    const db = await source.use();
    await db.execute('DELETE FROM workers WHERE id >= 1000');
    let writing = true;
    const writer = (async () => {
      for (let n = 0; writing; n++) {
        const cid = 1000 + n;
        // Each pair arrives together; a dump that read the tables one by one could see the worker alone.
        await db.execute(
          'BEGIN IMMEDIATE;\n' +
            "INSERT INTO companies (id, company_name, representative) VALUES ($1, 'c', 'r');\n" +
            "INSERT INTO workers (id, company_id, last_name, first_name, birth_date) VALUES ($1, $1, 'w', 'w', '2000-01-01');\n" +
            'COMMIT',
          [cid],
        );
        if (n % 10 === 9) await db.execute('DELETE FROM workers WHERE id >= 1000; DELETE FROM companies WHERE id >= 1000');
      }
    })();
    try {
      for (let i = 0; i < 15; i++) {
        const data = JSON.parse(await dumpAllTables()).data;
        const companies = new Set(data.companies.map((c: { id: number }) => c.id));
        const orphans = data.workers.filter((w: { company_id: number }) => !companies.has(w.company_id));
        expect(orphans).toEqual([]);
      }
    } finally {
      writing = false;
      await writer;
    }
  });
});
