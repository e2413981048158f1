// The requests tab as a prime contractor's clerk uses it: the status table
// and progress, the conditions of step 1, the refusals before issuing, two
// kits written into a chosen folder, a re-issue that keeps its id, the
// posting notice read by poppler, a returned package imported (incomplete,
// then fixed and checked again), another project's file, a renamed company,
// and the failures of loads and re-checks held by routing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { exec, issueOneKit, shot as shotAs, sql, startApp, subcontractorHost, until } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'requirements_tab', name);

function tokyoDate(offsetDays = 0) {
  const d = new Date(Date.now() + offsetDays * 86_400_000);
  return d.toLocaleDateString('sv-SE', { timeZone: 'Asia/Tokyo' });
}

async function seed(host) {
  const id = async (q, v = []) => (await exec(host, q, v))[1];
  const project = await id(
    "INSERT INTO projects (project_name, client_name, prime_contractor, start_date, end_date, status, public_works, building_ichishiki, important_facility) VALUES ('駅前ビル新築工事', 'ヤマダ市', '駅前建設株式会社', '2026-04-01', '2027-03-31', 'active', 0, 0, 0)",
  );
  const other = await id("INSERT INTO projects (project_name, status) VALUES ('別の現場', 'active')");
  const company = (name) => id('INSERT INTO companies (company_name, representative, phone) VALUES ($1, $2, $3)', [name, '代表 一郎', '03-0000-0000']);
  const prime = await company('駅前建設株式会社');
  const a = await company('甲工業株式会社');
  const b = await company('乙設備株式会社');
  const c = await company('丙塗装株式会社');
  const d = await company('丁鉄筋株式会社');
  const e = await company('戊電工株式会社');
  const f = await company('己左官株式会社');
  const assign = (p, co, role, parent, amount) =>
    exec(host, 'INSERT INTO project_companies (project_id, company_id, role, parent_company_id, contract_amount) VALUES ($1, $2, $3, $4, $5)', [
      p,
      co,
      role,
      parent,
      amount,
    ]);
  await assign(project, prime, '元請', null, 0);
  await assign(project, a, '1次', prime, 30_000_000);
  await assign(project, b, '1次', prime, 25_000_000);
  await assign(project, c, '1次', prime, 5_000_000);
  await assign(project, d, '2次', a, 3_000_000);
  // Two companies that name each other as parent.
  await assign(project, e, '2次', f, 0);
  await assign(project, f, '2次', e, 0);
  await assign(other, b, '1次', null, 0);
  // 丙 sent documents without a request: a receipt row.
  await exec(
    host,
    "INSERT INTO submission_requests (request_id, record_kind, project_id, company_id, status, request_json, last_check_json, received_at) VALUES ('RCPT-1', 'receipt', $1, $2, 'incomplete', '{}', '', '2026-05-01 09:00:00')",
    [project, c],
  );
  return { project, other, a, b, c, d };
}

function returnPackage(requestId, companyName, workers) {
  return JSON.stringify({
    kind: 'Calverond-SubmissionPackage',
    version: '1.4.0',
    created_at: '2026-06-01T09:00:00',
    app_version: '1.0.0',
    meta: { submitted_by: companyName, project_name: '駅前ビル新築工事', note: '' },
    company: { company_name: companyName, representative: '代表 一郎' },
    workers: workers.map(([last, first, birth]) => ({ worker: { last_name: last, first_name: first, birth_date: birth }, qualifications: [], foreign: null })),
    assignment: null,
    response: { request_id: requestId, answers: {} },
    machines: [],
    site_records: {},
  });
}

/** 甲's own installation: its company and a worker whose trade is left out, so the prime's check finds it missing. */
async function answerOnOwnHost(t, requestPath, outPath) {
  let worker = 0;
  const { sub, page, build } = await subcontractorHost(t, {
    requestPath,
    shotPrefix: 'requirements_tab',
    async seed(host) {
      const company = (
        await exec(host, "INSERT INTO companies (company_name, representative, phone, is_own_company) VALUES ('甲工業株式会社', '代表 一郎', '03-0000-0000', 1)")
      )[1];
      worker = (
        await exec(host, "INSERT INTO workers (company_id, last_name, first_name, birth_date, occupation) VALUES ($1, '山田', '一郎', '1980-04-01', '')", [company])
      )[1];
    },
  });
  await build(outPath);
  return {
    /** The missing trade entered, and a corrected package written. */
    async correct(path) {
      await exec(sub, "UPDATE workers SET occupation = '鉄筋工' WHERE id = $1", [worker]);
      await build(path);
      await shot(page, 'sub-host-corrected');
    },
  };
}

