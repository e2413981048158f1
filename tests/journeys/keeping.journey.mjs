// The project page's keeping tab as a site-office clerk uses it: the photo
// picker (offered once, the clerk's choice kept), the keeping method, the
// project folder picked in a dialog, and the retention periods from the
// handover date.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { exec, shot as shotAs, sql, startApp, until } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'keeping', name);

async function seed(host) {
  const project = (
    await exec(
      host,
      "INSERT INTO projects (project_name, client_name, start_date, end_date, status, keeping_method) VALUES ('駅前ビル新築工事', 'ヤマダ市', '2026-04-01', '2027-03-31', 'active', 'cloud')",
    )
  )[1];
  await exec(host, "INSERT INTO pellumo_handoffs (handoff_id, format, imported_at, item_count) VALUES ('h-1', 'pellumo-handoff/1', '2026-05-20', 2)");
  const photo = (item, scene, title, taken, target) =>
    exec(
      host,
      "INSERT INTO pellumo_safety_photos (handoff_id, item_id, project_id, scene, title, taken_at, attach_to, file_name, file_path, sha256, file_size) VALUES ('h-1', $1, $2, $3, $4, $5, $6, $7, $8, $9, 100)",
      [item, project, scene, title, taken, target, `${item}.jpg`, `/nowhere/${item}.jpg`, '0'.repeat(64)],
    );
  await photo('p1', '新規入場者教育', '教育風景', '2026-05-20T08:15:00', '新規入場者教育記録');
  await photo('p2', '朝礼', '', '2026-05-21T08:00:00', '施工体制台帳一式');
  return { project };
}

