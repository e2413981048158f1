// Small helpers the page journeys share: screenshots, consent, SQL on the test
// host's database, and keyboard entry as a clerk does it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { scaled } from '../slowness.mjs';

export const SCREENS = resolve('build/test-output/screens');
// Given to the page by the debugging protocol: the page's policy allows no inline script.
const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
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
 * A test host with the terms agreed and its window at 1200×800 on the menu,
 * once the tables `tables` names exist (the page makes them as it starts).
 */
export async function startApp(t, tables) {
  const host = await t.startHost();
  await agree(host);
  const page = await t.open(host);
  await page.setViewportSize({ width: 1200, height: 800 });
  const menu = page.getByRole('complementary', { name: 'メニュー' });
  await menu.waitFor();
  await schemaReady(host, tables);
  return { host, page, menu };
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

/** Opens a project from the projects page and one of its tabs. */
export async function openProjectTab(page, projectName, tabName) {
  await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '工事', exact: true }).click();
  await page.getByRole('button', { name: projectName, exact: true }).click();
  await page.getByRole('heading', { name: projectName, level: 1 }).waitFor();
  await page.getByRole('tab', { name: tabName }).click();
}

/** The card of a company on the requests tab, opened from its row of the status table. */
export async function companyCard(page, companyId) {
  const tab = page.locator('[data-requirements-tab]');
  const row = tab.locator(`[data-status-table] [data-status-company="${companyId}"]`);
  await row.getByRole('button', { name: /^(取込・不足を確認|受領内容と不足を開く)$/ }).click();
  const card = tab.locator(`[data-company-card="${companyId}"]`);
  await card.waitFor();
  return card;
}

/**
 * Receives files on one request item with 「ファイルで受け取る」: the paths are
 * the dialog's answer, and the toast tells how many were placed.
 */
export async function receiveFilesOnItem(host, page, item, paths) {
  const told = page.locator('[data-toast-type]').filter({ hasText: `${paths.length}件を工事フォルダへ整理し、受領にしました` });
  const before = await told.count();
  await host.queueDialog([paths]);
  await item.getByRole('button', { name: 'ファイルで受け取る', disabled: false }).click({ timeout: scaled(300_000) });
  // A toast of its own, not one left from an earlier receipt.
  for (let i = 0; (await told.count()) <= before; i++) {
    assert.ok(i < 1200, `the files ${paths.join(', ')} were received`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Builds 「この会社の提出書類一式」 on the keeping tab into `out`; answers the toast's text. */
export async function buildCompanyBundle(host, page, companyName, out) {
  await page.getByRole('tab', { name: '保管' }).click();
  const keeping = page.locator('[data-keeping-tab]');
  await keeping.getByRole('combobox', { name: '綴りを作る会社' }).selectOption({ label: companyName });
  await host.queueDialog([out]);
  await keeping.getByRole('button', { name: 'この会社の提出書類一式' }).click();
  return await toast(page, '提出書類一式を保存しました').waitFor({ timeout: scaled(120_000) });
}

/** A PDF read back by qpdf (must pass --check) and pdftotext (text without blanks); its page count from pdfinfo. */
export function readPdf(path) {
  execFileSync('qpdf', ['--check', path]);
  const text = execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [path], { encoding: 'utf8' }))[1]);
  return { text, flat: text.replace(/\s+/g, ''), pages };
}

/** A PDF of `pages` pages, each saying "{word} page {n}", so pdftotext can find every page where it is bound. */
export async function numberedPdf(path, word, pages) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) doc.addPage([420, 595]).drawText(`${word} page ${i}`, { x: 40, y: 500, size: 18, font });
  writeFileSync(path, await doc.save());
}

/**
 * A subcontractor's own installation: its own host and home, its data put in
 * by `seed(sub)`, the request file loaded on the exchange page, and a package
 * written with 「依頼への返送として提出ファイルを作る」 (past the question about
 * gaps). `build(path)` writes another package from the same page.
 */
