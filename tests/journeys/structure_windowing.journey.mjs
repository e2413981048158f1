// The 体制 tab of a site of 30 companies and 300 workers (300 more to choose
// from): the lists put only the rows near the view into the page, the 施工体系図
// starts folded and folds company by company, and the keyboard focus stays on
// its button while the list scrolls, by the wheel or by Tab.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { exec, shot as shotAs, sql, startApp, until } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'structure-windowing', name);
const SITE = JSON.parse(readFileSync(new URL('../fixtures/structure_site.json', import.meta.url), 'utf8'));
const PROJECT = SITE.project;
const ON_SITE = SITE.onSite;

/** The site's companies, project and workers, by the statements the real window's check uses too. */
async function seedSite(host) {
  for (const { sql: text, values } of SITE.statements) await exec(host, text, values);
}

/** The rows of a windowed table now in the page, by their place in the list. */
const rowsInPage = (table) => table.locator('tr[data-row]').evaluateAll((rows) => rows.map((r) => Number(r.dataset.row)));

/** What has the keyboard focus: its label and the place of its row. */
const focusOf = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    const row = el?.closest('tr[data-row]');
    return { label: el?.getAttribute('aria-label') ?? null, row: row ? Number(row.dataset.row) : null };
  });

/** Whether the focused element lies inside the window. */
const focusInView = (page) =>
  page.evaluate(() => {
    const r = document.activeElement?.getBoundingClientRect();
    return r !== undefined && r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight;
  });

const scrollMain = (page, to) =>
  page.evaluate((to) => {
    const main = document.querySelector('main');
    main.scrollTop = to === 'bottom' ? main.scrollHeight : to;
  }, to);

export const journeys = [
  {
    name: 'structure tab of 300 workers: only rows near the view in the page, the diagram folded and folding by company, the focus kept while scrolling',
    async run(t) {
      const { host, page, menu } = await startApp(t, 'workers, projects, project_workers, project_companies');
      await seedSite(host);
      assert.deepEqual(await sql(host, 'SELECT COUNT(*) AS n FROM project_workers'), [{ n: ON_SITE }]);

      await menu.getByRole('button', { name: '工事', exact: true }).click();
      await page.getByRole('button', { name: PROJECT, exact: true }).click();
      await page.getByRole('heading', { name: PROJECT, level: 1 }).waitFor();
      await page.getByRole('tab', { name: '体制', exact: true }).click();

      // The diagram of 30 companies starts folded, saying how large it is; the lists are not pushed away.
      const diagram = page.locator('[data-system-diagram]');
      const unfold = diagram.getByRole('button', { name: '施工体系図を開く' });
      await unfold.waitFor();
      assert.equal(await unfold.getAttribute('aria-expanded'), 'false');
      assert.match(await diagram.innerText(), /30社・作業員300名/);
      assert.equal(await diagram.getByRole('treeitem').count(), 0, 'a folded diagram lists no company');

      // Both lists are windowed: all rows counted, a few in the page.
      const onSite = page.getByRole('table', { name: 'この工事の作業員' });
      const candidates = page.getByRole('table', { name: '入れられる作業員' });
      await onSite.locator('tr[data-row="0"]').waitFor();
      assert.equal(await onSite.getAttribute('aria-rowcount'), String(ON_SITE + 1));
      assert.equal(await candidates.getAttribute('aria-rowcount'), String(ON_SITE + 1));
      for (const [name, table] of [
        ['on the site', onSite],
        ['candidates', candidates],
      ]) {
        const rows = await rowsInPage(table);
        assert.ok(rows.length > 0 && rows.length < 60, `${name}: ${rows.length} rows in the page of ${ON_SITE}`);
      }
      await shot(page, 'top-1200');

      // The focus on row 0's first role toggle stays there while the list scrolls to its end and back.
      const toggle = onSite.getByRole('button', { name: '姓000 名の現場代理人' });
      await toggle.focus();
      await scrollMain(page, 'bottom');
      await candidates.locator(`tr[data-row="${ON_SITE - 1}"]`).waitFor();
      await until(() => focusOf(page), { label: '姓000 名の現場代理人', row: 0 }, 'the focus stays on its button while its row is out of view');
      const far = await rowsInPage(onSite);
      assert.ok(far.includes(0), 'the focused row stays in the page');
      assert.ok(far.length < 60, `rows of the list on the site in the page at the bottom: ${far.length}`);
      await shot(page, 'bottom-1200');
      // The key still acts on that worker.
      await page.keyboard.press('Space');
      await until(
        async () =>
          (await sql(host, "SELECT role_in_project AS r FROM project_workers pw JOIN workers w ON w.id = pw.worker_id WHERE w.last_name = '姓000'"))[0].r,
        '現場代理人',
        'Space on the focused toggle, scrolled away, marks its worker',
      );
      await scrollMain(page, 0);
      await until(() => focusOf(page), { label: '姓000 名の現場代理人', row: 0 }, 'the focus is still there after scrolling back');

      // Tab walks down the list: the rows ahead come in and the focus is always on screen.
      await page.setViewportSize({ width: 900, height: 600 });
      await onSite.getByRole('button', { name: '姓000 名の現場代理人' }).focus();
      // Five role toggles and 外す in each row.
      const PER_ROW = 6;
      for (let row = 1; row <= 12; row++) {
        for (let k = 0; k < PER_ROW; k++) await page.keyboard.press('Tab');
        assert.deepEqual(await focusOf(page), { label: `姓${String(row).padStart(3, '0')} 名の現場代理人`, row }, `Tab into row ${row}`);
        await until(() => focusInView(page), true, `row ${row}'s toggle is scrolled into view`);
      }
      assert.ok((await rowsInPage(onSite)).length < 60);
      await shot(page, 'tab-900');

      // The diagram opens; each company folds and unfolds by the keyboard, hiding its workers and its subcontractors.
      await page.setViewportSize({ width: 1200, height: 800 });
      await scrollMain(page, 0);
      await unfold.click();
      await diagram.getByRole('button', { name: '施工体系図をたたむ' }).waitFor();
      const prime = diagram.locator('li[role="treeitem"][aria-level="1"]');
      await prime.waitFor();
      assert.equal(await prime.getAttribute('aria-expanded'), 'true');
      const firstTier = diagram.locator('li[role="treeitem"][aria-level="2"]').filter({ hasText: '体制会社01' });
      const company01 = await firstTier.innerText();
      assert.match(company01, /姓001 名、姓031 名/, 'an open company lists its workers');
      await shot(page, 'diagram-open-1200');
      await firstTier.focus();
      await page.keyboard.press('ArrowLeft');
      await until(() => firstTier.getAttribute('aria-expanded'), 'false', 'ArrowLeft folds the company');
      const folded = await firstTier.innerText();
      assert.doesNotMatch(folded, /姓001/, 'a folded company hides its workers');
      assert.doesNotMatch(folded, /体制会社03/, 'a folded company hides its subcontractors');
      assert.match(await diagram.innerText(), /体制会社02/, 'the other companies stay');
      await shot(page, 'diagram-folded-company-1200');
      await page.keyboard.press('ArrowRight');
      await until(() => firstTier.getAttribute('aria-expanded'), 'true', 'ArrowRight unfolds it');
      assert.match(await firstTier.innerText(), /姓001 名、姓031 名/);
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, 'diagram-open-900');
    },
  },
];
