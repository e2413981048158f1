// The signs tab as a site-office clerk uses it, in Chromium against the test
// host: the catalogue with its search and groups, a sign edited, left and
// reopened with its edit kept, a PDF saved through the dialog and recorded,
// a preset saved and deleted behind a backup, a corrupted preset store, and
// a keyboard-only pass where only the visible editor hears Escape.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { agree, exec, schemaReady, shot as shotAs, sql } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'signs', name);

const backups = (host) => {
  const dir = join(host.appData, 'backups');
  return existsSync(dir) ? readdirSync(dir).filter((f) => f.startsWith('before-delete-sign-preset_') && f.endsWith('.json')) : [];
};

async function openSignsTab(page) {
  const menu = page.getByRole('complementary', { name: 'メニュー' });
  await menu.getByRole('button', { name: '工事', exact: true }).click();
  await page.getByRole('button', { name: '駅前ビル新築工事', exact: true }).click();
  await page.getByRole('heading', { name: '駅前ビル新築工事', level: 1 }).waitFor();
  await page.getByRole('tab', { name: '掲示物・看板' }).click();
  const panel = page.locator('#project-panel-signs');
  await panel.getByRole('button', { name: 'すべて' }).waitFor();
  return panel;
}

export const journeys = [
  {
    name: 'signs tab: catalogue and search, edit kept across going back, PDF saved and recorded, presets saved and deleted behind a backup, Escape only in the visible editor',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      await schemaReady(host);
      const project = (
        await exec(
          host,
          "INSERT INTO projects (project_name, client_name, site_address, start_date, end_date, site_agent, status) VALUES ('駅前ビル新築工事', '駅前開発株式会社', '中央区1-1', '2026-04-01', '2027-03-31', '現場 一郎', 'active')",
        )
      )[1];
      const prime = (
        await exec(
          host,
          "INSERT INTO companies (company_name, representative, address, phone) VALUES ('元請建設株式会社', '代表 太郎', '千代田区2-2', '03-1111-2222')",
        )
      )[1];
      await exec(host, "INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [project, prime]);

      const panel = await openSignsTab(page);
      await panel.getByRole('heading', { name: '工事看板' }).waitFor();
      assert.equal(await panel.getByRole('button', { name: 'すべて' }).getAttribute('aria-pressed'), 'true');
      // The signs, the postings and the three statutory boards.
      assert.equal(await panel.locator('[data-card]').count(), 34);
      await panel.getByRole('img', { name: '工事のお知らせの完成形の見本' }).waitFor();
      await panel.getByRole('img', { name: '建築基準法による確認済の完成形の見本' }).waitFor();
      await shot(page, 'catalogue');

      const search = panel.getByRole('searchbox', { name: 'この一覧から探す' });
      await search.fill('禁止');
      assert.equal(await panel.locator('[data-card]').count(), 5);
      await panel.getByRole('button', { name: '注意', exact: true }).click();
      assert.equal(await panel.getByRole('button', { name: '注意', exact: true }).getAttribute('aria-pressed'), 'true');
      await panel.getByText('見つかりません。別の名前や「すべて」で探してください。').waitFor();
      await shot(page, 'empty');
      await panel.getByRole('button', { name: 'すべて' }).click();
      await search.fill('立 入');
      assert.equal(await panel.locator('[data-card]').count(), 4);
      await shot(page, 'search');
      await search.fill('');

      // Keyboard: Enter on a card opens its editor with focus on its heading.
      const card = panel.locator('[data-card="sign:no_entry"]');
      await card.focus();
      await page.keyboard.press('Enter');
      const editor = panel.locator('[data-sign-editor="no_entry"]');
      await editor.getByRole('heading', { name: '立入禁止', level: 2 }).waitFor();
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), '立入禁止');
      await editor.getByText('マイ表示物は保存するたびに追加します（0/100件）').waitFor();
      const title = editor.getByLabel('大見出し');
      await title.fill('関係者以外\t立入禁止');
      assert.equal(await title.inputValue(), '関係者以外 立入禁止', 'a pasted tab becomes a blank');
      await editor.getByLabel('面付け').selectOption('2');
      await editor.getByRole('complementary', { name: 'その場の完成形' }).getByLabel('PDFの完成形').waitFor();
      await shot(page, 'editor');

      // Escape goes back to the list, focus returns to the card, which shows the edit mark.
      await page.keyboard.press('Escape');
      await card.waitFor({ state: 'visible' });
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-card')), 'sign:no_entry');
      assert.match(await card.innerText(), /・編集中の内容あり/);
      assert.equal(await editor.isHidden(), true);

      // A second editor: Escape is heard only by the visible one.
      await panel.locator('[data-card="sign:responsible"]').click();
      const sticker = panel.locator('[data-sign-editor="responsible"]');
      await sticker.getByText('この用紙に3面を並べます。A4縦は3面です。').waitFor();
      await sticker.getByLabel('札の大きさ').selectOption('large');
      await sticker.getByLabel('向き').selectOption('landscape');
      await sticker.getByText('この用紙に4面を並べます。').waitFor();
      // Limits count characters as the validators do: eight 𠮷 fill the eight-character heading, a ninth is not taken.
      const stickerHeading = sticker.getByLabel('見出し（8文字まで）');
      await stickerHeading.fill('𠮷'.repeat(9));
      assert.equal(await stickerHeading.inputValue(), '𠮷'.repeat(8));
      const presetName = sticker.getByLabel('保存名');
      await presetName.fill('𠮷'.repeat(61));
      assert.equal(await presetName.inputValue(), '𠮷'.repeat(60));
      await presetName.fill('');
      await shot(page, 'sticker');
      await page.keyboard.press('Escape');
      await card.waitFor({ state: 'visible' });
      await card.click();
      assert.equal(await editor.getByLabel('大見出し').inputValue(), '関係者以外 立入禁止', 'the edit is kept');
      assert.equal(await sticker.isHidden(), true);

      // Save the PDF through a queued dialog answer.
      const out = join(host.home, '立入禁止.pdf');
      await host.queueDialog([out]);
      await editor.getByRole('button', { name: '保存（PDF）' }).click();
      await page.getByText(`関係者以外 立入禁止 を保存しました: ${out}`).waitFor();
      assert.match(execFileSync('pdftotext', [out, '-'], { encoding: 'utf8' }).replace(/\s+/g, ''), /関係者以外立入禁止.*関係者以外立入禁止/s);
      assert.match(execFileSync('pdfinfo', [out], { encoding: 'utf8' }), /Page size:\s+841\.89 x 595\.28/);
      const rows = await sql(host, "SELECT document_type, pdf_path FROM documents WHERE project_id = $1 AND document_type = 'site_sign'", [project]);
      assert.equal(rows.length, 1);
      assert.equal(rows[0].pdf_path, out);
      await shot(page, 'saved');

      // A preset: saved, then opened from its card and deleted behind a backup.
      await editor.getByLabel('保存名').fill('北ゲート用');
      await editor.getByRole('button', { name: 'マイ表示物に保存' }).click();
      await editor.getByText('マイ表示物に保存しました。').waitFor();
      const stored = JSON.parse((await sql(host, "SELECT value FROM app_settings WHERE key = 'site_sign_presets'"))[0].value);
      assert.equal(stored.length, 1);
      assert.deepEqual(Object.keys(stored[0].draft), [
        'templateId',
        'title',
        'subtitle',
        'body',
        'icon',
        'paper',
        'orientation',
        'copies',
        'direction',
        'stickerSize',
        'overrides',
      ]);
      await panel.locator('[data-output-editor]:visible').getByRole('button', { name: '← 一覧へ戻る（編集内容は残ります）' }).click();
      const presetCard = panel.locator(`[data-card="preset:${stored[0].id}"]`);
      await presetCard.waitFor();
      await panel.getByRole('heading', { name: 'マイ表示物' }).waitFor();
      await presetCard.click();
      const presetEditor = panel.locator('[data-output-editor]:visible [data-sign-editor="no_entry"]');
      assert.equal(await presetEditor.getByLabel('保存名').inputValue(), '北ゲート用');
      const before = backups(host).length;
      await presetEditor.getByRole('button', { name: '選んだマイ表示物を削除' }).click();
      const dialog = page.getByRole('alertdialog');
      await dialog.getByText('選んだ保存内容を削除します。削除の前に控えを保存します。').waitFor();
      await shot(page, 'delete-preset');
      await dialog.getByRole('button', { name: '削除' }).click();
      await presetEditor.getByText('マイ表示物を削除しました。').waitFor();
      assert.equal(backups(host).length, before + 1);
      assert.deepEqual(JSON.parse((await sql(host, "SELECT value FROM app_settings WHERE key = 'site_sign_presets'"))[0].value), []);

      // A works notice takes the prime company.
      await panel.locator('[data-output-editor]:visible').getByRole('button', { name: '← 一覧へ戻る（編集内容は残ります）' }).click();
      await panel.locator('[data-card="sign:construction_notice"]').click();
      const notice = panel.locator('[data-sign-editor="construction_notice"]');
      await notice.getByText('この工事の元請情報を読み込み中…').waitFor({ state: 'detached' });
      assert.equal(await notice.getByLabel('施工者（名称）').inputValue(), '元請建設株式会社');
      assert.equal(await notice.getByLabel('工事期間').inputValue(), '2026年4月1日 〜 2027年3月31日');
      await notice.getByLabel('現場責任者').fill('手書き 次郎');
      await notice.getByRole('button', { name: '工事の登録に戻す' }).click();
      assert.equal(await notice.getByLabel('現場責任者').inputValue(), '現場 一郎');
      await shot(page, 'works-notice');
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, 'works-notice-900');
      await page.setViewportSize({ width: 1200, height: 800 });
    },
  },
  {
    name: 'signs tab: a corrupted preset store is reported and replaced by the next save after a backup',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      await schemaReady(host);
      await exec(host, "INSERT INTO projects (project_name, status) VALUES ('駅前ビル新築工事', 'active')");
      await exec(host, "INSERT INTO app_settings (key, value) VALUES ('site_sign_presets', '[{\"id\":')");
      const panel = await openSignsTab(page);
      await panel.getByText('マイ表示物の保存内容を読み取れませんでした。既定の表示物から選べます。').waitFor();
      await shot(page, 'corrupted');
      await panel.locator('[data-card="sign:helmet"]').click();
      const editor = panel.locator('[data-sign-editor="helmet"]');
      await editor.getByText('マイ表示物の保存内容を読み取れなかったため、空の一覧として開きました。新しく保存すると置き換わります。').waitFor();
      await editor.getByLabel('保存名').fill('ヘルメット');
      const before = backups(host).length;
      await editor.getByRole('button', { name: 'マイ表示物に保存' }).click();
      await editor.getByText('マイ表示物に保存しました。').waitFor();
      assert.equal(backups(host).length, before + 1);
      const stored = JSON.parse((await sql(host, "SELECT value FROM app_settings WHERE key = 'site_sign_presets'"))[0].value);
      assert.deepEqual(
        stored.map((p) => p.name),
        ['ヘルメット'],
      );
    },
  },
  {
    name: 'inspections tab: the sheets by group, hiragana search, a sheet editor opened by keyboard and left with Escape',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      await schemaReady(host);
      await exec(host, "INSERT INTO projects (project_name, status) VALUES ('駅前ビル新築工事', 'active')");
      const menu = page.getByRole('complementary', { name: 'メニュー' });
      await menu.getByRole('button', { name: '工事', exact: true }).click();
      await page.getByRole('button', { name: '駅前ビル新築工事', exact: true }).click();
      await page.getByRole('tab', { name: '点検表' }).click();
      const panel = page.locator('#project-panel-inspections');
      await panel.getByRole('heading', { name: '足場・脚立・作業台' }).waitFor();
      await panel.getByRole('heading', { name: '電気設備・機器' }).waitFor();
      assert.equal(await panel.locator('[data-card]').count(), 9);
      await shot(page, 'inspections');
      await panel.getByRole('searchbox', { name: 'この一覧から探す' }).fill('ろーりんぐ');
      assert.equal(await panel.locator('[data-card]').count(), 1);
      const card = panel.locator('[data-card="inspection:scaffold_mobile"]');
      await card.focus();
      await page.keyboard.press('Enter');
      await panel.locator('[data-output-editor]:visible').waitFor();
      await shot(page, 'inspection-editor');
      await page.keyboard.press('Escape');
      await card.waitFor({ state: 'visible' });
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-card')), 'inspection:scaffold_mobile');
      assert.match(await card.innerText(), /・編集中の内容あり/);
    },
  },
  {
    name: 'signs tab at 900×600: the live preview of a sign follows each edit',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 900, height: 600 });
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      await schemaReady(host);
      await exec(host, "INSERT INTO projects (project_name, status) VALUES ('駅前ビル新築工事', 'active')");
      const panel = await openSignsTab(page);
      await panel.locator('[data-sample-thumbnail] img').first().waitFor();
      await shot(page, '900-catalogue');

      await panel.locator('[data-card="sign:no_entry"]').click();
      const editor = panel.locator('[data-sign-editor="no_entry"]');
      const preview = editor.locator('[data-live-pdf-preview] canvas');
      await preview.waitFor();
      await shot(page, '900-editor');
      const picture = () => preview.evaluate((c) => c.toDataURL('image/png'));
      const redrawnAfter = async (edit) => {
        const before = await picture();
        await editor.evaluate((el) => {
          window.__previewCanvas = el.querySelector('[data-live-pdf-preview] canvas');
        });
        await edit();
        await page.waitForFunction(
          () => {
            const now = document.querySelector('[data-sign-editor="no_entry"] [data-live-pdf-preview] canvas');
            return now !== null && now !== window.__previewCanvas;
          },
        );
        assert.notEqual(await picture(), before, 'the preview shows the edit');
      };
      await redrawnAfter(() => editor.getByLabel('大見出し').fill('関係者以外 立入禁止'));
      await redrawnAfter(() =>
        editor
          .getByLabel('大見出し')
          .press('End')
          .then(() => page.keyboard.type('！')),
      );
      await editor.getByRole('complementary', { name: 'その場の完成形' }).scrollIntoViewIfNeeded();
      await shot(page, '900-editor-edited');
    },
  },
];
