// The companies page as a site-office clerk uses it, by keyboard, in Chromium
// against the test host with a temporary home.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';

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
];
