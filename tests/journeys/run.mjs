// Journey runner: every tests/journeys/*.journey.mjs exports `journeys`, a list
// of { name, run(t) }. Each journey gets its own headless Chromium profile and
// starts the test hosts it needs through t.startHost(); whatever it started is
// stopped afterwards. Ends with the line "N passed, M failed".
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { startHost } from './host.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const CHROMIUM = process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium';
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const filter = process.argv[2] ?? '';

async function runJourney(journey) {
  const hosts = [];
  const contexts = [];
  const profiles = [];
  const t = {
    async startHost(options) {
      const host = await startHost(options);
      hosts.push(host);
      return host;
    },
    /** A page of a fresh browser profile opened on the host, once the host has answered the page. */
    async open(host) {
      const profile = mkdtempSync(join(tmpdir(), 'calverond-journey-profile-'));
      profiles.push(profile);
      const context = await chromium.launchPersistentContext(profile, {
        executablePath: CHROMIUM,
        headless: true,
        args: ARGS,
        viewport: { width: 1280, height: 800 },
      });
      contexts.push(context);
      const page = context.pages()[0] ?? (await context.newPage());
      page.on('pageerror', (e) => console.error(`    [page error] ${e.message}`));
      await page.goto(`${host.origin}/?token=${host.token}`);
      await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
      return page;
    },
  };
  try {
    await journey.run(t);
  } finally {
    for (const c of contexts) await c.close().catch(() => {});
    for (const h of hosts) await h.stop().catch(() => {});
    for (const p of profiles) rmSync(p, { recursive: true, force: true });
  }
}

const files = readdirSync(here).filter((f) => f.endsWith('.journey.mjs')).sort();
let passed = 0;
let failed = 0;
for (const file of files) {
  const { journeys } = await import(pathToFileURL(join(here, file)).href);
  for (const journey of journeys) {
    const name = `${file.replace(/\.journey\.mjs$/, '')}: ${journey.name}`;
    if (filter && !name.includes(filter)) continue;
    try {
      await runJourney(journey);
      passed += 1;
      console.log(`  ✓ ${name}`);
    } catch (e) {
      failed += 1;
      console.log(`  ✗ ${name}\n    ${String(e?.stack ?? e).split('\n').join('\n    ')}`);
    }
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
