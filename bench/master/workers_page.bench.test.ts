// The workers page with 10,000 workers of 500 companies, in Chromium against a
// real test host: the time from pressing "作業員" in the menu to the table on
// screen, from a keystroke in the search field to the new count on screen, and
// the frame times while the list scrolls from top to bottom. Every time is
// taken inside the page (performance.now), up to the next painted frame.
// Targets: page 1.5 s, keystroke 100 ms. Nothing asserts a time; the figures are printed.
import { afterAll, beforeAll, test } from 'vitest';
import type { Page } from 'playwright-core';
import { seedBenchmarkDatabase, WORKERS } from '../shared/dataset';
import { median, ms, printLoad, quantile, scrollFrames, startPageBench, type PageBench } from '../shared/page_bench';

let bench: PageBench;
let page: Page;

beforeAll(async () => {
  bench = await startPageBench('master');
  page = bench.page;
  const seedStart = performance.now();
  await seedBenchmarkDatabase();
  console.log(`seeded ${WORKERS} workers in ${((performance.now() - seedStart) / 1000).toFixed(1)} s`);
  await bench.openInterface();
});

afterAll(async () => {
  await bench?.stop();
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

const TABLE_ROW = 'table[aria-label="作業員の一覧"] tr[data-row]';

test('workers page with 10,000 workers', async () => {
  printLoad();
  // Open: home → workers, several times (each visit loads the list again).
  const opens: number[] = [];
  for (let i = 0; i < 6; i++) {
    await page.evaluate(() => sessionStorage.clear());
    await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: 'ホーム', exact: true }).click();
    await page.getByRole('heading', { name: 'ホーム' }).waitFor();
    opens.push(await openFromMenu(page, '作業員', TABLE_ROW));
    if (process.env.BENCH_VERBOSE) console.log(`open ${i + 1}: ${opens[i].toFixed(1)} ms`);
  }
  const rendered = await page.locator(TABLE_ROW).count();
  const total = await page.getByText(/作業員の基本情報・資格・保険を管理します/).textContent();
  console.log(
    `${'press 作業員 → table shown (target < 1500 ms)'.padEnd(52)} median ${ms(median(opens.slice(1)))}  first ${ms(opens[0])}  max ${ms(Math.max(...opens))}`,
  );
  console.log(`  ${total?.trim()}; rows in the page: ${rendered}`);

  // Keystrokes: each changes the count; timed from keydown to the frame after the new count.
  await page.evaluate(() => {
    const w = window as unknown as { __keyTimes: number[]; __t0: number };
    w.__keyTimes = [];
    const count = Array.from(document.querySelectorAll('p')).find((p) => p.textContent?.startsWith('作業員の基本情報'))!;
    document.addEventListener('keydown', () => (w.__t0 = performance.now()), true);
    new MutationObserver(() => {
      const t0 = w.__t0;
      requestAnimationFrame(() => setTimeout(() => w.__keyTimes.push(performance.now() - t0), 0));
    }).observe(count, { childList: true, subtree: true, characterData: true });
  });
  const search = page.getByPlaceholder('氏名・カナ・会社名で検索...');
  await search.focus();
  const keys = ['1', '2', '3', 'Backspace', 'Backspace', 'Backspace', '9', '9', 'Backspace', 'Backspace'];
  for (const k of keys) {
    const before = await page.evaluate(() => (window as unknown as { __keyTimes: number[] }).__keyTimes.length);
    await page.keyboard.press(k);
    await page.waitForFunction((n) => (window as unknown as { __keyTimes: number[] }).__keyTimes.length > n, before, { timeout: 10_000 });
  }
  const keyTimes = await page.evaluate(() => (window as unknown as { __keyTimes: number[] }).__keyTimes);
  console.log(
    `${'keystroke in search → new count (target < 100 ms)'.padEnd(52)} median ${ms(median(keyTimes))}  max ${ms(Math.max(...keyTimes))}  (${keyTimes.length} keys)`,
  );

  // Scrolling: the whole list, 480 px (ten rows) a frame, frame times measured by requestAnimationFrame.
  const frames = await scrollFrames(page, 480);
  const slow = frames.filter((f) => f > 50).length;
  console.log(
    `${'scroll top → bottom, frame times'.padEnd(52)} median ${ms(median(frames))}  p95 ${ms(quantile(frames, 0.95))}  max ${ms(Math.max(...frames))}  frames ${frames.length}, over 50 ms ${slow}`,
  );
  const inPage = await page.locator(TABLE_ROW).count();
  console.log(`  rows in the page at the bottom: ${inPage}`);
});
