// Backups carry every finite double exactly, and a backup file that an editor
// re-saved with a byte-order mark can still be restored.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dumpAllTables, dumpData } from './dump';
import { importBackupFile } from './restore';
import { queueDialogAnswers, startFreshHost, type FreshHost } from './testing/host';
import { seedVariedRows, tableContents } from './testing/seed';

let fresh: FreshHost;
beforeAll(async () => {
  fresh = await startFreshHost();
});
afterAll(async () => {
  await fresh?.stop();
});

/** A double as a whole mantissa and a power of two: value = m × 2^e exactly. */
function parts(bits: bigint): { m: number; e: number; value: number } {
  const view = new DataView(new ArrayBuffer(8));
  view.setBigUint64(0, bits);
  const value = view.getFloat64(0);
  const biased = Number((bits >> 52n) & 0x7ffn);
  const fraction = Number(bits & 0xfffffffffffffn);
  const sign = bits >> 63n ? -1 : 1;
  return biased === 0 ? { m: sign * fraction, e: -1074, value } : { m: sign * (fraction + 2 ** 52), e: biased - 1075, value };
}

/** Deterministic 64-bit patterns of finite doubles, with the extremes added. */
function doubles(count: number): bigint[] {
  let x = 0x9e3779b97f4a7c15n;
  const out: bigint[] = [];
  const mask = (1n << 64n) - 1n;
  while (out.length < count) {
    x = (x * 6364136223846793005n + 1442695040888963407n) & mask;
    if (((x >> 52n) & 0x7ffn) !== 0x7ffn) out.push(x);
  }
  const extremes = [1.7976931348623157e308, -1.7976931348623157e308, 5e-324, 2.2250738585072014e-308, 1e100, 9.999999999999998e99, 1e200, 0.1 + 0.2];
  for (const v of extremes) {
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, v);
    out.push(view.getBigUint64(0));
  }
  return out;
}

describe('REAL values in a backup', () => {
  it('come back bit for bit, for random bit patterns over the whole range', async () => {
    const db = await fresh.use();
    const values = doubles(1500).map(parts);
    // Each value is built inside SQLite from its exact parts, so no decimal text stands between.
    for (let i = 0; i < values.length; i += 200) {
      const chunk = values.slice(i, i + 200);
      const groups = chunk.map((_, j) => `($${j * 4 + 1}, 'r', CAST($${j * 4 + 2} AS REAL) * pow(2.0, $${j * 4 + 3}) * pow(2.0, $${j * 4 + 4}))`);
      const params = chunk.flatMap((v, j) => [100000 + i + j, v.m, Math.trunc(v.e / 2), v.e - Math.trunc(v.e / 2)]);
      await db.execute(`INSERT INTO projects (id, project_name, contract_amount) VALUES ${groups.join(', ')}`, params);
    }
    const stored = await db.select<{ t: string }>('SELECT typeof(contract_amount) AS t FROM projects WHERE id >= 100000 GROUP BY t');
    expect(stored.map((r) => r.t)).toEqual(['real']);

    const dumped = new Map((await dumpData(db)).projects.map((r) => [r.id as number, r.contract_amount]));
    const wrong = values.filter((v, i) => !Object.is(dumped.get(100000 + i), v.value)).map((v) => v.value);
    expect(wrong).toEqual([]);
    // The backup text parses to the same numbers.
    const fromText = new Map(JSON.parse(await dumpAllTables()).data.projects.map((r: { id: number; contract_amount: number }) => [r.id, r.contract_amount]));
    expect(values.filter((v, i) => !Object.is(fromText.get(100000 + i), v.value))).toEqual([]);
  });
});

describe('a backup file with a byte-order mark', () => {
  it('is restored as the same file without it', async () => {
    const db = await fresh.use();
    await seedVariedRows(db);
    await db.execute("DELETE FROM app_settings WHERE key = 'restore_in_progress'");
    const before = await tableContents(db);
    const source = join(fresh.host.home, 'Documents', 'resaved.json');
    mkdirSync(join(fresh.host.home, 'Documents'), { recursive: true });
    writeFileSync(source, '\uFEFF' + (await dumpAllTables(true)));
    await db.execute("UPDATE companies SET company_name = '書き換えた'");

    await queueDialogAnswers(fresh.host, [source]);
    const result = await importBackupFile();

    expect(result?.errors).toEqual([]);
    expect(result?.success).toBe(true);
    expect(await tableContents(db)).toEqual(before);
  });

  it('is refused when there are two marks, and changes nothing', async () => {
    const db = await fresh.use();
    const before = await tableContents(db);
    const source = join(fresh.host.home, 'Documents', 'twice.json');
    writeFileSync(source, '\uFEFF\uFEFF' + (await dumpAllTables()));
    await queueDialogAnswers(fresh.host, [source]);
    const result = await importBackupFile();
    expect(result?.errors[0]).toMatch(/^バックアップのファイルを読めませんでした/);
    expect(await tableContents(db)).toEqual(before);
  });
});
