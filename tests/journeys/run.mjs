// Journey runner: every tests/journeys/*.journey.mjs exports `journeys`, a list
// of { name, run(t) }. Each journey gets its own headless Chromium profile and
// starts the test hosts it needs through t.startHost(); whatever it started is
// stopped afterwards. Journeys share nothing, so several run at once
// (CALVEROND_JOURNEY_JOBS, by default half the cores this process may use, at
// most 4); each one's report is printed in file order once it is known. Ends
// with the line "N passed, M failed".
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { scaled } from '../slowness.mjs';
import { startHost } from './host.mjs';
import { recordNotices, SCREENS } from './journey_helpers.mjs';

// Every temporary file of the run (profiles, homes, the journeys' own) goes
// under one folder, removed when the run ends.
const SCRATCH = mkdtempSync(join(tmpdir(), 'calverond-journeys-'));
process.env.TMPDIR = SCRATCH;

const here = dirname(fileURLToPath(import.meta.url));
const CHROMIUM = process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium';
const ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
// The page sees the same day as the host, which runs in Japan time.
const TIME_ZONE = 'Asia/Tokyo';
// Every wait in a journey ends at this limit unless it names its own: only a hang reaches it. Taken
// when each journey opens its window, so the load of the journeys and suites running beside it counts.
const waitLimit = () => scaled(120_000);
const JOBS = Number(process.env.CALVEROND_JOURNEY_JOBS) || Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2)));
// Arguments: parts of names ("file: journey"); a journey runs when its name holds any of them.
const filters = process.argv.slice(2);

/** Today's date in Japan time at `hhmm` ("00:30"), as an instant. */
function tokyoToday(hhmm) {
  const date = new Date().toLocaleDateString('sv-SE', { timeZone: TIME_ZONE });
  return new Date(`${date}T${hhmm}:00+09:00`);
}

/**
 * What each open window showed when a journey failed: its messages (toasts,
 * alerts, open dialogs) in the report, and a screenshot as
 * build/test-output/screens/FAILED-<journey>-<n>.png. A wait that ran out says
 * only what did not come; this says what came instead.
 */
async function recordFailure(journey, contexts, log) {
  let n = 0;
  for (const context of contexts) {
    for (const page of context.pages()) {
      n += 1;
      try {
        const shown = await page.evaluate(() =>
          [...document.querySelectorAll('[data-toast-type], [role="alert"], [role="alertdialog"], dialog[open], [role="dialog"]')]
            .map((e) => (e.textContent ?? '').replace(/\s+/g, ' ').trim().slice(0, 300))
            .filter((text) => text !== ''),
        );
        const notices = await page.evaluate(() => (window.__calverondNoticesSeen ?? []).map((e) => `${e.kind} ${e.type}: ${e.text.slice(0, 300)}`));
        log.push(`    [window ${n} at failure] ${page.url().replace(/token=[^&]+/, 'token=…')}`);
        for (const text of notices) log.push(`    [window ${n} notice shown] ${text}`);
        for (const text of shown) log.push(`    [window ${n} showed] ${text}`);
        mkdirSync(SCREENS, { recursive: true });
        const file = `FAILED-${journey.name.replace(/[^\p{L}\p{N}]+/gu, '_').slice(0, 80)}-${n}.png`;
        await page.screenshot({ path: join(SCREENS, file), timeout: scaled(30_000) });
        log.push(`    [window ${n} screenshot] ${file}`);
      } catch (e) {
        log.push(`    [window ${n} not recorded] ${String(e?.message ?? e).split('\n')[0]}`);
      }
    }
  }
}

async function runJourney(journey, log) {
  const hosts = [];
  const contexts = [];
  const profiles = [];
  const t = {
    async startHost(options) {
      const host = await startHost(options);
      hosts.push(host);
      return host;
    },
    /**
     * A page of a fresh browser profile opened on the host, once the host has
     * answered the page. `at: "HH:MM"` starts the page's clock at that time of
     * today in Japan time (the host keeps its own clock, so both see the same
     * day), ticking on from there.
     */
    async open(host, { at } = {}) {
      const profile = mkdtempSync(join(tmpdir(), 'calverond-journey-profile-'));
      profiles.push(profile);
      const context = await chromium.launchPersistentContext(profile, {
        executablePath: CHROMIUM,
        headless: true,
        args: ARGS,
        viewport: { width: 1280, height: 800 },
        timezoneId: TIME_ZONE,
      });
      contexts.push(context);
      const limit = waitLimit();
      context.setDefaultTimeout(limit);
      context.setDefaultNavigationTimeout(limit);
      if (at) await context.clock.install({ time: tokyoToday(at) });
      await context.addInitScript(recordNotices);
      const page = context.pages()[0] ?? (await context.newPage());
      page.on('pageerror', (e) => log.push(`    [page error] ${e.message}`));
      await page.goto(`${host.origin}/?token=${host.token}`);
      await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
      return page;
    },
  };
  try {
    await journey.run(t);
  } catch (e) {
    await recordFailure(journey, contexts, log);
    throw e;
  } finally {
    for (const c of contexts) await c.close().catch(() => {});
    for (const h of hosts) await h.stop().catch(() => {});
    for (const p of profiles) rmSync(p, { recursive: true, force: true });
  }
}

const files = readdirSync(here)
  .filter((f) => f.endsWith('.journey.mjs'))
  .sort();
const queue = [];
for (const file of files) {
  const { journeys } = await import(pathToFileURL(join(here, file)).href);
  for (const journey of journeys) {
    const name = `${file.replace(/\.journey\.mjs$/, '')}: ${journey.name}`;
    if (filters.length > 0 && !filters.some((f) => name.includes(f))) continue;
    queue.push({ name, journey, report: undefined });
  }
}

let passed = 0;
let failed = 0;
const failures = [];
let next = 0;
let printed = 0;
function printReady() {
  while (printed < queue.length && queue[printed].report !== undefined) console.log(queue[printed++].report);
}

async function worker() {
  while (next < queue.length) {
    const item = queue[next++];
    const log = [];
    const started = Date.now();
    try {
      await runJourney(item.journey, log);
      passed += 1;
      log.unshift(`  ✓ ${item.name} (${Math.round((Date.now() - started) / 1000)} s)`);
    } catch (e) {
      failed += 1;
      failures.push(
        `${item.name}: ${String(e?.message ?? e)
          .split('\n')[0]
          .slice(0, 300)}`,
      );
      log.unshift(
        `  ✗ ${item.name}\n    ${String(e?.stack ?? e)
          .split('\n')
          .join('\n    ')}`,
      );
    }
    item.report = log.join('\n');
    printReady();
  }
}

console.log(`journeys: ${queue.length}, ${JOBS} at a time`);
await Promise.all(Array.from({ length: Math.min(JOBS, queue.length) }, worker));
// The failed ones again at the end, where a reader of only the last lines of a
// long run still finds them.
for (const line of failures) console.log(`  ✗ ${line}`);
console.log(`${passed} passed, ${failed} failed`);
rmSync(SCRATCH, { recursive: true, force: true });
process.exit(failed > 0 || passed === 0 ? 1 : 0);