export async function subcontractorHost(t, { requestPath, seed, shotPrefix }) {
  const sub = await t.startHost();
  await agree(sub);
  const page = await t.open(sub);
  await page.setViewportSize({ width: 1200, height: 800 });
  await schemaReady(sub, 'submission_requests');
  await seed(sub);
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
  const offer = page.getByRole('dialog', { name: '自社情報を Obrivan 製品共通にしますか' });
  await offer.getByRole('button', { name: '今はしない' }).click();
  await offer.waitFor({ state: 'detached' });
  await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '書類のやりとり' }).click();
  await page.getByRole('heading', { name: '提出ファイル（元請 ⇔ 下請のデータの受け渡し）' }).waitFor();
  await sub.queueDialog([requestPath]);
  await page.getByRole('button', { name: '依頼ファイルを読み込む（.json）' }).click();
  await page.getByText('依頼を読み込みました。求められている書類を確かめてください。').waitFor();
  await shot(page, shotPrefix, 'sub-host-request');
  const build = async (path) => {
    await sub.queueDialog([path]);
    await page.getByRole('button', { name: '依頼への返送として提出ファイルを作る' }).click();
    const ask = page.getByRole('alertdialog', { name: '記入漏れがあります' });
    // Written at once, or after the question about the gaps (answered once: the question stays up,
    // its button disabled, while the confirmed build runs).
    let answered = false;
    for (let i = 0; !existsSync(path); i++) {
      assert.ok(i < 600, `the package ${path} was not written`);
      if (!answered && (await ask.isVisible())) {
        await ask.getByRole('button', { name: 'このまま作る' }).click();
        answered = true;
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    await page.getByText('提出ファイルを保存しました。メールなどで元請へ送ってください。').first().waitFor();
  };
  return { sub, page, build };
}

/** Step 5 of the requests tab: a returned file picked and imported into its request; answers the toast. */
export async function importReturnOnTab(host, page, path, companyName, requestId) {
  const tab = page.locator('[data-requirements-tab]');
  const step = tab.getByRole('button', { name: '5. 返ってきたファイルを取り込む' });
  if ((await step.getAttribute('aria-expanded')) !== 'true') await step.click();
  await host.queueDialog([path]);
  await tab.getByRole('button', { name: '返ってきたファイルを選ぶ（.xlsx／.json）' }).click();
  await tab.getByText(`依頼先：${companyName}（依頼番号 ${requestId}）`).waitFor();
  await tab.getByRole('button', { name: 'この会社へ取り込んで照合する' }).click();
  return await toast(page, /^取り込みました。/).waitFor({ timeout: scaled(60_000) });
}

/**
 * Marks every open item of a company card received on paper, one by one. The
 * card takes one change at a time and shows an item's new state only once its
 * change is reloaded, so the open items are counted only while the card is
 * idle (a file receipt just toasted may still be reloading, and its item still
 * offers 「紙で受け取った」), and each mark waits for its own item to show
 * 「受領」.
 */
export async function receiveOnPaper(page, card) {
  const idle = card.getByRole('button', { name: '直した内容で確認し直す', disabled: false }).first();
  const open = card.locator('[data-item]').filter({ has: page.getByRole('button', { name: '紙で受け取った' }) });
  for (;;) {
    await idle.waitFor({ timeout: scaled(300_000) });
    if ((await open.count()) === 0) return;
    const key = await open.first().getAttribute('data-item');
    const item = card.locator(`[data-item="${key}"]`);
    await item.getByRole('button', { name: '紙で受け取った', disabled: false }).click({ timeout: scaled(300_000) });
    await card.locator(`[data-item="${key}"][data-item-status="received"]`).waitFor({ timeout: scaled(300_000) });
  }
}

/** Issues the marked companies' kits (one company) into `kits` from the requests tab; answers the request file's path. */
export async function issueOneKit(host, page, kits) {
  mkdirSync(kits, { recursive: true });
  await host.queueDialog([kits]);
  await page.locator('[data-requirements-tab]').getByRole('button', { name: '印を付けた会社の依頼書一式を作る（1社）' }).click();
  await page
    .getByText(/^1社ぶんの依頼書・提出書類チェックリスト・入力用シート・Calverond用ファイルを保存しました: /)
    .first()
    .waitFor({ timeout: scaled(90_000) });
  const requestFile = readdirSync(kits, { recursive: true })
    .map(String)
    .find((n) => n.endsWith('_Calverond用.json'));
  assert.ok(requestFile, 'the request file is in the kit');
  return join(kits, requestFile);
}

/**
 * Watches every frame the page draws from now on: whether a notification
 * covers an open dialog, the control the clerk used last (pressed or
 * focused), or an element matching one of `guarded`. Read with `toastWatch`.
 */
export async function watchToasts(page, guarded = []) {
  await page.evaluate((selectors) => {
    const watch = { frames: 0, most: 0, covered: [] };
    window.__toastWatch = watch;
    let used = null;
    const remember = (e) => {
      if (e.target instanceof Element && !e.target.closest('[data-toast-region]')) used = e.target.closest('button, a, input, select, textarea') ?? e.target;
    };
    window.addEventListener('pointerdown', remember, true);
    window.addEventListener('focusin', remember, true);
    const meets = (a, b) => Math.min(a.right, b.right) > Math.max(a.left, b.left) && Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);
    const name = (el) => el.getAttribute('aria-label') || el.getAttribute('role') || el.textContent.trim().slice(0, 40);
    const tick = () => {
      const toasts = Array.from(document.querySelectorAll('[data-toast-region] [data-toast-type]'));
      if (toasts.length > 0) {
        watch.frames++;
        watch.most = Math.max(watch.most, toasts.length);
        const kept = [...document.querySelectorAll('[aria-modal="true"]'), ...selectors.flatMap((s) => [...document.querySelectorAll(s)])];
        if (used?.isConnected) kept.push(used);
        for (const el of kept) {
          const box = el.getBoundingClientRect();
          if (box.width === 0 || box.height === 0) continue;
          // Covered: a notification meets the element and is what shows where they meet (one beneath
          // a dialog's layer covers nothing).
          const over = toasts.find((t) => {
            const r = t.getBoundingClientRect();
            if (!meets(r, box)) return false;
            const x = (Math.max(r.left, box.left) + Math.min(r.right, box.right)) / 2;
            const y = (Math.max(r.top, box.top) + Math.min(r.bottom, box.bottom)) / 2;
            return t.contains(document.elementFromPoint(x, y));
          });
          if (over && watch.covered.length < 20) watch.covered.push(`「${name(over)}」 over 「${name(el)}」`);
        }
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }, guarded);
}

/**
 * Installed in every page before its own scripts: keeps every notice the page
 * showed, in order, in `window.__calverondNotices` — notifications
 * (`[data-toast-type]`) and the data page's banner (`data-banner`). Both leave
 * by themselves after a few seconds, which a renderer starved by a loaded
 * machine can let pass between two looks; the log keeps them.
 */
export function recordNotices() {
  const KINDS = [
    ['toast', '[data-toast-type]'],
    ['banner', '[data-testid="data-banner"]'],
  ];
  const pending = [];
  const seen = new WeakMap();
  window.__calverondNotices = pending;
  window.__calverondNoticesSeen = [];
  const look = () => {
    for (const [kind, selector] of KINDS) {
      for (const el of document.querySelectorAll(selector)) {
        const text = (el.textContent ?? '').replace(/\s+/g, ' ').trim();
        // The same words shown again are a new notice when the page numbers its messages.
        const key = `${el.getAttribute('data-message-serial') ?? ''} ${text}`;
        if (text === '' || seen.get(el) === key) continue;
        seen.set(el, key);
        const entry = { kind, text, innerText: el.innerText, type: el.getAttribute('data-toast-type') ?? '' };
        pending.push(entry);
        window.__calverondNoticesSeen.push(entry);
      }
    }
  };
  new MutationObserver(look).observe(document, {
    childList: true,
    subtree: true,
    characterData: true,
    attributes: true,
    attributeFilter: ['data-message-serial'],
  });
}

/**
 * The notice of `kind` containing `text` (a part of it, or a RegExp).
 * `waitFor()` ends once the page has shown one, even if it has gone again, and
 * answers its text as the clerk reads it. Each notice answers one wait, so a
 * second save waits for a second notice rather than finding the first.
 */
function notice(page, kind, text) {
  const wanted = text instanceof RegExp ? { kind, source: text.source, flags: text.flags } : { kind, part: text.replace(/\s+/g, ' ') };
  return {
    async waitFor(options = {}) {
      const found = await page.waitForFunction(
        (w) => {
          const log = window.__calverondNotices ?? [];
          const i = log.findIndex(
            (e) => e.kind === w.kind && (w.part !== undefined ? e.text.includes(w.part) : new RegExp(w.source, w.flags).test(e.text)),
          );
          return i < 0 ? false : log.splice(i, 1)[0].innerText;
        },
        wanted,
        options.timeout === undefined ? {} : { timeout: options.timeout },
      );
      return await found.jsonValue();
    },
  };
}

/** A notification (toast); see `notice`. */
export const toast = (page, text) => notice(page, 'toast', text);

/** The data page's banner; see `notice`. */
export const banner = (page, text) => notice(page, 'banner', text);

/** What `watchToasts` saw: frames with notifications, the most at once, and what they covered. */
export const toastWatch = (page) => page.evaluate(() => window.__toastWatch);

/** The serious and critical findings of axe-core on the page as it is now, one line each. */
export async function axeFindings(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE);
  return await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.length} × ${v.nodes[0]?.target.join(' ')} ${v.nodes[0]?.failureSummary ?? ''}`);
  });
}
