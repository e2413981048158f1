// Files received on request items through the page, then bound: the project
// folder was stored by an earlier session (no dialog reached it in this one),
// the files are picked in the test host's dialog and placed under Documents,
// and 「この会社の提出書類一式」 binds them. The bundle is read back by qpdf,
// pdftotext and pdfinfo; a file over the byte limit is named as too large.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, ftruncateSync, mkdirSync, openSync } from 'node:fs';
import { join } from 'node:path';
import { scaled } from '../slowness.mjs';
import {
  agree,
  buildCompanyBundle,
  companyCard,
  exec,
  numberedPdf,
  openProjectTab,
  readPdf,
  receiveFilesOnItem,
  schemaReady,
  shot as shotAs,
  sql,
  until,
} from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'received_bundle', name);

export const journeys = [
  {
    name: 'files received on items are bound into the company bundle; a file over the limit is named as too large',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function', null, { timeout: scaled(30000) });
      await schemaReady(host, 'request_attachments');

      // The project folder lies under Documents and was chosen in an earlier session.
      const folder = join(host.home, 'Documents', '駅前ビル_安全書類');
      const id = async (q, v = []) => (await exec(host, q, v))[1];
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
      await page.evaluate((p) => window.__calverondTest.output.mountPanel('seed-request', p), project);
      await page.locator('[data-seeded-request]').waitFor();
      await page.evaluate(() => window.__calverondTest.output.unmountPanel());

      // Received files, outside every scope until the dialog picks them.
      const src = join(host.home, '受け取ったファイル');
      mkdirSync(src, { recursive: true });
      const contract = join(src, '下請契約書.pdf');
      await numberedPdf(contract, 'contract', 3);
      const photo = join(src, '保険証券.jpg');
      execFileSync('convert', ['-size', '800x600', 'xc:#88aa66', '-quality', '85', photo]);
      const huge = join(src, '大きな図面.pdf');
      const fd = openSync(huge, 'w');
      ftruncateSync(fd, 101 * 1024 * 1024);
      closeSync(fd);

      await openProjectTab(page, '駅前ビル新築工事', '提出');
      const card = await companyCard(page, sub);
      const items = card.locator('[data-item]');
      await items.first().waitFor();
      assert.ok((await items.count()) >= 2, 'the request has items to receive');
      const first = items.nth(0);
      const second = items.nth(1);
      await receiveFilesOnItem(host, page, first, [contract, photo]);
      await receiveFilesOnItem(host, page, second, [huge]);
      await until(
        async () => (await sql(host, 'SELECT COUNT(*) AS n FROM request_attachments WHERE file_path LIKE $1', [`${folder}/%`]))[0].n,
        3,
        'three files placed under the project folder',
      );
      await shot(page, '1-received');

      const out = join(host.home, 'Documents', '甲工業_一式.pdf');
      const said = await buildCompanyBundle(host, page, '甲工業株式会社', out);
      assert.match(said, /綴じられなかったファイル 1件/, said);
      await shot(page, '2-bundle-saved');
      const pdf = readPdf(out);
      // Cover, contents, the three contract pages and the photo.
      assert.equal(pdf.pages, 1 + 1 + 3 + 1, pdf.text.slice(0, 600));
      for (let i = 1; i <= 3; i++) assert.ok(pdf.flat.includes(`contractpage${i}`), `contract page ${i} bound`);
      assert.ok(!pdf.flat.includes('読み取れないため綴じていません'), 'nothing is called unreadable');
      // The cover names the placed file and its real reason (the line is fitted to the page).
      assert.ok(/\.pdf（大きすぎるため綴じていません（101\.0MB。綴じられるのは10/.test(pdf.flat), pdf.flat.slice(0, 800));
      execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '3', out, join('build/test-output/screens', 'received_bundle-3-bundle-page')]);
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, '4-narrow');
    },
  },
];
