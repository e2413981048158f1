// A project's workspace as a site-office clerk uses it, in Chromium against the
// test host with a temporary home: the overview's next step into the structure
// tab, companies with tiers, parents and amounts, workers with the entry check
// and roster roles, removals and the record refresh behind backups, the
// bring-ins tab, lazy panels and the tab row by keyboard.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { exec, shot as shotAs, sql, startApp, until } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'project', name);

const backups = (host, prefix) => readdirSync(join(host.appData, 'backups')).filter((f) => f.startsWith(`${prefix}_`) && f.endsWith('.json'));

/** Options of a select as their visible texts. */
const optionTexts = (select) => select.locator('option').allTextContents();

async function seed(host) {
  const company = async (name, extra = {}) =>
    (
      await exec(host, 'INSERT INTO companies (company_name, representative, address, is_own_company) VALUES ($1, $2, $3, $4)', [
        name,
        extra.representative ?? '代表 太郎',
        extra.address ?? '本町1',
        extra.own ?? 0,
      ])
    )[1];
  const ids = {
    prime: await company('元請建設'),
    first: await company('一次工業'),
    second: await company('二次設備<b>'),
  };
  const worker = async (last, first, companyId, extra = {}) =>
    (
      await exec(
        host,
        'INSERT INTO workers (company_id, last_name, first_name, birth_date, health_check_date, health_insurance_type, pension_type, employment_insurance) VALUES ($1, $2, $3, $4, $5, $6, $7, 1)',
        [companyId, last, first, extra.birth ?? '1985-06-01', extra.health ?? '2099-01-01', '協会けんぽ', extra.pension ?? '厚生年金'],
      )
    )[1];
  ids.clean = await worker('安全', '一郎', ids.first);
  // Two errors (a health check years old, an expired qualification) and a warning (no pension type).
  ids.risky = await worker('期限', '切子', ids.first, { health: '2020-01-01', pension: '' });
  await exec(host, "INSERT INTO qualifications (worker_id, qualification_name, expiry_date) VALUES ($1, '玉掛け技能講習', '2020-03-31')", [ids.risky]);
  await exec(host, "INSERT INTO workers (company_id, last_name, first_name, birth_date, retired_at) VALUES ($1, '退職', '済男', '1980-01-01', '2020-01-01')", [
    ids.first,
  ]);
  ids.project = (
    await exec(
      host,
      "INSERT INTO projects (project_name, client_name, start_date, end_date, status) VALUES ('市民会館改修工事', 'ヤマダ市', '2026-04-01', '2027-03-31', 'active')",
    )
  )[1];
  return ids;
}

