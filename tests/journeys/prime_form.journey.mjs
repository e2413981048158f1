// The prime-form preparation as a subcontractor's clerk uses it, in Chromium
// against the test host: a prime's workbook registered through the queued
// dialog, copies filled for the own company and the one below it and saved,
// the form passed on with its request, the return recorded; then a write
// state that cannot be read stops the view and is left as it was.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { agree, exec, queueDialog, schemaReady, shot as shotAs, sql, toast } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'prime_form', name);
/** Waits until the step box reads as given. */
const stepReads = (view, text) => view.locator('[data-prime-form-steps] li').filter({ hasText: text }).waitFor();
/**
 * Starts watching for a toast; the returned read gives the step box as it stood in the very
 * mutation that drew the toast, so a toast shown before the view read its state again is caught.
 */
async function stepsAtToast(page, text) {
  await page.evaluate((wanted) => {
    window.__stepsAtToast = new Promise((resolve) => {
      const steps = () => [...document.querySelectorAll('[data-prime-form-steps] li')].map((li) => li.textContent);
      const seen = () => [...document.querySelectorAll('[data-toast-type]')].some((el) => el.textContent.includes(wanted));
      const observer = new MutationObserver(() => {
        if (!seen()) return;
        observer.disconnect();
        resolve(steps());
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    });
  }, text);
  return () => page.evaluate(() => window.__stepsAtToast);
}

/** Reads cells of a saved workbook with openpyxl. */
function cells(path, sheet, addresses) {
  const script = 'import sys, json, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]\nprint(json.dumps([ws[a].value for a in sys.argv[3:]]))';
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, path, sheet, ...addresses]).toString('utf8'));
}

