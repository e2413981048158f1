// Hand-offs from Pellumo received through the dashboard notice and the
// exchange page, and the file viewer and received-copies panel mounted on
// their own through the test host's hooks. Chromium against the test host.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { handoffRoot, makePng, uuid4, writeHandoff } from '../fixtures/handoff.mjs';
import { eventually } from './journey_helpers.mjs';

const SCREENS = join(process.cwd(), 'build', 'test-output', 'screens');

async function screenshot(page, name) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `handoff-${name}.png`) });
}

async function agreeThroughHost(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

/** Runs SQL through the host once the page has made the schema. */
async function sql(host) {
  const db = await host.invoke('plugin:sql|load', { db: 'sqlite:calverond.db' });
  await eventually(async () => {
    try {
      await host.invoke('plugin:sql|select', { db, query: 'SELECT 1 FROM pellumo_copies LIMIT 1', values: [] });
      return true;
    } catch {
      return false;
    }
  }, 'schema');
  return {
    async run(query, values = []) {
      const answer = await host.invoke('plugin:sql|execute', { db, query, values });
      // The host answers [rows affected, last insert id].
      return Array.isArray(answer) ? { lastInsertId: answer[1] } : answer;
    },
    async select(query, values = []) {
      return await host.invoke('plugin:sql|select', { db, query, values });
    },
  };
}

const item = (extra, files) => ({ id: uuid4(), taken_at: '2025-04-01T09:00:00+09:00', files, ...extra });

export const journeys = [
  {
    name: 'dashboard notice, exchange page, ordered cards with thumbnails, import of both readable hand-offs',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const page = await t.open(host);
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      const db = await sql(host);
      const company = (await db.run("INSERT INTO companies (company_name, representative) VALUES ('株式会社山田建設', '山田 一')")).lastInsertId;
      const worker = (
        await db.run("INSERT INTO workers (company_id, last_name, first_name, last_name_kana, first_name_kana, birth_date) VALUES ($1, '山田', '太郎', 'ヤマダ', 'タロウ', '1980-01-01')", [company])
      ).lastInsertId;
      await db.run("INSERT INTO workers (company_id, last_name, first_name, birth_date) VALUES ($1, '鈴木', '一郎', '1985-01-01')", [company]);
      const project = (await db.run("INSERT INTO projects (project_name) VALUES ('駅前ビル新築工事')")).lastInsertId;

      const root = handoffRoot(host.home);
      const copy = writeHandoff(root, '20250401-copy', {
        createdAt: '2025-04-01T01:00:00Z',
        items: [
          item({ doc_type: '資格証・免許証', person_name: 'やまだ たろう', expiry_date: '2027-03-31' }, [
            { file: 'front.png', bytes: makePng(640, 400), width: 640, height: 400 },
            { file: 'back.png', bytes: makePng(640, 400, [200, 60, 60]), width: 640, height: 400 },
          ]),
          item({ doc_type: '保険証券', person_name: '田中 花子', company_name: '田中工業' }, [{ file: 'policy.png', bytes: makePng(300, 420, [60, 160, 60]), width: 300, height: 420 }]),
        ],
      });
      writeHandoff(root, '20250402-safety', {
        format: 'pellumo-safety-bundle-1',
        createdAt: '2025-04-02T01:00:00Z',
        project: { uuid: uuid4(), name: '駅前ビル' },
        items: [item({ scene: '新規入場者教育', title: '4月の入場者' }, [{ file: 'edu.png', bytes: makePng(480, 320), width: 480, height: 320 }])],
      });
      mkdirSync(join(root, '20250403-broken'), { recursive: true });
      writeFileSync(join(root, '20250403-broken', 'manifest.json'), '{"format": "pellumo-document-copy-1"');

      await page.reload();
      const notice = page.getByRole('button', { name: 'Pellumoから届いたもの（2件）を「書類のやりとり」で確認' });
      await notice.waitFor();
      await screenshot(page, '01-dashboard-notice');
      await notice.click();
      await page.getByRole('heading', { name: '書類のやりとり' }).waitFor();
      await screenshot(page, '02-exchange-section');
      await page.getByRole('button', { name: '届いたものを確認' }).click();
      const dialog = page.getByRole('dialog', { name: 'Pellumoから受け取る' });
      await dialog.waitFor();
      const cards = dialog.locator('[data-handoff-card]');
      await eventually(async () => (await cards.count()) === 3, 'three cards');
      assert.deepEqual(await cards.evaluateAll((els) => els.map((e) => e.getAttribute('data-handoff-card'))), ['copies', 'safety', 'unreadable']);

      // Thumbnails drawn from the verified photos, the single candidate chosen.
      const copyCard = cards.nth(0);
      for (const alt of ['資格証・免許証 1枚目', '資格証・免許証 2枚目', '保険証券 1枚目']) {
        const img = copyCard.getByAltText(alt);
        await img.waitFor();
        await eventually(() => img.evaluate((el) => el.complete && el.naturalWidth > 0 && el.naturalWidth <= 320), alt);
      }
      const target = copyCard.getByLabel('取り込む先');
      assert.equal(await target.nth(0).inputValue(), `w${worker}`);
      assert.equal(await target.nth(1).inputValue(), '');
      await copyCard.getByText('一致する候補を選んでいます。取り込むまでは確定しません。').waitFor();
      await copyCard.getByText('一致する候補がありません。取り込む先を選んでください。').waitFor();
      const importCopy = copyCard.getByRole('button', { name: 'まとめて取り込む' });
      assert.equal(await importCopy.isDisabled(), true, 'an item without a target blocks the import');
      await target.nth(1).selectOption({ label: '株式会社山田建設' });
      const safetyCard = cards.nth(1);
      assert.equal(await safetyCard.getByLabel('取り込む工事').inputValue(), String(project));
      assert.equal(await safetyCard.getByLabel('写真の付け先').inputValue(), '新規入場者教育記録');
      await cards.nth(2).getByText('この受け渡しは中身を読めないため取り込めません。', { exact: false }).waitFor();
      await screenshot(page, '03-receive-dialog');
      await cards.nth(2).scrollIntoViewIfNeeded();
      await screenshot(page, '04-unreadable-card');

      await importCopy.click();
      await page.getByText('2件を取り込みました').waitFor();
      await eventually(async () => (await dialog.locator('[data-handoff-card="copies"]').count()) === 0, 'copy card gone');
      await dialog.locator('[data-handoff-card="safety"]').getByRole('button', { name: 'まとめて取り込む' }).click();
      await page.getByText('1件を取り込みました').waitFor();
      await eventually(async () => (await dialog.locator('[data-handoff-card]').count()) === 1, 'only the unreadable card left');
      await screenshot(page, '05-after-import');

      const rows = await db.select('SELECT worker_id, company_id, file_name FROM pellumo_copies WHERE handoff_id = $1 ORDER BY id', [copy.handoff_id]);
      assert.deepEqual(rows, [
        { worker_id: worker, company_id: company, file_name: 'front.png' },
        { worker_id: worker, company_id: company, file_name: 'back.png' },
        { worker_id: null, company_id: company, file_name: 'policy.png' },
      ]);
      assert.equal((await db.select('SELECT 1 FROM pellumo_safety_photos WHERE project_id = $1', [project])).length, 1);
      assert.equal(readdirSync(join(host.appData, 'backups')).filter((n) => n.startsWith('before-import_')).length, 2);

      await dialog.getByRole('button', { name: '閉じる' }).first().click();
      await page.getByRole('complementary', { name: 'メニュー' }).getByText('ホーム').click();
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      await page.waitForTimeout(500);
      assert.equal(await page.locator('[data-handoff-notice]').count(), 0, 'the notice is gone');
    },
  },
  {
    name: 'file viewer: image, two-page PDF on canvases, unsupported, refused and missing files, no object URL left after closing',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const dir = join(host.appData, 'viewer');
      mkdirSync(dir, { recursive: true });
      writeFileSync(join(dir, 'photo.png'), makePng(800, 600));
      writeFileSync(join(dir, 'big.png'), makePng(3000, 2000));
      const pdf = await PDFDocument.create();
      const font = await pdf.embedFont(StandardFonts.Helvetica);
      for (const n of [1, 2]) {
        const p = pdf.addPage([595.28, 841.89]);
        p.drawText(`Page ${n}`, { x: 60, y: 760, size: 48, font });
        p.drawRectangle({ x: 60, y: 300, width: 400, height: 300, borderWidth: 8 });
      }
      writeFileSync(join(dir, 'two-pages.pdf'), await pdf.save());
      writeFileSync(join(dir, 'broken.pdf'), '%PDF-1.7\nthis is not a pdf');
      writeFileSync(join(dir, 'list.xlsx'), 'PK');

      const context = t;
      const page = await context.open(host);
      await page.evaluate(() => {
        const live = new Set();
        const create = URL.createObjectURL.bind(URL);
        const revoke = URL.revokeObjectURL.bind(URL);
        URL.createObjectURL = (o) => {
          const u = create(o);
          live.add(u);
          return u;
        };
        URL.revokeObjectURL = (u) => {
          live.delete(u);
          revoke(u);
        };
        window.__liveObjectUrls = live;
      });
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      const reads = [];
      page.on('request', (r) => {
        if (r.url().includes(encodeURIComponent('plugin:fs|read_file'))) reads.push(r.postData());
      });
      const show = (path, name) => page.evaluate(([p, n]) => window.__calverondViewerTest.showFileViewer(p, n), [path, name]);
      const viewer = page.getByRole('dialog');

      await show(join(dir, 'photo.png'), '現場写真.png');
      const img = viewer.getByAltText('現場写真.png');
      await img.waitFor();
      await eventually(() => img.evaluate((el) => el.complete && el.naturalWidth === 800), 'image decoded');
      await viewer.getByText(`保存場所：${join(dir, 'photo.png')}`).waitFor();
      await screenshot(page, '06-viewer-image');

      await show(join(dir, 'two-pages.pdf'), '作業員名簿.pdf');
      await eventually(async () => (await viewer.locator('canvas[data-rendered="1"]').count()) >= 1, 'first page drawn');
      await viewer.locator('canvas[data-pdf-page="2"]').scrollIntoViewIfNeeded();
      await eventually(async () => (await viewer.locator('canvas[data-rendered="1"]').count()) === 2, 'second page drawn');
      const inked = await viewer.locator('canvas').evaluateAll((els) =>
        els.map((c) => {
          const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          let dark = 0;
          for (let i = 0; i < d.length; i += 4) if (d[i] < 128) dark += 1;
          return dark;
        }),
      );
      assert.equal(inked.length, 2);
      for (const dark of inked) assert.ok(dark > 1000, `a page has ink (${dark} dark pixels)`);
      await viewer.locator('canvas[data-pdf-page="1"]').scrollIntoViewIfNeeded();
      await screenshot(page, '07-viewer-pdf');

      await show(join(dir, 'broken.pdf'), '壊れた.pdf');
      await viewer.getByText('PDFを表示できませんでした（壊れているか、パスワードが掛かっている可能性があります）: ', { exact: false }).waitFor();
      await viewer.getByRole('button', { name: '保存場所をコピー' }).waitFor();
      await screenshot(page, '08-viewer-broken-pdf');

      const before = reads.length;
      await show(join(dir, 'list.xlsx'), '一覧.xlsx');
      await viewer.getByText('この形式はアプリの中では表示できません。保存場所のファイルを開いてください。').waitFor();
      await viewer.getByRole('button', { name: '保存場所をコピー' }).waitFor();
      await screenshot(page, '09-viewer-unsupported');
      await page.waitForTimeout(300);
      assert.equal(reads.length, before, 'nothing is read for a format that cannot be shown');

      await show('/etc/hostname.png', '許可のない場所.png');
      await viewer.getByText('このファイルの場所を読む許可がありません', { exact: false }).waitFor();
      await screenshot(page, '10-viewer-permission');
      await show(join(dir, 'moved.png'), '移動した.png');
      await viewer.getByText('ファイルを読めませんでした（移動・削除された可能性があります）: ', { exact: false }).waitFor();

      // Escape closes; closing while a large file is still being read leaves no object URL behind.
      await page.keyboard.press('Escape');
      await eventually(async () => (await page.getByRole('dialog').count()) === 0, 'closed by Escape');
      await show(join(dir, 'big.png'), '大きい.png');
      await viewer.getByRole('heading', { name: '大きい.png' }).waitFor();
      await page.keyboard.press('Escape');
      await page.waitForTimeout(1500);
      assert.equal(await page.getByRole('dialog').count(), 0);
      assert.equal(await page.evaluate(() => window.__liveObjectUrls.size), 0);
      await show(join(dir, 'photo.png'), '現場写真.png');
      await viewer.getByAltText('現場写真.png').waitFor();
      await viewer.getByRole('button', { name: '閉じる' }).click();
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.__liveObjectUrls.size), 0);
    },
  },
  {
    name: 'received-copies panel: page labels, removal behind a backup, a failed backup keeps the dialog',
    async run(t) {
      const host = await t.startHost();
      await agreeThroughHost(host);
      const page = await t.open(host);
      await page.getByRole('heading', { name: 'ホーム' }).waitFor();
      const db = await sql(host);
      const company = (await db.run("INSERT INTO companies (company_name, representative) VALUES ('写し会社', '代表')")).lastInsertId;
      const worker = (await db.run("INSERT INTO workers (company_id, last_name, first_name, birth_date) VALUES ($1, '写し', '太郎', '1980-01-01')", [company])).lastInsertId;
      const handoff = uuid4();
      await db.run("INSERT INTO pellumo_handoffs (handoff_id, format, imported_at, item_count) VALUES ($1, 'pellumo-document-copy-1', '2025-04-01T00:00:00.000Z', 1)", [handoff]);
      const file = join(host.appData, 'pellumo', handoff, 'x', '1.png');
      mkdirSync(join(file, '..'), { recursive: true });
      writeFileSync(file, makePng(400, 300));
      for (const id of [7, 3, 5]) {
        await db.run(
          "INSERT INTO pellumo_copies (id, handoff_id, item_id, worker_id, company_id, doc_type, taken_at, expiry_date, note, file_name, file_path, sha256, file_size) VALUES ($1, $2, 'item-a', $3, $4, '資格証・免許証', '2025-04-01T09:00:00+09:00', $5, '', $6, $7, 'x', 1)",
          [id, handoff, worker, company, id === 3 ? '2027-03-31' : '', `p${id}.png`, file],
        );
      }
      await page.evaluate((w) => window.__calverondViewerTest.showCopiesPanel({ workerId: w }), worker);
      const panel = page.locator('[data-handoff-copies]');
      await panel.getByText('書類の写し（Pellumoから受領・3枚）').waitFor();
      const label = (id) => panel.locator(`[data-copy-id="${id}"]`);
      await label(5).getByText('資格証・免許証 ／ 2枚目／全3枚').waitFor();
      await label(3).getByText('撮影日：2025-04-01 ／ 有効期限：2027-03-31').waitFor();
      await screenshot(page, '11-copies-panel');

      await label(5).getByRole('button', { name: '開く' }).click();
      await page.getByRole('dialog').getByAltText('p5.png').waitFor();
      await page.keyboard.press('Escape');

      // With the backups folder replaced by a file, the removal fails and the question stays.
      const backups = join(host.appData, 'backups');
      rmSync(backups, { recursive: true, force: true });
      writeFileSync(backups, 'not a folder');
      await label(7).getByRole('button', { name: '外す' }).click();
      const confirm = page.getByRole('alertdialog', { name: '書類の写しを外す' });
      await confirm.getByText('この対象から写しの記録を外します。保存済みのファイルとPellumoの原本は残ります。').waitFor();
      await screenshot(page, '12-copies-remove-confirm');
      await confirm.getByRole('button', { name: '外す' }).click();
      await page.getByText('写しを外せません: ', { exact: false }).waitFor();
      assert.equal(await confirm.count(), 1, 'the question stays open');
      assert.equal(await panel.locator('[data-copy-id]').count(), 3);
      await confirm.getByRole('button', { name: 'キャンセル' }).click();

      rmSync(backups, { force: true });
      await label(7).getByRole('button', { name: '外す' }).click();
      await confirm.getByRole('button', { name: '外す' }).click();
      await page.getByText('書類の写しを外しました').waitFor();
      await panel.getByText('書類の写し（Pellumoから受領・2枚）').waitFor();
      assert.equal(readdirSync(backups).filter((n) => n.startsWith('before-delete-master-record_')).length, 1);
      assert.ok(existsSync(file), 'the stored file stays');
      await label(3).getByText('資格証・免許証 ／ 1枚目／全2枚').waitFor();
    },
  },
];