export const journeys = [
  {
    name: 'project page: next step into the structure tab, companies, workers with the entry check, removals and the record behind backups, bring-ins, lazy tabs by keyboard',
    async run(t) {
      const { host, page, menu } = await startApp(t, 'project_machines');
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      const ids = await seed(host);

      await menu.getByRole('button', { name: '工事', exact: true }).click();
      await page.getByRole('button', { name: '市民会館改修工事', exact: true }).click();
      await page.getByRole('heading', { name: '市民会館改修工事', level: 1 }).waitFor();
      await page.getByText('進行中', { exact: true }).waitFor();
      const tabs = page.getByRole('tablist', { name: '工事の仕事' });
      assert.equal(await tabs.getByRole('tab').count(), 8);
      assert.equal(await page.getByRole('tab', { name: '概要' }).getAttribute('aria-selected'), 'true');

      // The overview: values or 未設定, and the next steps with the companies step first.
      const overview = page.locator('#project-panel-overview');
      await overview.getByText('ヤマダ市').waitFor();
      await overview.getByText('2026-04-01 ～ 2027-03-31').waitFor();
      assert.equal(await overview.getByText('未設定').count(), 2, 'prime contractor and site address unset');
      await overview.getByText('現場に入る会社がまだありません').waitFor();
      await overview.getByText('この工事の書類がまだ作成されていません').waitFor();
      assert.equal(await overview.getByText('現場に入る作業員がまだいません').count(), 0);
      assert.equal(await page.locator('[id^=project-panel-]').count(), 1, 'only the overview is mounted');
      await shot(page, 'overview');

      // The step opens the structure tab on its companies view.
      await overview.getByRole('button', { name: '会社を入れる' }).click();
      assert.equal(await page.getByRole('tab', { name: '体制' }).getAttribute('aria-selected'), 'true');
      const structure = page.locator('#project-panel-structure');
      await structure.getByRole('tab', { name: '現場に入る会社 (0)' }).waitFor();
      assert.equal(await structure.getByRole('tab', { name: '現場に入る会社 (0)' }).getAttribute('aria-selected'), 'true');
      await structure.getByText('下の「現場に入る会社」から会社を追加すると、ここに施工体系図ができます。').waitFor();
      // The overview stays mounted, hidden and inert.
      assert.equal(await overview.getAttribute('inert'), '');
      assert.equal(await overview.isHidden(), true);
      await shot(page, 'structure-empty');

      // The first company becomes the prime, later ones the first tier under it.
      await structure.getByRole('button', { name: '元請建設を追加' }).click();
      await page.getByText('会社を現場に登録しました').first().waitFor();
      await structure.getByRole('button', { name: '一次工業を追加' }).click();
      await structure.getByRole('tab', { name: '現場に入る会社 (2)' }).waitFor();
      await structure.getByRole('button', { name: '二次設備<b>を追加' }).click();
      await structure.getByRole('tab', { name: '現場に入る会社 (3)' }).waitFor();
      const placed = await sql(host, 'SELECT company_id, role, parent_company_id FROM project_companies WHERE project_id = $1 ORDER BY id', [ids.project]);
      assert.deepEqual(
        placed.map((r) => [r.company_id, r.role, r.parent_company_id]),
        [
          [ids.prime, '元請', null],
          [ids.first, '1次', ids.prime],
          [ids.second, '1次', ids.prime],
        ],
      );
      assert.equal(await structure.getByRole('combobox', { name: '一次工業の階層' }).inputValue(), '1次');

      // A company's own descendants are not offered as its parent.
      await structure.getByRole('combobox', { name: '二次設備<b>の上位会社' }).selectOption({ label: '一次工業' });
      await page.waitForFunction(() => document.querySelectorAll('[aria-label="一次工業の上位会社"] option').length === 2);
      assert.deepEqual(await optionTexts(structure.getByRole('combobox', { name: '元請建設の上位会社' })), ['（なし＝元請）']);
      assert.deepEqual(await optionTexts(structure.getByRole('combobox', { name: '一次工業の上位会社' })), ['（なし＝元請）', '元請建設']);
      const diagram = structure.getByRole('tree');
      const third = diagram.locator('[role=treeitem][aria-level="3"]');
      await third.waitFor();
      assert.ok((await third.innerText()).includes('二次設備<b>'), 'the second-tier company hangs at the third level');

      // A negative amount is refused and the stored one comes back; a written amount is saved.
      const amount = structure.getByRole('textbox', { name: '一次工業の請負金額' });
      await amount.fill('-5');
      await amount.press('Tab');
      await page.getByText('請負金額は 0 以上の数字で入れてください。保存せず、元の金額に戻しました').waitFor();
      assert.equal(await amount.inputValue(), '0');
      await amount.fill('１，２００，０００円');
      await amount.press('Tab');
      await page.waitForFunction(() => document.querySelector('[aria-label="一次工業の請負金額"]')?.value === '1200000');
      assert.equal((await sql(host, 'SELECT contract_amount FROM project_companies WHERE company_id = $1', [ids.first]))[0].contract_amount, 1200000);
      // An impossible date stays in its field with a message and is not stored; an era date is rewritten and saved.
      const contractDate = page.locator(`#pc-${ids.first}-contractDate`);
      await contractDate.fill('2025-02-30');
      await contractDate.press('Tab');
      await page.locator(`#pc-${ids.first}-contractDate-msg`, { hasText: '契約日を日付として読めません' }).waitFor();
      assert.equal((await sql(host, 'SELECT contract_date FROM project_companies WHERE company_id = $1', [ids.first]))[0].contract_date ?? '', '');
      await contractDate.fill('R8.4.1');
      await contractDate.press('Tab');
      await page.locator(`#pc-${ids.first}-contractDate-msg`).waitFor({ state: 'detached' });
      assert.equal(await contractDate.inputValue(), '2026-04-01');
      await until(
        async () => (await sql(host, 'SELECT contract_date FROM project_companies WHERE company_id = $1', [ids.first])).map((r) => r.contract_date),
        ['2026-04-01'],
        'the era date was saved',
      );
      // The project's whole period as the company's work period.
      await structure.locator(`[data-project-company="${ids.first}"]`).getByRole('button', { name: '工事全体の工期を入れる（違えば直す）' }).click();
      await page.waitForFunction((id) => document.querySelector(`#pc-${id}-workEndDate`)?.value === '2027-03-31', ids.first);
      // The prime comes first in the list now; the company whose period was put in is looked at by its card.
      assert.equal(
        await structure.locator(`[data-project-company="${ids.first}"]`).getByRole('textbox', { name: '工期（開始）' }).inputValue(),
        '2026-04-01',
      );
      await structure.getByRole('combobox', { name: '二次設備<b>の階層' }).selectOption('2次');
      await structure.getByRole('combobox', { name: '二次設備<b>の階層' }).scrollIntoViewIfNeeded();
      await shot(page, 'companies');

      // Workers: a clean one is added at once; one with two errors and a warning is asked about, errors only.
      await structure.getByRole('tab', { name: /現場に入る作業員/ }).click();
      await structure.getByText('この工事に登録した作業員はまだいません').waitFor();
      assert.equal(await structure.getByRole('button', { name: '退職 済男を追加' }).count(), 0, 'retired workers are no candidates');
      await structure.getByRole('button', { name: '安全 一郎を追加' }).click();
      await page.getByText('作業員を現場に登録しました').first().waitFor();
      await structure.getByRole('button', { name: '期限 切子を追加' }).click();
      const ask = page.getByRole('alertdialog', { name: '現場に登録する前の確認' });
      await ask.waitFor();
      const message = await ask.innerText();
      assert.ok(message.includes('期限 切子 に以下の問題があります:'), message);
      assert.ok(message.includes('[健康診断] 健康診断の有効期限切れ（受診から1年超・'), message);
      assert.ok(message.includes('[資格] 「玉掛け技能講習」が期限切れ（2020-03-31）。更新が必要です。'), message);
      assert.ok(!message.includes('社会保険'), 'warnings are not listed');
      await shot(page, 'entry-question');
      await ask.getByRole('button', { name: '続行' }).click();
      await structure.getByRole('tab', { name: '現場に入る作業員 (2)' }).waitFor();
      const findings = structure.locator('[data-entry-findings]');
      await findings.getByText('期限 切子 のチェック結果').waitFor();
      await findings.getByText('[社会保険] 年金の種類が未記入です。').waitFor();

      // 職長 on and off.
      const foreman = structure.getByRole('button', { name: '安全 一郎の職長' });
      await foreman.click();
      await structure.locator('[aria-label="安全 一郎の職長"][aria-pressed="true"]').waitFor();
      const roleOf = async () => (await sql(host, 'SELECT role_in_project FROM project_workers WHERE worker_id = $1', [ids.clean]))[0].role_in_project;
      assert.equal(await roleOf(), '職長');
      await shot(page, 'workers');
      const size = page.viewportSize();
      await page.setViewportSize({ width: 900, height: 600 });
      await structure.getByRole('table', { name: 'この工事の作業員' }).locator('tr[data-row]').first().scrollIntoViewIfNeeded();
      await shot(page, 'workers-900');
      await page.setViewportSize(size);
      await structure.locator('[aria-label="安全 一郎の職長"]:not([aria-disabled="true"])').click();
      await structure.locator('[aria-label="安全 一郎の職長"][aria-pressed="false"]').waitFor();
      assert.equal(await roleOf(), '作業員');

      // Removing a worker keeps a copy first.
      await structure.getByRole('button', { name: '期限 切子を外す' }).click();
      const removeWorker = page.getByRole('alertdialog', { name: '期限 切子 をこの工事から外しますか' });
      await removeWorker.getByText('外す前に自動で控えを取ります。', { exact: false }).waitFor();
      await removeWorker.getByRole('button', { name: '外す', exact: true }).click();
      await page.getByText('作業員の現場の登録を解除しました').waitFor();
      assert.equal(backups(host, 'before-delete-project-record').length, 1);

      // The record panel after an address change, and the refresh behind a backup.
      // Imported data may close a loop of ordering companies: every company still shows once, the loop is flagged.
      await exec(host, 'UPDATE project_companies SET parent_company_id = $1 WHERE company_id = $2', [ids.second, ids.prime]);
      await exec(host, "UPDATE companies SET address = '新町9-9' WHERE id = $1", [ids.first]);
      await page.getByRole('tab', { name: '概要' }).click();
      await page.getByRole('tab', { name: '体制' }).click();
      await structure.getByRole('tab', { name: /現場に入る会社/ }).click();
      // The loop hangs from its first member in the tree; that member's parent, and only that one, is flagged.
      const loopParent = structure
        .getByRole('combobox')
        .filter({ has: page.locator('option', { hasText: '（注文の関係が輪になっています・選び直してください）' }) });
      await loopParent.first().waitFor({ state: 'attached' });
      assert.equal(await loopParent.count(), 1);
      assert.equal(await structure.getByText('注文の関係が輪になっています。選び直してください').count(), 1);
      assert.equal(await structure.getByRole('tree').locator('[role=treeitem]').count(), 3, 'every company of the loop shows once');
      await loopParent.scrollIntoViewIfNeeded();
      await shot(page, 'parent-loop');
      await exec(host, 'UPDATE project_companies SET parent_company_id = NULL WHERE company_id = $1', [ids.prime]);
      const records = structure.locator('[data-company-records]');
      await records.getByText('住所：記録「本町1」 → 今「新町9-9」').waitFor();
      await records.getByText('今の会社情報と違う会社 1 社').waitFor();
      await records.scrollIntoViewIfNeeded();
      await shot(page, 'company-records');
      await records.getByRole('button', { name: '一次工業を今の会社情報で記録し直す' }).click();
      const refreshAsk = page.getByRole('alertdialog', { name: '今の会社情報で記録し直しますか' });
      await refreshAsk.getByText('一次工業 の、この工事の記録を、今の会社情報に置き換えます（1 項目）。', { exact: false }).waitFor();
      await refreshAsk.getByRole('button', { name: '記録し直す' }).click();
      await page.getByText('一次工業 の記録を、今の会社情報で記録し直しました').waitFor();
      await records.getByText('住所：記録「本町1」 → 今「新町9-9」').waitFor({ state: 'detached' });
      assert.equal(backups(host, 'before-refresh-company-record').length, 1);

      // Removing a company with children and workers names both and keeps a copy first.
      await structure.getByRole('button', { name: '一次工業を外す' }).click();
      const removeCompany = page.getByRole('alertdialog', { name: '一次工業 をこの工事から外しますか' });
      await removeCompany.getByText('この会社を上位会社にしている 二次設備<b> は、上位会社が空になります。', { exact: false }).waitFor();
      await removeCompany.getByText('この会社の作業員 1名 が、この工事に登録されています。', { exact: false }).waitFor();
      assert.equal(await removeCompany.getByRole('checkbox').isChecked(), true);
      await shot(page, 'remove-company');
      await removeCompany.getByRole('button', { name: '外す', exact: true }).click();
      await page.getByText('会社と、その会社の作業員の現場の登録を解除しました').waitFor();
      assert.equal(backups(host, 'before-remove-company').length, 1);
      assert.equal((await sql(host, 'SELECT parent_company_id FROM project_companies WHERE company_id = $1', [ids.second]))[0].parent_company_id, null);

      // A failed first load of the bring-ins lists says so in place, with a retry, instead of empty lists.
      await exec(host, 'ALTER TABLE project_machines RENAME TO project_machines_away');
      // The tab row by keyboard: arrows, Home and End; bring-ins mounts on its first visit.
      await page.getByRole('tab', { name: '体制' }).focus();
      await page.keyboard.press('ArrowRight');
      assert.equal(await page.getByRole('tab', { name: '持ち込み' }).getAttribute('aria-selected'), 'true');
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'project-tab-bring-ins');
      await page.keyboard.press('End');
      assert.equal(await page.getByRole('tab', { name: '保管' }).getAttribute('aria-selected'), 'true');
      await page.keyboard.press('Home');
      assert.equal(await page.getByRole('tab', { name: '概要' }).getAttribute('aria-selected'), 'true');
      await page.keyboard.press('ArrowLeft');
      assert.equal(await page.getByRole('tab', { name: '保管' }).getAttribute('aria-selected'), 'true');
      assert.deepEqual(await page.locator('[id^=project-panel-]').evaluateAll((els) => els.map((e) => e.id)), [
        'project-panel-overview',
        'project-panel-structure',
        'project-panel-bring-ins',
        'project-panel-keeping',
      ]);
      await page.getByRole('tab', { name: '持ち込み' }).click();
      const failedPanel = page.locator('#project-panel-bring-ins');
      await failedPanel.getByText('持ち込みを読み込めませんでした。登録したデータは消えていません。').waitFor();
      assert.equal(await failedPanel.getByText('持込機械が登録されていません', { exact: false }).count(), 0);
      await shot(page, 'bring-ins-load-error');
      await exec(host, 'ALTER TABLE project_machines_away RENAME TO project_machines');
      await failedPanel.getByRole('button', { name: '読み直す' }).click();

      // Bring-ins: the project's period, the specific-kind fields, deletion behind a backup.
      const bring = page.locator('#project-panel-bring-ins');
      await bring.getByRole('tab', { name: '持込機械 (0)' }).waitFor();
      await bring.getByRole('button', { name: '機械を追加' }).click();
      assert.equal(await bring.getByLabel('使用期間').inputValue(), '2026-04-01 〜 2027-03-31');
      assert.equal(await bring.getByLabel('移動式クレーン検査証の有効期限').count(), 0);
      await bring.getByLabel('種別').selectOption('移動式クレーン');
      await bring.getByLabel('移動式クレーン検査証の有効期限').fill('R8.5.1');
      await bring.getByLabel('任意保険の会社').click();
      assert.equal(await bring.getByLabel('移動式クレーン検査証の有効期限').inputValue(), '2026-05-01');
      await bring.getByLabel('機械名').fill('ラフタークレーン 25t');
      await shot(page, 'machine-form');
      await bring.getByRole('button', { name: '登録', exact: true }).click();
      await page.getByText('持込機械を登録しました').waitFor();
      await bring.getByRole('tab', { name: '持込機械 (1)' }).waitFor();
      await bring.getByText('移動式クレーン', { exact: false }).first().waitFor();
      const [machine] = await sql(host, 'SELECT machine_kind, certificate_expiry, use_period FROM project_machines');
      assert.deepEqual(machine, { machine_kind: '移動式クレーン', certificate_expiry: '2026-05-01', use_period: '2026-04-01 〜 2027-03-31' });

      await bring.getByRole('tab', { name: '車両 (0)' }).click();
      await bring.getByRole('button', { name: '車両を追加' }).click();
      await bring.getByLabel('車名・車種 *').fill('ライトバン');
      await bring.getByLabel('車検の満了日').fill('2020-01-01');
      await bring.getByRole('button', { name: '登録', exact: true }).click();
      await page.getByText('車両を登録しました').waitFor();
      await bring.getByText('車検 2020-01-01 ※期限切れ').waitFor();
      await shot(page, 'bring-ins-vehicles');

      await bring.getByRole('tab', { name: '持込機械 (1)' }).click();
      await bring.getByRole('button', { name: 'ラフタークレーン 25tを削除' }).click();
      const del = page.getByRole('alertdialog', { name: '持込機械を削除' });
      await del.getByText('「ラフタークレーン 25t」を削除しますか？').waitFor();
      await del.getByRole('button', { name: '削除', exact: true }).click();
      await page.getByText('持込機械を削除しました').waitFor();
      assert.equal(backups(host, 'before-delete-project-record').length, 2);

      // The narrow window keeps the header, tabs and lists readable.
      await page.setViewportSize({ width: 900, height: 600 });
      await page.getByRole('tab', { name: '体制' }).click();
      await shot(page, 'structure-900');
    },
  },
];
