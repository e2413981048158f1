// What the benches of a page in Chromium share: a real test host with the
// terms agreed, a headless Chromium in Japan time on the interface, the figures'
// summaries, the load they were taken under, and the frame times of a scroll.
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost, invoke } from '../../web/host/invoke';
import { forgetDb } from '../../web/data/connection';

/** A headless Chromium in Japan time with its own profile folder, 1280×800, as every page bench sees the interface. */
export function launchBenchChromium(profile: string): Promise<BrowserContext> {
  return chromium.launchPersistentContext(profile, {
    executablePath: process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    timezoneId: 'Asia/Tokyo',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
    viewport: { width: 1280, height: 800 },
  });
}

export interface PageBench {
  host: TestHost;
  page: Page;
  /** Opens the interface (again), so it reads what was put in the database meanwhile. */
  openInterface: () => Promise<void>;
  stop: () => Promise<void>;
}

/** Starts a test host (this process talks to it too, for seeding) and a Chromium on it, not yet on the interface. */
export async function startPageBench(name: string): Promise<PageBench> {
  const profile = mkdtempSync(join(tmpdir(), `calverond-${name}-bench-`));
  const host = await startTestHost();
  let browser: BrowserContext | undefined;
  try {
    configureHost({ base: host.base, token: host.token });
    forgetDb();
    const status = await invoke<{ terms_sha256: string }>('get_eula_status');
    await invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
    browser = await launchBenchChromium(profile);
  } catch (e) {
    await host.stop();
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  const context = browser;
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    host,
    page,
    openInterface: async () => {
      await page.goto(`${host.origin}/?token=${host.token}`);
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
    },
    stop: async () => {
      await context.close();
      await host.stop();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
export const quantile = (xs: number[], q: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
export const ms = (x: number) => `${x.toFixed(1).padStart(7)} ms`;

/** The machine may be shared: the load says how far to trust the figures. */
export function printLoad(): void {
  console.log(
    `load average at start: ${loadavg()
      .map((l) => l.toFixed(1))
      .join(' ')}`,
  );
}

/**
 * Scrolls the page's scrolling area from the top to the bottom, `step` pixels
 * a frame, and returns each frame's time as requestAnimationFrame saw it.
 */
export function scrollFrames(page: Page, step: number): Promise<number[]> {
  return page.evaluate(
    (step) =>
      new Promise<number[]>((resolve) => {
        const main = document.querySelector('main')!;
        main.scrollTop = 0;
        const times: number[] = [];
        let last = performance.now();
        const frame = (now: number) => {
          times.push(now - last);
          last = now;
          const before = main.scrollTop;
          main.scrollTop = before + step;
          if (main.scrollTop === before || times.length > 5000) resolve(times.slice(1));
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
    step,
  );
}
