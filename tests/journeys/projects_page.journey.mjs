// The projects page as a site-office clerk uses it, mostly by keyboard, in
// Chromium against the test host with a temporary home and a shared company
// profile that has a main office and a site agent.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { agree, exec, focusedId, imeEnter, shot as shotAs, sql, typeAndEnter } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'projects', name);

function sharedProfile(dir) {
  mkdirSync(dir, { recursive: true });
  const profile = {
    id: 'p1',
    basic: { name: '山田建設株式会社' },
    offices: [{ id: 'o1', kind: 'main', name: '本店', address: '東京都千代田区1-1' }],
    staff: [{ id: 's1', name: '現場 一郎', roles: ['site_agent'] }],
  };
  writeFileSync(
    join(dir, 'company-profile.json'),
    JSON.stringify({ format: 'obrivan-company-profile', formatVersion: 1, revision: 1, updatedAt: null, updatedBy: 'Calverond', defaultProfileId: 'p1', profiles: [profile] }, null, 2),
  );
}

export const journeys = [
  {
    name: 'projects: a project with conditions by keyboard, checks under the fields, close guard, search, duplicate, delete with backup, empty status',
    async run(t) {
      const root = mkdtempSync(join(tmpdir(), 'calverond-journey-projects-'));
      try {
        const shared = join(root, 'shared');
        sharedProfile(shared);
        const host = await t.startHost({ env: { OBRIVAN_SHARED_DIR: shared } });
        await agree(host);
        const page = await t.open(host);
        // The shared profile differs from the (empty) database: its start-up offer is set aside.
        // While it is open the rest of the window is inert and hidden from assistive
        // technology, so the menu is looked for only once the offer has gone.
        const offer = page.getByRole('dialog', { name: '自社情報が更新されています' });
        await offer.getByRole('button', { name: '今はしない' }).click();
        await offer.waitFor({ state: 'detached' });
        const menu = page.getByRole('complementary', { name: 'メニュー' });
        await menu.waitFor();
        await menu.getByRole('button', { name: '工事', exact: true }).click();
        await page.getByRole('heading', { name: '工事', exact: true }).waitFor();
        await page.getByText('工事が登録されていません').waitFor();
        await page.getByText('「工事を追加」から登録してください').waitFor();
        assert.equal(await page.getByRole('searchbox', { name: '工事を検索' }).count(), 0, 'no search box without projects');
        await shot(page, 'empty');

        // The page's help opens on its topic and closes with Escape, focus back on the button.
        await page.getByRole('button', { name: '使い方' }).click();
        const help = page.getByRole('dialog', { name: '工事の使い方' });
        await help.waitFor();
        await page.keyboard.press('Escape');
        await help.waitFor({ state: 'detached' });

        // The form opens on its first field with the main office prefilled; Enter moves on and never saves.
        const add = page.getByRole('button', { name: '工事を追加' });
        await add.focus();
        await page.keyboard.press('Enter');
        await page.getByRole('heading', { name: '新規工事登録' }).waitFor();
        assert.equal(await focusedId(page), 'project-project_name');
        assert.equal(await page.getByLabel('契約営業所（元請契約）の名称').inputValue(), '本店');
        assert.equal(await page.getByLabel('契約営業所（元請契約）の所在地').inputValue(), '東京都千代田区1-1');
        await page.getByText('自社情報の主たる営業所を初期値に入れています。違うときは直してください。').waitFor();
        await page.getByText('自社情報の現場代理人が候補に出ます。', { exact: false }).waitFor();

        // The Enter that ends an IME conversion neither moves nor saves.
        await imeEnter(page, 'しみんかいかんかいしゅうこうじ', '市民会館改修工事');
        assert.equal(await focusedId(page), 'project-project_name', 'the IME Enter did not move');
        assert.equal(await page.locator('#project-project_name').inputValue(), '市民会館改修工事');
        await page.keyboard.press('Enter');
        assert.equal(await focusedId(page), 'project-client_name');
        await typeAndEnter(page, 'ヤマダ市');
        assert.equal(await focusedId(page), 'project-prime_contractor');
        await typeAndEnter(page, '山田建設株式会社');
        assert.equal(await focusedId(page), 'project-site_address');
        await typeAndEnter(page, 'ヤマダ市本町1-2-3');
        assert.equal(await focusedId(page), 'project-site_agent');
        await typeAndEnter(page, '現場 一郎');
        assert.equal(await focusedId(page), 'project-ccus_site_id');
        await typeAndEnter(page, '１２３４ー５６７８ー９０１２ー３４');
        await page.getByText('確認用: 1234-5678-9012-34').waitFor();
        assert.equal(await focusedId(page), 'project-start_date');
        await typeAndEnter(page, 'R8.10.1');
        assert.equal(await page.locator('#project-start_date').inputValue(), '2026-10-01');
        await typeAndEnter(page, '2026/4/1');
        assert.equal(await focusedId(page), 'project-contract_amount');
        await typeAndEnter(page, '百万円');
        assert.equal(await focusedId(page), 'project-status');
        assert.equal(await page.getByRole('heading', { name: '新規工事登録' }).count(), 1, 'Enter did not save');
        assert.equal((await sql(host, 'SELECT id FROM projects')).length, 0);

        // Ctrl+Enter: the start after the end and the unreadable amount block saving, each message under its field.
        await page.keyboard.press('Control+Enter');
        await page.locator('#project-start_date-msg', { hasText: '着工日が竣工日より後になっています' }).waitFor();
        await page.locator('#project-contract_amount-msg', { hasText: '契約金額は数値で入力してください（百万円）' }).waitFor();
        assert.equal(await page.locator('#project-contract_amount').getAttribute('aria-invalid'), 'true');
        assert.equal(await focusedId(page), 'project-start_date');
        await shot(page, 'form-errors');
        await page.keyboard.press('Control+a');
        await page.keyboard.insertText('2026-04-01');
        await page.locator('#project-end_date').fill('2027-03-31');
        await page.locator('#project-contract_amount').fill('１２，０００，０００');

        // The three questions: unset ones are amber with their note; the third shows its examples.
        const conditions = page.locator('[data-condition]');
        assert.equal(await conditions.count(), 3);
        await page.getByText('未設定のあいだは、民間工事として判定します').waitFor();
        await page.getByText('学校、図書館・美術館・博物館、病院・診療所、社会福祉施設、事務所、ホテル・旅館').waitFor();
        assert.equal(await page.getByText('国（各省庁やその出先機関）が発注する工事').isVisible(), false, 'closed examples stay closed');
        await page.locator('#pf_public_works').focus();
        await page.locator('#pf_public_works').selectOption('1');
        await page.locator('#pf_building_ichishiki').selectOption('0');
        assert.equal(await page.getByText('未設定のあいだは、民間工事として判定します').count(), 0);
        await page.getByText('未設定のあいだは、専任が必要かが「未確定」になります').waitFor();

        await page.getByLabel('発注者の住所').fill('ヤマダ市役所通り1');
        await page.getByRole('button', { name: '元請契約と同じにする' }).click();
        assert.equal(await page.getByLabel('契約営業所（下請契約）の名称').inputValue(), '本店');
        assert.equal(await page.getByLabel('契約営業所（下請契約）の所在地').inputValue(), '東京都千代田区1-1');
        await page.locator('#pf_building_ichishiki').scrollIntoViewIfNeeded();
        await shot(page, 'form-conditions');

        await page.getByLabel('発注者の住所').focus();
        await page.keyboard.press('Control+Enter');
        await page.getByText('工事を登録しました').waitFor();
        await page.getByRole('heading', { name: '新規工事登録' }).waitFor({ state: 'detached' });
        assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), '工事を追加', 'focus back on the opener');
        const [saved] = await sql(host, 'SELECT * FROM projects');
        assert.equal(saved.project_name, '市民会館改修工事');
        assert.equal(saved.status, 'active');
        assert.equal(saved.contract_amount, 12000000);
        assert.equal(saved.ccus_site_id, '12345678901234');
        assert.equal(saved.start_date, '2026-04-01');
        assert.equal(saved.site_agent, '現場 一郎');
        assert.deepEqual([saved.public_works, saved.building_ichishiki, saved.important_facility], [1, 0, null]);
        assert.deepEqual([saved.contract_office_name, saved.subcontract_office_name, saved.subcontract_office_address], ['本店', '本店', '東京都千代田区1-1']);
        await page.getByText('（1/1件）').waitFor();
        await page.getByRole('row', { name: /市民会館改修工事/ }).getByText('2026-04-01 〜 2027-03-31').waitFor();
        await page.getByRole('row', { name: /市民会館改修工事/ }).getByText('進行中').waitFor();

        // Closing a form with input asks first; going back keeps the input.
        await add.click();
        await page.locator('#project-project_name').fill('書きかけ');
        await page.getByRole('button', { name: 'キャンセル' }).click();
        const ask = page.getByRole('alertdialog', { name: '保存せずに閉じますか' });
        await ask.getByText('工事の入力が保存されていません。閉じると、入力した内容は消えます。').waitFor();
        await shot(page, 'close-guard');
        await ask.getByRole('button', { name: '入力に戻る' }).click();
        assert.equal(await page.locator('#project-project_name').inputValue(), '書きかけ');
        await page.getByRole('button', { name: '閉じる', exact: true }).click();
        await ask.getByRole('button', { name: '保存せずに閉じる' }).click();
        await page.getByRole('heading', { name: '新規工事登録' }).waitFor({ state: 'detached' });

        // Duplicating copies the conditions and names the copy.
        await page.getByRole('button', { name: '市民会館改修工事を複製' }).click();
        await page.getByText('工事を複製しました').waitFor();
        await page.getByText('（2/2件）').waitFor();
        const copy = (await sql(host, "SELECT * FROM projects WHERE project_name = '市民会館改修工事（複製）'"))[0];
        assert.ok(copy, 'the copy exists');
        assert.deepEqual([copy.public_works, copy.building_ichishiki, copy.important_facility], [1, 0, null]);

        // An imported project without a status asks the user to choose one.
        const longName = '取込工事 県道〇〇線道路改良工事（その２）及び附帯する排水施設・擁壁・舗装の仮設を含む工事一式';
        await exec(host, "INSERT INTO projects (project_name, client_name, status) VALUES ($1, '県土木事務所', '')", [longName]);
        await menu.getByRole('button', { name: 'ホーム', exact: true }).click();
        await menu.getByRole('button', { name: '工事', exact: true }).click();
        await page.getByText('（3/3件）').waitFor();
        await page.getByRole('row', { name: /取込工事/ }).getByText('未設定（開く → 概要 → 工事情報を編集で選ぶ）').waitFor();
        assert.equal(await page.getByRole('button', { name: longName, exact: true }).getAttribute('title'), longName, 'the whole name as title');
        await shot(page, 'list');

        // Hiragana finds the katakana client; a search without a match says so.
        const search = page.getByRole('searchbox', { name: '工事を検索' });
        await search.fill('やまだ');
        await page.getByText('（2/3件）').waitFor();
        await search.fill('存在しない工事');
        await page.getByText('検索に一致する工事がありません').waitFor();
        await page.getByRole('button', { name: '検索をクリア' }).click();
        await page.getByText('（3/3件）').waitFor();

        // Deleting asks with the full text, keeps a backup first, and leaves the other projects.
        await page.getByRole('button', { name: '市民会館改修工事（複製）を削除' }).click();
        const confirm = page.getByRole('alertdialog', { name: '工事を削除' });
        await confirm.getByText('「市民会館改修工事（複製）」を削除しますか？', { exact: false }).waitFor();
        await confirm.getByText('削除の直前の状態は自動バックアップに残ります', { exact: false }).waitFor();
        await shot(page, 'delete');
        await confirm.getByRole('button', { name: '削除', exact: true }).click();
        await page.getByText('工事を削除しました').waitFor();
        await page.getByText('（2/2件）').waitFor();
        const backups = readdirSync(join(host.appData, 'backups'));
        assert.ok(backups.some((f) => /^before-delete-project_.*\.json$/.test(f)), backups.join(', '));
        assert.deepEqual((await sql(host, 'SELECT project_name FROM projects ORDER BY id')).map((r) => r.project_name), ['市民会館改修工事', longName]);

        // A row buttons' click does not also open the project; the name opens it.
        await page.getByRole('button', { name: '市民会館改修工事', exact: true }).click();
        await page.getByRole('button', { name: '工事を追加' }).waitFor({ state: 'detached' });
      } finally {
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
];
