// The five-document batch of the large site (100 workers, 30 companies: a prime
// and three tiers), the same batch for 300 workers over 30 companies, and a
// 200-company system diagram on A3 with split, made in Chromium through the
// test host's page hook. The sites are written through the data layer first
// (not timed); each case is timed on its first call in a fresh page (fonts
// fetched) and warm. Targets: batch under 4 s (300 workers: under 2 s warm),
// diagram under 3 s. For the 300-worker batch, one more warm run tells where
// its time goes, all from that one run: the batch, the same reads replayed
// through sqlite3 on the database file, and the PDF writes alone (each read
// answered from memory).
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { openPage, timed } from './page.mjs';
import { startHost } from '../../tests/journeys/host.mjs';

const host = await startHost();
const status = await host.invoke('get_eula_status');
await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
let failed = false;
try {
  const seeding = await openPage(host);
  let projectId;
  let bigProjectId;
  try {
    projectId = await seeding.page.evaluate(() => window.__calverondTest.output.seedLargeSite(100, 30));
    bigProjectId = await seeding.page.evaluate(() => window.__calverondTest.output.seedLargeSite(300, 30));
  } finally {
    await seeding.close();
  }
  const cases = [
    ['five-document batch, 100 workers / 30 companies', (id) => window.__calverondTest.output.makeSiteBatch(id), projectId, 4000],
    ['five-document batch, 300 workers / 30 companies', (id) => window.__calverondTest.output.makeSiteBatch(id), bigProjectId, 2000],
    ['system diagram, 200 companies, A3 split', (n) => window.__calverondTest.output.makeDiagram(n), 200, 3000],
  ];
  for (const [name, call, arg, target] of cases) {
    const p = await openPage(host);
    try {
      for (const label of ['first', 'warm']) {
        const r = await timed(p, [call, arg]);
        const parts = r.run.perDocument ? `  (${Object.entries(r.run.perDocument).map(([k, v]) => `${k} ${v}`).join(', ')})` : '';
        console.log(`${name.padEnd(48)} ${label.padEnd(6)} ${r.ms.toFixed(0).padStart(6)} ms (target < ${target} ms)  heap peak ${r.peakMb.toFixed(0)} MB  ${r.pages} pages  ${r.mb.toFixed(1)} MB${parts}`);
      }
    } finally {
      await p.close();
    }
  }
  const p = await openPage(host);
  try {
    await p.page.evaluate((id) => window.__calverondTest.output.makeSiteBatch(id), bigProjectId);
    const profile = await p.page.evaluate((id) => window.__calverondTest.output.profileSiteBatch(id), bigProjectId);
    if (!profile.ok) throw new Error(profile.error);
    const sqliteMs = replayThroughSqlite(join(host.appData, 'calverond.db'), profile.reads);
    const ms = (v) => `${v.toFixed(0)} ms`;
    console.log(
      `five-document batch, 300 workers / 30 companies, one warm run: batch ${ms(profile.batchMs)} (target < 2000 ms); ` +
        `its ${profile.reads.length} reads through sqlite3 ${ms(sqliteMs)}, through the host ${ms(profile.hostReadMs)} waited; ` +
        `PDF writes alone ${ms(profile.writesOnlyMs)} (${Object.entries(profile.writesPerDocumentMs).map(([k, v]) => `${k} ${ms(v)}`).join(', ')}); batch / (sqlite3 reads + PDF writes) ${(profile.batchMs / (sqliteMs + profile.writesOnlyMs)).toFixed(2)}`,
    );
  } finally {
    await p.close();
  }
} catch (e) {
  console.error(e);
  failed = true;
} finally {
  await host.stop();
}
process.exit(failed ? 1 : 0);

/** The statements run one after another on the database file by Python's sqlite3 module, their rows fetched; milliseconds. */
function replayThroughSqlite(dbPath, reads) {
  const script = `import sqlite3, sys, json, time
reads = json.load(sys.stdin)
c = sqlite3.connect(sys.argv[1])
start = time.perf_counter()
for r in reads:
    c.execute(r['query'], {str(i + 1): v for i, v in enumerate(r['values'])}).fetchall()
print((time.perf_counter() - start) * 1000)`;
  return Number(execFileSync('/usr/bin/python3', ['-c', script, dbPath], { input: JSON.stringify(reads), encoding: 'utf8' }).trim());
}
