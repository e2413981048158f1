// The settings-and-data page in Chromium against the test host: folded
// sections and their warnings, a CSV import through the header question,
// exports (spreadsheet, Shift_JIS declined and accepted), the preview of a
// long list, the sample data, the automatic copies and the feedback report.
// Dialogs are answered by keyboard.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { agree, banner as shownBanner, eventually, exec, shot, sql } from './journey_helpers.mjs';

const PREFIX = 'data_tools';

const sidebarItem = (page, name) => page.locator('aside[aria-label="メニュー"] button').filter({ hasText: new RegExp(`^${name}$`) });

async function queueDialog(host, answers) {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers }),
  });
  assert.equal(res.ok, true);
}

async function openSection(page, id) {
  const open = await page.locator(`#${id}`).evaluate((el) => el.open);
  if (!open) await page.locator(`#${id} > summary`).click();
}

const banner = (page, pattern) => shownBanner(page, pattern).waitFor();

export const journeys = [
  {
    name: 'sections, import, exports, preview, sample data, copies and the feedback report',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      // The day's copy is written at start; without it the closed backup section warns.
      await eventually(() => existsSync(join(host.appData, 'backups')), 'daily copy');
      await new Promise((r) => setTimeout(r, 300));
      rmSync(join(host.appData, 'backups'), { recursive: true, force: true });

      await sidebarItem(page, '設定とデータ').click();
      await page.getByRole('heading', { name: '設定とデータ', level: 1 }).waitFor();
      await page.locator('#data-backup > summary').getByText('毎日の控えがまだありません').waitFor();
      assert.equal(await page.locator('details[open]').count(), 0, 'every section starts closed');
      assert.equal(await page.getByText('この画面は準備中です。').count(), 0);
      await shot(page, PREFIX, '01-sections-closed');
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, PREFIX, '01b-sections-closed-900');
      await page.setViewportSize({ width: 1200, height: 800 });

      // A worker import whose headers need the question, answered with Enter.
      await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('山田建設', '山田 一郎')");
      const workers = join(host.home, 'workers.csv');
      writeFileSync(workers, '\uFEFF氏名,フリガナ,所属会社名,誕生日,備考\r\n見本 太郎,ミホン タロウ,山田建設,1980/5/15,メモ\r\n');
      await openSection(page, 'data-export');
      await queueDialog(host, [workers]);
      await page.getByRole('button', { name: '作業員取込' }).click();
      const question = page.getByRole('alertdialog', { name: 'CSVの見出しの確認' });
      await question.getByText('無視する列: 5列目「備考」').waitFor();
      await shot(page, PREFIX, '02-header-question');
      await page.keyboard.press('Enter');
      assert.match(await banner(page, '作業員インポート完了'), /作業員インポート完了: 1件追加/);
      await shot(page, PREFIX, '03-import-done');
      await page.setViewportSize({ width: 900, height: 600 });
      await page.locator('#data-export .grid').scrollIntoViewIfNeeded();
      await shot(page, PREFIX, '03b-export-900');
      await page.setViewportSize({ width: 1200, height: 800 });
      assert.deepEqual(await sql(host, 'SELECT last_name, first_name, birth_date FROM workers'), [
        { last_name: '見本', first_name: '太郎', birth_date: '1980-05-15' },
      ]);

      // Spreadsheet export of the companies.
      const xlsx = join(host.home, 'companies.xlsx');
      await page.getByRole('radio', { name: 'Excel' }).check();
      await queueDialog(host, [xlsx]);
      await page.locator('#data-export').getByRole('button', { name: '出力', exact: true }).first().click();
      await banner(page, '会社を Excel で出力しました');
      const sheets = execFileSync('/usr/bin/python3', ['-c', 'import openpyxl,sys; print(openpyxl.load_workbook(sys.argv[1]).sheetnames[0])', xlsx], {
        encoding: 'utf8',
      });
      assert.equal(sheets.trim(), '会社');

      // Shift_JIS with a character it cannot hold: declined by Escape, then accepted by Enter.
      await exec(host, "UPDATE companies SET address = '東京都😀' WHERE company_name = '山田建設'");
      await page.getByRole('radio', { name: 'CSV' }).check();
      await page.locator('#master-csv-encoding').selectOption('shift_jis');
      await page.locator('#data-export').getByRole('button', { name: '出力', exact: true }).first().click();
      const loss = page.getByRole('alertdialog', { name: 'Shift_JISで出せない文字' });
      await loss.getByText('行2・4列目「住所」: 😀（1文字）').waitFor();
      await shot(page, PREFIX, '04-shift-jis-question');
      await page.keyboard.press('Escape');
      await loss.waitFor({ state: 'detached' });
      const sjis = join(host.home, 'companies.csv');
      await queueDialog(host, [sjis]);
      await page.locator('#data-export').getByRole('button', { name: '出力', exact: true }).first().click();
      await loss.waitFor();
      await page.keyboard.press('Enter');
      await banner(page, '会社を CSV で出力しました');
      const text = execFileSync('iconv', ['-f', 'CP932', '-t', 'UTF-8', sjis], { encoding: 'utf8' });
      assert.match(text, /山田建設,山田 一郎,,東京都\?/);

      // The preview of 251 workers shows 200 and says how many more are exported.
      for (let i = 0; i < 250; i++) {
        await exec(
          host,
          "INSERT INTO workers (company_id, last_name, first_name, last_name_kana, first_name_kana, birth_date) VALUES (1, '一覧', $1, '', '', '')",
          [`作業員${String(i).padStart(3, '0')}`],
        );
      }
      await page.locator('#data-export .grid > div').nth(1).getByRole('button', { name: 'プレビュー' }).click();
      const preview = page.getByRole('dialog', { name: /プレビュー: 作業員/ });
      await preview.getByText('全251件').waitFor();
      await preview.getByText(/先頭200件を表示（残り51件も出力に含まれます）/).waitFor();
      assert.equal(await preview.locator('tbody tr').count(), 200);
      await shot(page, PREFIX, '05-preview-251');
      await page.keyboard.press('Escape');
      await preview.waitFor({ state: 'detached' });

      // Sample data: insert, insert again (confirmed), remove (confirmed).
      await page.locator('#data-export > summary').click();
      await openSection(page, 'data-sample');
      await page.getByTestId('sample-badge').filter({ hasText: '未投入' }).waitFor();
      await page.getByRole('button', { name: '見本データを投入' }).click();
      await banner(page, '見本データを投入しました（会社3社・作業員5名・工事1件）。各画面でご確認ください。');
      await page.getByTestId('sample-badge').filter({ hasText: '● 投入済み' }).waitFor();
      await shot(page, PREFIX, '06-sample-inserted');
      await page.getByRole('button', { name: '見本データを投入' }).click();
      await page.getByRole('alertdialog', { name: '見本データを入れ直しますか' }).waitFor();
      await shot(page, PREFIX, '07-sample-reload-question');
      await page.keyboard.press('Enter');
      await banner(page, '見本データを投入しました');
      assert.deepEqual(await sql(host, "SELECT COUNT(*) AS n FROM companies WHERE company_name LIKE '【見本】%'"), [{ n: 3 }]);
      // Three older daily copies, planted before the last operation reads the list again: seven in all.
      for (let i = 1; i <= 3; i++) {
        writeFileSync(
          join(host.appData, 'backups', `daily_2026-01-0${i}.json`),
          readFileSync(join(host.appData, 'backups', execFileSync('ls', [join(host.appData, 'backups')], { encoding: 'utf8' }).split('\n')[0])),
        );
      }
      await page.getByRole('button', { name: '見本データを削除' }).click();
      await page.getByRole('alertdialog', { name: '見本データを削除しますか' }).waitFor();
      await page.keyboard.press('Enter');
      await banner(page, '見本データ（【見本】付き）を削除しました。');
      await page.getByTestId('sample-badge').filter({ hasText: '未投入' }).waitFor();

      await page.locator('#data-sample > summary').click();
      await openSection(page, 'data-backup');
      const list = page.getByTestId('backup-list');
      await list.waitFor();
      assert.equal(await list.locator('li').count(), 5);
      await page.getByRole('button', { name: /^ほか\d+件を表示$/ }).waitFor();
      await shot(page, PREFIX, '08-copies');
      await list.locator('li').first().getByRole('button', { name: 'この状態に戻す' }).click();
      await page.getByRole('alertdialog', { name: '自動バックアップから戻す' }).waitFor();
      await shot(page, PREFIX, '09-restore-question');
      await page.keyboard.press('Enter');
      // The restore's own result, not merely any banner: 「復元エラー: …」 would not do.
      assert.match(await banner(page, /復元/), /^復元しました/);
      await shot(page, PREFIX, '10-restored');

      // The feedback report, closed by Escape.
      await page.locator('#data-backup > summary').click();
      await openSection(page, 'data-feedback');
      await page.getByRole('button', { name: 'フィードバックレポートを作成' }).click();
      const report = page.getByTestId('feedback-text');
      await report.filter({ hasText: 'Calverond フィードバックレポート' }).waitFor();
      assert.match(await report.innerText(), /（出力履歴はまだありません）/);
      await shot(page, PREFIX, '11-feedback');
      await page.keyboard.press('Escape');
      await page.getByRole('dialog', { name: 'フィードバックレポート' }).waitFor({ state: 'detached' });
    },
  },
  {
    name: 'opened on a named section, the page unfolds it and brings it into view',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      await exec(host, "CREATE TABLE IF NOT EXISTS app_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '', updated_at TEXT)");
      await exec(host, 'INSERT INTO app_settings (key, value) VALUES ($1, $2)', ['restore_in_progress', ' ']);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      const notice = page.getByRole('alertdialog', { name: '復元が途中で止まりました' });
      await notice.getByRole('button', { name: '設定とデータを開く' }).click();
      await page.getByTestId('backup-list').or(page.getByText('まだありません（次に起動したときに今日の分を残します）。')).first().waitFor();
      await eventually(() => page.locator('#data-backup').evaluate((el) => el.open), 'backup section open');
      assert.equal(await page.locator('details[open]').count(), 1);
      await shot(page, PREFIX, '12-opened-on-backup');
    },
  },
  {
    name: 'opened from the search on "CSVの取り込み": the import box in view; a copy list the host refuses, then read again',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      // The host refuses to list the copies until the route is taken away.
      await page.route('**/ipc/backup_list', (route) =>
        route.fulfill({ status: 400, contentType: 'application/json', body: JSON.stringify('バックアップの一覧を読めません（入出力エラー）') }),
      );

      await page.getByRole('combobox', { name: '探す' }).waitFor();
      await page.keyboard.press('Control+k');
      await page.keyboard.insertText('CSVの取り込み');
      await page.keyboard.press('Enter');
      await page.getByRole('heading', { name: '設定とデータ', level: 1 }).waitFor();
      await eventually(() => page.locator('#data-export').evaluate((el) => el.open), 'CSV section open');
      assert.equal(await page.locator('details[open]').count(), 1, 'only the CSV section opens');
      const importBox = page.locator('#data-csv');
      await eventually(
        () =>
          importBox.evaluate((el) => {
            const r = el.getBoundingClientRect();
            return r.top >= 0 && r.top < window.innerHeight;
          }),
        'import box in view',
      );
      await importBox.getByRole('button', { name: '作業員取込' }).waitFor();
      await shot(page, PREFIX, '13-opened-on-csv');

      await openSection(page, 'data-backup');
      const failure = page.locator('#data-auto-backup').getByRole('alert');
      await failure.getByText('一覧を読めませんでした: バックアップの一覧を読めません（入出力エラー）').waitFor();
      await page.locator('#data-backup > summary').getByText(/控えの一覧を読めません：/).waitFor();
      await failure.scrollIntoViewIfNeeded();
      await shot(page, PREFIX, '14-backup-list-failed');

      await page.unroute('**/ipc/backup_list');
      await failure.getByRole('button', { name: '読み直す' }).focus();
      await page.keyboard.press('Enter');
      const panel = page.locator('#data-auto-backup');
      await panel.getByTestId('backup-list').or(panel.getByText('まだありません（次に起動したときに今日の分を残します）。')).first().waitFor();
      assert.equal(await panel.getByRole('alert').count(), 0, 'the failure is gone');
      assert.equal(await page.locator('#data-backup > summary').getByText(/控えの一覧を読めません/).count(), 0, 'the section no longer warns of it');
      await shot(page, PREFIX, '15-backup-list-read-again');
    },
  },
  {
    name: 'a long CSV import counts its rows under the button that started it, in view at 900×600',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 900, height: 600 });
      const rows = Array.from({ length: 300 }, (_, i) => `取込会社${String(i).padStart(3, '0')},代表 太郎`);
      const file = join(host.home, 'companies.csv');
      writeFileSync(file, `\uFEFF会社名,代表者\r\n${rows.join('\r\n')}\r\n`);

      // Row inserts past the tenth wait until the place of the count is checked,
      // so the check does not depend on how fast the machine imports.
      let executes = 0;
      let release;
      const held = new Promise((r) => (release = r));
      await page.route(/\/ipc\/plugin%3Asql%7Cexecute$/, async (route) => {
        const body = route.request().postData() ?? '';
        if (body.includes('INSERT INTO companies') && ++executes > 10) await held;
        await route.continue();
      });

      await sidebarItem(page, '設定とデータ').click();
      await page.getByRole('heading', { name: '設定とデータ', level: 1 }).waitFor();
      await openSection(page, 'data-export');
      const importBox = page.locator('#data-csv');
      await importBox.scrollIntoViewIfNeeded();
      await queueDialog(host, [file]);
      await importBox.getByRole('button', { name: '会社取込' }).click();
      // The count stands at the row whose insert is held: past the tenth, of 300.
      const progress = importBox.getByTestId('import-progress');
      await page.waitForFunction(() => {
        const m = /取込中（(\d+)\/300行）/.exec(document.querySelector('[data-testid="import-progress"]')?.textContent ?? '');
        return m !== null && Number(m[1]) > 10;
      });
      const done = Number(/取込中（(\d+)\/300行）/.exec(await progress.innerText())[1]);
      assert.ok(done > 10 && done < 300, `rows done while held: ${done}`);
      const place = await progress.evaluate((el) => {
        const r = el.getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, height: window.innerHeight };
      });
      assert.ok(place.top >= 0 && place.bottom <= place.height, `the count is in view: ${JSON.stringify(place)}`);
      assert.equal(await progress.getByRole('progressbar', { name: '会社取込の進み具合' }).getAttribute('value'), String(done));
      assert.equal(await importBox.getByRole('button', { name: '会社取込' }).isDisabled(), true);
      await shot(page, PREFIX, '16-import-progress-900');
      release();
      await banner(page, '会社インポート完了');
      assert.equal(await progress.count(), 0, 'the count leaves when the import ends');
      assert.deepEqual(await sql(host, 'SELECT COUNT(*) AS n FROM companies'), [{ n: 300 }]);
      await page.unroute(/\/ipc\/plugin%3Asql%7Cexecute$/);
    },
  },
];
