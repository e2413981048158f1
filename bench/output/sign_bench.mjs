// Site signs in Chromium through the test host: an A4 sign and the A3 works
// notice against their floor (an empty page with the same two faces embedded
// and saved), first and warm; and the JS heap with ten sign editors open in
// the signs panel; the signs tab opened until every card in view shows its
// sample; and a keystroke in a sign editor until its live preview is drawn
// again. Targets: within 1.5× of the floor and under 1 s warm; heap under
// 300 MB above idle; samples under 15 s; keystroke under 2 s warm.
import { loadavg } from 'node:os';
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

  // Opening the signs tab on the project page until every card in view shows its sample, then the
  // time from a keystroke in a sign editor until its live preview is drawn again.
  const q = await openPage(host);
  try {
    const page = q.page;
    await page.setViewportSize({ width: 1200, height: 800 });
    await host.invoke('plugin:sql|load', { db: 'sqlite:calverond.db' });
    await host.invoke('plugin:sql|execute', {
      db: 'sqlite:calverond.db',
      query: "INSERT INTO projects (project_name, status) VALUES ('看板ベンチ工事', 'active')",
      values: [],
    });
    await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '工事', exact: true }).click();
    await page.getByRole('button', { name: '看板ベンチ工事', exact: true }).click();
    await page.getByRole('heading', { name: '看板ベンチ工事', level: 1 }).waitFor();
    const start = performance.now();
    await page.getByRole('tab', { name: '掲示物・看板' }).click();
    await page.locator('#project-panel-signs [data-card]').first().waitFor();
    await page.waitForFunction(
      () => {
        const inView = [...document.querySelectorAll('#project-panel-signs [data-sample-thumbnail]')].filter((el) => {
          const r = el.getBoundingClientRect();
          return r.bottom > 0 && r.top < window.innerHeight && r.width > 0;
        });
        return inView.length > 0 && inView.every((el) => el.querySelector('img') !== null || /作れませんでした/.test(el.textContent ?? ''));
      },
      null,
      { timeout: 120000, polling: 100 },
    );
    const cardsMs = performance.now() - start;
    const shownCards = await page.evaluate(
      () =>
        [...document.querySelectorAll('#project-panel-signs [data-sample-thumbnail]')].filter((el) => {
          const r = el.getBoundingClientRect();
          return r.bottom > 0 && r.top < window.innerHeight && r.width > 0;
        }).length,
    );
    console.log(
      `signs tab opened until every card in view shows its sample (${shownCards} cards): ${cardsMs.toFixed(0)} ms (< 15000) | load ${loadavg()[0].toFixed(1)}`,
    );
    if (cardsMs > 15000) failed = true;

    await page.locator('#project-panel-signs [data-card="sign:no_entry"]').click();
    const editor = page.locator('[data-sign-editor="no_entry"]');
    const title = editor.getByLabel('大見出し');
    const canvas = editor.locator('[data-live-pdf-preview] canvas');
    await canvas.waitFor({ timeout: 120000 });
    const keystroke = async (ch) => {
      await page.evaluate(() => {
        window.__previewBefore = document.querySelector('[data-sign-editor="no_entry"] [data-live-pdf-preview] canvas');
      });
      await title.focus();
      await page.keyboard.press('End');
      const t0 = performance.now();
      await page.keyboard.type(ch);
      await page.waitForFunction(
        () => {
          const now = document.querySelector('[data-sign-editor="no_entry"] [data-live-pdf-preview] canvas');
          return now !== null && now !== window.__previewBefore;
        },
        null,
        { timeout: 60000, polling: 'raf' },
      );
      return performance.now() - t0;
    };
    const firstKey = await keystroke('A');
    const warmKeys = [await keystroke('B'), await keystroke('C'), await keystroke('D')];
    const warmKey = Math.min(...warmKeys);
    console.log(
      `keystroke to redrawn live preview: first ${firstKey.toFixed(0)} ms, warm ${warmKey.toFixed(0)} ms (best of 3; worst ${Math.max(...warmKeys).toFixed(0)} ms) (< 2000) | load ${loadavg()[0].toFixed(1)}`,
    );
    if (warmKey > 2000) failed = true;
  } finally {
    await q.close();
  }
} finally {
  await host.stop();
}
process.exit(failed ? 1 : 0);
