// The home page, the deadline calendar and the search field as a site-office
// clerk uses them, in Chromium against the test host with the clock fixed on
// 2026-12-15 (Tokyo).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { agree, exec, focusedId, shot as shotAs, sql } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'home', name);
// Just after midnight in Japan, while it is still the day before in UTC: the page counts in Japan time.
const TODAY = new Date('2026-12-15T00:30:00+09:00');
const HOSTILE = '<b>株式会社テスト建設</b>\u0007';
const LONG = `長い名前の会社${'あ'.repeat(290)}`;

async function openFixed(t) {
  const host = await t.startHost();
  await agree(host);
  const page = await t.open(host);
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.clock.setFixedTime(TODAY);
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
  const menu = page.getByRole('complementary', { name: 'メニュー' });
  await menu.waitFor();
  // The home page has read the database: its tables exist from here on.
  await page.getByRole('heading', { name: '今日やること', exact: true }).waitFor();
  return { host, page, menu };
}

async function insertId(host, query, values) {
  const [, id] = await exec(host, query, values);
  return Number(id);
}

/**
 * Two companies (one overdue permit, one due in 76 days), eight workers of whom
 * seven lack insurance data and one qualification is red and one green, a
 * retired worker, an active project with an incomplete request without a due
 * date and a red one, and a completed project whose incomplete request must
 * not show.
 */
async function seedSite(host) {
  const a = await insertId(host, "INSERT INTO companies (company_name, representative, license_expiry) VALUES ($1, '代表 一郎', '2026-12-10')", [HOSTILE]);
  const b = await insertId(host, "INSERT INTO companies (company_name, representative, license_expiry) VALUES ('山田工業', '山田 太郎', '2027-03-01')", []);
  const workers = [];
  for (let i = 1; i <= 7; i += 1) {
    workers.push(
      await insertId(
        host,
        "INSERT INTO workers (company_id, last_name, first_name, birth_date, health_insurance_type, pension_type) VALUES ($1, $2, '太郎', '1980-01-01', '', '厚生年金')",
        [a, `作業${i}`],
      ),
    );
  }
  await exec(
    host,
    "INSERT INTO workers (company_id, last_name, first_name, birth_date, health_insurance_type, pension_type) VALUES ($1, '整備', '済', '1980-01-01', '協会けんぽ', '厚生年金')",
    [b],
  );
  await exec(host, "INSERT INTO workers (company_id, last_name, first_name, birth_date, retired_at) VALUES ($1, '退職', '済', '1950-01-01', '2026-01-31')", [
    b,
  ]);
  await exec(host, "INSERT INTO qualifications (worker_id, qualification_name, expiry_date) VALUES ($1, '玉掛け', '2026-12-20')", [workers[0]]);
  await exec(host, "INSERT INTO qualifications (worker_id, qualification_name, expiry_date) VALUES ($1, '足場の組立て', '2027-06-01')", [workers[1]]);
  const active = await insertId(host, "INSERT INTO projects (project_name, status) VALUES ('市民会館改修工事', 'active')", []);
  const done = await insertId(host, "INSERT INTO projects (project_name, status) VALUES ('旧庁舎解体工事', 'completed')", []);
  for (const [p, c] of [
    [active, a],
    [active, b],
    [done, b],
  ]) {
    await exec(host, "INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, 'sub')", [p, c]);
  }
  const red = await insertId(
    host,
    "INSERT INTO submission_requests (request_id, project_id, company_id, status, due_date, request_json) VALUES ('REQ-A', $1, $2, 'incomplete', '2026-12-18', '{}')",
    [active, a],
  );
  const notice = await insertId(
    host,
    "INSERT INTO submission_requests (request_id, project_id, company_id, status, due_date, request_json) VALUES ('REQ-B', $1, $2, 'incomplete', '  ', '{}')",
    [active, b],
  );
  const hidden = await insertId(
    host,
    "INSERT INTO submission_requests (request_id, project_id, company_id, status, due_date, request_json) VALUES ('REQ-C', $1, $2, 'incomplete', '', '{}')",
    [done, b],
  );
  return { a, b, active, red, notice, hidden, workers };
}

const taskRows = (page) => page.getByRole('region', { name: '今日やること' }).locator('[data-alert-id]');

async function before(locatorA, locatorB) {
  const a = await locatorA.elementHandle();
  const b = await locatorB.elementHandle();
  return await a.evaluate((x, y) => Boolean(x.compareDocumentPosition(y) & Node.DOCUMENT_POSITION_FOLLOWING), b);
}

