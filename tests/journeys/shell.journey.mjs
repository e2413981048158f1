// Consent gate, application root and page error panel, in Chromium against the
// test host with a temporary home.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { eventually, until } from './journey_helpers.mjs';

const CONSENT_TITLE = 'Calverond をお使いになる前に';

const sidebar = (page) => page.getByRole('complementary', { name: 'メニュー' });
const termsBox = (page) => page.getByRole('document', { name: '利用規約の全文' });

/** Waits until a file whose name starts with `prefix` is in `dir`. */
async function fileAppears(dir, prefix) {
  return await eventually(() => existsSync(dir) && readdirSync(dir).some((f) => f.startsWith(prefix)), `a file ${prefix}* in ${dir}`);
}

async function agreeThroughHost(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

export const journeys = [
  {
    name: 'a fresh start shows the consent screen and opens no database',
    async run(t) {
      const host = await t.startHost();
      const page = await t.open(host);
      await page.getByRole('heading', { name: CONSENT_TITLE }).waitFor();
      assert.equal(await sidebar(page).count(), 0);
      assert.equal(await page.getByText('利用規約が改定されました。').count(), 0);
      assert.equal(existsSync(join(host.appData, 'calverond.db')), false);
      assert.equal(existsSync(join(host.appData, 'eula_consent.json')), false);
    },
  },
  {
    name: 'agreeing needs reading to the end and the tick; the root follows, and a restart goes straight to it',
    async run(t) {
      const host = await t.startHost();
      const page = await t.open(host);
      const tick = page.locator('#eula-agree');
      const agree = page.getByRole('button', { name: '同意して始める' });
      await termsBox(page).waitFor();
      assert.equal(await tick.isDisabled(), true, 'the tick waits for the end of the text');
      assert.equal(await agree.isDisabled(), true);
      await page.getByText('▼ 最後までスクロールすると、同意のチェックを入れられるようになります').waitFor();

      await termsBox(page).evaluate((el) => {
        el.scrollTop = el.scrollHeight;
      });
      await page.getByText('最後までお読みいただきました').waitFor();
      assert.equal(await tick.isEnabled(), true);
      assert.equal(await agree.isDisabled(), true, 'reading alone does not agree');
      await tick.check();
      assert.equal(await agree.isEnabled(), true);
      await tick.uncheck();
      assert.equal(await agree.isDisabled(), true, 'unticking disables agreeing again');
      // Scrolling back up keeps the box usable.
      await termsBox(page).evaluate((el) => {
        el.scrollTop = 0;
      });
      await tick.check();
      await agree.click();

      await sidebar(page).waitFor();
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      const recordPath = join(host.appData, 'eula_consent.json');
      assert.equal(existsSync(recordPath), true);
      const record = JSON.parse(readFileSync(recordPath, 'utf8'));
      const status = await host.invoke('get_eula_status');
      assert.equal(record.product, 'Calverond');
      assert.equal(record.terms_sha256, status.terms_sha256);
      assert.equal(status.needed, false);
      // The start-up work runs only now: the day's backup is saved.
      assert.equal(await fileAppears(join(host.appData, 'backups'), 'daily_'), true);

      // Restart on the same home: straight to the root.
      await host.stop({ keepHome: true });
      const again = await t.startHost({ home: host.home });
      const page2 = await t.open(again);
      await sidebar(page2).waitFor();
      assert.equal(await page2.getByRole('heading', { name: CONSENT_TITLE }).count(), 0);

      // The terms viewer from the sidebar shows the date of consent.
      await page2.getByRole('button', { name: '利用規約を読む' }).click();
      const viewer = page2.getByRole('dialog', { name: '利用規約（使用許諾契約）' });
      await viewer.getByText(/^同意日時: \d{4}年\d{1,2}月\d{1,2}日 \d{2}:\d{2}$/).waitFor();
      await viewer.getByText(`条文の版: ${status.terms_sha256.slice(0, 12)}`).waitFor();
      await page2.keyboard.press('Escape');
      await viewer.waitFor({ state: 'detached' });
    },
  },
  {
    name: 'declining ends the session as quitting does, and records nothing',
    async run(t) {
      const host = await t.startHost();
      const page = await t.open(host);
      await page.getByRole('button', { name: '同意しない（終了する）' }).click();
      const dialog = page.getByRole('alertdialog', { name: '利用規約に同意しない' });
      await dialog.getByText('Calverond を終了します。よろしいですか？').waitFor();
      // "戻る" leaves the screen as it was.
      await dialog.getByRole('button', { name: '戻る' }).click();
      await dialog.waitFor({ state: 'detached' });

      await page.getByRole('button', { name: '同意しない（終了する）' }).click();
      await dialog.getByRole('button', { name: '終了する' }).click();
      assert.equal(await host.exited, 0);
      assert.equal(existsSync(join(host.appData, 'eula_consent.json')), false);
    },
  },
  {
    name: 'a page that throws shows the page panel while the sidebar keeps working',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const page = await t.open(host);
      await sidebar(page).waitFor();
      const panel = page.getByRole('alert').filter({ hasText: 'この画面を表示できませんでした' });

      await page.evaluate(() => window.__calverondTest.breakPage('dashboard'));
      await panel.waitFor();
      await panel.getByText('保存済みのデータは消えていません（このパソコンの中のデータベースに残っています）。').waitFor();
      await panel.getByText('詳しい内容（お問い合わせのときにお伝えください）').click();
      await panel.getByText('Error: テスト用に壊した画面です（dashboard）').waitFor();

      // The sidebar still navigates; a new page clears the panel.
      await sidebar(page).getByRole('button', { name: '会社' }).click();
      await page.getByRole('heading', { name: '会社' }).waitFor();
      assert.equal(await panel.count(), 0);
      await sidebar(page).getByRole('button', { name: 'ホーム' }).click();
      await panel.waitFor();

      // Once the fault is gone, "もう一度表示する" renders the page again.
      await page.evaluate(() => window.__calverondTest.repairPage('dashboard'));
      await panel.getByRole('button', { name: 'もう一度表示する' }).click();
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      assert.equal(await panel.count(), 0);
    },
  },
  {
    name: 'leaving a screen with unsaved input asks first and then does exactly the clicked navigation',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const page = await t.open(host);
      await sidebar(page).waitFor();
      const question = page.getByRole('alertdialog', { name: '保存していない入力があります' });

      await page.evaluate(() => window.__calverondTest.setUnsaved('会社の入力が保存されていません。'));
      await sidebar(page).getByRole('button', { name: '作業員' }).click();
      await question.getByText('会社の入力が保存されていません。').waitFor();
      await question.getByText('このまま移ると、入力した内容は消えます。移りますか？').waitFor();
      await question.getByRole('button', { name: 'この画面に戻る' }).click();
      await question.waitFor({ state: 'detached' });
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();

      await sidebar(page).getByRole('button', { name: '書類のやりとり' }).click();
      await question.getByRole('button', { name: '保存せずに移る' }).click();
      await page.getByRole('heading', { name: '書類のやりとり' }).waitFor();

      // With the input saved, navigation goes without asking.
      await page.evaluate(() => window.__calverondTest.setUnsaved(null));
      await sidebar(page).getByRole('button', { name: '会社' }).click();
      await page.getByRole('heading', { name: '会社' }).waitFor();
      assert.equal(await question.count(), 0);
    },
  },
  {
    name: 'an interrupted restore is told once at start; closing the notice clears its flag',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const db = await host.invoke('plugin:sql|load', { db: 'sqlite:calverond.db' });
      await host.invoke('plugin:sql|execute', {
        db,
        query: "CREATE TABLE IF NOT EXISTS app_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '', updated_at TEXT)",
        values: [],
      });
      await host.invoke('plugin:sql|execute', { db, query: 'INSERT INTO app_settings (key, value) VALUES ($1, $2)', values: ['restore_in_progress', ' '] });

      const page = await t.open(host);
      const notice = page.getByRole('alertdialog', { name: '復元が途中で止まりました' });
      await notice.getByText('前回のデータの復元が、終わる前に止まりました（アプリが閉じた・パソコンの電源が切れたなど）。').waitFor();
      await notice.getByRole('button', { name: '設定とデータを開く' }).click();
      await notice.waitFor({ state: 'detached' });
      await page.getByRole('heading', { name: '設定とデータ' }).waitFor();

      await until(
        () => host.invoke('plugin:sql|select', { db, query: 'SELECT value FROM app_settings WHERE key = $1', values: ['restore_in_progress'] }),
        [],
        'the restore mark is cleared',
      );
    },
  },
];
