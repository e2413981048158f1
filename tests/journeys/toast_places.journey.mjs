// Where notifications land at the smallest window (900×600), as a clerk meets
// them on the requests and keeping tabs: a stack of them never sits on the
// control just used, on the company choice beside it, or on an open dialog.
// Every frame drawn is looked at, so the check does not depend on catching
// the page at one moment.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { scaled } from '../slowness.mjs';
import { agree, companyCard, exec, issueOneKit, openProjectTab, schemaReady, shot as shotAs, sql, toastWatch, until, watchToasts } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'toast_places', name);

/** A project with its prime and one first-tier company, a request sent to it, and its folder. */
async function seed(host, page) {
  const id = async (q, v = []) => (await exec(host, q, v))[1];
  const folder = join(host.home, 'Documents', '駅前ビル_安全書類');
  mkdirSync(folder, { recursive: true });
  const project = await id(
    "INSERT INTO projects (project_name, client_name, prime_contractor, start_date, end_date, status, public_works, doc_folder) VALUES ('駅前ビル新築工事', 'ヤマダ市', '駅前建設株式会社', '2026-04-01', '2027-03-31', 'active', 1, $1)",
    [folder],
  );
  const prime = await id("INSERT INTO companies (company_name, representative) VALUES ('駅前建設株式会社', '代表 一郎')");
  const sub = await id("INSERT INTO companies (company_name, representative) VALUES ('甲工業株式会社', '甲 二郎')");
  await exec(host, "INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [project, prime]);
  await exec(host, "INSERT INTO project_companies (project_id, company_id, role, parent_company_id, contract_amount) VALUES ($1, $2, '1次', $3, 9000000)", [
    project,
    sub,
    prime,
  ]);
  await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function', null, { timeout: scaled(30000) });
  await page.evaluate((p) => window.__calverondTest.output.mountPanel('seed-request', p), project);
  await page.locator('[data-seeded-request]').waitFor();
  await page.evaluate(() => window.__calverondTest.output.unmountPanel());
  return { folder };
}

async function assertNothingCovered(page, least) {
  const seen = await toastWatch(page);
  assert.ok(seen.most >= least, `at least ${least} notifications were drawn at once (most: ${seen.most})`);
  assert.deepEqual(seen.covered, [], 'a notification covered a control in use or a dialog');
}

export const journeys = [
  {
    name: 'toast places at 900×600: two bundles on the keeping tab stay off the button and the company choice',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 900, height: 600 });
      await schemaReady(host, 'request_attachments');
      const { folder } = await seed(host, page);

      await openProjectTab(page, '駅前ビル新築工事', '保管');
      const keeping = page.locator('[data-keeping-tab]');
      await keeping.getByRole('combobox', { name: '綴りを作る会社' }).selectOption({ label: '甲工業株式会社' });
      await keeping.getByRole('button', { name: 'この会社の提出書類一式' }).scrollIntoViewIfNeeded();
      await watchToasts(page, ['[data-keeping-tab] [aria-label="綴りを作る会社"]', '[data-keeping-tab] label:has(select)']);
      const saved = page.locator('[data-toast-type]').filter({ hasText: '提出書類一式を保存しました' });
      for (const n of [1, 2]) {
        await host.queueDialog([join(folder, `甲工業_一式_${n}.pdf`)]);
        await keeping.getByRole('button', { name: 'この会社の提出書類一式', disabled: false }).click({ timeout: scaled(120_000) });
        await until(() => saved.count(), n, `bundle ${n} told`);
      }
      await shot(page, '1-keeping-two-toasts');
      await assertNothingCovered(page, 2);
    },
  },
  {
    name: 'toast places at 900×600: refusals on the requests tab, then the returned-file picker and a dialog with the notices up',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 900, height: 600 });
      await schemaReady(host, 'submission_requests');
      const id = async (q, v = []) => (await exec(host, q, v))[1];
      // A public work needs the submit-to place before any kit: each try is refused in a notice.
      const project = await id(
        "INSERT INTO projects (project_name, client_name, prime_contractor, start_date, end_date, status, public_works) VALUES ('駅前ビル新築工事', 'ヤマダ市', '駅前建設株式会社', '2026-04-01', '2027-03-31', 'active', 1)",
      );
      const prime = await id("INSERT INTO companies (company_name, representative) VALUES ('駅前建設株式会社', '代表 一郎')");
      const sub = await id("INSERT INTO companies (company_name, representative, phone) VALUES ('甲工業株式会社', '甲 二郎', '03-0000-0000')");
      await exec(host, "INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [project, prime]);
      await exec(host, "INSERT INTO project_companies (project_id, company_id, role, parent_company_id, contract_amount) VALUES ($1, $2, '1次', $3, 9000000)", [
        project,
        sub,
        prime,
      ]);

      await openProjectTab(page, '駅前ビル新築工事', '提出');
      const tab = page.locator('[data-requirements-tab]');
      await tab.waitFor();
      await watchToasts(page);
      const step4 = tab.getByRole('button', { name: '4. 会社ごとの依頼・取込・不足の確認' });
      const refused = page.locator('[data-toast-type]').filter({ hasText: '提出先を入力してください' });
      for (const n of [1, 2]) {
        if ((await step4.getAttribute('aria-expanded')) !== 'true') await step4.click();
        await tab.getByRole('button', { name: /^印を付けた会社の依頼書一式を作る/ }).click();
        await until(() => refused.count(), n, `refusal ${n} told`);
      }
      await shot(page, '2-requests-two-refusals');

      // Step 5's picker used with both notices up; a file that is no return is refused in the step.
      const step5 = tab.getByRole('button', { name: '5. 返ってきたファイルを取り込む' });
      if ((await step5.getAttribute('aria-expanded')) !== 'true') await step5.click();
      const notReturn = join(host.home, 'メモ.json');
      writeFileSync(notReturn, '{"memo": "返送ではないファイル"}');
      const picker = tab.getByRole('button', { name: '返ってきたファイルを選ぶ（.xlsx／.json）' });
      await picker.scrollIntoViewIfNeeded();
      await host.queueDialog([notReturn]);
      await picker.click();
      await tab.locator('[data-return-error]').waitFor();
      await shot(page, '3-requests-picker-used');
      await assertNothingCovered(page, 2);

      // A kit issued, then the re-issue question opened while its notice stands.
      await tab.getByRole('button', { name: '3. 依頼書に載せる内容' }).click();
      await tab.getByLabel('提出先（再下請負通知書などを出してもらう場所） ＊必須').fill('駅前建設 駅前作業所');
      await tab.getByLabel('提出先（再下請負通知書などを出してもらう場所） ＊必須').press('Tab');
      await until(async () => (await sql(host, 'SELECT submit_to AS v FROM projects WHERE id = $1', [project]))[0].v, '駅前建設 駅前作業所', 'submit-to saved');
      const kits = join(host.home, 'kits');
      if ((await step4.getAttribute('aria-expanded')) !== 'true') await step4.click();
      await issueOneKit(host, page, kits);
      const card = await companyCard(page, sub);
      await card.getByRole('button', { name: 'この会社の依頼書一式を作り直す' }).click();
      const dialog = page.getByRole('alertdialog', { name: '依頼済みの会社の依頼書を作り直しますか' });
      await dialog.waitFor();
      await shot(page, '4-dialog-with-notices');
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'hidden' });
      await assertNothingCovered(page, 2);
    },
  },
];
