// The day's automatic backup and the notice of an interrupted restore, in
// Chromium against the test host with a temporary home.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { eventually } from './journey_helpers.mjs';

const TABLES = 23;

/** The host's local date (the host runs with the same TZ as this runner). */
function hostToday() {
  return new Date().toLocaleDateString('sv-SE', { timeZone: process.env.TZ ?? 'Asia/Tokyo' });
}

async function agreeThroughHost(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

async function openDatabase(host) {
  return await host.invoke('plugin:sql|load', { db: 'sqlite:calverond.db' });
}

async function restoreFlagRows(host, db) {
  return await host.invoke('plugin:sql|select', { db, query: 'SELECT value FROM app_settings WHERE key = $1', values: ['restore_in_progress'] });
}

export const journeys = [
  {
    name: "the first start of the day writes that day's compact backup of every table",
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const backups = join(host.appData, 'backups');
      const file = join(backups, `daily_${hostToday()}.json`);

      await t.open(host);
      await eventually(() => existsSync(file), file);
      const text = readFileSync(file, 'utf8');
      assert.equal(text.includes('\n'), false, 'the automatic copy is compact');
      const backup = JSON.parse(text);
      assert.equal(backup.app, 'Calverond');
      assert.equal(Object.keys(backup.data).length, TABLES);
      assert.deepEqual(readdirSync(backups), [`daily_${hostToday()}.json`]);
    },
  },
  {
    name: 'a daily backup the store refuses is told as a warning, and the application goes on',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      mkdirSync(host.appData, { recursive: true });
      writeFileSync(join(host.appData, 'backups'), 'a file where the folder belongs');

      const page = await t.open(host);
      const warning = page.locator('[data-toast-type="warning"]', { hasText: '今日の自動バックアップを保存できませんでした: ' });
      await warning.waitFor();
      const message = await warning.innerText();
      assert.match(message, /（［設定とデータ］から手動で保存できます）/);
      assert.match(message, /バックアップのフォルダを作れません/);
      await page.getByRole('complementary', { name: 'メニュー' }).waitFor();
    },
  },
  {
    name: 'a restore stopped halfway is told with its start time; closing the notice removes the flag',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      // Let the application create its tables first, then leave a flag as a stopped restore would.
      const first = await t.open(host);
      await first.getByRole('complementary', { name: 'メニュー' }).waitFor();
      const db = await openDatabase(host);
      await eventually(async () => {
        const tables = await host.invoke('plugin:sql|select', { db, query: "SELECT name FROM sqlite_master WHERE name = 'app_settings'", values: [] });
        return tables.length === 1;
      }, 'the schema');
      await host.invoke('plugin:sql|execute', {
        db,
        query: 'INSERT INTO app_settings (key, value) VALUES ($1, $2)',
        values: ['restore_in_progress', '2026-05-01 10:15'],
      });

      await first.reload();
      const notice = first.getByRole('alertdialog', { name: '復元が途中で止まりました' });
      await notice.getByText('前回（2026-05-01 10:15）に始めたデータの復元が、終わる前に止まりました（アプリが閉じた・パソコンの電源が切れたなど）。').waitFor();
      await notice.getByRole('button', { name: '閉じる' }).click();
      await notice.waitFor({ state: 'detached' });
      await eventually(async () => (await restoreFlagRows(host, db)).length === 0, 'the flag removed');
    },
  },
];
