// The one modal layer, driven with the keyboard as a clerk would: focus moves
// in, Tab stays inside, the page behind cannot be reached, Escape closes, and
// focus returns to the element that opened the dialog. Chromium against the
// test host with a temporary home.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const SCREENS = join(dirname(fileURLToPath(import.meta.url)), '../../build/test-output/screens');

const sidebar = (page) => page.getByRole('complementary', { name: 'メニュー' });
// By selector, not by role: behind a modal the sidebar is hidden from the accessibility tree.
const sidebarItem = (page, name) => page.locator('aside[aria-label="メニュー"] button').filter({ hasText: new RegExp(`^${name}$`) });

async function agreeThroughHost(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

async function screenshot(page, step) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `modal-${step}.png`) });
}

const focusInside = (dialog) => dialog.evaluate((el) => el.contains(document.activeElement));
const focusedText = (page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? '');

/** Twenty Tabs and then twenty Shift+Tabs; after every press the focus is inside the dialog. */
async function assertTabStaysInside(page, dialog) {
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < 20; i++) {
      await page.keyboard.press(key);
      assert.equal(await focusInside(dialog), true, `focus left the dialog after ${i + 1} × ${key}`);
    }
  }
}

/** The page behind is inert and hidden; a sidebar entry can neither take the focus nor be pressed with Enter. */
async function assertBehindUnreachable(page, dialog, name) {
  const root = page.locator('#root');
  assert.equal(await root.getAttribute('inert'), '');
  assert.equal(await root.getAttribute('aria-hidden'), 'true');
  // The notifications stay live above every layer, so they are still read out.
  const toasts = page.locator('[data-toast-region]');
  if ((await toasts.count()) > 0) {
    assert.equal(await toasts.getAttribute('aria-hidden'), null);
    assert.equal(await toasts.getAttribute('inert'), null);
  }
  const item = sidebarItem(page, name);
  await item.evaluate((el) => el.focus());
  assert.equal(await item.evaluate((el) => el === document.activeElement), false, 'a sidebar entry took the focus behind the modal');
  assert.equal(await focusInside(dialog), true);
}

/** Focuses an element as Tab would and presses Enter on it. */
async function pressEnterOn(locator) {
  await locator.focus();
  await locator.press('Enter');
}

export const journeys = [
  {
    name: 'leave confirmation: focus starts on its confirm button, stays inside, and "保存せずに移る" goes where the user asked',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const page = await t.open(host);
      await sidebar(page).waitFor();
      await page.evaluate(() => window.__calverondTest.setUnsaved('テストの入力が保存されていません。'));

      const companies = sidebarItem(page, '会社');
      await pressEnterOn(companies);
      const dialog = page.getByRole('alertdialog', { name: '保存していない入力があります' });
      await dialog.waitFor();
      assert.equal(await focusedText(page), '保存せずに移る');
      await screenshot(page, 'leave-confirmation');
      await assertTabStaysInside(page, dialog);
      await assertBehindUnreachable(page, dialog, '作業員');

      // Escape is "この画面に戻る": the page stays, focus is back on the entry that asked.
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await companies.evaluate((el) => el === document.activeElement), true, 'focus returned to the opener');
      assert.equal(await page.locator('#root').getAttribute('inert'), null);
      assert.equal(await page.locator('#root').getAttribute('aria-hidden'), null);
      assert.equal(await page.locator('main').getAttribute('data-page'), 'dashboard');

      // Enter again; Enter aimed at "作業員" behind the dialog does not replace the pending move.
      await page.keyboard.press('Enter');
      await dialog.waitFor();
      await sidebarItem(page, '作業員').evaluate((el) => el.focus());
      await page.keyboard.press('Enter');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await page.locator('main').getAttribute('data-page'), 'companies');
    },
  },
  {
    name: 'terms viewer: focus moves in on open, stays inside, and returns to "利用規約を読む" on Escape',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const page = await t.open(host);
      await sidebar(page).waitFor();

      const opener = sidebarItem(page, '利用規約を読む');
      await pressEnterOn(opener);
      const viewer = page.getByRole('dialog', { name: '利用規約（使用許諾契約）' });
      await viewer.getByRole('document', { name: '利用規約の全文' }).waitFor();
      assert.equal(await focusInside(viewer), true, 'the viewer took the focus');
      await screenshot(page, 'terms-viewer');
      await assertTabStaysInside(page, viewer);
      await assertBehindUnreachable(page, viewer, '工事');

      await page.keyboard.press('Escape');
      await viewer.waitFor({ state: 'detached' });
      assert.equal(await opener.evaluate((el) => el === document.activeElement), true, 'focus returned to the opener');
      assert.equal(await page.locator('main').getAttribute('data-page'), 'dashboard');
    },
  },
  {
    name: 'restore notice: takes the focus at start, keeps it inside, and Enter behind it does nothing',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const db = await host.invoke('plugin:sql|load', { db: 'sqlite:calverond.db' });
      await host.invoke('plugin:sql|execute', {
        db,
        query: "CREATE TABLE IF NOT EXISTS app_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '', updated_at TEXT)",
        values: [],
      });
      await host.invoke('plugin:sql|execute', { db, query: 'INSERT INTO app_settings (key, value) VALUES ($1, $2)', values: ['restore_in_progress', '2026-05-01 10:15'] });

      const page = await t.open(host);
      const notice = page.getByRole('alertdialog', { name: '復元が途中で止まりました' });
      await notice.waitFor();
      assert.equal(await focusInside(notice), true, 'the notice took the focus');
      await screenshot(page, 'restore-notice');
      await assertTabStaysInside(page, notice);
      await assertBehindUnreachable(page, notice, '会社');
      assert.equal(await page.locator('main').getAttribute('data-page'), 'dashboard');

      await page.keyboard.press('Escape');
      await notice.waitFor({ state: 'detached' });
      assert.equal(await page.locator('main').getAttribute('data-page'), 'dashboard');
      // The page is usable from the keyboard again.
      await pressEnterOn(sidebarItem(page, '会社'));
      assert.equal(await page.locator('main').getAttribute('data-page'), 'companies');
    },
  },
  {
    name: 'decline confirmation on the consent screen: focus on "終了する", stays inside, back on the decline button',
    async run(t) {
      const host = await t.startHost();
      const page = await t.open(host);
      const decline = page.getByRole('button', { name: '同意しない（終了する）' });
      await pressEnterOn(decline);
      const dialog = page.getByRole('alertdialog', { name: '利用規約に同意しない' });
      await dialog.waitFor();
      assert.equal(await focusedText(page), '終了する');
      await screenshot(page, 'decline-confirmation');
      await assertTabStaysInside(page, dialog);
      const tick = page.locator('#eula-agree');
      await tick.evaluate((el) => el.focus());
      assert.equal(await tick.evaluate((el) => el === document.activeElement), false, 'the consent screen took the focus behind the dialog');

      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await decline.evaluate((el) => el === document.activeElement), true, 'focus returned to the opener');
      await page.getByRole('heading', { name: 'Calverond をお使いになる前に' }).waitFor();
    },
  },
];
