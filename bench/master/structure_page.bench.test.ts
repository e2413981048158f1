// The structure (体制) tab of a 300-worker, 30-company site against the workers
// page with the same 300 workers, in Chromium against a real test host, in the
// same run: the time from pressing the control to the first row on screen,
// the frame times while the tab's worker list scrolls from top to bottom, and
// the first show of every tab of the project, warm. Every time is taken
// inside the page, up to the next painted frame. Floors: the tab within 1.5×
// the workers page; scroll frames p95 under 50 ms; every tab under 1 s.
// Nothing asserts a time; the figures, their floors and the ratios are printed.
import { afterAll, beforeAll, test } from 'vitest';
import type { Page } from 'playwright-core';
import { createProject } from '../../web/data/db_projects';
import { seedSite } from '../shared/dataset';
import { median, ms, printLoad, quantile, scrollFrames, startPageBench, type PageBench } from '../shared/page_bench';

const PROJECT = '体制ベンチの現場';
let bench: PageBench;
let page: Page;

beforeAll(async () => {
  bench = await startPageBench('structure-page');
  page = bench.page;
  // The page makes the tables; the site goes in after, then the page reads it afresh.
  await bench.openInterface();
  const site = await createProject({ project_name: PROJECT });
  await seedSite(site, 30, 300, 30);
  await bench.openInterface();
});

afterAll(async () => {
  await bench?.stop();
});

/** Clicks the element `press` finds and waits, inside the page, for `selector` and the frame after it. */
function timeShow(p: Page, press: { within: string; text: string }, selector: string): Promise<number> {
  return p.evaluate(
    ({ press, selector }) =>
      new Promise<number>((resolve, reject) => {
        const button = Array.from(document.querySelectorAll<HTMLElement>(`${press.within} button, ${press.within} [role="tab"]`)).find(
          (b) => b.textContent?.trim() === press.text,
        );
        if (!button) return reject(new Error(`no ${press.text}`));
        const t0 = performance.now();
        const done = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
        const seen = () => Array.from(document.querySelectorAll<HTMLElement>(selector)).some((el) => el.offsetParent !== null);
        const observer = new MutationObserver(() => {
          if (seen()) {
            observer.disconnect();
            done();
          }
        });
        observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['hidden'] });
        button.click();
      }),
    { press, selector },
  );
}

const menuButton = (name: string) => page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name, exact: true });

async function home() {
  await menuButton('ホーム').click();
  await page.getByRole('heading', { name: 'ホーム' }).waitFor();
}

async function openProject() {
  await menuButton('工事').click();
  await page.getByRole('button', { name: PROJECT, exact: true }).click();
  await page.getByRole('heading', { name: PROJECT, level: 1 }).waitFor();
}

test('structure tab of 300 workers and 30 companies against the workers page', async () => {
  printLoad();
  const workersPage: number[] = [];
  const structureTab: number[] = [];
  // Taken in turns, so both see the same load.
  for (let i = 0; i < 5; i++) {
    await home();
    workersPage.push(await timeShow(page, { within: 'aside[aria-label="メニュー"]', text: '作業員' }, 'table[aria-label="作業員の一覧"] tr[data-row]'));
    await openProject();
    await page.getByRole('tab', { name: '概要' }).click();
    structureTab.push(await timeShow(page, { within: 'main', text: '体制' }, 'table[aria-label="この工事の作業員"] tr[data-row]'));
  }
  const w = median(workersPage.slice(1));
  const s = median(structureTab.slice(1));
  console.log(`${'workers page, 600 workers: press → first row'.padEnd(56)} median ${ms(w)}`);
  console.log(`${'体制 tab, 300 on the site: press → first row'.padEnd(56)} median ${ms(s)}  first ${ms(structureTab[0])}`);
  console.log(`  ratio 体制 / workers page ${(s / w).toFixed(2)} (floor 1.50)`);

  const frames = await scrollFrames(page, 240);
  const p95 = quantile(frames, 0.95);
  console.log(
    `${'体制 tab scroll top → bottom, frame times'.padEnd(56)} median ${ms(median(frames))}  p95 ${ms(p95)} (floor 50 ms, ratio ${(p95 / 50).toFixed(2)})  max ${ms(Math.max(...frames))}  frames ${frames.length}`,
  );
  // The scroll passes both lists; at the bottom the candidates are in view and the site's list above it.
  for (const table of ['この工事の作業員', '入れられる作業員'])
    console.log(`  rows of ${table} in the page at the bottom: ${await page.locator(`table[aria-label="${table}"] tr[data-row]`).count()} of 300`);

  // Every tab, warm: each shown once before, then timed from the press to its panel shown with content.
  const tabs = await page.getByRole('tablist').first().getByRole('tab').allInnerTexts();
  for (const name of tabs) {
    await page.getByRole('tablist').first().getByRole('tab', { name, exact: true }).click();
  }
  for (const name of tabs) {
    const other = name === '概要' ? '体制' : '概要';
    await page.getByRole('tablist').first().getByRole('tab', { name: other, exact: true }).click();
    const id = await page.getByRole('tablist').first().getByRole('tab', { name, exact: true }).getAttribute('aria-controls');
    const t = await timeShow(page, { within: 'main', text: name }, `#${id}:not([hidden]) > *`);
    console.log(`${`tab ${name}: press → shown (warm)`.padEnd(56)} ${ms(t)}  (floor 1000 ms, ratio ${(t / 1000).toFixed(2)})`);
  }
});
