// Request letter, checklist, weekly summary and entry notice made in Chromium
// through the test host's page hook: the first call of a fresh page (fonts
// fetched) and a warm call, with the JS heap sampled over CDP. Targets: warm
// under 1.5 s (checklist under 3 s), first under 3 s, heap peak under 300 MB.
import { openPage, timed } from './page.mjs';
import { startHost } from '../../tests/journeys/host.mjs';

const host = await startHost();
const status = await host.invoke('get_eula_status');
await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
const cases = [
  ['letter, 24 + 5 docs', () => window.__calverondTest.output.makeRequestLetter(24, 5), 1500],
  ['checklist, 600 items', () => window.__calverondTest.output.makeRequestChecklist(600, 'request'), 3000],
  ['weekly, 500/200/100', () => window.__calverondTest.output.makeWeeklySummary(500, 200, 100), 1500],
  ['entry notice, 100', () => window.__calverondTest.output.makeEntryNotice(100), 1500],
];
let failed = false;
try {
  for (const [name, call, warmTarget] of cases) {
    const p = await openPage(host);
    try {
      const first = await timed(p, call);
      const warm = await timed(p, call);
      const line = (label, r, target) =>
        `${name.padEnd(22)} ${label.padEnd(6)} ${r.ms.toFixed(0).padStart(6)} ms (target < ${target} ms)  heap peak ${r.peakMb.toFixed(0)} MB (< 300)  ${r.pages} pages  ${r.mb.toFixed(1)} MB`;
      console.log(line('first', first, 3000));
      console.log(line('warm', warm, warmTarget));
      if (first.peakMb > 300 || warm.peakMb > 300) failed = true;
    } finally {
      await p.close();
    }
  }
} finally {
  await host.stop();
}
process.exit(failed ? 1 : 0);
