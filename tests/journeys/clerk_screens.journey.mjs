// The master-data and own-profile screens as a clerk meets them, in Chromium
// against the test host: the frame that never scrolls, every way of saving
// storing the same value, columns at the opening and the smallest window,
// a place kept in a long list, and saves over rows changed or deleted on
// another page. axe-core looks at every state visited.
import assert from 'node:assert/strict';
import { agree, axeFindings, exec, schemaReady, shot, sql } from './journey_helpers.mjs';

const menu = (page) => page.getByRole('complementary', { name: 'メニュー' });

async function openApp(t, host) {
  const page = await t.open(host);
  await menu(page).waitFor();
  await schemaReady(host, 'workers, projects, foreign_worker_info');
  return page;
}

async function openPage(page, name) {
  await menu(page).getByRole('button', { name, exact: true }).click();
  await page.getByRole('heading', { name, exact: true, level: 1 }).waitFor();
}

/** The settings page keeps its parts folded: the own-profile part is opened by its name. */
async function openOwnProfileSection(page) {
  const section = page.locator('#data-own-profile');
  if (!(await section.evaluate((el) => el.open))) await section.locator('summary').click();
}

/** No serious or critical finding of axe-core on the page as it is now. */
async function axeClean(page, state) {
  assert.deepEqual(await axeFindings(page), [], `axe-core in ${state}`);
}

const scrollTops = (page) =>
  page.evaluate(() => ({ doc: document.scrollingElement.scrollTop, docHeight: document.scrollingElement.scrollHeight, win: window.innerHeight }));

/** The focused element's accessible label and whether it is inside the main area's view. */
const focusInView = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    const main = document.querySelector('main').getBoundingClientRect();
    const r = el.getBoundingClientRect();
    return { label: el.getAttribute('aria-label') || el.id || el.textContent.trim(), inView: r.top >= main.top && r.bottom <= main.bottom };
  });

/**
 * Waits until the focus is back on the element labelled `label`: the row may
 * first have to be drawn again, however long this machine takes for it (the
 * runner's default limit, scaled). Whether it is in view is asserted after.
 */
const focusBackOn = (page, label) => page.waitForFunction((wanted) => document.activeElement?.getAttribute('aria-label') === wanted, label);

const toast = (page, text) => page.locator('[role="status"], [role="alert"]').getByText(text).first();

