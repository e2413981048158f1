// The received-documents tab in receipt mode, mounted through the test host's
// panel hook: other companies' workbooks picked through the queued dialog,
// reviewed, a worker left out, imported; rows read back with sqlite3 on the
// database file and placed copies checked with sha256sum.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { PDFDocument } from 'pdf-lib';
import { toast } from './journey_helpers.mjs';

const SCREENS = resolve('build/test-output/screens');

async function shot(page, name) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `received_documents-${name}.png`), fullPage: true });
}

async function queueDialog(host, answers) {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers }),
  });
  if (!res.ok) throw new Error(`queueDialog: ${await res.text()}`);
}

function sql(host, statement) {
  return JSON.parse(execFileSync('sqlite3', ['-json', join(host.appData, 'calverond.db'), statement], { encoding: 'utf8' }).trim() || '[]');
}

function fixtures() {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-received-import-'));
  execFileSync('/usr/bin/python3', [resolve('scripts/fixtures/received_import.py'), dir]);
  return {
    dir,
    rosterA: join(dir, '見本鉄筋_名簿.xlsx'),
    rosterB: join(dir, '見本鉄筋_追加.xlsx'),
    blank: join(dir, '見本設備_空.xlsx'),
  };
}

async function ready(t) {
  const host = await t.startHost();
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  const page = await t.open(host);
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function');
  const projectId = await page.evaluate(() => window.__calverondTest.output.seedLargeSite(2, 2));
  await page.evaluate((id) => window.__calverondTest.output.mountPanel('received', id), projectId);
  const wizard = page.locator('[data-received-wizard="receipt"]');
  await wizard.getByRole('button', { name: '受け取った書類を取り込む' }).waitFor();
  return { host, page, projectId, wizard };
}

/** A 30-page scan: every page the same grey image with some lines, no text layer. */
async function thirtyPageScan(dir) {
  const jpeg = join(dir, 'page.jpg');
  execFileSync('convert', [
    '-size',
    '1240x1754',
    'xc:white',
    '-fill',
    'black',
    '-draw',
    'rectangle 100,100 1100,140',
    '-draw',
    'rectangle 100,300 900,320',
    '-colorspace',
    'Gray',
    '-quality',
    '85',
    jpeg,
  ]);
  const doc = await PDFDocument.create();
  const image = await doc.embedJpg(new Uint8Array(readFileSync(jpeg)));
  for (let i = 0; i < 30; i += 1) doc.addPage([595.28, 841.89]).drawImage(image, { x: 0, y: 0, width: 595.28, height: 841.89 });
  const path = join(dir, 'スキャン30頁.pdf');
  writeFileSync(path, await doc.save());
  return path;
}

