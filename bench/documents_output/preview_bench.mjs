// From "見る" to the roster's first page drawn in the preview modal, in
// Chromium through the test host, on the large site with 300 workers over 30
// companies. The click and the first page's canvas are both seen inside the
// page, so the figure is generation plus drawing, without the driver's
// round trips. The first opening is cold (fonts fetched, pdf.js started);
// the rest are warm. Target: under 3 s warm. A figure, not an assertion.
import { loadavg } from 'node:os';
import { openPage } from '../output/page.mjs';
import { startHost } from '../../tests/journeys/host.mjs';

const host = await startHost();
const status = await host.invoke('get_eula_status');
await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
let failed = false;
try {
  const p = await openPage(host);
  try {
    const { page } = p;
    await page.setViewportSize({ width: 1200, height: 800 });
    const projectId = await page.evaluate(() => window.__calverondTest.output.seedLargeSite(300, 30));
    await page.evaluate((id) => window.__calverondTest.output.mountPanel('preview-modal', id), projectId);
    const dialog = page.getByRole('dialog', { name: 'プレビュー: 作業員名簿' });
    for (const label of ['cold', 'warm', 'warm', 'warm']) {
      const ms = await page.evaluate(
        () =>
          new Promise((resolve, reject) => {
            const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '見る');
            if (!button) return reject(new Error('no "見る" button'));
            const drawn = () => document.querySelector('[role="dialog"] canvas[data-pdf-preview-page="1"]');
            const start = performance.now();
            const watch = new MutationObserver(() => {
              if (!drawn()) return;
              watch.disconnect();
              resolve(performance.now() - start);
            });
            watch.observe(document.body, { childList: true, subtree: true });
            button.click();
          }),
      );
      const pages = (await dialog.getByTestId('pdf-page-number').innerText()).trim();
      console.log(
        `"見る" → roster page 1 drawn, 300 workers  ${label.padEnd(5)} ${ms.toFixed(0).padStart(6)} ms (target < 3000 ms warm)  ${pages}  load ${loadavg()
          .map((n) => n.toFixed(1))
          .join(' ')}`,
      );
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    }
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
