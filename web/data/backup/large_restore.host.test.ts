// A backup of tens of thousands of values goes to the database as one batch.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dumpAllTables } from './dump';
import { restoreFromText } from './restore';
import { startFreshHost, type FreshHost } from './testing/host';
import { seedVariedRows } from './testing/seed';

describe('a large restore', () => {
  let source: FreshHost;
  beforeAll(async () => {
    source = await startFreshHost();
    await seedVariedRows(source.db);
    await source.db.execute("DELETE FROM app_settings WHERE key = 'restore_in_progress'");
  });
  afterAll(async () => {
    await source?.stop();
  });

  it('restores a backup of more rows than one statement may bind, in one call', async () => {
    const db = await source.use();
    const file = JSON.parse(await dumpAllTables());
    const template = file.data.companies[1];
    const extra = Array.from({ length: 1500 }, (_, i) => ({ ...template, id: 100 + i, company_name: `会社${i}` }));
    file.data.companies = [...file.data.companies, ...extra];
    const keysPerRow = Object.keys(template).length;
    expect(file.data.companies.length * keysPerRow).toBeGreaterThan(40000);
    const result = await restoreFromText(JSON.stringify(file));
    expect(result.errors).toEqual([]);
    expect(result.tables.companies).toBe(1502);
    expect(await db.select('SELECT COUNT(*) AS n FROM companies')).toEqual([{ n: 1502 }]);
  });
});