export const journeys = [
  {
    name: 'keeping tab: photos offered once, method, folder from a dialog, retention from the handover date',
    async run(t) {
      const { host, page, menu } = await startApp(t, 'pellumo_safety_photos');
      const { project } = await seed(host);
      const stored = async (column) => (await sql(host, `SELECT ${column} AS v FROM projects WHERE id = $1`, [project]))[0].v;

      await menu.getByRole('button', { name: '工事', exact: true }).click();
      await page.getByRole('button', { name: '駅前ビル新築工事', exact: true }).click();
      await page.getByRole('heading', { name: '駅前ビル新築工事', level: 1 }).waitFor();
      await page.getByRole('tab', { name: '保管' }).click();
      const tab = page.locator('[data-project-keeping]');

      // Photos exist and the box is untouched: it is switched on once.
      const include = tab.getByRole('checkbox', { name: '現場写真を付ける（2枚）' });
      await include.waitFor();
      await until(() => include.isChecked(), true, 'photos included at first');
      await tab.getByText('新規入場者教育 ／ 教育風景 ／ 2026-05-20').waitFor();
      await tab.getByText('朝礼 ／ 題なし ／ 2026-05-21').waitFor();

      // A stored method this version does not know selects neither choice.
      const paper = tab.getByRole('radio', { name: '紙で現場に備え置く' });
      const data = tab.getByRole('radio', { name: 'データで保管し、現場の端末で表示・印刷する' });
      assert.equal(await paper.isChecked(), false);
      assert.equal(await data.isChecked(), false);
      await tab.getByText('まだ決めていません（最初にファイルを受け取るときに選びます）').waitFor();
      // A project without companies has nothing to bind yet; the first folder choice is open.
      assert.equal(await tab.getByRole('button', { name: 'いま選ぶ' }).isDisabled(), false);
      assert.equal(await tab.getByRole('button', { name: '施工体制台帳一式（台帳＋添付書類）' }).isDisabled(), true);
      assert.equal(await tab.getByRole('button', { name: 'この会社の提出書類一式' }).isDisabled(), true);
      assert.equal(await tab.getByRole('button', { name: '全社の一式を工事フォルダへまとめて出す' }).isDisabled(), true);
      assert.equal((await tab.getByText('引渡し日を入れると期限を出します').count()) >= 2, true);
      await shot(page, 'first');

      // The choice is shown from the stored value, so it is clicked and then read back.
      await data.click();
      await until(() => stored('keeping_method'), 'data', 'method saved');
      await until(() => data.isChecked(), true, 'data shown as chosen');

      // The clerk unchecks the photos; coming back to the tab reloads them without checking again.
      await include.uncheck();
      await page.getByRole('tab', { name: '概要' }).click();
      await page.getByRole('tab', { name: '保管' }).click();
      await tab.getByRole('checkbox', { name: '現場写真を付ける（2枚）' }).waitFor();
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await include.isChecked(), false, 'the unchecked box stays unchecked');
      // Checked again, a photo's target is changed and stored.
      await include.check();
      await tab.getByRole('combobox', { name: '朝礼 ／ 題なし ／ 2026-05-21 の付け先' }).selectOption('安全衛生計画書');
      await until(
        async () => (await sql(host, "SELECT attach_to FROM pellumo_safety_photos WHERE item_id = 'p2'"))[0].attach_to,
        '安全衛生計画書',
        'target stored',
      );

      // Handover 2024-02-29: five and ten years, the day moved to 28 February.
      const handover = tab.getByRole('textbox', { name: '目的物の引渡し日' });
      await handover.fill('2024-02-29');
      await handover.press('Tab');
      await until(() => stored('handover_date'), '2024-02-29', 'handover saved');
      const retention = tab.locator('[data-retention]');
      await retention.getByText('2029-02-28 まで').waitFor();
      await retention.getByText('2034-02-28 まで').waitFor();
      assert.ok((await retention.innerText()).includes('（引渡しから5年。'));
      await retention.scrollIntoViewIfNeeded();
      await shot(page, 'handover');
      await tab.getByRole('checkbox', { name: /住宅の新築工事/ }).click();
      await until(() => stored('new_housing'), 1, 'new housing saved');
      await retention.getByText('（引渡しから10年。同第26条第2項第3号・第28条第1項）', { exact: false }).waitFor();
      await until(() => retention.getByText('2034-02-28 まで').count(), 2, 'both dates ten years on');
      assert.equal(await retention.getByText('2029-02-28 まで').count(), 0);

      // Text that is no date is kept as typed and the request line comes back.
      await handover.fill('来年の春');
      await handover.press('Tab');
      await until(() => stored('handover_date'), '来年の春', 'typed text kept');
      await until(() => retention.getByText('引渡し日を入れると期限を出します').count(), 2, 'request lines shown');
      // An era date is stored as a date.
      await handover.fill('令和6年2月29日');
      await handover.press('Tab');
      await until(() => stored('handover_date'), '2024-02-29', 'era date normalised');
      assert.equal(await handover.inputValue(), '2024-02-29');

      // A stored folder is chosen again through the dialog; the project folder is made inside the pick.
      const base = mkdtempSync(join(tmpdir(), 'calverond-keeping-'));
      try {
        await exec(host, 'UPDATE projects SET doc_folder = $1 WHERE id = $2', [join(base, 'old'), project]);
        await page.getByRole('tab', { name: '概要' }).click();
        await page.getByRole('tab', { name: '保管' }).click();
        await tab.getByText(join(base, 'old')).waitFor();
        await host.queueDialog([base]);
        await tab.getByRole('button', { name: '選び直す' }).click();
        await page
          .getByText(/^工事フォルダ: /)
          .first()
          .waitFor();
        const folder = await stored('doc_folder');
        assert.ok(folder.startsWith(base) && folder !== join(base, 'old'), folder);
        await tab.getByText(folder).waitFor();
        // A cancelled dialog says nothing and keeps the folder.
        await host.queueDialog([null]);
        await tab.getByRole('button', { name: '選び直す' }).click();
        await new Promise((r) => setTimeout(r, 300));
        assert.equal(await stored('doc_folder'), folder);

        // With a prime company the ledger bundle is written where the save dialog says, into the stored folder.
        const company = (await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('駅前建設株式会社', '代表 一郎')"))[1];
        await exec(host, "INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [project, company]);
        await page.getByRole('tab', { name: '概要' }).click();
        await page.getByRole('tab', { name: '保管' }).click();
        const ledgerButton = tab.getByRole('button', { name: '施工体制台帳一式（台帳＋添付書類）' });
        await until(() => ledgerButton.isDisabled(), false, 'ledger bundle offered with a company');
        const bundlePath = join(folder, 'ledger-bundle.pdf');
        await host.queueDialog([bundlePath]);
        await ledgerButton.click();
        await page
          .getByText(/^施工体制台帳一式を保存しました（未提出・不備 \d+件/)
          .first()
          .waitFor();
        assert.match(execFileSync('pdfinfo', [bundlePath]).toString(), /Pages:\s+[1-9]/);
        assert.ok(execFileSync('pdftotext', [bundlePath, '-']).toString().includes('施工体制台帳'));
        await shot(page, 'ledger-bundle');
        await tab.getByRole('button', { name: '綴りに入るもの・並び順' }).click();
        await tab.getByText('目次には、まだ受け取っていない書類も「未提出」と載ります（綴りを見れば欠けが分かります）。').waitFor();
        await shot(page, 'folder');
        await page.setViewportSize({ width: 900, height: 600 });
        await shot(page, 'narrow');
        await page.setViewportSize({ width: 1200, height: 800 });

        // A failed read keeps the last data in view with every control off until 読み直す succeeds.
        await exec(host, 'ALTER TABLE projects RENAME COLUMN handover_date TO handover_date_hidden');
        await page.getByRole('tab', { name: '概要' }).click();
        await page.getByRole('tab', { name: '保管' }).click();
        const failure = tab.getByRole('alert').filter({ hasText: '保管の情報を読み込めませんでした。' });
        await failure.waitFor();
        assert.equal(await data.isDisabled(), true);
        assert.equal(await handover.isDisabled(), true);
        assert.equal(await tab.getByRole('combobox', { name: '朝礼 ／ 題なし ／ 2026-05-21 の付け先' }).isDisabled(), true);
        assert.equal(await include.isDisabled(), true);
        assert.equal(await tab.getByRole('button', { name: '選び直す' }).isDisabled(), true);
        await tab.getByText(folder).waitFor();
        await shot(page, 'load-failed');
        await exec(host, 'ALTER TABLE projects RENAME COLUMN handover_date_hidden TO handover_date');
        await failure.getByRole('button', { name: '読み直す' }).click();
        await failure.waitFor({ state: 'detached' });
        assert.equal(await handover.isDisabled(), false);
      } finally {
        rmSync(base, { recursive: true, force: true });
      }
    },
  },
];
