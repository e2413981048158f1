// Small helpers the page journeys share: screenshots, consent, SQL on the test
// host's database, and keyboard entry as a clerk does it.
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';

const SCREENS = resolve('build/test-output/screens');
const DB = 'sqlite:calverond.db';

/** Saves a screenshot of the view as build/test-output/screens/{prefix}-{name}.png. */
export async function shot(page, prefix, name) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `${prefix}-${name}.png`), fullPage: false });
}

export async function agree(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

export async function sql(host, query, values = []) {
  await host.invoke('plugin:sql|load', { db: DB });
  return await host.invoke('plugin:sql|select', { db: DB, query, values });
}

export async function exec(host, query, values = []) {
  await host.invoke('plugin:sql|load', { db: DB });
  return await host.invoke('plugin:sql|execute', { db: DB, query, values });
}

export const focusedId = (page) => page.evaluate(() => document.activeElement?.id ?? '');

/** Types into the focused field and moves on with Enter. */
export async function typeAndEnter(page, text) {
  if (text !== '') await page.keyboard.insertText(text);
  await page.keyboard.press('Enter');
}
