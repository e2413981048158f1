// The settings-and-data page on the data-layer benchmark's database, in
// Chromium against a real test host: the time from pressing "設定とデータ"
// in the menu to its sections on screen, taken inside the page
// (performance.now) up to the next painted frame. Target: 500 ms. Nothing
// asserts a time; the figures are printed with the machine's load.
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost, invoke } from '../../web/host/invoke';
import { forgetDb } from '../../web/data/connection';
import { seedBenchmarkDatabase } from '../shared/dataset';
import { launchBenchChromium } from '../shared/page_bench';

let host: TestHost;
let browser: BrowserContext;
let page: Page;
const profile = mkdtempSync(join(tmpdir(), 'calverond-data-tools-bench-'));

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  const status = await invoke<{ terms_sha256: string }>('get_eula_status');
  await invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  await seedBenchmarkDatabase();
  browser = await launchBenchChromium(profile);
  page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.getByRole('heading', { name: 'ホーム' }).waitFor();
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  rmSync(profile, { recursive: true, force: true });
});

/** Presses a menu entry and waits, inside the page, for `selector` and the frame after it. */
function openFromMenu(p: Page, entry: string, selector: string): Promise<number> {
  return p.evaluate(
    ({ entry, selector }) =>
      new Promise<number>((resolve) => {
        const menu = document.querySelector('aside[aria-label="メニュー"]')!;
        const button = Array.from(menu.querySelectorAll('button')).find((b) => b.textContent?.trim() === entry)!;
        const t0 = performance.now();
        const done = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
        if (document.querySelector(selector)) throw new Error(`${selector} is already on screen`);
        const observer = new MutationObserver(() => {
          if (document.querySelector(selector)) {
            observer.disconnect();
            done();
          }
        });
        observer.observe(document.body, { childList: true, subtree: true });
        button.click();
      }),
    { entry, selector },
  );
}

test('settings-and-data page', async () => {
  const opens: number[] = [];
  for (let i = 0; i < 7; i++) {
    await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: 'ホーム', exact: true }).click();
    await page.getByRole('heading', { name: 'ホーム' }).waitFor();
    // The last section on screen: every section above it is drawn by then.
    opens.push(await openFromMenu(page, '設定とデータ', '#data-feedback'));
  }
  const sorted = opens.slice(1).sort((a, b) => a - b);
  const load = loadavg()
    .map((l) => l.toFixed(1))
    .join(' ');
  console.log(
    `settings-and-data page open: first ${opens[0].toFixed(0)} ms, then median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, worst ${sorted[sorted.length - 1].toFixed(0)} ms (target < 500 ms), load ${load}`,
  );
});
