// The companies page as a site-office clerk uses it, by keyboard, in Chromium
// against the test host with a temporary home.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { schemaReady } from './journey_helpers.mjs';

const SCREENS = resolve('build/test-output/screens');
const DB = 'sqlite:calverond.db';

async function shot(page, name) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `master-${name}.png`), fullPage: false });
}

async function agree(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

async function sql(host, query, values = []) {
  await host.invoke('plugin:sql|load', { db: DB });
  return await host.invoke('plugin:sql|select', { db: DB, query, values });
}

async function openPage(t, host, name) {
  const page = await t.open(host);
  const menu = page.getByRole('complementary', { name: 'メニュー' });
  await menu.waitFor();
  await menu.getByRole('button', { name, exact: true }).click();
  await page.getByRole('heading', { name, exact: true }).waitFor();
  return page;
}

const openCompanies = (t, host) => openPage(t, host, '会社');

const focusedId = (page) => page.evaluate(() => document.activeElement?.id ?? '');

/** Types into the focused field and moves on with Enter, as a clerk does. */
async function typeAndEnter(page, text) {
  if (text !== '') await page.keyboard.insertText(text);
  await page.keyboard.press('Enter');
}

async function run(host, query, values = []) {
  await host.invoke('plugin:sql|load', { db: DB });
  return await host.invoke('plugin:sql|execute', { db: DB, query, values });
}

async function insertCompanies(host, names) {
  const ids = [];
  for (const name of names) ids.push((await run(host, 'INSERT INTO companies (company_name, representative) VALUES ($1, $2)', [name, '代表']))[1]);
  return ids;
}

async function insertWorker(host, companyId, last, first, retiredAt = '') {
  const r = await run(host, 'INSERT INTO workers (company_id, last_name, first_name, birth_date, retired_at) VALUES ($1, $2, $3, $4, $5)', [companyId, last, first, '1980-01-01', retiredAt]);
  return r[1];
}

async function openWorkers(page) {
  await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '作業員', exact: true }).click();
  await page.getByRole('heading', { name: '作業員', exact: true }).waitFor();
}

