// The backup text assembled from the select answer's bytes is the text the
// parsing way writes, byte for byte, on a database holding the values whose
// written forms differ between the host and JSON.stringify; and the copy the
// store saves from those bytes holds exactly that text.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { saveBackupNow } from './backup';
import { BACKUP_APP_NAME, BACKUP_FORMAT_VERSION, BACKUP_TABLE_NAMES } from './backup_tables';
import { buildDumpSql, dumpAllTables, dumpBackupBytes, dumpData } from './dump';
import { backupTextFromAnswer } from './dump_text';
import { backupRead } from './backup_store';
import { startFreshHost, type FreshHost } from './testing/host';
import { LONG_TEXT, seedVariedRows } from './testing/seed';

let fresh: FreshHost;
beforeAll(async () => {
  fresh = await startFreshHost();
});
afterAll(async () => {
  await fresh?.stop();
});

const MOMENT = new Date('2026-05-01T05:30:15.123Z');

/** The file as the parsing way writes it: the rows parsed, then the whole object through JSON.stringify. */
async function parsedWay(exportedAt: string): Promise<string> {
  const data = await dumpData(fresh.db);
  return JSON.stringify({ version: BACKUP_FORMAT_VERSION, exported_at: exportedAt, app: BACKUP_APP_NAME, data });
}

describe('the backup text written from the answer bytes', () => {
  it('is byte for byte the parsed rows written again, for reals, long integers, blobs, escapes and bad UTF-8', async () => {
    const db = fresh.db;
    await seedVariedRows(db);
    // Reals the host writes as 1.0, 1e+20, -0.0 …; integers past 2^53; a blob; text that is not UTF-8.
    const reals = [1, 1e20, 1e21, -0, 5e-324, 1.7976931348623157e308, 1e-7, 123456.789, 2 ** 53 + 2, -2.5e-300, 0.1 + 0.2];
    for (const [i, v] of reals.entries()) {
      await db.execute('INSERT INTO projects (id, project_name, contract_amount) VALUES ($1, $2, CAST($3 AS REAL))', [900 + i, `r${i}`, v]);
    }
    await db.execute("INSERT INTO projects (id, project_name, contract_amount) VALUES (950, 'neg zero', -0.0), (951, 'inf', 1e999)");
    await db.execute(
      'INSERT INTO companies (id, company_name, representative, fax, address, phone) VALUES ' +
        "(9007199254740993, 'big', 'r', NULL, CAST(x'41ff42e381' AS TEXT), X'00ff10'), " +
        "(-9223372036854775808, $1, 'r', 9223372036854775807, 'tab\tnl\nnul' || char(0) || 'x' || char(127), char(8232))",
      [`"引用"\\${LONG_TEXT}`],
    );
    const stored = await db.select<{ t: string }>('SELECT typeof(contract_amount) AS t FROM projects WHERE id >= 900 GROUP BY t');
    // SQLite keeps 1e999 as an infinite real, which the answer carries as null.
    expect(stored.map((r) => r.t)).toEqual(['real']);

    // The byte pass vouches for this answer itself (the parsing way is not what is compared here).
    const header = { version: BACKUP_FORMAT_VERSION, exported_at: MOMENT.toISOString(), app: BACKUP_APP_NAME };
    expect(backupTextFromAnswer(await db.selectAnswer(buildDumpSql()), header, BACKUP_TABLE_NAMES)).not.toBeNull();
    const text = await dumpAllTables(false, { now: () => MOMENT });
    expect(text).toBe(await parsedWay(MOMENT.toISOString()));
    expect(await dumpBackupBytes({ now: () => MOMENT })).toEqual(new TextEncoder().encode(text));
    // Every form that differs is in it, so the pass above had something to rewrite.
    expect(text).toContain('"contract_amount":100000000000000000000,');
    expect(text).toContain('"contract_amount":1e+21,');
    expect(text).toContain('"id":9007199254740992,');
    expect(text).toContain('"address":"A\uFFFDB\uFFFD"');
    expect(JSON.parse(await dumpAllTables(true, { now: () => MOMENT }))).toEqual(JSON.parse(text));

    const name = await saveBackupNow('delete-worker');
    const saved = readFileSync(join(fresh.host.appData, 'backups', name), 'utf8');
    const exportedAt = JSON.parse(saved).exported_at as string;
    expect(saved).toBe(await parsedWay(exportedAt));
    expect(await backupRead(name)).toBe(saved);
  });
});
