// The request items table with 300 items of 30 documents, mounted in Chromium
// through the test host's panel hook: the time from the mount to the frame
// after the last row is on screen, and from a click on the filter to the frame
// after the list has changed. Times are taken inside the page
// (performance.now). Targets: first render 300 ms, filter 100 ms. Nothing
// asserts a time; the figures are printed with the load average.
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { launchBenchChromium } from '../shared/page_bench';

let host: TestHost;
let browser: BrowserContext;
let page: Page;
const profile = mkdtempSync(join(tmpdir(), 'calverond-items-bench-'));

async function call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const res = await fetch(`${host.base}/${encodeURIComponent(cmd)}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify(args),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${cmd}: ${text}`);
  return (text === '' ? null : JSON.parse(text)) as T;
}

beforeAll(async () => {
  host = await startTestHost();
  const status = await call<{ terms_sha256: string }>('get_eula_status');
  await call('record_eula_consent', { termsSha256: status.terms_sha256 });
  browser = await launchBenchChromium(profile);
  page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.getByRole('heading', { name: 'ホーム' }).waitFor();
  await page.waitForFunction(
    () => typeof (window as unknown as { __calverondTest?: { output?: { mountPanel?: unknown } } }).__calverondTest?.output?.mountPanel === 'function',
  );
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  rmSync(profile, { recursive: true, force: true });
});

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x: number) => `${x.toFixed(1).padStart(7)} ms`;

interface Hooks {
  __calverondTest: { output: { mountPanel(name: string, id: number): Promise<void>; unmountPanel(): void } };
}

/** Mounts the table and waits, inside the page, for all 300 rows and the frame after them. */
function mountTimed(p: Page, projectId: number): Promise<number> {
  return p.evaluate(
    (id) =>
      new Promise<number>((resolve) => {
        const t0 = performance.now();
        const done = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
        const observer = new MutationObserver(() => {
          if (document.querySelectorAll('[data-request-items] [data-item]').length === 300) {
            observer.disconnect();
            done();
          }
        });
        observer.observe(document.body, { childList: true, subtree: true });
        void (window as unknown as Hooks).__calverondTest.output.mountPanel('request-items-bench', id);
      }),
    projectId,
  );
}

/** Clicks the filter and waits for the given number of rows and the frame after them. */
function filterTimed(p: Page, rows: number): Promise<number> {
  return p.evaluate(
    (expected) =>
      new Promise<number>((resolve) => {
        const box = Array.from(document.querySelectorAll<HTMLInputElement>('[data-request-items] input[type=checkbox]'))[0];
        const t0 = performance.now();
        const done = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
        const observer = new MutationObserver(() => {
          if (document.querySelectorAll('[data-request-items] [data-item]').length === expected) {
            observer.disconnect();
            done();
          }
        });
        observer.observe(document.body, { childList: true, subtree: true });
        box.click();
      }),
    rows,
  );
}

test('request items table with 300 items', async () => {
  console.log(
    `load average at start: ${loadavg()
      .map((l) => l.toFixed(1))
      .join(' ')}`,
  );
  const [, projectId] = await call<[number, number]>('plugin:sql|execute', {
    db: 'sqlite:calverond.db',
    query: "INSERT INTO projects (project_name, status) VALUES ('計測用の工事', 'active')",
    values: [],
  });
  const renders: number[] = [];
  const filters: number[] = [];
  for (let i = 0; i < 7; i++) {
    await page.evaluate(() => (window as unknown as Hooks).__calverondTest.output.unmountPanel());
    renders.push(await mountTimed(page, projectId));
    // 300 items, 5 statuses in turn: 180 pending or rejected remain with the filter on.
    filters.push(await filterTimed(page, 180));
    filters.push(await filterTimed(page, 300));
  }
  console.log(
    `${'mount → 300 items shown (target < 300 ms)'.padEnd(46)} median ${ms(median(renders.slice(1)))}  first ${ms(renders[0])}  max ${ms(Math.max(...renders))}`,
  );
  console.log(
    `${'filter click → list redrawn (target < 100 ms)'.padEnd(46)} median ${ms(median(filters))}  max ${ms(Math.max(...filters))}  (${filters.length} clicks)`,
  );
  console.log(
    `load average at end: ${loadavg()
      .map((l) => l.toFixed(1))
      .join(' ')}`,
  );
});
