// What a clerk relies on all day, in Chromium against the test host: the focus
// comes back to the very row that was edited (not a namesake's), start-up
// notices come one at a time with an interrupted restore first, and the small
// things: headings inside a tab, a delete button with nothing to delete, the
// search field after Ctrl+K, the words the menu uses.
import assert from 'node:assert/strict';
import { agree, exec, schemaReady, shot, sql } from './journey_helpers.mjs';

const menu = (page) => page.getByRole('complementary', { name: 'メニュー' });

async function openApp(t, host) {
  const page = await t.open(host);
  await menu(page).waitFor();
  await schemaReady(host, 'workers, projects, project_vehicles, app_settings');
  return page;
}

async function openPage(page, name) {
  await menu(page).getByRole('button', { name, exact: true }).click();
  await page.getByRole('heading', { name, exact: true, level: 1 }).waitFor();
}

/** The focused element's row place in its list, and whether it lies inside the main area's view. */
const focusedRow = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    const main = document.querySelector('main').getBoundingClientRect();
    const r = el.getBoundingClientRect();
    return { row: el.closest('tr[data-row]')?.dataset.row ?? null, inView: r.top >= main.top && r.bottom <= main.bottom };
  });

export const journeys = [
  {
    name: 'clerk trust: キャンセル on row 4155 of ten thousand namesakes gives the focus back to that row, in view',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await openApp(t, host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('勅使河原組', '代表')");
      await exec(
        host,
        'INSERT INTO workers (company_id, last_name, first_name, birth_date) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) ' +
          "SELECT (SELECT MIN(id) FROM companies), '勅使河原', '龍之介', printf('1980-01-%02d', 1 + i % 28) FROM n",
      );
      await openPage(page, '作業員');
      const target = '4155';
      await page.evaluate((row) => {
        const main = document.querySelector('main');
        const body = document.querySelector('main table tbody');
        main.scrollTop += body.getBoundingClientRect().top - main.getBoundingClientRect().top + Number(row) * 48 - 300;
      }, target);
      const edit = page.locator(`tr[data-row="${target}"]`).getByRole('button', { name: '勅使河原 龍之介を編集' });
      await edit.focus();
      await page.keyboard.press('Enter');
      await page.getByRole('heading', { name: '作業員情報を編集' }).waitFor();
      await page.getByRole('button', { name: 'キャンセル' }).click();
      await page.getByRole('heading', { name: '作業員情報を編集' }).waitFor({ state: 'detached' });
      await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === '勅使河原 龍之介を編集');
      assert.deepEqual(await focusedRow(page), { row: target, inView: true }, 'the focus came back to another row, or out of view');
      await shot(page, 'clerk-trust', '01-namesake-focus');

      // Scrolling the long list measures nothing: the table's place is known until a size changes.
      await page.evaluate(() => {
        const body = document.querySelector('main table tbody');
        window.__tableMeasures = 0;
        const own = Element.prototype.getBoundingClientRect;
        Element.prototype.getBoundingClientRect = function measured() {
          if (this === body) window.__tableMeasures += 1;
          return own.call(this);
        };
      });
      // The last row drawn (the focused row stays drawn wherever the view goes).
      const lastRow = () => Math.max(...Array.from(document.querySelectorAll('main table tbody tr[data-row]'), (r) => Number(r.dataset.row)));
      const before = await page.evaluate(lastRow);
      for (let i = 0; i < 20; i++) {
        await page.evaluate(() => {
          document.querySelector('main').scrollTop += 300;
        });
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      }
      await page.waitForFunction(`(${lastRow})() > ${before + 100}`);
      assert.equal(await page.evaluate(() => window.__tableMeasures), 0, 'scroll frames measured the table');
    },
  },
  {
    name: 'clerk trust: the own-company prompt waits until the interrupted-restore notice was closed',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await openApp(t, host);
      await exec(host, "INSERT INTO companies (company_name, representative, is_own_company) VALUES ('自社建設株式会社', '代表', 1)");
      await exec(host, "INSERT INTO app_settings (key, value) VALUES ('restore_in_progress', '2026-12-01 10:00')");
      await page.reload();
      const notice = page.getByRole('alertdialog', { name: '復元が途中で止まりました' });
      await notice.waitFor();
      // The prompt has found what to ask, and waits its turn behind the notice.
      await page.waitForFunction(() => window.__calverondTest?.startup()['own-profile-prompt'] === 'showing');
      const prompt = page.getByRole('dialog', { name: '自社情報を Obrivan 製品共通にしますか' });
      assert.equal(await prompt.count(), 0, 'the prompt came over the restore notice');
      await shot(page, 'clerk-trust', '02-restore-notice-alone');
      await notice.getByRole('button', { name: '閉じる' }).click();
      await prompt.waitFor();
      assert.equal(await notice.count(), 0);
      await shot(page, 'clerk-trust', '03-prompt-after-notice');
    },
  },
  {
    name: 'clerk trust: a tab that failed to load heads itself below the page; sample removal needs a sample; Ctrl+K starts a new search; the vehicles intro names ホーム',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await openApp(t, host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await exec(host, "INSERT INTO projects (project_name, status) VALUES ('見出しの工事', 'active')");

      // Nothing loaded: nothing to delete.
      await openPage(page, '設定とデータ');
      const sample = page.locator('#data-sample');
      if (!(await sample.evaluate((el) => el.open))) await sample.locator('summary').click();
      await sample.getByTestId('sample-badge').waitFor();
      assert.equal(await sample.getByRole('button', { name: '見本データを削除' }).isDisabled(), true);
      await shot(page, 'clerk-trust', '04-sample-none');

      // Ctrl+K selects the last search: typing replaces it.
      const search = page.getByRole('combobox', { name: '探す' });
      await search.fill('ばっくあっぷ');
      await page.keyboard.press('Escape');
      await page.locator('main').click({ position: { x: 5, y: 5 } });
      await page.keyboard.press('Control+k');
      await page.keyboard.type('看板');
      assert.equal(await search.inputValue(), '看板');
      await page.keyboard.press('Escape');

      await openPage(page, '工事');
      await page.getByRole('button', { name: '見出しの工事', exact: true }).click();
      await page.getByRole('heading', { name: '見出しの工事', level: 1 }).waitFor();
      await page.getByRole('tab', { name: '持ち込み', exact: true }).click();
      const bring = page.locator('#project-panel-bring-ins');
      await bring.getByRole('tab', { name: /^車両/ }).click();
      await bring.getByText('満了日はホームの期限通知に出ます。', { exact: false }).waitFor();

      // A failed first load inside a tab: its title is a heading under the project's, the page keeps one h1.
      await exec(host, 'ALTER TABLE project_companies RENAME TO project_companies_away');
      try {
        await page.getByRole('tab', { name: '体制', exact: true }).click();
        const panel = page.locator('#project-panel-structure');
        await panel.getByRole('button', { name: '読み直す' }).first().waitFor();
        assert.deepEqual(await page.locator('h1').allTextContents(), ['見出しの工事']);
        assert.ok((await panel.getByRole('heading', { level: 2 }).count()) > 0);
        await shot(page, 'clerk-trust', '05-tab-load-error');
      } finally {
        await exec(host, 'ALTER TABLE project_companies_away RENAME TO project_companies');
      }
      assert.ok((await sql(host, 'SELECT COUNT(*) AS n FROM projects'))[0].n === 1);
    },
  },
];