export const journeys = [
  {
    name: 'clerk screens: the own-profile page scrolled to its end and to 画像を選ぶ leaves the frame in place',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await openApp(t, host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await openPage(page, '設定とデータ');
      await openOwnProfileSection(page);
      await page.getByRole('button', { name: '自社情報を開く' }).click();
      await page.getByRole('heading', { name: '自社情報', exact: true }).waitFor();
      await page.evaluate(() => {
        const main = document.querySelector('main');
        main.scrollTop = main.scrollHeight;
      });
      await page.mouse.move(700, 500);
      await page.mouse.wheel(0, 5000);
      await page.waitForTimeout(200);
      let s = await scrollTops(page);
      assert.equal(s.doc, 0, 'the document scrolled');
      assert.equal(s.docHeight, s.win, 'the document is taller than the window');
      await shot(page, 'clerk', '01-own-profile-end');
      const choose = page.getByRole('button', { name: '丸印（代表者印）の画像を選ぶ' });
      await choose.focus();
      s = await scrollTops(page);
      assert.equal(s.doc, 0, 'focusing 画像を選ぶ scrolled the document');
      await shot(page, 'clerk', '02-own-profile-choose-focused');
      await axeClean(page, 'the own-profile page');
    },
  },
  {
    name: 'clerk screens: Ctrl+Enter in a field just typed stores what leaving it would',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await openApp(t, host);
      await page.setViewportSize({ width: 1200, height: 800 });

      // A company: full-width phone and an era date, saved from inside the field.
      await openPage(page, '会社');
      await page.getByRole('button', { name: '会社を追加' }).click();
      await page.locator('#company-company_name').fill('山田建設');
      await page.locator('#company-representative').fill('山田太郎');
      await page.locator('#company-license_expiry').fill('R8.4.1');
      await page.locator('#company-phone').fill('０３ー１１１１ー２２２２');
      await axeClean(page, 'the company form');
      await page.keyboard.press('Control+Enter');
      await page.getByRole('heading', { name: '新規会社登録' }).waitFor({ state: 'detached' });
      const [company] = await sql(host, "SELECT id, phone, license_expiry FROM companies WHERE company_name = '山田建設'");
      assert.deepEqual({ phone: company.phone, license_expiry: company.license_expiry }, { phone: '03-1111-2222', license_expiry: '2026-04-01' });

      // A worker: an era birth date typed last is a date, not a badly formed one.
      await openPage(page, '作業員');
      await page.getByRole('button', { name: '作業員を追加' }).click();
      await page.locator('#worker-last_name').fill('鈴木');
      await page.locator('#worker-first_name').fill('一郎');
      await page.locator('#worker-phone').fill('０９０ー１２３４ー５６７８');
      // A child's birth date typed key by key moves no field; the warning waits for the field to be left.
      const birth = page.locator('#worker-birth_date');
      const at = (await birth.boundingBox()).y;
      await birth.focus();
      await page.keyboard.type('2015-01-01');
      assert.equal((await birth.boundingBox()).y, at, 'the birth date moved while it was typed');
      await birth.fill('');
      await page.locator('#worker-birth_date').fill('S55.4.1');
      await page.keyboard.press('Control+Enter');
      await page.getByRole('heading', { name: '新規作業員登録' }).waitFor({ state: 'detached' });
      const [worker] = await sql(host, "SELECT id, birth_date, phone FROM workers WHERE last_name = '鈴木'");
      assert.deepEqual({ birth_date: worker.birth_date, phone: worker.phone }, { birth_date: '1980-04-01', phone: '090-1234-5678' });
      await axeClean(page, 'the workers list');

      // Its qualification's expiry and its residence expiry.
      await page.getByRole('button', { name: '鈴木 一郎の資格' }).click();
      const quals = page.getByRole('region', { name: '鈴木 一郎 の資格一覧' });
      await quals.getByRole('button', { name: '資格追加' }).click();
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'qualification-qualification_name', 'focus is not in the new form');
      await page.keyboard.insertText('玉掛け技能講習');
      await page.locator('#qualification-expiry_date').fill('R8.4.1');
      await page.keyboard.press('Control+Enter');
      await toast(page, '資格を登録しました').waitFor();
      const [qual] = await sql(host, 'SELECT expiry_date FROM qualifications WHERE worker_id = $1', [worker.id]);
      assert.equal(qual.expiry_date, '2026-04-01');
      await shot(page, 'clerk', '03-qualification-panel');
      await axeClean(page, 'the qualification panel');
      await quals.getByRole('button', { name: 'パネルを閉じる' }).click();
      // The focus goes back on the next frame, once the panel has left the page.
      await focusBackOn(page, '鈴木 一郎の資格');
      assert.equal((await focusInView(page)).label, '鈴木 一郎の資格', 'closing the panel lost the focus');

      await page.getByRole('button', { name: '鈴木 一郎の外国人就労者情報' }).click();
      await page.locator('#foreign-nationality').waitFor();
      await page.locator('#foreign-residence_expiry').fill('R8.4.1');
      await page.keyboard.press('Control+Enter');
      await toast(page, '外国人就労者情報を保存しました').waitFor();
      const [foreign] = await sql(host, 'SELECT residence_expiry FROM foreign_worker_info WHERE worker_id = $1', [worker.id]);
      assert.equal(foreign.residence_expiry, '2026-04-01');
      await axeClean(page, 'the foreign-worker panel');

      // A project ending before it starts is refused, however the last date was left.
      await openPage(page, '工事');
      await page.getByRole('button', { name: '工事を追加' }).first().click();
      await page.locator('#project-project_name').fill('逆順の工事');
      await page.locator('#project-start_date').fill('2026-05-01');
      await page.locator('#project-end_date').fill('R8.4.1');
      await page.keyboard.press('Control+Enter');
      await page.getByText('着工日が竣工日より後になっています').first().waitFor();
      assert.equal(await page.locator('#project-end_date').inputValue(), '2026-04-01');
      assert.deepEqual(await sql(host, "SELECT id FROM projects WHERE project_name = '逆順の工事'"), []);
      await shot(page, 'clerk', '04-project-dates-refused');
      await axeClean(page, 'the project form with its errors');
    },
  },
  {
    name: 'clerk screens: the three lists keep their columns at 900×600 and 1200×800',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await openApp(t, host);
      const long = '株式会社とても長い名前の総合建設工業ホールディングス';
      await exec(
        host,
        "INSERT INTO companies (company_name, representative, license_number, license_expiry, phone) VALUES ($1, '代表 太郎', '国土交通大臣許可（特-5）第123456号', '2027-03-31', '03-1234-5678')",
        [long],
      );
      const [{ id }] = await sql(host, 'SELECT id FROM companies');
      await exec(host, "INSERT INTO workers (company_id, last_name, first_name, birth_date, retired_at) VALUES ($1, '長谷川', '小百合', '1950-01-01', '')", [
        id,
      ]);
      await exec(
        host,
        "INSERT INTO projects (project_name, client_name, prime_contractor, start_date, end_date) VALUES ('新庁舎建設工事', $1, $1, '2026-04-01', '2027-03-31')",
        [long],
      );
      for (const [w, h] of [
        [1200, 800],
        [900, 600],
      ]) {
        await page.setViewportSize({ width: w, height: h });
        for (const [name, least] of [
          ['会社', { 会社名: 150, 建設業許可番号: 150 }],
          ['作業員', { 氏名: 140, 所属会社: 140 }],
          ['工事', { 工事名: 140, 発注者: 140, 元請: 140 }],
        ]) {
          await openPage(page, name);
          await page.locator('main table tbody tr').first().waitFor();
          const heads = await page.evaluate(() =>
            [...document.querySelectorAll('main table thead th')].map((th) => ({ text: th.textContent, width: th.clientWidth, content: th.scrollWidth })),
          );
          for (const h of heads) assert.ok(h.content <= h.width, `${name} ${w}: header ${h.text} runs over its column (${h.content} > ${h.width})`);
          for (const [col, px] of Object.entries(least)) {
            const head = heads.find((h) => h.text === col);
            assert.ok(head && head.width >= px, `${name} ${w}: ${col} is ${head?.width} px`);
          }
          // The cells' content stays in its cell: badges never lie over the next column.
          const overlaps = await page.evaluate(() => {
            const row = document.querySelector('main table tbody tr[data-row], main table tbody tr');
            const out = [];
            for (const td of row.querySelectorAll('td')) {
              const box = td.getBoundingClientRect();
              for (const el of td.querySelectorAll('span, button')) {
                const r = el.getBoundingClientRect();
                if (r.width > 0 && (r.right > box.right + 0.5 || r.left < box.left - 0.5)) out.push(el.textContent);
              }
            }
            return out;
          });
          assert.deepEqual(overlaps, [], `${name} ${w}: content outside its cell`);
          assert.equal((await scrollTops(page)).doc, 0);
          await shot(page, 'clerk', `05-${name}-${w}x${h}`);
          if (w === 1200) await axeClean(page, `the ${name} list`);
        }
      }
    },
  },
  {
    name: 'clerk screens: an edit 4,000 rows down, cancelled and saved, keeps the place and the focus',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await openApp(t, host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await exec(
        host,
        "INSERT INTO companies (company_name, representative) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) SELECT printf('会社%03d', i), '代表' FROM n",
      );
      await exec(
        host,
        'INSERT INTO workers (company_id, last_name, first_name, birth_date) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) ' +
          "SELECT (SELECT MIN(id) FROM companies) + (i % 500), printf('作業%05d', i), '太郎', '1980-01-01' FROM n",
      );
      await openPage(page, '作業員');
      const target = '作業04000 太郎';
      await page.evaluate(() => {
        const main = document.querySelector('main');
        const body = document.querySelector('main table tbody');
        main.scrollTop += body.getBoundingClientRect().top - main.getBoundingClientRect().top + 3999 * 48 - 300;
      });
      const edit = page.getByRole('button', { name: `${target}を編集` });
      await edit.waitFor();
      const before = await page.evaluate(() => document.querySelector('main').scrollTop);
      await edit.focus();
      await shot(page, 'clerk', '06-long-list-row');
      await page.keyboard.press('Enter');
      await page.getByRole('heading', { name: '作業員情報を編集' }).waitFor();
      const opened = await focusInView(page);
      assert.equal(opened.label, 'worker-company_id', 'the form did not take the focus');
      assert.ok(opened.inView, 'the form opened out of view');
      await shot(page, 'clerk', '07-long-list-form');
      await page.getByRole('button', { name: 'キャンセル' }).click();
      await page.getByRole('heading', { name: '作業員情報を編集' }).waitFor({ state: 'detached' });
      await focusBackOn(page, `${target}を編集`);
      let back = await focusInView(page);
      assert.ok(back.inView, 'the row is out of view after キャンセル');
      assert.ok(Math.abs((await page.evaluate(() => document.querySelector('main').scrollTop)) - before) < 100, 'the list moved');

      await page.keyboard.press('Enter');
      await page.locator('#worker-phone').fill('０３ー５５５５ー６６６６');
      await page.getByRole('button', { name: '更新', exact: true }).click();
      await toast(page, '作業員情報を更新しました').waitFor();
      await focusBackOn(page, `${target}を編集`);
      back = await focusInView(page);
      assert.ok(back.inView, 'the row is out of view after 更新');
      await shot(page, 'clerk', '08-long-list-saved');
      const [w] = await sql(host, "SELECT phone FROM workers WHERE last_name = '作業04000'");
      assert.equal(w.phone, '03-5555-6666');

      // The panels open in view with the focus in them, and give it back.
      await page.getByRole('button', { name: `${target}の資格` }).click();
      await page.waitForFunction(() => document.activeElement?.textContent?.trim() === '資格追加');
      const panel = await focusInView(page);
      assert.equal(panel.label, '資格追加');
      assert.ok(panel.inView);
      await page.getByRole('button', { name: 'パネルを閉じる' }).click();
      await focusBackOn(page, `${target}の資格`);
      assert.ok((await focusInView(page)).inView);
    },
  },
  {
    name: 'clerk screens: two pages saving one company, and a save after a delete',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const a = await openApp(t, host);
      await exec(host, "INSERT INTO companies (company_name, representative, address) VALUES ('共有建設', '代表', '旧住所')");
      const b = await t.open(host);
      for (const p of [a, b]) {
        await p.setViewportSize({ width: 1200, height: 800 });
        await openPage(p, '会社');
        await p.getByRole('button', { name: '共有建設を編集' }).click();
        await p.getByRole('heading', { name: '会社情報を編集' }).waitFor();
      }
      await a.locator('#company-address').fill('新住所');
      await a.getByRole('button', { name: '更新', exact: true }).click();
      await toast(a, '会社情報を更新しました').waitFor();
      await b.locator('#company-phone').fill('03-2222-3333');
      await b.getByRole('button', { name: '更新', exact: true }).click();
      await toast(b, 'ほかの画面で先に変更されています。読み直してから、もう一度入れてください').waitFor();
      assert.equal(await b.locator('#company-phone').inputValue(), '03-2222-3333', 'the input was lost');
      await shot(b, 'clerk', '09-company-changed-elsewhere');
      await axeClean(b, 'the refused company save');
      const [row] = await sql(host, "SELECT address, phone FROM companies WHERE company_name = '共有建設'");
      assert.deepEqual({ ...row }, { address: '新住所', phone: '' });

      // A worker deleted on page A while page B edits it.
      const [{ id }] = await sql(host, "SELECT id FROM companies WHERE company_name = '共有建設'");
      await exec(host, "INSERT INTO workers (company_id, last_name, first_name, birth_date) VALUES ($1, '消', '太郎', '1980-01-01')", [id]);
      await b.getByRole('button', { name: 'キャンセル' }).click();
      await b.getByRole('button', { name: '保存せずに閉じる' }).click();
      for (const p of [a, b]) await openPage(p, '作業員');
      await b.getByRole('button', { name: '消 太郎を編集' }).click();
      await b.getByRole('heading', { name: '作業員情報を編集' }).waitFor();
      await a.getByRole('button', { name: '消 太郎を削除' }).click();
      await a.getByRole('alertdialog', { name: '作業員を削除' }).getByRole('button', { name: '削除', exact: true }).click();
      await toast(a, '作業員を削除しました').waitFor();
      await b.locator('#worker-phone').fill('090-0000-1111');
      await b.getByRole('button', { name: '更新', exact: true }).click();
      await toast(b, 'この作業員はもう登録されていません').waitFor();
      assert.equal(await b.getByText('作業員情報を更新しました').count(), 0);
      assert.deepEqual(await sql(host, "SELECT id FROM workers WHERE last_name = '消'"), []);
      await shot(b, 'clerk', '10-worker-deleted-elsewhere');
    },
  },
  {
    name: 'clerk screens: by keyboard, a page from the menu starts at its heading, help scrolls with PageDown, the own-profile editor starts at its first field',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await openApp(t, host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await menu(page).getByRole('button', { name: '作業員', exact: true }).focus();
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement?.tagName === 'H1' && document.activeElement.textContent === '作業員');

      await page.locator('main').getByRole('button', { name: '使い方' }).click();
      const dialog = page.getByRole('dialog', { name: '作業員の使い方' });
      await dialog.waitFor();
      const text = dialog.getByRole('region', { name: '作業員の使い方の説明' });
      await text.focus();
      await page.keyboard.press('PageDown');
      await page.waitForFunction(() => document.querySelector('[data-help-topic] [role="region"]').scrollTop > 0);
      await axeClean(page, 'a help topic');
      await page.keyboard.press('Escape');

      await menu(page).getByRole('button', { name: '設定とデータ', exact: true }).click();
      await openOwnProfileSection(page);
      await page.getByRole('button', { name: '自社情報を開く' }).click();
      await page.getByRole('heading', { name: '自社情報', exact: true }).waitFor();
      await page.waitForFunction(() => document.activeElement?.id === 'op-basic-name');
      // The window's toolkit would draw a bare select box grey, unlike the text fields.
      const selects = await page.evaluate(() => [...document.querySelectorAll('main select')].map((s) => [s.id, getComputedStyle(s).appearance]));
      assert.ok(selects.length > 0, 'the own-profile editor shows no select box');
      assert.deepEqual(
        selects.filter(([, look]) => look !== 'none'),
        [],
        'select boxes drawn by the toolkit',
      );
      await page.keyboard.insertText('基礎工業株式会社');
      await page.keyboard.press('Enter');
      assert.notEqual(await page.evaluate(() => document.activeElement?.id), 'op-basic-name', 'Enter did not move on');
      await shot(page, 'clerk', '11-own-profile-keyboard');
    },
  },
];