export const journeys = [
  {
    name: 'receipt mode: pick, review, leave a worker out, import, result',
    async run(t) {
      const f = fixtures();
      const { host, page, projectId, wizard } = await ready(t);
      await shot(page, '1-idle');

      await queueDialog(host, [[f.rosterA, f.rosterB, f.blank]]);
      await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).click();
      await wizard.getByText(/確認画面：\d+件（まだ取り込まれていません）/).waitFor();
      await shot(page, '2-review');
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, '2b-review-900');
      await page.setViewportSize({ width: 1200, height: 800 });

      // The second roster writes the company without its legal form: the clerk gives it the same name.
      const second = wizard.locator('article', { hasText: '見本鉄筋_追加.xlsx' });
      const company = second.getByLabel('会社', { exact: true });
      await company.fill('株式会社見本鉄筋');
      await company.press('Enter');
      await wizard.getByText('登録する作業員の確認：').waitFor();
      const heading = wizard.getByText(/登録する作業員の確認：\d+人中 \d+人を取り込みます/);
      const before = await heading.textContent();
      await wizard.getByRole('checkbox', { name: '田中 一郎を取り込む' }).uncheck();
      await wizard.getByRole('checkbox', { name: '田中 一郎を取り込まない' }).waitFor();
      assert.notEqual(await heading.textContent(), before);
      await shot(page, '3-worker-left-out');

      // The project has no document folder yet: the import asks for one.
      const base = join(host.home, '書類');
      mkdirSync(base, { recursive: true });
      await queueDialog(host, [base]);
      await wizard.getByRole('button', { name: '確認した内容で取り込む' }).click();
      const result = wizard.getByText(/社の受領を記録しました。/);
      await result.waitFor();
      await shot(page, '4-result');
      await wizard.getByRole('button', { name: 'Calverond 様式で出力する' }).waitFor();

      const workers = sql(
        host,
        "SELECT w.last_name || ' ' || w.first_name AS name FROM workers w JOIN companies c ON c.id = w.company_id WHERE c.company_name = '株式会社見本鉄筋' ORDER BY w.id",
      ).map((r) => r.name);
      assert.deepEqual(workers, ['山田 太郎', '鈴木 花子', '佐藤 次郎']);
      const receipts = sql(
        host,
        `SELECT c.company_name AS name, r.record_kind AS kind, r.due_date AS due, r.sent_at AS sent, pc.role AS role FROM submission_requests r JOIN companies c ON c.id = r.company_id JOIN project_companies pc ON pc.company_id = r.company_id AND pc.project_id = r.project_id WHERE r.project_id = ${projectId} AND r.record_kind = 'receipt' ORDER BY c.company_name`,
      );
      assert.deepEqual(
        receipts.map((r) => [r.name, r.kind, r.due, r.sent, r.role]),
        [
          ['株式会社見本設備', 'receipt', '', '', '1次'],
          ['株式会社見本鉄筋', 'receipt', '', '', '1次'],
        ],
      );
      const placed = readdirSync(base, { recursive: true, withFileTypes: true }).filter((d) => d.isFile());
      const digests = placed.map((d) => execFileSync('sha256sum', [join(d.parentPath, d.name)], { encoding: 'utf8' }).split(' ')[0]).sort();
      const sources = [f.rosterA, f.rosterB, f.blank].map((p) => execFileSync('sha256sum', [p], { encoding: 'utf8' }).split(' ')[0]).sort();
      assert.deepEqual(digests, sources);
    },
  },
  {
    name: 'receipt mode: a company the database refuses is shown as a failure and stays in the review',
    async run(t) {
      const f = fixtures();
      const { host, page, projectId, wizard } = await ready(t);
      // The database refuses to register one of the two companies, as a full disk or a damaged file would.
      execFileSync('sqlite3', [
        join(host.appData, 'calverond.db'),
        "CREATE TRIGGER refuse_setsubi BEFORE INSERT ON companies WHEN NEW.company_name = '株式会社見本設備' BEGIN SELECT RAISE(ABORT, '登録できません'); END",
      ]);
      await queueDialog(host, [[f.rosterA, f.blank]]);
      await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).click();
      await wizard.getByText(/確認画面：\d+件（まだ取り込まれていません）/).waitFor();
      const base = join(host.home, '書類');
      mkdirSync(base, { recursive: true });
      await queueDialog(host, [base]);
      await wizard.getByRole('button', { name: '確認した内容で取り込む' }).click();

      const failure = wizard.locator('[data-import-result="failed"]');
      await failure.waitFor();
      const text = await failure.innerText();
      assert.match(text, /^1社の受領を記録しました。/);
      assert.match(text, /取り込めなかったもの：株式会社見本設備：.*登録できません/);
      assert.match(text, /取り込めなかったものは確認画面に残しています。直してから、もう一度取り込んでください。$/);
      assert.equal(await wizard.locator('[data-import-result="done"]').count(), 0);
      assert.equal(await wizard.getByRole('button', { name: 'Calverond 様式で出力する' }).count(), 0);
      // Only the refused company's file is left to be imported again.
      await wizard.getByText('確認画面：1件（まだ取り込まれていません）').waitFor();
      await wizard.locator('article', { hasText: '見本設備_空.xlsx' }).waitFor();
      assert.equal(await wizard.locator('article', { hasText: '見本鉄筋_名簿.xlsx' }).count(), 0);
      await shot(page, '4b-failed');
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, '4c-failed-900');

      assert.deepEqual(
        sql(
          host,
          `SELECT c.company_name AS name FROM submission_requests r JOIN companies c ON c.id = r.company_id WHERE r.project_id = ${projectId} AND r.record_kind = 'receipt'`,
        ),
        [{ name: '株式会社見本鉄筋' }],
      );
      assert.deepEqual(sql(host, "SELECT COUNT(*) AS n FROM companies WHERE company_name = '株式会社見本設備'"), [{ n: 0 }]);
    },
  },
  {
    name: 'receipt mode: 参考資料として扱う applies to every sheet of that shape',
    async run(t) {
      const f = fixtures();
      const { host, page, wizard } = await ready(t);
      await queueDialog(host, [[f.rosterA, f.rosterB]]);
      await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).click();
      await wizard.getByText(/確認画面：/).waitFor();
      const choices = wizard.getByLabel(/このシートの扱い（同じ形にも保存）：記入要領/);
      assert.equal(await choices.count(), 2);
      await choices.first().selectOption('reference');
      await toast(page, '同じ形へ適用しました。分類は取込の確定時に保存します').waitFor();
      for (const article of await wizard.locator('article', { hasText: '／記入要領' }).all()) {
        await article.getByText('／記入要領：').waitFor();
        assert.match(await article.textContent(), /説明・参考資料（取込対象外）/);
        assert.equal(await article.getByRole('checkbox').first().isDisabled(), true);
      }
      await shot(page, '5-reference-applied');
    },
  },
  {
    name: 'receipt mode: the review works by keyboard alone, and 中止 writes nothing',
    async run(t) {
      const f = fixtures();
      const { host, page, projectId, wizard } = await ready(t);
      await queueDialog(host, [[f.rosterA]]);
      await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).focus();
      await page.keyboard.press('Enter');
      await wizard.getByText(/確認画面：/).waitFor();
      // Tab reaches the first entry's box; Space unticks it.
      const first = wizard.locator('article').first().getByRole('checkbox').first();
      for (let i = 0; i < 30 && !(await first.evaluate((el) => el === document.activeElement)); i += 1) await page.keyboard.press('Tab');
      assert.equal(await first.evaluate((el) => el === document.activeElement), true);
      await page.keyboard.press('Space');
      assert.equal(await first.isChecked(), false);
      await page.keyboard.press('Space');
      await shot(page, '6-keyboard');
      const cancel = wizard.getByRole('button', { name: '中止' });
      await cancel.focus();
      await page.keyboard.press('Enter');
      await wizard.getByText(/確認画面：/).waitFor({ state: 'detached' });
      assert.deepEqual(sql(host, `SELECT COUNT(*) AS n FROM submission_requests WHERE project_id = ${projectId} AND record_kind = 'receipt'`), [{ n: 0 }]);
      assert.deepEqual(sql(host, "SELECT COUNT(*) AS n FROM companies WHERE company_name = '株式会社見本鉄筋'"), [{ n: 0 }]);
    },
  },
  {
    name: 'receipt mode: cancelling the read of a 30-page scan keeps nothing',
    async run(t) {
      const f = fixtures();
      const scan = await thirtyPageScan(f.dir);
      const { host, page, projectId, wizard } = await ready(t);
      await queueDialog(host, [[f.rosterA, scan]]);
      await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).click();
      const status = wizard.getByTestId('received-progress');
      // OCR reads the first pages of a long scan and says how far it is.
      await status.filter({ hasText: /読取 2 \/ 2件 ／ OCR \d+ \/ \d+頁（\d+%）/ }).waitFor();
      await shot(page, '7-reading-ocr');
      assert.equal(await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).isDisabled(), true);
      await wizard.getByRole('button', { name: '読取を中止' }).click();
      await toast(page, '読取を中止しました。途中の結果は取り込んでいません').waitFor();
      await status.waitFor({ state: 'detached' });
      assert.equal(await wizard.getByText(/確認画面：/).count(), 0);
      await shot(page, '8-read-cancelled');
      assert.deepEqual(sql(host, `SELECT COUNT(*) AS n FROM submission_requests WHERE project_id = ${projectId}`), [{ n: 0 }]);
    },
  },
  {
    name: 'receipt mode: a company taken over by its identical name is confirmed once before the import',
    async run(t) {
      const f = fixtures();
      const { host, page, projectId, wizard } = await ready(t);
      sql(host, "INSERT INTO companies (company_name, representative) VALUES ('株式会社見本設備', '登録 済') RETURNING id");
      await queueDialog(host, [[f.blank]]);
      await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).click();
      await wizard.getByText(/確認画面：/).waitFor();
      // Offered as a candidate and pre-selected, but the clerk did not choose it.
      await wizard.getByRole('radio', { name: '株式会社見本設備' }).waitFor();
      assert.equal(await wizard.getByRole('radio', { name: '株式会社見本設備' }).isChecked(), true);
      const base = join(host.home, '書類');
      mkdirSync(base, { recursive: true });
      await wizard.getByRole('button', { name: '確認した内容で取り込む' }).click();
      const ask = page.getByRole('alertdialog', { name: '登録済みの会社へ取り込みます' });
      await ask.getByText('・株式会社見本設備').waitFor();
      await shot(page, '9-confirm-registered');
      await ask.getByRole('button', { name: 'キャンセル' }).click();
      await ask.waitFor({ state: 'detached' });
      assert.deepEqual(
        sql(
          host,
          `SELECT COUNT(*) AS n FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = ${projectId} AND c.company_name = '株式会社見本設備'`,
        ),
        [{ n: 0 }],
      );
      await queueDialog(host, [base]);
      await wizard.getByRole('button', { name: '確認した内容で取り込む' }).click();
      await page.getByRole('alertdialog', { name: '登録済みの会社へ取り込みます' }).getByRole('button', { name: 'この会社へ取り込む' }).click();
      await wizard.getByText('1社の受領を記録しました。取込が完了しました。').waitFor();
      assert.deepEqual(sql(host, "SELECT COUNT(*) AS n FROM companies WHERE company_name = '株式会社見本設備'"), [{ n: 1 }]);
      assert.deepEqual(sql(host, "SELECT representative FROM companies WHERE company_name = '株式会社見本設備'"), [{ representative: '登録 済' }]);
    },
  },
  {
    name: 'request mode: two spellings of one company are merged, can be told apart, and import as one round',
    async run(t) {
      const f = fixtures();
      const { host, page, projectId, wizard } = await ready(t);
      // A first receipt gives the company its record to import into.
      await queueDialog(host, [[f.rosterA]]);
      await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).click();
      await wizard.getByText(/確認画面：/).waitFor();
      for (const article of await wizard.locator('article', { hasText: '記入要領' }).all())
        assert.equal(await article.getByRole('checkbox').first().isChecked(), false);
      const base = join(host.home, '書類');
      mkdirSync(base, { recursive: true });
      await queueDialog(host, [base]);
      await wizard.getByRole('button', { name: '確認した内容で取り込む' }).click();
      await wizard.getByText('1社の受領を記録しました。取込が完了しました。').waitFor();

      await page.evaluate((id) => window.__calverondTest.output.mountPanel('received-request', id), projectId);
      const request = page.locator('[data-received-wizard="request"]');
      await queueDialog(host, [[f.rosterA, f.rosterB]]);
      await request.getByRole('button', { name: 'ファイルを選ぶ' }).click();
      await request.getByText(/確認画面：/).waitFor();
      await request.getByText('同じ会社としてまとめた表記：株式会社見本鉄筋 ／ 見本鉄筋').waitFor();
      const separate = request.getByRole('checkbox', { name: '表記ごとに別会社として分ける' });
      await separate.check();
      await request.getByText(/登録する作業員の確認：4人中 4人/).waitFor();
      assert.equal(await request.locator('[data-worker-row]').filter({ hasText: '見本鉄筋_追加.xlsx' }).getByText('見本鉄筋', { exact: true }).count(), 1);
      await shot(page, '10-request-separated');
      await separate.uncheck();
      await shot(page, '11-request-merged');
      await request.getByRole('button', { name: '確認した内容で取り込む' }).click();
      await request.getByText(/^第2回を記録しました。/).waitFor();
      await shot(page, '12-request-result');
      const names = sql(
        host,
        "SELECT w.last_name AS n FROM workers w JOIN companies c ON c.id = w.company_id WHERE c.company_name = '株式会社見本鉄筋' ORDER BY w.id",
      ).map((r) => r.n);
      assert.deepEqual(names, ['山田', '鈴木', '田中', '佐藤']);
      const rounds = JSON.parse(sql(host, `SELECT foreign_json FROM submission_requests WHERE project_id = ${projectId}`)[0].foreign_json).rounds;
      assert.deepEqual(
        rounds.map((r) => [r.number, r.state]),
        [
          [1, 'complete'],
          [2, 'complete'],
        ],
      );
    },
  },
];
