// The five-document batch of the large site (100 workers, 30 companies: a prime
// and three tiers), the same batch for 300 workers over 30 companies, and a
// 200-company system diagram on A3 with split, made in Chromium through the
// test host's page hook. The sites are written through the data layer first
// (not timed); each case is timed on its first call in a fresh page (fonts
// fetched) and warm. Targets: batch under 4 s (300 workers: under 2 s warm),
// diagram under 3 s.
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
} catch (e) {
  console.error(e);
  failed = true;
} finally {
  await host.stop();
}
process.exit(failed ? 1 : 0);
