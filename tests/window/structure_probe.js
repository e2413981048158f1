// Run inside the real window's page by calverond-probe, the terms already
// agreed: a site of 30 companies and 300 workers (300 more to choose from),
// its 体制 tab opened. Checks that the window's engine, like Chromium, keeps
// only the rows near the view in the page and the focus on its button while
// the list scrolls away and back; then waits for the test to press Tab
// through the X server and follows the focus down the list. Frame gaps while
// scrolling are reported, not judged: their length is the machine's.
// The page cannot see the suite's slowness factor: each limit here is generous enough
// for a slow, busy machine and only catches a hang.
const until = async (find, ms) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const found = await find();
    if (found) return found;
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
};
const call = async (command, body) => {
  const res = await fetch('ipc://localhost/' + encodeURIComponent(command), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(command + ': ' + (await res.text()));
  return res.json();
};
const DB = 'sqlite:calverond.db';
const exec = (query, values = []) => call('plugin:sql|execute', { db: DB, query, values });
const select = (query, values = []) => call('plugin:sql|select', { db: DB, query, values });
const buttonNamed = (root, name) => root && [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === name);
const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
// `SITE` (tests/fixtures/structure_site.json) is set by the runner in front of this body.
const PROJECT = SITE.project;
const ON_SITE = SITE.onSite;
const out = {};
try {
  const menu = await until(() => document.querySelector('aside[aria-label="メニュー"]'), 120_000);
  if (!menu) throw new Error('no menu');
  await call('plugin:sql|load', { db: DB });
  const tables = await until(
    async () => (await select("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'table' AND name IN ('project_workers', 'project_companies')"))[0].n === 2,
    120_000,
  );
  if (!tables) throw new Error('the tables of the site never came');
  for (const { sql, values } of SITE.statements) await exec(sql, values);

  buttonNamed(menu, '工事').click();
  const open = await until(() => buttonNamed(document.querySelector('main'), PROJECT), 120_000);
  if (!open) throw new Error('the project is not listed');
  open.click();
  const tab = await until(() => [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.trim() === '体制'), 120_000);
  if (!tab) throw new Error('no 体制 tab');
  tab.click();
  const table = (name) => document.querySelector(`table[aria-label="${name}"]`);
  const first = await until(() => table('この工事の作業員')?.querySelector('tr[data-row="0"]'), 120_000);
  if (!first) throw new Error('the list on the site never showed');
  const rowsInPage = (name) => [...(table(name)?.querySelectorAll('tr[data-row]') ?? [])].map((r) => Number(r.dataset.row));
  out.rowCount = table('この工事の作業員').getAttribute('aria-rowcount');
  out.rowsAtTop = rowsInPage('この工事の作業員').length;

  // The focus on row 0's first toggle while the page scrolls to its end, frame by frame, and back.
  const focusOf = () => {
    const el = document.activeElement;
    const row = el?.closest('tr[data-row]');
    return { label: el?.getAttribute('aria-label') ?? null, row: row ? Number(row.dataset.row) : null };
  };
  const toggleOf = (name) => [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === name);
  toggleOf('姓000 名の現場代理人').focus();
  const main = document.querySelector('main');
  const gaps = [];
  let last = await frame();
  for (let y = 0; y <= main.scrollHeight; y += 120) {
    main.scrollTop = y;
    const now = await frame();
    gaps.push(now - last);
    last = now;
  }
  gaps.sort((a, b) => a - b);
  out.frames = gaps.length;
  out.frameP95Ms = Math.round(gaps[Math.floor(gaps.length * 0.95)]);
  await until(() => table('入れられる作業員')?.querySelector(`tr[data-row="${ON_SITE - 1}"]`), 120_000);
  out.focusAtBottom = focusOf();
  out.rowsAtBottom = rowsInPage('この工事の作業員');
  main.scrollTop = 0;
  await frame();
  out.focusBack = focusOf();

  // The test presses Tab through the X server: six presses a row (five role toggles and 外す).
  const dir = await call('plugin:path|resolve_directory', { directory: 'AppData' });
  const bytes = new TextEncoder().encode('1');
  await fetch('ipc://localhost/' + encodeURIComponent('plugin:fs|write_file'), {
    method: 'POST',
    headers: { 'Content-Type': 'application/octet-stream', path: encodeURIComponent(dir + '/structure-ready') },
    body: bytes,
  });
  const target = '姓012 名の現場代理人';
  await until(() => focusOf().label === target, 300_000);
  out.focusAfterTabs = focusOf();
  // The engine may scroll the focused button into view over a few frames.
  const inView = () => {
    const r = document.activeElement.getBoundingClientRect();
    return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight;
  };
  out.focusInView = Boolean(await until(inView, 60_000));
  const r = document.activeElement.getBoundingClientRect();
  out.focusRect = [Math.round(r.top), Math.round(r.bottom), window.innerHeight, document.querySelector('main').scrollTop];
  out.rowsAfterTabs = rowsInPage('この工事の作業員').length;
} catch (e) {
  out.error = String(e && e.message ? e.message : e);
}
return JSON.stringify(out);
