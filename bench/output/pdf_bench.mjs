// Roster and ledger made in Chromium through the test host's page hook:
// the first call of a fresh page (fonts fetched) and a warm call, with the
// JS heap sampled over CDP and the file size. Targets: warm under 2 s, first
// under 3 s, heap peak under 300 MB.
import { openPage, timed } from './page.mjs';
import { startHost } from '../../tests/journeys/host.mjs';

const host = await startHost();
const status = await host.invoke('get_eula_status');
await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
const cases = [
  ['roster, 100 workers', () => window.__calverondTest.output.makeRoster(100)],
  ['ledger, 30 companies', () => window.__calverondTest.output.makeLedger(30)],
];
let failed = false;
try {
  for (const [name, call] of cases) {
    const p = await openPage(host);
    try {
      const first = await timed(p, call);
      const warm = await timed(p, call);
      const line = (label, r, target) =>
        `${name.padEnd(22)} ${label.padEnd(6)} ${r.ms.toFixed(0).padStart(6)} ms (target < ${target} ms)  heap peak ${r.peakMb.toFixed(0)} MB (< 300)  ${r.pages} pages  ${r.mb.toFixed(1)} MB`;
      console.log(line('first', first, 3000));
      console.log(line('warm', warm, 2000));
      if (first.peakMb > 300 || warm.peakMb > 300) failed = true;
    } finally {
      await p.close();
    }
  }
} finally {
  await host.stop();
}
process.exit(failed ? 1 : 0);
