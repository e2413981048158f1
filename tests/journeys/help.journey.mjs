// Help dialogs and the video-guide button, in Chromium against the test host:
// a page's "使い方" opens its topic, Escape closes it and gives the focus back,
// every topic's dialog is drawn (screenshots), and a double click on the
// video-guide button asks the host to open the browser once.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const SCREENS = join(dirname(fileURLToPath(import.meta.url)), '../../build/test-output/screens');

const TOPICS = [
  'project-page',
  'own-profile',
  'dashboard',
  'calendar',
  'companies',
  'workers',
  'projects',
  'documents',
  'exchange',
  'data-tools',
  'request',
  'package',
];

async function agreeThroughHost(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

async function screenshot(page, step, options = {}) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `help-${step}.png`), ...options });
}

async function launches(host) {
  const res = await fetch(`${host.origin}/__test/launches`, { headers: { 'X-Calverond-Token': host.token } });
  return await res.json();
}

/** A fresh host whose terms are agreed, and a page open on it. */
async function openAgreed(t) {
  const host = await t.startHost();
  await agreeThroughHost(host);
  const page = await t.open(host);
  // The test hooks are installed once the workspace has mounted.
  await page.waitForFunction(() => window.__calverondHelpTest !== undefined);
  return { host, page };
}

const sidebarItem = (page, name) => page.locator('aside[aria-label="メニュー"] button').filter({ hasText: new RegExp(`^${name}$`) });

export const journeys = [
  {
    name: 'a page\'s "使い方" opens its topic; Escape, the backdrop and "閉じる" close it and the focus returns to the button',
    async run(t) {
      const { page } = await openAgreed(t);

      const opener = page.locator('main').getByRole('button', { name: '使い方', exact: true });
      await opener.click();
      const dialog = page.getByRole('dialog', { name: 'ホームの使い方' });
      await dialog.waitFor();
      assert.deepEqual(await dialog.locator('h3').allTextContents(), [
        '図：今日やることから確認へ',
        '図：Calverond の使い方（元請として／下請として）',
        '図：期限の色の意味',
        '手順',
        'こんなときは',
      ]);
      assert.equal((await dialog.locator('section[aria-label="手順"] li').count()) >= 5, true);
      assert.equal(await dialog.locator('dt').count(), 4);
      // Inside the help the start strips are plain cards, not page links.
      assert.equal(await dialog.locator('[data-step] button').count(), 0);
      await screenshot(page, 'dashboard');

      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await opener.evaluate((el) => el === document.activeElement), true, 'focus returned to 使い方');

      // A click inside the panel keeps it; the backdrop closes it.
      await opener.click();
      await dialog.waitFor();
      await dialog.locator('h2').click();
      assert.equal(await dialog.isVisible(), true);
      await page.getByTestId('help-backdrop').click({ position: { x: 5, y: 5 } });
      await dialog.waitFor({ state: 'detached' });

      // The footer's "閉じる" (not the header's icon button with the same name).
      await opener.click();
      await dialog.locator('footer').getByRole('button', { name: '閉じる' }).click();
      await dialog.waitFor({ state: 'detached' });

      for (const [item, title, shot] of [
        ['設定とデータ', '設定とデータの使い方', 'data-tools'],
        ['書類のやりとり', '書類のやりとりの使い方', 'exchange'],
      ]) {
        await sidebarItem(page, item).click();
        await page.locator('main').getByRole('button', { name: '使い方', exact: true }).click();
        const d = page.getByRole('dialog', { name: title });
        await d.waitFor();
        await screenshot(page, shot);
        await page.keyboard.press('Escape');
        await d.waitFor({ state: 'detached' });
      }
    },
  },
  {
    name: 'every topic draws its diagrams, steps and questions',
    async run(t) {
      const { page } = await openAgreed(t);
      for (const topic of TOPICS) {
        await page.evaluate((id) => window.__calverondHelpTest.openHelp(id), topic);
        const dialog = page.locator(`[role="dialog"][data-help-topic="${topic}"]`);
        await dialog.waitFor();
        const captions = await dialog.locator('h3').allTextContents();
        assert.equal(captions.at(-1), 'こんなときは', topic);
        assert.equal((await dialog.locator('[data-step], [data-diagram], table').count()) > 0, true, `${topic} has diagrams`);
        await screenshot(page, `topic-${topic}`);
        // The long topics: once more in a tall window, to see every diagram.
        if (topic === 'request' || topic === 'documents' || topic === 'data-tools') {
          await page.setViewportSize({ width: 1280, height: 3600 });
          await screenshot(page, `topic-${topic}-whole`);
          await page.setViewportSize({ width: 1280, height: 800 });
        }
        await page.evaluate(() => window.__calverondHelpTest.closeHelp());
        await dialog.waitFor({ state: 'detached' });
      }
    },
  },
  {
    name: "a new ledger amount entered on the data page shows in the help's ledger example without reloading",
    async run(t) {
      const { page } = await openAgreed(t);
      await page.clock.setFixedTime(new Date('2026-10-05T10:00:00+09:00'));
      const example = page.locator('[data-diagram="ledger-threshold"]');
      await page.evaluate(() => window.__calverondHelpTest.openHelp('request'));
      await example.waitFor();
      assert.match(await example.innerText(), /基準 5,000万円/);
      await page.evaluate(() => window.__calverondHelpTest.closeHelp());

      await sidebarItem(page, '設定とデータ').click();
      await page.locator('#data-law > summary').click();
      const panel = page.locator('[data-law-panel]');
      await panel.getByRole('button', { name: '基準額を入力' }).click();
      const form = panel.locator('[data-law-form]');
      await form.getByLabel('項目').selectOption('ledger_total');
      await form.getByLabel('施行日').fill('2026-04-01');
      await form.getByLabel('建築一式工事以外（万円）').fill('6000');
      await form.getByLabel('建築一式工事（万円）').fill('9000');
      await form.getByLabel('根拠（必須）').fill('令和8年政令第1号');
      await form.getByRole('button', { name: '追加する' }).click();
      await page.locator('[data-toast-type]').filter({ hasText: '基準額を追加しました' }).first().waitFor();

      await page.evaluate(() => window.__calverondHelpTest.openHelp('request'));
      await example.waitFor();
      const text = await example.innerText();
      assert.match(text, /A社（1次）\s*3,600万円/);
      assert.match(text, /基準 6,000万円/);
      assert.match(text, /建築一式工事のときの基準は 9,000万円/);
      await example.scrollIntoViewIfNeeded();
      await screenshot(page, 'ledger-example-after-update');
    },
  },
  {
    name: 'a double click on the video-guide button asks the host once; a later click asks again',
    async run(t) {
      const { host, page } = await openAgreed(t);
      const button = page.locator('aside[aria-label="メニュー"]').getByRole('button', { name: '操作解説動画を見る' });
      await button.waitFor();
      await screenshot(page, 'sidebar');
      assert.deepEqual(await launches(host), []);

      await button.dblclick();
      await page.waitForFunction(() => !document.querySelector('aside button[disabled]'));
      await page.waitForTimeout(300);
      const once = await launches(host);
      assert.equal(once.length, 1, JSON.stringify(once));
      assert.equal(once[0].kind, 'url');

      await button.click();
      await page.waitForTimeout(300);
      assert.equal((await launches(host)).length, 2);

      // The light form in a help dialog asks the same host command.
      await page.locator('main').getByRole('button', { name: '使い方', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'ホームの使い方' });
      await dialog.getByRole('button', { name: '操作解説動画を見る' }).dblclick();
      await page.waitForTimeout(300);
      assert.equal((await launches(host)).length, 3);
    },
  },
];
