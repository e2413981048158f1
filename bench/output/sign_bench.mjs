// Site signs in Chromium through the test host: an A4 sign and the A3 works
// notice against their floor (an empty page with the same two faces embedded
// and saved), first and warm; and the JS heap with ten sign editors open in
// the signs panel. Targets: within 1.5× of the floor and under 1 s warm; heap
// under 300 MB above idle.
import { openPage, timed } from './page.mjs';
import { startHost } from '../../tests/journeys/host.mjs';

const host = await startHost();
const status = await host.invoke('get_eula_status');
await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
let failed = false;
try {
  for (const [name, templateId, paper, orientation] of [
    ['A4 sign (立入禁止)', 'no_entry', 'A4', 'landscape'],
    ['A3 works notice', 'construction_notice', 'A3', 'landscape'],
  ]) {
    const p = await openPage(host);
    try {
      const floorFirst = await timed(p, [(a) => window.__calverondTest.output.makeSignFloor(a[0], a[1]), [paper, orientation]]);
      const floor = await timed(p, [(a) => window.__calverondTest.output.makeSignFloor(a[0], a[1]), [paper, orientation]]);
      const first = await timed(p, [(id) => window.__calverondTest.output.makeSign(id), templateId]);
      const warm = await timed(p, [(id) => window.__calverondTest.output.makeSign(id), templateId]);
      const ratio = warm.ms / floor.ms;
      console.log(
        `${name.padEnd(20)} floor first ${floorFirst.ms.toFixed(0)} ms, warm ${floor.ms.toFixed(0)} ms | sign first ${first.ms.toFixed(0)} ms, warm ${warm.ms.toFixed(0)} ms (< 1000) | warm / floor ${ratio.toFixed(2)} (< 1.5) | ${warm.mb.toFixed(1)} MB`,
      );
      if (warm.ms > 1000 || ratio > 1.5) failed = true;
    } finally {
      await p.close();
    }
  }

  const p = await openPage(host);
  try {
    await host.invoke('plugin:sql|load', { db: 'sqlite:calverond.db' });
    const [, projectId] = await host.invoke('plugin:sql|execute', {
      db: 'sqlite:calverond.db',
      query: "INSERT INTO projects (project_name, status) VALUES ('ベンチ工事', 'active')",
      values: [],
    });
    const heap = async () => {
      await p.cdp.send('HeapProfiler.collectGarbage').catch(() => undefined);
      return (await p.cdp.send('Runtime.getHeapUsage')).usedSize / 2 ** 20;
    };
    await p.page.evaluate((id) => window.__calverondTest.output.mountPanel('signs', id), projectId);
    await p.page.locator('[data-card]').first().waitFor();
    const idle = await heap();
    const cards = await p.page.locator('[data-card^="sign:"]').evaluateAll((els) => els.slice(0, 10).map((e) => e.getAttribute('data-card')));
    for (const id of cards) {
      await p.page.locator(`[data-card="${id}"]`).click();
      await p.page.locator('[data-output-editor]:visible [data-editor-heading]').waitFor();
      await p.page.getByRole('button', { name: '← 一覧へ戻る（編集内容は残ります）' }).locator('visible=true').click();
    }
    const open = await heap();
    console.log(`ten sign editors open: heap ${open.toFixed(0)} MB, ${(open - idle).toFixed(0)} MB above idle (< 300)`);
    if (open - idle > 300) failed = true;
  } finally {
    await p.close();
  }
} finally {
  await host.stop();
}
process.exit(failed ? 1 : 0);