export const journeys = [
  {
    name: 'requests tab: progress, conditions, refusals, kits, re-issue, notice, returns and failing reads',
    async run(t) {
      const { host, page, menu } = await startApp(t, 'submission_requests');
      const ids = await seed(host);
      const base = mkdtempSync(join(tmpdir(), 'calverond-requests-'));
      try {
        await menu.getByRole('button', { name: '工事', exact: true }).click();
        await page.getByRole('button', { name: '駅前ビル新築工事', exact: true }).click();
        await page.getByRole('heading', { name: '駅前ビル新築工事', level: 1 }).waitFor();
        // The first read fails: the failure and 読み直す, which reads again as a first load.
        const failing = /\/ipc\/plugin%3Asql%7Cselect$/;
        await page.route(failing, async (route) => {
          const body = route.request().postData() ?? '';
          if (body.includes('FROM project_companies pc JOIN companies'))
            await route.fulfill({ status: 400, contentType: 'application/json', body: JSON.stringify('読み込みに失敗しました（テスト）') });
          else await route.continue();
        });
        await page.getByRole('tab', { name: '提出' }).click();
        const firstFailure = page.locator('[data-requests-first-error]');
        await firstFailure.getByText('判定に失敗しました: 読み込みに失敗しました（テスト）').waitFor();
        await shot(page, 'first-failure');
        await page.unroute(failing);
        await firstFailure.getByRole('button', { name: '読み直す' }).click();
        const tab = page.locator('[data-requirements-tab]');
        await tab.waitFor();

        // Every subcontractor is a row; the receipt and the deeper tiers say what they are.
        const status = tab.locator('[data-status-table]');
        const rowOf = (id) => status.locator(`[data-status-company="${id}"]`);
        await rowOf(ids.a).getByText('未依頼').waitFor();
        await rowOf(ids.c).getByText('依頼なしで受領').waitFor();
        await rowOf(ids.c).getByRole('button', { name: '受領内容と不足を開く' }).waitFor();
        await rowOf(ids.d).getByRole('button', { name: '内容を見る（依頼は一次会社にまとめます）' }).waitFor();
        assert.equal(await status.locator('tbody tr').count(), 6);
        await tab.getByText('依頼書一式をまだ作っていない会社が 2 社あります。「4.」で会社を選んで作ってください。').waitFor();
        // The first load opens step 4 for step 2 of the progress.
        assert.equal(await tab.getByRole('button', { name: '4. 会社ごとの依頼・取込・不足の確認' }).getAttribute('aria-expanded'), 'true');
        await tab.getByRole('button', { name: '印を付けた会社の依頼書一式を作る（2社）' }).waitFor();
        await shot(page, 'first');

        // Step 1: a condition is saved at once; the gauge shows the total against the limit.
        await tab.getByRole('button', { name: '1. 工事の条件に答える' }).click();
        assert.equal(await tab.getByRole('button', { name: '4. 会社ごとの依頼・取込・不足の確認' }).getAttribute('aria-expanded'), 'false');
        await tab.getByText('元請が直接結んだ下請契約の合計 6,000万円（3社）→ 基準以上').waitFor();
        // A second-tier company is named under its own parent, outside the total.
        await tab.getByText('丁鉄筋株式会社（甲工業株式会社の下請）', { exact: false }).waitFor();
        await shot(page, 'step1');
        await tab.locator('select[id$="_public_works"]').selectOption('1');
        await until(async () => (await sql(host, 'SELECT public_works AS v FROM projects WHERE id = $1', [ids.project]))[0].v, 1, 'condition saved');
        await tab.getByText('公共工事のため、金額にかかわらず施工体制台帳が必要です。').waitFor();
        await tab.locator('select[id$="_public_works"]').selectOption('0');
        await until(async () => (await sql(host, 'SELECT public_works AS v FROM projects WHERE id = $1', [ids.project]))[0].v, 0, 'condition saved back');

        // Refusals: the ledger needs a submit-to place; a past due date opens step 3; today is accepted.
        await tab.getByRole('button', { name: '4. 会社ごとの依頼・取込・不足の確認' }).click();
        await tab.getByRole('button', { name: '印を付けた会社の依頼書一式を作る（2社）' }).click();
        await page
          .getByText('「3. 依頼書に載せる内容」の提出先を入力してください（施工体制台帳を作る工事では、下請へ知らせることが決まっています）。')
          .first()
          .waitFor();
        assert.equal(await tab.getByRole('button', { name: '3. 依頼書に載せる内容' }).getAttribute('aria-expanded'), 'true');
        await tab.getByLabel('提出先（再下請負通知書などを出してもらう場所） ＊必須').fill('駅前建設 駅前作業所（見本市1-2-3）');
        await tab.getByLabel('担当者').fill('現場 太郎');
        await tab.getByLabel('担当者').press('Tab');
        await until(
          async () => (await sql(host, 'SELECT submit_to AS v FROM projects WHERE id = $1', [ids.project]))[0].v,
          '駅前建設 駅前作業所（見本市1-2-3）',
          'submit-to saved on leaving',
        );
        const due = tab.getByLabel('提出期限 ＊必須');
        await due.fill(tokyoDate(-1));
        await due.press('Tab');
        await tab.getByRole('button', { name: '4. 会社ごとの依頼・取込・不足の確認' }).click();
        await tab.getByRole('button', { name: '印を付けた会社の依頼書一式を作る（2社）' }).click();
        await page.getByText('「3. 依頼書に載せる内容」の提出期限が過ぎた日になっています。今日以降の日に直してください').first().waitFor();
        await shot(page, 'refused-past-due');
        await due.fill(tokyoDate(0));
        await due.press('Tab');

        // The posting notice, read by poppler.
        const noticePath = join(base, 'notice.pdf');
        await host.queueDialog([noticePath]);
        await tab.getByRole('button', { name: '現場に掲示する通知（PDF）を作る' }).click();
        await page.getByText(`掲示用の通知を保存しました: ${noticePath}`).first().waitFor();
        const notice = execFileSync('pdftotext', [noticePath, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
        assert.ok(notice.includes('駅前作業所'), notice.slice(0, 300));
        assert.ok(notice.includes('駅前建設株式会社'));

        // Two kits into the chosen folder; the rows are sent.
        const kits = join(base, 'kits');
        execFileSync('mkdir', ['-p', kits]);
        await tab.getByRole('button', { name: '4. 会社ごとの依頼・取込・不足の確認' }).click();
        await host.queueDialog([kits]);
        await tab.getByRole('button', { name: '印を付けた会社の依頼書一式を作る（2社）' }).click();
        await page
          .getByText(/^2社ぶんの依頼書・提出書類チェックリスト・入力用シート・Calverond用ファイルを保存しました: /)
          .first()
          .waitFor();
        const rows = await sql(
          host,
          'SELECT company_id, request_id, status FROM submission_requests WHERE project_id = $1 AND record_kind IS NOT $2 ORDER BY company_id',
          [ids.project, 'receipt'],
        );
        assert.deepEqual(
          rows.map((r) => [r.company_id, r.status]),
          [
            [ids.a, 'sent'],
            [ids.b, 'sent'],
          ],
        );
        const written = readdirSync(kits, { recursive: true }).map(String);
        assert.equal(written.filter((n) => n.endsWith('_Calverond用.json')).length, 2, written.join('\n'));
        assert.equal(written.filter((n) => n.endsWith('_依頼書.pdf')).length, 2);
        await rowOf(ids.a).getByText('依頼済み（返送待ち）').waitFor();
        await tab.getByText('2 社の返送を待っています。', { exact: false }).waitFor();
        await shot(page, 'issued');

        // A re-issue from the card asks first and keeps the request id.
        const idA = rows[0].request_id;
        await rowOf(ids.a).getByRole('button', { name: '取込・不足を確認' }).click();
        const card = tab.locator(`[data-company-card="${ids.a}"]`);
        await card.getByRole('button', { name: 'この会社の依頼書一式を作り直す' }).click();
        const dialog = page.getByRole('alertdialog', { name: '依頼済みの会社の依頼書を作り直しますか' });
        await dialog.waitFor();
        assert.ok((await dialog.innerText()).includes('・甲工業株式会社'));
        await shot(page, 'reissue-question');
        // Escape closes only the question.
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'hidden' });
        await card.waitFor();
        const again = join(base, 'again');
        execFileSync('mkdir', ['-p', again]);
        await card.getByRole('button', { name: 'この会社の依頼書一式を作り直す' }).click();
        await host.queueDialog([again]);
        await dialog.getByRole('button', { name: '作り直す' }).click();
        await page
          .getByText(/^1社ぶんの依頼書/)
          .first()
          .waitFor();
        const afterReissue = await sql(host, 'SELECT request_id FROM submission_requests WHERE project_id = $1 AND company_id = $2', [ids.project, ids.a]);
        assert.equal(afterReissue[0].request_id, idA);

        // A returned package missing a birth date: imported as incomplete, with a backup first.
        const pkgPath = join(base, 'return.json');
        writeFileSync(pkgPath, returnPackage(idA, '甲工業株式会社', [['山田', '一郎', '']]));
        await tab.getByRole('button', { name: '5. 返ってきたファイルを取り込む' }).click();
        await host.queueDialog([pkgPath]);
        await tab.getByRole('button', { name: '返ってきたファイルを選ぶ（.xlsx／.json）' }).click();
        await tab.getByText(`依頼先：甲工業株式会社（依頼番号 ${idA}）`).waitFor();
        await tab.getByText(/^返ってきた内容：甲工業株式会社／作業員 1名／資格 0件（提出ファイル）$/).waitFor();
        await shot(page, 'return-preview');
        const backupsBefore = await host.invoke('backup_list');
        await tab.getByRole('button', { name: 'この会社へ取り込んで照合する' }).click();
        await page
          .getByText(/^取り込みました。不足・確認事項が \d+ 件あります（連絡文を作りました）。$/)
          .first()
          .waitFor();
        await tab.getByText('取り込みました：甲工業株式会社').waitFor();
        const backupsAfter = await host.invoke('backup_list');
        assert.ok(
          backupsAfter.filter((b) => /^before-import_/.test(b.name)).length > backupsBefore.filter((b) => /^before-import_/.test(b.name)).length,
          JSON.stringify(backupsAfter),
        );
        assert.equal((await sql(host, 'SELECT status FROM submission_requests WHERE request_id = $1', [idA]))[0].status, 'incomplete');
        await rowOf(ids.a)
          .getByText(/^不足・確認 \d+件$/)
          .waitFor();
        await shot(page, 'imported-incomplete');

        // Another project's request id: the problem and no import button.
        const otherReq = 'REQ-20260101-ZZZZZZ';
        await exec(
          host,
          "INSERT INTO submission_requests (request_id, record_kind, project_id, company_id, status, request_json) VALUES ($1, 'request', $2, $3, 'sent', '{}')",
          [otherReq, ids.other, ids.b],
        );
        const otherPath = join(base, 'other.json');
        writeFileSync(otherPath, returnPackage(otherReq, '乙設備株式会社', [['佐藤', '花子', '1980-01-01']]));
        await host.queueDialog([otherPath]);
        await tab.getByRole('button', { name: '返ってきたファイルを選ぶ（.xlsx／.json）' }).click();
        await tab.getByText(`依頼番号 ${otherReq} は別の工事の依頼です。その工事の［提出］タブで取り込んでください。`).waitFor();
        assert.equal(await tab.getByRole('button', { name: 'この会社へ取り込んで照合する' }).count(), 0);
        await shot(page, 'other-project');

        // A renamed company: the mismatch is shown and the import asks; cancelling merges nothing.
        const idB = rows[1].request_id;
        const renamedPath = join(base, 'renamed.json');
        writeFileSync(renamedPath, returnPackage(idB, '全然別商事株式会社', [['鈴木', '次郎', '1975-05-05']]));
        await host.queueDialog([renamedPath]);
        await tab.getByRole('button', { name: '返ってきたファイルを選ぶ（.xlsx／.json）' }).click();
        await tab.locator('[data-name-mismatch]').waitFor();
        await tab.getByRole('button', { name: 'この会社へ取り込んで照合する' }).click();
        const ask = page.getByRole('alertdialog', { name: '別の会社名のファイルです' });
        await ask.waitFor();
        await shot(page, 'name-mismatch');
        await ask.getByRole('button', { name: 'キャンセル' }).click();
        await ask.waitFor({ state: 'hidden' });
        assert.equal((await sql(host, "SELECT COUNT(*) AS n FROM workers WHERE last_name = '鈴木'"))[0].n, 0);
        assert.equal((await sql(host, "SELECT COUNT(*) AS n FROM companies WHERE company_name = '全然別商事株式会社'"))[0].n, 0);

        // A re-issue whose re-check fails keeps the stored result and says so in the row, the card and a warning.
        await tab.getByRole('button', { name: '4. 会社ごとの依頼・取込・不足の確認' }).click();
        await rowOf(ids.a).getByRole('button', { name: '取込・不足を確認' }).click();
        const itemStates = /\/ipc\/plugin%3Asql%7Cselect$/;
        await page.route(itemStates, async (route) => {
          const body = route.request().postData() ?? '';
          if (body.includes('FROM request_items i WHERE'))
            await route.fulfill({ status: 400, contentType: 'application/json', body: JSON.stringify('確認に失敗しました（テスト）') });
          else await route.continue();
        });
        const third = join(base, 'third');
        execFileSync('mkdir', ['-p', third]);
        await card.getByRole('button', { name: 'この会社の依頼書一式を作り直す' }).click();
        await host.queueDialog([third]);
        await dialog.getByRole('button', { name: '作り直す' }).click();
        await page.getByText('次の会社は確認し直せませんでした（前回の確認結果を表示しています）: 甲工業株式会社').first().waitFor();
        await page.unroute(itemStates);
        await rowOf(ids.a).getByText('確認し直せませんでした（前回の確認結果です）').waitFor();
        await card.getByText('確認し直せませんでした（前回の確認結果です）').waitFor();
        assert.equal((await sql(host, 'SELECT status FROM submission_requests WHERE request_id = $1', [idA]))[0].status, 'incomplete');
        await card.scrollIntoViewIfNeeded();
        await shot(page, 'recheck-failed');
        // A re-check that succeeds clears the note.
        await card.getByRole('button', { name: '直した内容で確認し直す' }).click();
        await until(() => rowOf(ids.a).getByText('確認し直せませんでした（前回の確認結果です）').count(), 0, 'note cleared');
        await shot(page, 'card');
        await card.locator('header').scrollIntoViewIfNeeded();
        await shot(page, 'card-top');
        await card.getByText('提出物の明細（書類・写し）').scrollIntoViewIfNeeded();
        await shot(page, 'card-items');

        // Keyboard: the step headings answer Enter and Space.
        const step2 = tab.getByRole('button', { name: '2. 判定結果（元請がすること）' });
        await step2.focus();
        await page.keyboard.press('Enter');
        await until(() => step2.getAttribute('aria-expanded'), 'true', 'Enter opens');
        await page.keyboard.press('Space');
        await until(() => step2.getAttribute('aria-expanded'), 'false', 'Space closes');

        // A slow answer of an older read never overwrites a newer one.
        const reads = /\/ipc\/plugin%3Asql%7Cselect$/;
        let held = 0;
        await page.route(reads, async (route) => {
          const body = route.request().postData() ?? '';
          if (held === 0 && body.includes('FROM project_companies pc JOIN companies')) {
            held = 0.5;
            const response = await route.fetch();
            held = 1; // answered with the names before the rename
            await new Promise((r) => setTimeout(r, 2500));
            await route.fulfill({ response });
          } else await route.continue();
        });
        await page.getByRole('tab', { name: '概要' }).click();
        await page.getByRole('tab', { name: '提出' }).click();
        await until(() => held, 1, 'the older read is held');
        await exec(host, "UPDATE companies SET company_name = '乙設備工業株式会社' WHERE id = $1", [ids.b]);
        await page.getByRole('tab', { name: '概要' }).click();
        await page.getByRole('tab', { name: '提出' }).click();
        await rowOf(ids.b).getByText('乙設備工業株式会社').waitFor();
        await page.waitForTimeout(3000); // past the held answer
        assert.equal(await rowOf(ids.b).getByText('乙設備工業株式会社').count(), 1, 'the newer read stays');
        await page.unroute(reads);

        // A later failed read: a banner above inert contents; 読み直す recovers.
        await page.route(/\/ipc\/plugin%3Asql%7Cselect$/, async (route) => {
          const body = route.request().postData() ?? '';
          if (body.includes('FROM project_companies pc JOIN companies'))
            await route.fulfill({ status: 400, contentType: 'application/json', body: JSON.stringify('読み込みに失敗しました（テスト）') });
          else await route.continue();
        });
        await page.getByRole('tab', { name: '概要' }).click();
        await page.getByRole('tab', { name: '提出' }).click();
        const banner = tab.locator('[data-requests-later-error]');
        await banner.waitFor();
        await shot(page, 'later-failure');
        await page.unroute(/\/ipc\/plugin%3Asql%7Cselect$/);
        await banner.getByRole('button', { name: '読み直す' }).click();
        await banner.waitFor({ state: 'hidden' });

        // Unreadable stored records: the row and the card are still shown.
        await exec(host, "UPDATE submission_requests SET request_json = 'not json', last_check_json = '{broken', status = 'incomplete' WHERE request_id = $1", [
          idB,
        ]);
        await page.getByRole('tab', { name: '概要' }).click();
        await page.getByRole('tab', { name: '提出' }).click();
        await rowOf(ids.b).getByText('不足・確認 0件').waitFor();
        await rowOf(ids.b).getByRole('button', { name: '取込・不足を確認' }).click();
        const cardB = tab.locator(`[data-company-card="${ids.b}"]`);
        await cardB.locator('[data-result-box]').getByText('返送を待っています（届いたら「5.」で取り込みます）').waitFor();
        await cardB.scrollIntoViewIfNeeded();
        await shot(page, 'unreadable-records');

        // An unreadable checklist record: the rows stay, the reader's text is a warning, nothing is issued over it.
        const brokenChecklist = '[{"title": "作業員名簿", "key": "worker_roster"';
        await exec(host, 'UPDATE projects SET foreign_checklist_json = $1 WHERE id = $2', [brokenChecklist, ids.project]);
        const requestBefore = (await sql(host, 'SELECT request_json FROM submission_requests WHERE request_id = $1', [idB]))[0].request_json;
        await page.getByRole('tab', { name: '概要' }).click();
        await page.getByRole('tab', { name: '提出' }).click();
        const checklistWarning = tab.locator('[data-requests-checklist-error]');
        await checklistWarning.getByText(/^チェック表の記録を読めません。/).waitFor();
        assert.equal(await page.locator('[data-requests-first-error]').count(), 0);
        assert.equal(await status.locator('tbody tr').count(), 6);
        await rowOf(ids.b).getByText('不足・確認 0件').waitFor();
        await checklistWarning.scrollIntoViewIfNeeded();
        await shot(page, 'unreadable-checklist');
        await cardB.getByRole('button', { name: 'この会社の依頼書一式を作り直す' }).click();
        await page.getByText('依頼書の作成に失敗しました: チェック表の記録を読めません').first().waitFor();
        assert.equal(await page.getByRole('alertdialog', { name: '依頼済みの会社の依頼書を作り直しますか' }).count(), 0);
        assert.equal(await tab.getByRole('button', { name: '3. 依頼書に載せる内容' }).getAttribute('aria-expanded'), 'true');
        await shot(page, 'unreadable-checklist-issue-refused');
        assert.equal((await sql(host, 'SELECT foreign_checklist_json AS j FROM projects WHERE id = $1', [ids.project]))[0].j, brokenChecklist);
        assert.equal((await sql(host, 'SELECT request_json FROM submission_requests WHERE request_id = $1', [idB]))[0].request_json, requestBefore);
        await exec(host, "UPDATE projects SET foreign_checklist_json = '' WHERE id = $1", [ids.project]);
        await page.getByRole('tab', { name: '概要' }).click();
        await page.getByRole('tab', { name: '提出' }).click();
        await checklistWarning.waitFor({ state: 'hidden' });
        await tab.getByRole('button', { name: '4. 会社ごとの依頼・取込・不足の確認' }).click();
        await rowOf(ids.b).getByRole('button', { name: '取込・不足を確認' }).click();

        // The card closes by keyboard from its own button, which clears the selection.
        const closeB = cardB.getByRole('button', { name: '閉じる' });
        await closeB.focus();
        await page.keyboard.press('Enter');
        await cardB.waitFor({ state: 'hidden' });

        // The subcontractor's position shows only the prime-form preparation.
        await tab.getByRole('radio', { name: '下請：元請の様式へ記入し、配下の分もまとめて返す' }).check();
        await tab.getByRole('heading', { name: '下請として元請の様式へ記入する' }).waitFor();
        assert.equal(await tab.getByRole('button', { name: '1. 工事の条件に答える' }).count(), 0);
        await shot(page, 'sub-position');
        await tab.getByRole('radio', { name: '元請：一次経由で書類を受け取り、不足を確認する' }).check();
        await tab.getByRole('button', { name: '1. 工事の条件に答える' }).waitFor();

        await page.setViewportSize({ width: 900, height: 600 });
        await shot(page, 'narrow');
        assert.ok(existsSync(noticePath));
      } finally {
        rmSync(base, { recursive: true, force: true });
      }
    },
  },
  {
    name: "requests tab: a package from the subcontractor's own host, a reminder, the gap fixed by a corrected package, the copies received on paper",
    async run(t) {
      const { host, page, menu } = await startApp(t, 'submission_requests');
      const id = async (q, v = []) => (await exec(host, q, v))[1];
      const project = await id(
        "INSERT INTO projects (project_name, client_name, prime_contractor, start_date, end_date, status, public_works, building_ichishiki, important_facility) VALUES ('駅前ビル新築工事', 'ヤマダ市', '駅前建設株式会社', '2026-04-01', '2027-03-31', 'active', 0, 0, 0)",
      );
      const prime = await id("INSERT INTO companies (company_name, representative, phone) VALUES ('駅前建設株式会社', '代表 一郎', '03-0000-0000')");
      const a = await id("INSERT INTO companies (company_name, representative, phone) VALUES ('甲工業株式会社', '代表 一郎', '03-0000-0000')");
      await exec(host, "INSERT INTO project_companies (project_id, company_id, role, contract_amount) VALUES ($1, $2, '元請', 0)", [project, prime]);
      await exec(host, "INSERT INTO project_companies (project_id, company_id, role, parent_company_id, contract_amount) VALUES ($1, $2, '1次', $3, 3000000)", [
        project,
        a,
        prime,
      ]);
      const base = mkdtempSync(join(tmpdir(), 'calverond-requests-pkg-'));
      try {
        await menu.getByRole('button', { name: '工事', exact: true }).click();
        await page.getByRole('button', { name: '駅前ビル新築工事', exact: true }).click();
        await page.getByRole('heading', { name: '駅前ビル新築工事', level: 1 }).waitFor();
        await page.getByRole('tab', { name: '提出' }).click();
        const tab = page.locator('[data-requirements-tab]');
        const rowOf = (companyId) => tab.locator(`[data-status-table] [data-status-company="${companyId}"]`);
        await rowOf(a).getByText('未依頼').waitFor();

        // The kit of 甲, into a chosen folder.
        const requestPath = await issueOneKit(host, page, join(base, 'kits'));
        const requestId = (await sql(host, 'SELECT request_id FROM submission_requests WHERE project_id = $1 AND company_id = $2', [project, a]))[0].request_id;

        // 甲 answers on its own host with its own data.
        const firstPackage = join(base, '甲_提出.json');
        const sub = await answerOnOwnHost(t, requestPath, firstPackage);

        // Step 5: imported, and incomplete.
        await tab.getByRole('button', { name: '5. 返ってきたファイルを取り込む' }).click();
        await host.queueDialog([firstPackage]);
        await tab.getByRole('button', { name: '返ってきたファイルを選ぶ（.xlsx／.json）' }).click();
        await tab.getByText(`依頼先：甲工業株式会社（依頼番号 ${requestId}）`).waitFor();
        await shot(page, 'pkg-preview');
        await tab.getByRole('button', { name: 'この会社へ取り込んで照合する' }).click();
        await page
          .getByText(/^取り込みました。不足・確認事項が \d+ 件あります（連絡文を作りました）。$/)
          .first()
          .waitFor();
        assert.equal((await sql(host, 'SELECT status FROM submission_requests WHERE request_id = $1', [requestId]))[0].status, 'incomplete');
        const lastCheck = async () =>
          JSON.parse((await sql(host, 'SELECT last_check_json AS j FROM submission_requests WHERE request_id = $1', [requestId]))[0].j);
        assert.ok((await lastCheck()).issues.some((issue) => issue.target === '山田 一郎' && issue.item === '職種'));
        assert.equal((await sql(host, "SELECT COUNT(*) AS n FROM workers WHERE last_name = '山田' AND first_name = '一郎'"))[0].n, 1);
        await shot(page, 'pkg-imported-incomplete');

        // A reminder from the card, recorded.
        await rowOf(a).getByRole('button', { name: '取込・不足を確認' }).click();
        const card = tab.locator(`[data-company-card="${a}"]`);
        const reminder = card.locator(`[data-reminder="${requestId}"]`);
        await reminder.getByRole('button', { name: 'いまの不足で催促を準備する' }).click();
        await reminder.locator('[data-prepared-reminder]').waitFor();
        await reminder.scrollIntoViewIfNeeded();
        await shot(page, 'pkg-reminder-prepared');
        await reminder.getByRole('button', { name: '催促したことを記録' }).click();
        await page
          .getByText(/^1回目の催促を記録しました（/)
          .first()
          .waitFor();
        await reminder.getByText(/^催促 1回（最後 /).waitFor();
        assert.equal((await sql(host, 'SELECT COUNT(*) AS n FROM request_reminders WHERE request_id = $1', [requestId]))[0].n, 1);
        await shot(page, 'pkg-reminder-recorded');

        // The corrected package from 甲, imported over the first.
        const corrected = join(base, '甲_提出_修正.json');
        await sub.correct(corrected);
        await tab.getByRole('button', { name: '5. 返ってきたファイルを取り込む' }).click();
        await host.queueDialog([corrected]);
        await tab.getByRole('button', { name: '返ってきたファイルを選ぶ（.xlsx／.json）' }).click();
        await tab.getByText(`依頼先：甲工業株式会社（依頼番号 ${requestId}）`).waitFor();
        await shot(page, 'pkg-corrected-preview');
        await tab.getByRole('button', { name: 'この会社へ取り込んで照合する' }).click();
        // The blank trade is filled in on the same person, and the check no longer names it.
        const trades = async () =>
          JSON.stringify((await sql(host, "SELECT occupation FROM workers WHERE last_name = '山田' AND first_name = '一郎'")).map((w) => w.occupation));
        await until(trades, '["鉄筋工"]', 'the blank trade filled in, no second person');
        await until(async () => (await lastCheck()).issues.some((issue) => issue.item === '職種'), false, 'the trade no longer missing');
        await tab.getByText(/^取り込みました：甲工業株式会社/).waitFor();
        await shot(page, 'pkg-corrected-imported');

        // The copies come on paper: each open item marked received, then checked again; no paper item is left pending.
        assert.ok((await lastCheck()).paperPending.length > 0);
        await rowOf(a).getByRole('button', { name: '取込・不足を確認' }).click();
        const open = card.locator('[data-item]').filter({ has: page.getByRole('button', { name: '紙で受け取った' }) });
        for (let left = await open.count(); left > 0; left--) {
          await open.first().getByRole('button', { name: '紙で受け取った' }).click();
          await until(() => open.count(), left - 1, 'item marked received');
        }
        await card.getByRole('button', { name: '直した内容で確認し直す' }).click();
        await until(async () => (await lastCheck()).paperPending.length, 0, 'no paper item pending after the re-check');
        await card.getByText('提出物の明細（書類・写し）').scrollIntoViewIfNeeded();
        await shot(page, 'pkg-items-received');
      } finally {
        rmSync(base, { recursive: true, force: true });
      }
    },
  },
];