async function seed(host) {
  await schemaReady(host, 'projects');
  const checklist = JSON.stringify([{ title: '作業員名簿', key: '', first: true, all: true, viewpoint: '', note: '', source: '', companyChoices: {} }]);
  const project = (
    await exec(
      host,
      "INSERT INTO projects (project_name, client_name, prime_contractor, start_date, end_date, status, foreign_checklist_json) VALUES ('駅前ビル新築工事', '駅前開発株式会社', '元請建設株式会社', '2026-04-01', '2027-03-31', 'active', $1)",
      [checklist],
    )
  )[1];
  const company = async (name) => (await exec(host, 'INSERT INTO companies (company_name, representative) VALUES ($1, $2)', [name, '代表 太郎']))[1];
  const prime = await company('元請建設株式会社');
  const own = await company('山田建設株式会社');
  const child = await company('田中工業株式会社');
  await exec(host, "INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [project, prime]);
  await exec(host, "INSERT INTO project_companies (project_id, company_id, role, parent_company_id) VALUES ($1, $2, '1次', $3)", [project, own, prime]);
  await exec(host, "INSERT INTO project_companies (project_id, company_id, role, parent_company_id) VALUES ($1, $2, '2次', $3)", [project, child, own]);
  const worker = async (companyId, last, first) => {
    const id = (
      await exec(host, "INSERT INTO workers (company_id, last_name, first_name, occupation, birth_date) VALUES ($1, $2, $3, 'とび工', '1985-06-01')", [
        companyId,
        last,
        first,
      ])
    )[1];
    await exec(host, 'INSERT INTO project_workers (project_id, worker_id) VALUES ($1, $2)', [project, id]);
  };
  for (let i = 1; i <= 12; i++) await worker(own, '山田', `${i}郎`);
  await worker(child, '田中', '一郎');
  return { project, own, child };
}

export const journeys = [
  {
    name: 'prime-form preparation: forms registered, copies filled and saved, the form passed on with its request, the return recorded; an unreadable write state stops the view untouched',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function');
      const { project, child } = await seed(host);
      const forms = join(host.home, 'forms');
      execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/foreign_forms.py'), forms]);

      await page.evaluate((id) => window.__calverondTest.output.mountPanel('primeFormPreparation', id), project);
      const view = page.locator('[data-prime-form]');
      await view.getByRole('heading', { name: '下請として元請の様式へ記入する' }).waitFor();
      const steps = view.locator('[data-prime-form-steps] li');
      assert.deepEqual(await steps.allTextContents(), [
        '1. 元請様式を受け取る：これから',
        '2. 登録データを記入する：これから',
        '3. 二次から回収する：これから',
        '4. 元請へ返した記録：これから',
      ]);
      assert.equal(await view.getByRole('button', { name: '元請へ返したことを記録する' }).isDisabled(), true);
      await view.evaluate((el) => el.scrollIntoView({ block: 'start' }));
      await shot(page, '1-start');

      // 1. The prime's workbook.
      await queueDialog(host, [[join(forms, 'prime_blank.xlsx')]]);
      const addedAtToast = await stepsAtToast(page, '元請の様式を1件追加しました');
      await view.getByRole('button', { name: '元請のExcel様式を追加' }).click();
      assert.ok(
        (await addedAtToast()).some((line) => line.includes('1. 元請様式を受け取る：済')),
        'the step reads done when the toast appears',
      );
      await toast(page, '元請の様式を1件追加しました').waitFor();
      await view.locator('[data-prime-form-templates] li').first().waitFor();
      assert.match(await view.locator('[data-prime-form-templates] li').first().textContent(), /^prime_blank\.xlsx：作業員名簿、持込機械使用届/u);
      await stepReads(view, '1. 元請様式を受け取る：済');

      // 2. Fill for the own company and the one below it.
      await view.locator('[data-prime-form-own]').selectOption({ label: '山田建設株式会社（1次）' });
      await view.getByRole('checkbox', { name: '田中工業株式会社' }).check();
      assert.equal(await view.getByRole('checkbox', { name: '山田建設株式会社' }).isChecked(), true);
      await view.locator('[data-prime-form-own]').scrollIntoViewIfNeeded();
      await shot(page, '2-companies');
      await view.getByRole('button', { name: '記入した複製を準備・確認' }).click();
      const plan = view.locator('[data-prime-form-plan]');
      await plan.getByRole('heading', { name: '保存前の確認' }).waitFor();
      assert.deepEqual(await plan.locator('ul').last().locator('li').allTextContents(), [
        '山田建設株式会社_prime_blank.xlsx：追加シート 1枚',
        '田中工業株式会社_prime_blank.xlsx：追加シート 0枚',
      ]);
      assert.match(await plan.locator('summary').textContent(), /^書き込めなかった欄・確認事項（\d+件）$/u);
      assert.ok(
        (await plan.locator('[data-prime-form-warnings] li').allTextContents()).includes(
          '山田建設株式会社／prime_blank.xlsx／メモ／不明な様式：対応する様式定義がなく、記入内容を確認できないため出力から除外しました',
        ),
      );
      await shot(page, '3-plan');
      await page.setViewportSize({ width: 900, height: 600 });
      await plan.scrollIntoViewIfNeeded();
      await shot(page, '3b-plan-900');
      await page.setViewportSize({ width: 1200, height: 800 });

      const out = join(host.home, 'returns');
      mkdirSync(out, { recursive: true });
      await queueDialog(host, [out]);
      await plan.getByRole('button', { name: '確認した複製を保存する' }).click();
      await toast(page, '2本のExcelを保存しました').waitFor();
      const ownBook = join(out, '山田建設株式会社', '山田建設株式会社_prime_blank.xlsx');
      assert.ok(existsSync(ownBook));
      // Workers in name order (as text: 10郎 before 1郎), ten to a sheet.
      assert.deepEqual(cells(ownBook, '作業員名簿', ['A8', 'A14', 'B2', 'B3']), ['山田 10郎', '山田 1郎', '駅前ビル新築工事', '山田建設株式会社']);
      assert.deepEqual(cells(ownBook, '作業員名簿_2', ['A8', 'A10', 'A12']), ['山田 8郎', '山田 9郎', null]);
      await stepReads(view, '2. 登録データを記入する：済');
      const stored = JSON.parse((await sql(host, 'SELECT foreign_templates_json AS t FROM projects WHERE id = $1', [project]))[0].t);
      assert.deepEqual(stored.completed, [1, 2]);
      assert.equal(stored.lastFiles.length, 2);
      await shot(page, '4-saved');

      // 3. Pass the blank form on to the company below, with its request.
      await view.locator('[data-prime-form-recipient]').selectOption({ label: '田中工業株式会社' });
      await view.getByRole('button', { name: '① 元請の様式を渡す準備' }).click();
      await plan.getByRole('heading', { name: '保存前の確認' }).waitFor();
      assert.deepEqual(await plan.locator('ul').last().locator('li').allTextContents(), ['田中工業株式会社_prime_blank.xlsx：追加シート 0枚']);
      await plan.scrollIntoViewIfNeeded();
      await shot(page, '5-pass-plan');
      const pass = join(host.home, 'pass');
      mkdirSync(pass, { recursive: true });
      await queueDialog(host, [pass]);
      await plan.getByRole('button', { name: '確認した複製を保存する' }).click();
      await toast(page, '1本のExcelを保存しました').waitFor();
      const passed = join(pass, '田中工業株式会社', '田中工業株式会社_prime_blank.xlsx');
      // The common data only: no worker of the registered data.
      assert.deepEqual(cells(passed, '作業員名簿', ['A8', 'B2', 'B3']), [null, '駅前ビル新築工事', null]);
      const requests = await sql(host, 'SELECT status, request_json FROM submission_requests WHERE project_id = $1 AND company_id = $2', [project, child]);
      assert.equal(requests.length, 1);
      assert.equal(JSON.parse(requests[0].request_json).note, '配下の会社の分もまとめて返送してください。');

      // 4. The return to the prime, by keyboard.
      const record = view.getByRole('button', { name: '元請へ返したことを記録する' });
      await record.focus();
      const atToast = await stepsAtToast(page, '元請へ返したことを記録しました');
      await page.keyboard.press('Enter');
      assert.ok(
        (await atToast()).some((line) => line.includes('4. 元請へ返した記録：済')),
        'the step reads done when the toast appears',
      );
      await toast(page, '元請へ返したことを記録しました').waitFor();
      await shot(page, '6-returned');

      // A write state that cannot be read: the view says so and leaves it alone.
      await exec(host, 'UPDATE projects SET foreign_templates_json = \'{"templates": [\' WHERE id = $1', [project]);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('primeFormPreparation', id), project);
      const alert = page.locator('[data-prime-form-error]');
      await alert.getByText('元請様式の保存記録を読めません').waitFor();
      assert.equal(await page.locator('[data-prime-form]').count(), 0);
      await alert.getByRole('button', { name: '読み込み直す' }).click();
      await alert.getByText('元請様式の保存記録を読めません').waitFor();
      assert.equal((await sql(host, 'SELECT foreign_templates_json AS t FROM projects WHERE id = $1', [project]))[0].t, '{"templates": [');
      await shot(page, '7-unreadable-state');
      assert.deepEqual(readdirSync(out).sort(), ['山田建設株式会社', '田中工業株式会社']);
    },
  },
];