export const journeys = [
  {
    name: 'companies: keyboard entry, a blank required field, a second own company, search, leave guard, delete with backup',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await openCompanies(t, host);
      await page.getByText('会社が登録されていません').waitFor();
      await shot(page, 'companies-empty');

      // The form opens on its first field; Enter moves on and never saves half a form.
      const add = page.getByRole('button', { name: '会社を追加' });
      await add.focus();
      await page.keyboard.press('Enter');
      await page.getByRole('heading', { name: '新規会社登録' }).waitFor();
      assert.equal(await focusedId(page), 'company-company_name');
      await typeAndEnter(page, '山田建設株式会社');
      assert.equal(await focusedId(page), 'company-representative');
      await page.keyboard.press('Enter');
      assert.equal(await page.getByRole('heading', { name: '新規会社登録' }).count(), 1, 'Enter did not save');
      assert.equal((await sql(host, 'SELECT id FROM companies')).length, 0);

      // Ctrl+Enter saves: the blank representative shows its message under the field and takes focus.
      await page.keyboard.press('Control+Enter');
      const rep = page.locator('#company-representative');
      await page.locator('#company-representative-msg', { hasText: '代表者名は必須です' }).waitFor();
      assert.equal(await rep.getAttribute('aria-invalid'), 'true');
      assert.equal(await rep.getAttribute('aria-describedby'), 'company-representative-msg');
      assert.equal(await focusedId(page), 'company-representative');
      await shot(page, 'company-form-error');

      await page.keyboard.insertText('ヤマダ太郎');
      await page.locator('#company-is_own_company').check();
      await page.locator('#company-phone').fill('０３ー１２３４ー５６７８');
      await page.locator('#company-license_expiry').fill('R8.4.1');
      await page.locator('#company-fiscal_month').focus();
      assert.equal(await page.locator('#company-license_expiry').inputValue(), '2026-04-01');
      assert.equal(await page.locator('#company-phone').inputValue(), '03-1234-5678');
      await page.locator('#company-fiscal_month').selectOption('3');
      await shot(page, 'company-form');
      await page.keyboard.press('Control+Enter');
      await page.getByText('会社を登録しました').waitFor();
      const [first] = await sql(host, 'SELECT * FROM companies');
      assert.equal(first.fiscal_month, '3');
      assert.equal(first.is_own_company, 1);
      assert.equal(first.phone, '03-1234-5678');

      // A second own company names the first; after saving only one carries the badge.
      await add.click();
      await page.locator('#company-company_name').fill('佐藤工業');
      await page.locator('#company-representative').fill('佐藤一郎');
      await page.locator('#company-is_own_company').check();
      await page.getByText('保存すると、いままでの自社（山田建設株式会社）の印は外れます。').waitFor();
      await shot(page, 'company-form-second-own');
      await page.getByRole('button', { name: '登録', exact: true }).click();
      await page.getByText('会社を登録しました').first().waitFor();
      await page.getByRole('cell', { name: '佐藤工業 自社' }).waitFor();
      const badges = page.locator('tbody span', { hasText: /^自社$/ });
      assert.equal(await badges.count(), 1);
      assert.match(await page.locator('tbody tr', { has: page.locator('span', { hasText: /^自社$/ }) }).innerText(), /佐藤工業/);

      // Hiragana finds the katakana representative.
      const search = page.getByRole('searchbox', { name: '会社を検索' });
      await search.fill('やまだ');
      await page.getByText('（1/2件）').waitFor();
      await shot(page, 'companies-search');
      await page.getByRole('button', { name: '検索の文字を消す' }).click();

      // An untouched form closes at once; one with input asks first.
      await page.getByRole('button', { name: '山田建設株式会社を編集' }).click();
      await page.getByRole('heading', { name: '会社情報を編集' }).waitFor();
      await page.getByRole('button', { name: 'キャンセル' }).click();
      await page.getByRole('heading', { name: '会社情報を編集' }).waitFor({ state: 'detached' });
      await page.getByRole('button', { name: '山田建設株式会社を編集' }).click();
      await page.locator('#company-address').fill('東京都');
      await page.getByRole('button', { name: 'キャンセル' }).click();
      const ask = page.getByRole('alertdialog', { name: '保存せずに閉じますか' });
      await ask.waitFor();
      await shot(page, 'company-close-guard');
      await ask.getByRole('button', { name: '入力に戻る' }).click();
      assert.equal(await page.locator('#company-address').inputValue(), '東京都');
      await page.getByRole('button', { name: 'キャンセル' }).click();
      await ask.getByRole('button', { name: '保存せずに閉じる' }).click();
      await page.getByRole('heading', { name: '会社情報を編集' }).waitFor({ state: 'detached' });

      // An untouched save keeps every column but updated_at.
      const before = (await sql(host, 'SELECT * FROM companies WHERE company_name = $1', ['山田建設株式会社']))[0];
      await page.getByRole('button', { name: '山田建設株式会社を編集' }).click();
      await page.getByRole('button', { name: '更新', exact: true }).click();
      await page.getByText('会社情報を更新しました').waitFor();
      const after = (await sql(host, 'SELECT * FROM companies WHERE company_name = $1', ['山田建設株式会社']))[0];
      delete before.updated_at;
      delete after.updated_at;
      assert.deepEqual(after, before);

      // Deleting writes a backup first.
      await page.getByRole('button', { name: '山田建設株式会社を削除' }).click();
      const confirm = page.getByRole('alertdialog', { name: '会社を削除' });
      await confirm.waitFor();
      await shot(page, 'company-delete');
      await confirm.getByRole('button', { name: '削除', exact: true }).click();
      await page.getByText('会社を削除しました').waitFor();
      const backups = readdirSync(join(host.appData, 'backups'));
      assert.ok(backups.some((f) => /^before-delete-company_.*\.json$/.test(f)), backups.join(', '));
      await shot(page, 'companies-list');
    },
  },
  {
    name: 'workers: a worker by keyboard alone, IME Enter does nothing, kana search, retirement text, untouched save',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const first = await openCompanies(t, host);
      await first.getByRole('button', { name: '会社を追加' }).click();
      await first.locator('#company-company_name').fill('山田建設');
      await first.locator('#company-representative').fill('山田太郎');
      await first.keyboard.press('Control+Enter');
      await first.getByText('会社を登録しました').waitFor();
      const menu = first.getByRole('complementary', { name: 'メニュー' });
      await menu.getByRole('button', { name: '作業員', exact: true }).click();
      const page = first;
      await page.getByRole('heading', { name: '作業員', exact: true }).waitFor();
      await page.getByText('作業員が登録されていません').waitFor();

      const add = page.getByRole('button', { name: '作業員を追加' });
      await add.focus();
      await page.keyboard.press('Enter');
      await page.getByRole('heading', { name: '新規作業員登録' }).waitFor();
      assert.equal(await focusedId(page), 'worker-company_id');
      await page.keyboard.press('Enter');
      assert.equal(await focusedId(page), 'worker-last_name');

      // The Enter that ends an IME conversion neither moves nor saves.
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Input.imeSetComposition', { text: 'やまだ', selectionStart: 3, selectionEnd: 3 });
      await cdp.send('Input.insertText', { text: 'ヤマダ' });
      await page.evaluate(() => {
        const el = document.activeElement;
        el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, bubbles: true, cancelable: true }));
      });
      assert.equal(await focusedId(page), 'worker-last_name', 'the IME Enter did not move');
      assert.equal(await page.getByRole('heading', { name: '新規作業員登録' }).count(), 1);
      assert.equal(await page.locator('#worker-last_name').inputValue(), 'ヤマダ');
      await page.keyboard.press('Enter');
      await typeAndEnter(page, '太郎');
      await typeAndEnter(page, 'ヤマダ');
      await typeAndEnter(page, 'タロウ');
      assert.equal(await focusedId(page), 'worker-birth_date');
      await typeAndEnter(page, 'S55.4.1');
      assert.equal(await page.locator('#worker-birth_date').inputValue(), '1980-04-01');
      await page.locator('#worker-employment_insurance').selectOption('0');
      await page.getByText('確認：雇用保険が『なし』です。', { exact: false }).waitFor();
      await shot(page, 'worker-form');
      await page.keyboard.press('Control+Enter');
      await page.getByText('作業員を登録しました').waitFor();
      await page.getByText('社保の確認').waitFor();
      await shot(page, 'workers-list');

      // The qualification panel: a qualification entered by keyboard.
      await page.getByRole('button', { name: 'ヤマダ 太郎の資格' }).click();
      const panel = page.getByRole('region', { name: 'ヤマダ 太郎 の資格一覧' });
      await panel.getByText('資格が登録されていません').waitFor();
      await panel.getByRole('button', { name: '資格追加' }).click();
      await page.locator('#qualification-qualification_name').fill('玉掛け技能講習');
      await page.locator('#qualification-expiry_date').fill('2020/1/1');
      await page.keyboard.press('Control+Enter');
      await page.getByText('資格を登録しました').waitFor();
      await panel.getByText('期限切れ').waitFor();
      await shot(page, 'qualification-panel');
      await panel.getByRole('button', { name: 'パネルを閉じる' }).click();

      // The foreign-worker panel: saved, and its input joins the leave guard.
      await page.getByRole('button', { name: 'ヤマダ 太郎の外国人就労者情報' }).click();
      const foreign = page.getByRole('region', { name: '外国人就労者情報: ヤマダ 太郎' });
      await foreign.getByRole('button', { name: '保存', exact: true }).waitFor();
      await page.locator('#foreign-nationality').fill('ベトナム');
      await page.locator('#foreign-residence_status').selectOption('特定技能1号');
      await shot(page, 'foreign-worker-panel');
      await foreign.getByRole('button', { name: '保存', exact: true }).click();
      await page.getByText('外国人就労者情報を保存しました').waitFor();
      assert.equal((await sql(host, 'SELECT nationality FROM foreign_worker_info'))[0].nationality, 'ベトナム');
      await foreign.getByRole('button', { name: 'パネルを閉じる' }).click();

      // やまだ and ﾔﾏﾀﾞ find ヤマダ.
      const search = page.getByRole('searchbox', { name: '作業員を検索' });
      for (const q of ['やまだ', 'ﾔﾏﾀﾞ']) {
        await search.fill(q);
        await page.getByText('（1/1件）').waitFor();
      }
      await search.fill('');

      // 役員 removes the badge after saving.
      await page.getByRole('button', { name: 'ヤマダ 太郎を編集' }).click();
      await page.locator('#worker-insurance_exempt_reason').selectOption('役員');
      await page.locator('#worker-health_insurance_type').selectOption('協会けんぽ');
      await page.locator('#worker-pension_type').selectOption('厚生年金');
      await page.getByRole('button', { name: '更新', exact: true }).click();
      await page.getByText('作業員情報を更新しました').waitFor();
      await page.getByText('社保の確認').waitFor({ state: 'detached' });

      // An imported retirement date R7.3.31 and an imported insurance value.
      await host.invoke('plugin:sql|execute', { db: DB, query: "UPDATE workers SET retired_at = 'R7.3.31', health_insurance_type = '社会保険', gender = '男性'", values: [] });
      await page.reload();
      await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '作業員', exact: true }).click();
      await page.getByText('退職者も表示（1名）').click();
      await page.getByRole('button', { name: 'ヤマダ 太郎を編集' }).click();
      assert.equal(await page.locator('#worker-health_insurance_type option:checked').innerText(), '社会保険（取込値）');
      await page.getByText('日付の欄に出せない書き方です（2025-03-31 と読めます）。', { exact: false }).waitFor();
      await shot(page, 'worker-form-retired-text');
      const before = (await sql(host, 'SELECT * FROM workers'))[0];
      await page.getByRole('button', { name: '更新', exact: true }).click();
      await page.getByText('作業員情報を更新しました').waitFor();
      const after = (await sql(host, 'SELECT * FROM workers'))[0];
      delete before.updated_at;
      delete after.updated_at;
      assert.deepEqual(after, before, 'an untouched save keeps imported values');

      await page.getByRole('button', { name: 'ヤマダ 太郎を編集' }).click();
      await page.getByRole('button', { name: '日付に直す' }).click();
      assert.equal(await page.locator('#worker-retired_at').inputValue(), '2025-03-31');
      await page.getByText('退職者も表示（1名）').click();
      await page.getByRole('button', { name: '更新', exact: true }).click();
      await page.getByText('作業員情報を更新しました。退職日が入っているため一覧から外れました', { exact: false }).waitFor();
      await page.getByText('検索・絞り込みに一致する作業員がありません（退職者は［退職者も表示］で出せます）').waitFor();
      await shot(page, 'workers-retired-hidden');
    },
  },
  {
    name: 'workers: a late answer never shows another worker, the panels and the form ask before dropping input, a company deleted behind the form',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await schemaReady(host, 'workers');
      const [a, b, c] = await insertCompanies(host, ['青木建設', '鈴木工業', '千葉設備']);
      const yamada = await insertWorker(host, a, 'ヤマダ', '太郎');
      const suzuki = await insertWorker(host, b, 'スズキ', '花子');
      await run(host, 'INSERT INTO qualifications (worker_id, qualification_name, qualification_type) VALUES ($1, $2, $3), ($4, $5, $6)', [yamada, '玉掛け技能講習', '技能講習', suzuki, '足場の組立て等作業主任者', '技能講習']);

      // ヤマダ's qualifications answer late, after スズキ's panel has opened.
      let delayed = 0;
      await page.route(/\/ipc\/plugin%3Asql%7Cselect$/, async (route) => {
        const body = route.request().postDataJSON();
        if (/FROM qualifications WHERE worker_id/.test(body.query) && body.values?.[0] === yamada && delayed === 0) {
          delayed++;
          await new Promise((r) => setTimeout(r, 1500));
        }
        await route.continue();
      });
      await openWorkers(page);
      await page.getByRole('button', { name: 'ヤマダ 太郎の資格' }).click();
      await page.getByRole('button', { name: 'スズキ 花子の資格' }).click();
      const suzukiPanel = page.getByRole('region', { name: 'スズキ 花子 の資格一覧' });
      await suzukiPanel.getByText('足場の組立て等作業主任者').waitFor();
      await page.waitForTimeout(2000); // past the late answer
      assert.equal(delayed, 1, 'the first request was held back');
      assert.equal(await suzukiPanel.getByText('玉掛け技能講習').count(), 0);
      assert.equal(await page.getByRole('region', { name: /の資格一覧$/ }).count(), 1);
      assert.match(await suzukiPanel.innerText(), /\(1件\)/);
      await page.unroute(/\/ipc\/plugin%3Asql%7Cselect$/);

      // The qualification entry: switching worker and the panel's own close button ask first.
      await suzukiPanel.getByRole('button', { name: '資格追加' }).click();
      await page.locator('#qualification-qualification_name').fill('フォークリフト運転技能講習');
      await page.getByRole('button', { name: 'ヤマダ 太郎の資格' }).click();
      const ask = page.getByRole('alertdialog', { name: '保存せずに閉じますか' });
      await ask.getByText('資格の入力が保存されていません。閉じると、入力した内容は消えます。').waitFor();
      await shot(page, 'qualification-switch-guard');
      await ask.getByRole('button', { name: '入力に戻る' }).click();
      assert.equal(await page.locator('#qualification-qualification_name').inputValue(), 'フォークリフト運転技能講習');
      await suzukiPanel.getByRole('button', { name: 'パネルを閉じる' }).click();
      await ask.waitFor();
      await ask.getByRole('button', { name: '入力に戻る' }).click();
      await suzukiPanel.getByRole('button', { name: 'キャンセル' }).click();
      await ask.getByRole('button', { name: '保存せずに閉じる' }).click();
      await page.locator('#qualification-qualification_name').waitFor({ state: 'detached' });
      // Without input the panel closes at once.
      await suzukiPanel.getByRole('button', { name: 'パネルを閉じる' }).click();
      await suzukiPanel.waitFor({ state: 'detached' });

      // The foreign-worker panel: its fields take no input until the record is read (it would replace
      // what was typed); switching worker asks, then opens the other worker's empty record.
      let releaseRecord;
      const recordHeld = new Promise((r) => (releaseRecord = r));
      await page.route(/\/ipc\/plugin%3Asql%7Cselect$/, async (route) => {
        if (/FROM foreign_worker_info WHERE worker_id/.test(route.request().postDataJSON().query)) await recordHeld;
        await route.continue();
      });
      await page.getByRole('button', { name: 'ヤマダ 太郎の外国人就労者情報' }).click();
      const foreign = page.getByRole('region', { name: '外国人就労者情報: ヤマダ 太郎' });
      await foreign.getByText('読み込み中…').waitFor();
      assert.equal(await page.locator('#foreign-nationality').isEditable(), false, 'no input before the record is read');
      releaseRecord();
      await foreign.getByText('読み込み中…').waitFor({ state: 'detached' });
      await page.unroute(/\/ipc\/plugin%3Asql%7Cselect$/);
      await page.locator('#foreign-nationality').fill('ベトナム');
      await page.getByRole('button', { name: 'スズキ 花子の外国人就労者情報' }).click();
      await ask.getByText('外国人就労者情報の入力が保存されていません。', { exact: false }).waitFor();
      await shot(page, 'foreign-switch-guard');
      await ask.getByRole('button', { name: '保存せずに閉じる' }).click();
      await page.getByRole('region', { name: '外国人就労者情報: スズキ 花子' }).waitFor();
      assert.equal(await page.locator('#foreign-nationality').inputValue(), '');
      await page.locator('#foreign-nationality').fill('フィリピン');
      await page.getByRole('region', { name: '外国人就労者情報: スズキ 花子' }).getByRole('button', { name: 'パネルを閉じる' }).click();
      await ask.getByRole('button', { name: '保存せずに閉じる' }).click();
      assert.equal((await sql(host, 'SELECT COUNT(*) AS n FROM foreign_worker_info'))[0].n, 0, 'nothing saved unseen');

      // Opening another worker's form over input asks first.
      await page.getByRole('button', { name: 'ヤマダ 太郎を編集' }).click();
      await page.locator('#worker-address').fill('東京都港区');
      await page.getByRole('button', { name: 'スズキ 花子を編集' }).click();
      await ask.getByText('作業員の入力が保存されていません。', { exact: false }).waitFor();
      await ask.getByRole('button', { name: '入力に戻る' }).click();
      assert.equal(await page.locator('#worker-address').inputValue(), '東京都港区');
      await page.getByRole('button', { name: 'スズキ 花子を編集' }).click();
      await ask.getByRole('button', { name: '保存せずに閉じる' }).click();
      assert.equal(await page.locator('#worker-last_name').inputValue(), 'スズキ');
      await page.getByRole('button', { name: 'キャンセル' }).click();

      // A new worker of a company deleted behind the form: a plain message, the input kept.
      await page.getByRole('button', { name: '作業員を追加' }).click();
      await page.locator('#worker-company_id').selectOption(String(c));
      await page.locator('#worker-last_name').fill('チバ');
      await page.locator('#worker-first_name').fill('次郎');
      await page.locator('#worker-birth_date').fill('1990-05-05');
      await run(host, 'DELETE FROM companies WHERE id = $1', [c]);
      await page.keyboard.press('Control+Enter');
      await page.getByText('保存に失敗しました: 所属会社が見つかりません（ほかの画面で削除されたようです）。所属会社を選び直してください').waitFor();
      assert.equal(await page.locator('#worker-last_name').inputValue(), 'チバ');
      assert.equal(await page.locator('#worker-first_name').inputValue(), '次郎');
      assert.equal(await page.locator('#worker-company_id option:checked').innerText(), '削除された会社（選び直してください）');
      await shot(page, 'worker-company-deleted');
      await page.locator('#worker-company_id').selectOption(String(a));
      await page.keyboard.press('Control+Enter');
      await page.getByText('作業員を登録しました').waitFor();
      assert.equal((await sql(host, 'SELECT company_id FROM workers WHERE last_name = $1', ['チバ']))[0].company_id, a);
    },
  },
  {
    name: 'lists: long and odd names stay whole and as text, a long list renders only rows near the view, a reload keeps search, filters and scroll',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await schemaReady(host, 'workers');
      const longCompany = '株式会社'.padEnd(70, '長い会社名');
      const [a, b] = await insertCompanies(host, [longCompany, '<script>alert(1)</script>建設']);
      for (let i = 0; i < 300; i++) await insertWorker(host, i % 2 ? a : b, `作業${String(i).padStart(3, '0')}`, '一郎', i % 10 === 0 ? '2024-03-31' : '');

      // Entered through the form: a very long name, and one that looks like SQL and HTML.
      await openWorkers(page);
      const longLast = 'ア'.repeat(80);
      const oddFirst = `<b>太郎</b>'); DROP TABLE workers;--`;
      await page.getByRole('button', { name: '作業員を追加' }).click();
      await page.locator('#worker-last_name').fill(longLast);
      await page.locator('#worker-first_name').fill(oddFirst);
      await page.locator('#worker-birth_date').fill('1985-01-01');
      await page.keyboard.press('Control+Enter');
      await page.getByText('作業員を登録しました').waitFor();
      const stored = await sql(host, 'SELECT last_name, first_name FROM workers WHERE first_name = $1', [oddFirst]);
      assert.deepEqual(stored, [{ last_name: longLast, first_name: oddFirst }], 'saved whole and as typed');
      assert.equal((await sql(host, 'SELECT COUNT(*) AS n FROM workers'))[0].n, 301);
      const cell = page.locator(`span[title="${longLast} ${oddFirst.replace(/"/g, '\\"')}"]`);
      await cell.waitFor();
      assert.equal(await cell.innerText(), `${longLast} ${oddFirst}`, 'shown as text');
      assert.equal(await page.locator('tbody b').count(), 0, 'no markup from the data');
      const cut = await cell.evaluate((el) => ({ ellipsis: getComputedStyle(el).textOverflow, overflowing: el.scrollWidth > el.clientWidth, height: el.closest('tr').getBoundingClientRect().height }));
      assert.deepEqual(cut, { ellipsis: 'ellipsis', overflowing: true, height: 48 });
      const companyCell = page.locator(`td[title="${longCompany}"]`).first();
      assert.equal(await companyCell.evaluate((el) => getComputedStyle(el).textOverflow), 'ellipsis');
      await shot(page, 'workers-long-names');

      // 271 shown, but only the rows near the view are in the page; the table tells its size.
      await page.getByText('（271/301件）').waitFor();
      const table = page.getByRole('table', { name: '作業員の一覧' });
      assert.equal(await table.getAttribute('aria-rowcount'), '272');
      const inPage = await page.locator('tbody tr[data-row]').count();
      assert.ok(inPage > 10 && inPage < 80, `rows in the page: ${inPage}`);
      // Tab moving down brings the next rows in.
      await page.getByRole('button', { name: /^作業000 一郎の資格$/ }).waitFor({ state: 'detached' }); // retired, hidden
      await page.locator('tbody tr[data-row="0"] button').first().focus();
      for (let i = 0; i < 4 * 70; i++) await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => {
        const row = document.activeElement?.closest('tr');
        const r = document.activeElement.getBoundingClientRect();
        return { row: Number(row?.dataset.row), rowIndex: Number(row?.getAttribute('aria-rowindex')), visible: r.top >= 0 && r.bottom <= window.innerHeight };
      });
      assert.deepEqual(focused, { row: 70, rowIndex: 72, visible: true });

      // Search, filters and scroll come back after a reload.
      await page.getByRole('searchbox', { name: '作業員を検索' }).fill('作業');
      await page.getByRole('combobox', { name: '所属会社で絞り込む' }).selectOption(String(a));
      await page.getByText(/^退職者も表示/).click();
      await page.getByText('（150/301件）').waitFor();
      await page.evaluate(() => (document.querySelector('main').scrollTop = 2400));
      await page.waitForTimeout(300);
      const firstRow = async () => page.evaluate(() => {
        const main = document.querySelector('main').getBoundingClientRect();
        const rows = [...document.querySelectorAll('tbody tr[data-row]')];
        return rows.find((r) => r.getBoundingClientRect().top >= main.top)?.textContent?.slice(0, 12);
      });
      const seen = await firstRow();
      await page.reload();
      await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
      await openWorkers(page);
      await page.getByText('（150/301件）').waitFor();
      assert.equal(await page.getByRole('searchbox', { name: '作業員を検索' }).inputValue(), '作業');
      assert.equal(await page.getByRole('combobox', { name: '所属会社で絞り込む' }).inputValue(), String(a));
      assert.equal(await page.getByRole('checkbox', { name: /^退職者も表示/ }).isChecked(), true);
      await page.waitForFunction(() => document.querySelector('main').scrollTop === 2400);
      await page.waitForTimeout(300);
      assert.equal(await firstRow(), seen);
      await shot(page, 'workers-kept-view');

      // The companies page keeps its search too, and shows the odd name as text.
      const menu = page.getByRole('complementary', { name: 'メニュー' });
      await menu.getByRole('button', { name: '会社', exact: true }).click();
      await page.getByRole('searchbox', { name: '会社を検索' }).fill('script');
      await page.getByText('（1/2件）').waitFor();
      assert.equal(await page.locator('tbody script').count(), 0);
      await page.getByRole('cell', { name: '<script>alert(1)</script>建設', exact: true }).waitFor();
      await page.reload();
      await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
      await menu.getByRole('button', { name: '会社', exact: true }).click();
      await page.getByText('（1/2件）').waitFor();
      assert.equal(await page.getByRole('searchbox', { name: '会社を検索' }).inputValue(), 'script');
      await shot(page, 'companies-kept-search');

      // Each page's help button opens its own topic.
      for (const [name, topic] of [['会社', 'companies'], ['作業員', 'workers']]) {
        await menu.getByRole('button', { name, exact: true }).click();
        await page.getByRole('heading', { name, exact: true }).waitFor();
        await page.getByRole('button', { name: '使い方' }).click();
        const help = page.locator(`[role="dialog"][data-help-topic="${topic}"]`);
        await help.waitFor();
        await help.getByRole('button', { name: '閉じる' }).first().click();
        await help.waitFor({ state: 'detached' });
      }
    },
  },
];
