// axe-core over every page and every tab of the project page, as an empty
// installation shows them and again with data (the sample data, with its
// home actions): the search palette, the deadline calendar and the feedback
// report's preview included. A serious or critical finding fails the journey
// with the state it was found in.
import assert from 'node:assert/strict';
import { axeFindings, shot as shotAs, startApp } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'accessibility', name);
const menu = (page) => page.getByRole('complementary', { name: 'メニュー' });
// An entry of the menu by its name; ホーム also carries the count of the day's actions.
const entry = (page, name) => menu(page).getByRole('button', { name: new RegExp(`^${name}`) });
const PAGES = ['ホーム', '工事', '会社', '作業員', '書類のやりとり', '設定とデータ'];

/** The page's text once nothing on it says it is still loading. */
async function settled(page) {
  await page.waitForFunction(() => {
    const main = document.querySelector('main');
    return main !== null && main.innerText.trim() !== '' && !/読み込み中/.test(main.innerText);
  });
}

async function check(page, found, state) {
  await settled(page);
  for (const f of await axeFindings(page)) found.push(`${state}: ${f}`);
}

/** Every page of the menu, the calendar, the own profile, the palette and the report preview. */
async function visitPages(page, found, label) {
  for (const name of PAGES) {
    await entry(page, name).click();
    await page.getByRole('heading', { level: 1 }).first().waitFor();
    await check(page, found, `${label} ${name}`);
  }
  await entry(page, 'ホーム').click();
  await page.getByRole('button', { name: '期限カレンダーを開く' }).click();
  await page.getByRole('heading', { name: '期限カレンダー', level: 1 }).waitFor();
  await check(page, found, `${label} 期限カレンダー`);
  await shot(page, `${label}-calendar`);

  await entry(page, '設定とデータ').click();
  await page.locator('#data-own-profile > summary').click();
  await page.getByRole('button', { name: '自社情報を開く' }).click();
  await page.getByRole('heading', { level: 1 }).first().waitFor();
  await check(page, found, `${label} 自社情報`);

  await entry(page, '設定とデータ').click();
  await page.locator('#data-feedback > summary').click();
  await page.getByRole('button', { name: 'フィードバックレポートを作成' }).click();
  const report = page.getByRole('dialog');
  await report.waitFor();
  await check(page, found, `${label} フィードバックレポート`);
  await shot(page, `${label}-feedback`);
  await page.keyboard.press('Escape');
  await report.waitFor({ state: 'detached' });

  await page.keyboard.press('Control+k');
  await page.keyboard.insertText('作業員');
  await page.getByRole('listbox').waitFor();
  await check(page, found, `${label} 検索`);
  await shot(page, `${label}-search`);
  await page.keyboard.press('Escape');
}

/** Every tab of a project, and every tab inside a tab. */
async function visitProject(page, found, label, projectName) {
  await entry(page, '工事').click();
  await page.getByRole('button', { name: projectName, exact: true }).click();
  await page.getByRole('heading', { name: projectName, level: 1 }).waitFor();
  const tabs = page.getByRole('tablist').first().getByRole('tab');
  const names = await tabs.allInnerTexts();
  assert.ok(names.length >= 8, `the project tabs: ${names.join(', ')}`);
  for (const name of names) {
    await page.getByRole('tablist').first().getByRole('tab', { name, exact: true }).click();
    const panel = page.locator('section[role="tabpanel"]:not([hidden])');
    await check(page, found, `${label} ${name}`);
    const inner = panel.getByRole('tab');
    const innerNames = await inner.allInnerTexts();
    for (const sub of innerNames.slice(1)) {
      await panel.getByRole('tab', { name: sub, exact: true }).click();
      await check(page, found, `${label} ${name} ／ ${sub}`);
    }
  }
}

export const journeys = [
  {
    name: 'axe-core finds nothing serious on any page or project tab, empty and with data',
    async run(t) {
      const { host, page } = await startApp(t, 'workers, projects, submission_requests');
      const found = [];

      await visitPages(page, found, 'empty');
      // An empty project: every tab with nothing in it.
      await entry(page, '工事').click();
      await page.getByRole('button', { name: '工事を追加' }).first().click();
      await page.locator('#project-project_name').fill('空の工事');
      await page.keyboard.press('Control+Enter');
      await page.getByRole('button', { name: '空の工事', exact: true }).waitFor();
      await visitProject(page, found, 'empty', '空の工事');

      await entry(page, '設定とデータ').click();
      await page.locator('#data-sample > summary').click();
      await page.getByRole('button', { name: '見本データを投入' }).click();
      await page.getByTestId('sample-badge').filter({ hasText: '● 投入済み' }).waitFor();
      await visitPages(page, found, 'data');
      await shot(page, 'data-home');
      await visitProject(page, found, 'data', '【見本】サンプルビル新築工事');
      await shot(page, 'data-project');

      assert.deepEqual(found, [], 'serious or critical findings');
    },
  },
];
