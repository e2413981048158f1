// Generated PDFs in the real page: fonts fetched from the page's own assets
// under its content-security policy, and a failed font fetch that is not kept.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

const SCREENS = join(process.cwd(), 'build', 'test-output', 'screens');
const FONT = '**/fonts/NotoSansJP-Regular.ttf';

async function agreeThroughHost(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

export const journeys = [
  {
    name: 'a roster made in the page; a font answered 404 gives its text and the next call fetches again',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const page = await t.open(host);
      const refused = [];
      page.on('console', (m) => {
        if (/Content Security Policy|Refused to/i.test(m.text())) refused.push(m.text());
      });
      await page.waitForFunction(() => !!window.__calverondTest?.output);

      await page.route(FONT, (route) => route.fulfill({ status: 404, body: 'missing' }));
      const failed = await page.evaluate(() => window.__calverondTest.output.makeRoster(3));
      assert.equal(failed.ok, false);
      assert.match(failed.error, /日本語フォントの読み込みに失敗しました: フォント読み込み失敗: HTTP 404/);
      await page.unroute(FONT);

      const roster = await page.evaluate(() => window.__calverondTest.output.makeRoster(25));
      assert.deepEqual({ ok: roster.ok, pages: roster.pages, error: roster.error }, { ok: true, pages: 3, error: undefined });
      // The whole Japanese face is in the file (about 5 MB), not a subset.
      assert.ok(roster.bytes > 3_000_000, `file of ${roster.bytes} bytes`);
      assert.deepEqual(refused, []);
      mkdirSync(SCREENS, { recursive: true });
      await page.screenshot({ path: join(SCREENS, 'output-roster-in-page.png') });
    },
  },
];