export const journeys = [
  {
    name: "home: empty start, today's actions in order with their buttons, cards, insurance box, green details, guide by keyboard, weekly report written and read back, error state",
    async run(t) {
      const { host, page, menu } = await openFixed(t);
      const tasks = page.getByRole('region', { name: '今日やること' });
      const guideHeader = page.getByRole('button', { name: /はじめかた・使い方の流れ/ });

      // A fresh installation: the guide is open and comes before the tasks.
      await page.getByRole('heading', { name: 'ホーム', exact: true }).waitFor();
      await page.getByText('期限のお知らせと、使い方の流れ').waitFor();
      await tasks.getByText('今日やることはありません').waitFor();
      assert.equal(await guideHeader.getAttribute('aria-expanded'), 'true');
      await page.getByText('四角を押すと、その画面を開きます。').waitFor();
      assert.ok(await before(guideHeader, tasks), 'the guide leads on an empty start');
      assert.equal(await menu.getByLabel(/今日やること/).count(), 0, 'no badge with nothing to do');
      await shot(page, 'empty');

      const ids = await seedSite(host);
      await page.reload();
      await tasks.locator('[data-alert-id]').first().waitFor();

      // Red by days, then the other yellow, then the request notice; the completed project's request is absent.
      const rows = taskRows(page);
      const order = await rows.evaluateAll((els) => els.map((e) => e.dataset.alertId));
      assert.equal(order.length, 5);
      assert.deepEqual([order[0], order[1], order[3], order[4]], [`license-${ids.a}`, `request-${ids.red}`, `license-${ids.b}`, `request-${ids.notice}`]);
      assert.match(order[2], /^qual-\d+$/);
      assert.ok(!order.includes(`request-${ids.hidden}`));
      const statuses = await rows.locator('[data-status]').allTextContents();
      assert.deepEqual(statuses, ['5日超過', '残り3日', '残り5日', '残り76日', '提出期限は未設定']);
      const buttons = await rows.getByRole('button').allTextContents();
      assert.deepEqual(buttons, ['会社を確認', '工事の提出を確認', '作業員を確認', '会社を確認', '工事の提出を確認']);
      // The hostile company name is shown as text.
      await tasks.getByText(HOSTILE.replace('\u0007', ''), { exact: false }).first().waitFor();
      assert.equal(await tasks.locator('b').count(), 0, 'markup in names stays text');
      // The guide is closed now that a project exists, and comes after the cards.
      assert.equal(await guideHeader.getAttribute('aria-expanded'), 'false');
      assert.ok(await before(tasks, guideHeader));

      // Cards and the sidebar badge agree with the task list.
      const card = (label) => page.locator(`[data-stat="${label}"]`);
      assert.equal(await card('登録会社').innerText(), '登録会社\n2');
      assert.equal(await card('在籍作業員').innerText(), '在籍作業員\n8');
      assert.equal(await card('進行中工事').innerText(), '進行中工事\n1');
      assert.equal(await card('今日やること').innerText(), '今日やること\n5');
      assert.equal(await card('会社').count(), 0);
      assert.equal(await card('登録会社').getAttribute('title'), '登録会社の一覧を開く');
      assert.match(await card('今日やること').getAttribute('class'), /red/);
      assert.doesNotMatch(await card('登録会社').getAttribute('class'), /red/);
      await menu.getByLabel('今日やること 5件').waitFor();

      // Insurance: seven workers, five listed and the remark about two others.
      await page.getByRole('heading', { name: '社会保険の確認が必要な作業員（7人）' }).waitFor();
      await page.getByText('ほか 2 人').waitFor();
      assert.equal(await page.getByText('健康保険の種類が未記入').count(), 5);
      await shot(page, 'tasks');

      // Green deadlines sit in a closed block.
      const green = page.getByText('余裕のある期限（1件）');
      await green.click();
      await page.locator('details[open] [data-alert-id^="qual-"]').waitFor();
      await page.locator('details[open]').scrollIntoViewIfNeeded();
      await shot(page, 'green');

      // The notice opens its project (the root resolves it to the requests tab).
      await rows.nth(4).getByRole('button', { name: '工事の提出を確認' }).click();
      await page.locator('main[data-page="projects"]').waitFor();
      await page.getByRole('tablist', { name: '工事の仕事' }).waitFor();
      assert.equal(await page.getByRole('tab', { name: '提出' }).getAttribute('aria-selected'), 'true');
      // The permit row opens the companies page.
      await menu.getByRole('button', { name: /^ホーム/ }).click();
      await rows.first().getByRole('button', { name: '会社を確認' }).click();
      await page.locator('main[data-page="companies"]').waitFor();
      await menu.getByRole('button', { name: /^ホーム/ }).click();
      await card('今日やること').waitFor();

      // The guide by keyboard; its choice survives a reload, a damaged value is no choice.
      await guideHeader.focus();
      await page.keyboard.press('Enter');
      assert.equal(await guideHeader.getAttribute('aria-expanded'), 'true');
      assert.equal(await page.evaluate(() => localStorage.getItem('calverond.dashboardGuide')), '"open"');
      await page.reload();
      await card('今日やること').waitFor();
      assert.equal(await guideHeader.getAttribute('aria-expanded'), 'true');
      await guideHeader.focus();
      await page.keyboard.press('Space');
      assert.equal(await guideHeader.getAttribute('aria-expanded'), 'false');
      await page.reload();
      await card('今日やること').waitFor();
      assert.equal(await guideHeader.getAttribute('aria-expanded'), 'false');
      await page.evaluate(() => localStorage.setItem('calverond.dashboardGuide', '"OPEN"'));
      await page.reload();
      await card('今日やること').waitFor();
      assert.equal(await guideHeader.getAttribute('aria-expanded'), 'false', 'a damaged value counts as no choice (projects exist)');

      // The weekly report: written where the save dialog answers, and read back.
      const report = join(host.home, 'weekly-summary.pdf');
      const queued = await fetch(`${host.origin}/__test/dialog`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
        body: JSON.stringify({ answers: [report] }),
      });
      assert.equal(queued.ok, true);
      await page.getByRole('button', { name: '週次レポート出力' }).click();
      await page.getByText('週次レポートを保存しました: ', { exact: false }).waitFor();
      assert.match(execFileSync('qpdf', ['--check', report], { encoding: 'utf8' }), /No syntax or stream encoding errors/);
      const reportText = execFileSync('pdftotext', [report, '-'], { encoding: 'utf8' }).replace(/\s/g, '');
      for (const s of ['週次サマリーレポート', '【要対応】', '【手続きを始める時期】', '【進行中工事】']) assert.ok(reportText.includes(s), s);
      assert.equal(await taskRows(page).count(), 5);
      assert.equal(await page.getByRole('button', { name: '週次レポート出力' }).isEnabled(), true);

      // A long company name wraps inside its row at 900×600.
      await exec(host, 'UPDATE companies SET company_name = $1 WHERE id = $2', [LONG, ids.b]);
      await page.setViewportSize({ width: 900, height: 600 });
      await page.reload();
      await card('今日やること').waitFor();
      const overflow = await page.evaluate(() => document.querySelector('main').scrollWidth - document.querySelector('main').clientWidth);
      assert.ok(overflow <= 0, `no sideways scrolling at 900 wide (${overflow})`);
      await shot(page, 'narrow');
      await page.setViewportSize({ width: 1200, height: 800 });

      // A table gone behind the page: the error page and its notification.
      await exec(host, 'DROP TABLE qualifications');
      await menu.getByRole('button', { name: '会社', exact: true }).click();
      await page.locator('main[data-page="companies"]').waitFor();
      await menu.getByRole('button', { name: /^ホーム/ }).click();
      await page.getByText('ホームを読み込めませんでした：', { exact: false }).waitFor();
      await page.getByText('ホームの読み込みに失敗しました: ', { exact: false }).waitFor();
      await page.getByRole('button', { name: '読み直す' }).waitFor();
      await shot(page, 'error');
    },
  },
  {
    name: 'home: the deadline calendar steps across the year end, shows chips and the month list, leaves out invalid dates',
    async run(t) {
      const { host, page, menu } = await openFixed(t);
      const c = await insertId(host, "INSERT INTO companies (company_name, representative) VALUES ('佐藤組', '佐藤 一')", []);
      for (let i = 1; i <= 5; i += 1) {
        const w = await insertId(
          host,
          "INSERT INTO workers (company_id, last_name, first_name, birth_date, health_insurance_type, pension_type) VALUES ($1, $2, '一', '1980-01-01', '協会けんぽ', '厚生年金')",
          [c, `山本${i}`],
        );
        await exec(host, "INSERT INTO qualifications (worker_id, qualification_name, expiry_date) VALUES ($1, '玉掛け', '2026-12-24')", [w]);
      }
      const w = await insertId(
        host,
        "INSERT INTO workers (company_id, last_name, first_name, birth_date, health_insurance_type, pension_type, health_check_date) VALUES ($1, '読めない', '日付', '1980-01-01', '協会けんぽ', '厚生年金', 'きのう')",
        [c],
      );
      await exec(host, "INSERT INTO qualifications (worker_id, qualification_name, expiry_date) VALUES ($1, '溶接', '2027-01-10')", [w]);

      await page.reload();
      await menu.waitFor();
      await page.getByRole('button', { name: '期限カレンダーを開く' }).click();
      await page.getByRole('heading', { name: '期限カレンダー', exact: true }).waitFor();
      const title = page.locator('[data-calendar-title]');
      assert.equal(await title.innerText(), '2026年 12月');
      const today = page.locator('[aria-current="date"]');
      assert.equal(await today.getAttribute('data-date'), '2026-12-15');
      // 2026-12-01 is a Tuesday: two empty cells lead.
      assert.equal(await page.locator('[data-empty-cell]').count(), 2);
      const day = page.locator('[data-date="2026-12-24"]');
      assert.equal(await day.locator('[data-chip]').count(), 3);
      await day.getByText('+2件').waitFor();
      assert.equal(await day.locator('[data-chip]').first().getAttribute('title'), '山本1一: 玉掛け');
      await page.getByRole('heading', { name: '12月の期限一覧（5件）' }).waitFor();
      assert.equal(await page.getByText('読めない日付').count(), 0);
      assert.equal(await page.getByText('日付を確認').count(), 0, 'the invalid date is neither a chip nor a list line');
      await shot(page, 'calendar-december');

      await page.getByRole('button', { name: '次の月' }).click();
      assert.equal(await title.innerText(), '2027年 1月');
      await page.getByRole('heading', { name: '1月の期限一覧（1件）' }).waitFor();
      await page.locator('[data-date="2027-01-10"] [data-chip]').waitFor();
      await page.getByText('残26日').waitFor();
      await shot(page, 'calendar-january');
      await page.getByRole('button', { name: '前の月' }).click();
      await page.getByRole('button', { name: '前の月' }).click();
      assert.equal(await title.innerText(), '2026年 11月');
      assert.equal(await page.getByText(/月の期限一覧/).count(), 0, 'no list for a month without deadlines');
      await page.getByRole('button', { name: '今日', exact: true }).click();
      assert.equal(await title.innerText(), '2026年 12月');
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, 'calendar-narrow');
    },
  },
  {
    name: 'home: the search field by keyboard: Ctrl+K, arrows, Enter with and without a project, project choice, sections, Escape over a dialog, pointer outside, empty list behind unsaved input',
    async run(t) {
      const { host, page, menu } = await openFixed(t);
      const field = page.getByRole('combobox', { name: '探す' });
      const list = page.locator('#feature-results');
      const main = page.locator('main');

      // No project yet, and a form holds unsaved input: the project list waits for the answer.
      await page.evaluate(() => window.__calverondTest.setUnsaved('入力中の作業員があります。'));
      await page.keyboard.press('Control+k');
      assert.equal(await focusedId(page), 'feature-search');
      assert.equal(await field.getAttribute('aria-expanded'), 'true');
      assert.equal(await list.getByRole('option').count(), 35);
      await shot(page, 'search-open');
      await page.keyboard.insertText('めいぼ');
      await page.keyboard.press('Enter');
      const leave = page.getByRole('alertdialog', { name: '保存していない入力があります' });
      await leave.waitFor();
      await leave.getByRole('button', { name: 'この画面に戻る' }).click();
      await leave.waitFor({ state: 'detached' });
      assert.equal(await page.getByRole('status').filter({ hasText: '工事一覧を開きました' }).count(), 0, 'no message when the list was not opened');
      assert.equal(await main.getAttribute('data-page'), 'dashboard');
      await field.focus();
      await page.keyboard.insertText('名簿');
      await page.keyboard.press('Enter');
      await leave.getByRole('button', { name: '保存せずに移る' }).click();
      await page.locator('main[data-page="projects"]').waitFor();
      await page.getByRole('status').filter({ hasText: 'まず工事を登録してください。工事一覧を開きました。' }).waitFor();
      await page.evaluate(() => window.__calverondTest.setUnsaved(null));

      // Two projects: the document entry asks for the project first.
      await exec(host, "INSERT INTO projects (project_name, status, created_at) VALUES ('駅前ビル新築工事', 'active', '2026-01-01')", []);
      await exec(host, "INSERT INTO projects (project_name, status, created_at) VALUES ($1, 'active', '2026-02-01')", ['<img src=x onerror=alert(1)>']);
      await page.keyboard.press('Control+k');
      await page.keyboard.insertText('めいぼ');
      assert.match(await list.getByRole('option').first().innerText(), /^作業員名簿\s*工事／書類$/);
      await page.keyboard.press('Enter');
      await page.getByText('工事を選んでください').waitFor();
      assert.equal(await list.getAttribute('aria-label'), '工事の候補');
      // Newest first; the hostile name is text. The candidates come from a read that may end after the prompt shows.
      await list.getByRole('option').nth(1).waitFor();
      assert.deepEqual(await list.getByRole('option').allInnerTexts(), ['<img src=x onerror=alert(1)>', '駅前ビル新築工事']);
      await shot(page, 'search-projects');
      await page.keyboard.press('ArrowDown');
      assert.equal(await field.getAttribute('aria-activedescendant'), 'feature-result-1');
      await page.keyboard.press('ArrowDown');
      assert.equal(await field.getAttribute('aria-activedescendant'), 'feature-result-0', 'wraps to the first');
      await page.keyboard.press('ArrowUp');
      assert.equal(await field.getAttribute('aria-activedescendant'), 'feature-result-1', 'wraps to the last');
      await page.keyboard.press('Enter');
      await page.locator('main[data-page="projects"]').waitFor();
      assert.equal(await field.inputValue(), '', 'the query is emptied once the entry led somewhere');
      assert.equal(await field.getAttribute('aria-expanded'), 'false');

      // With a project open, a tab entry goes straight there.
      await page.keyboard.press('Control+k');
      await page.keyboard.insertText('かんばん');
      assert.match(await list.getByRole('option').first().innerText(), /^掲示物・看板\s*工事／掲示物・看板$/);
      await page.keyboard.press('Enter');
      assert.equal(await page.getByText('工事を選んでください').count(), 0);
      await page.locator('main[data-page="projects"]').waitFor();

      // A settings-and-data section and an exchange section.
      await page.keyboard.press('Control+k');
      await page.keyboard.insertText('ばっくあっぷ');
      await page.keyboard.press('Enter');
      await page.locator('main[data-page="data-tools"]').waitFor();
      await page.keyboard.press('Control+k');
      await page.keyboard.insertText('提出パッケージ');
      await page.keyboard.press('Enter');
      await page.locator('main[data-page="exchange"]').waitFor();

      // Nothing found: the hint, fast for a very long query.
      await page.keyboard.press('Control+k');
      await field.fill('＠'.repeat(10000));
      await page.getByText('見つかりません。「看板」「名簿」「バックアップ」など、別の言葉で探してください。').waitFor();
      await shot(page, 'search-none');
      await field.fill('');

      // Escape over a help dialog opened while the list was open closes only the list.
      await page.keyboard.press('Control+k');
      assert.equal(await page.locator('#feature-search').getAttribute('aria-expanded'), 'true');
      await main.getByRole('button', { name: '使い方' }).first().focus();
      await page.keyboard.press('Enter');
      const help = page.getByRole('dialog');
      await help.first().waitFor();
      assert.equal(await page.locator('#feature-search').getAttribute('aria-expanded'), 'true');
      await shot(page, 'search-over-help');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#feature-search').getAttribute('aria-expanded'), 'false');
      assert.equal(await help.count(), 1, 'the dialog stays open');
      await page.keyboard.press('Control+k');
      assert.equal(await page.locator('#feature-search').getAttribute('aria-expanded'), 'false', 'Ctrl+K does nothing over a dialog');
      await page.keyboard.press('Escape');
      await help.first().waitFor({ state: 'detached' });

      await page.keyboard.press('Control+k');
      assert.equal(await page.locator('#feature-search').getAttribute('aria-expanded'), 'true');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#feature-search').getAttribute('aria-expanded'), 'false');
      assert.equal(await focusedId(page), 'feature-search');

      // A pointer press outside closes the list.
      await page.keyboard.press('Control+k');
      assert.equal(await field.getAttribute('aria-expanded'), 'true');
      await page.mouse.click(600, 700);
      assert.equal(await field.getAttribute('aria-expanded'), 'false');
    },
  },
];
