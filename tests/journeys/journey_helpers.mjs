// Small helpers the page journeys share: screenshots, consent, SQL on the test
// host's database, and keyboard entry as a clerk does it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { scaled } from '../slowness.mjs';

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

/** Rows as arrays, read by Python's sqlite3 straight from the database file (an independent reader). */
export function sqlRows(host, statement) {
  const script = 'import sqlite3,sys,json\nc=sqlite3.connect(sys.argv[1])\nr=c.execute(sys.argv[2]).fetchall()\nc.commit()\nsys.stdout.write(json.dumps(r))';
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, join(host.appData, 'calverond.db'), statement]).toString('utf8'));
}

export const focusedId = (page) => page.evaluate(() => document.activeElement?.id ?? '');

/** Types into the focused field and moves on with Enter. */
export async function typeAndEnter(page, text) {
  if (text !== '') await page.keyboard.insertText(text);
  await page.keyboard.press('Enter');
}

/**
 * Converts `reading` to `text` with the IME and ends the conversion with Enter
 * as WebKit delivers it (keyCode 229 after the composition has ended).
 */
export async function imeEnter(page, reading, text) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: reading, selectionStart: reading.length, selectionEnd: reading.length });
  await cdp.send('Input.insertText', { text });
  await page.evaluate(() => {
    document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, bubbles: true, cancelable: true }));
  });
  await cdp.detach();
}

/** Queues answers for the test host's next open/save dialogs (null = cancelled). */
export async function queueDialog(host, answers) {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers }),
  });
  if (!res.ok) throw new Error(`queueDialog: ${await res.text()}`);
}

/** How long a journey waits for a condition before it fails: generous, and scaled for the machine. */
export const WAIT_LIMIT = scaled(60_000);

/** Waits until the page has made the database: the table answers a query. */
export async function schemaReady(host, table = 'app_settings') {
  const deadline = Date.now() + WAIT_LIMIT;
  for (;;) {
    try {
      await sql(host, `SELECT 1 FROM ${table} LIMIT 1`);
      return;
    } catch (e) {
      if (Date.now() > deadline) throw e;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
}

/**
 * Waits until `probe()` answers a truthy value and returns it; a probe that
 * throws counts as "not yet" (the page may not have made the table), and the
 * last error is reported if the condition never holds.
 */
export async function eventually(probe, what) {
  const deadline = Date.now() + WAIT_LIMIT;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
      last = undefined;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) throw new Error(`never happened: ${what}${last ? ` (${last.message ?? last})` : ''}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Waits until `read()` gives `expected` (compared as JSON), then asserts it with `what` as the message. */
export async function until(read, expected, what) {
  const deadline = Date.now() + WAIT_LIMIT;
  while (Date.now() < deadline) {
    if (JSON.stringify(await read()) === JSON.stringify(expected)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual(await read(), expected, what);
}
