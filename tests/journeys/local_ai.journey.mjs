// The local model in Chromium against the test host and a stand-in model
// server on a port of its own: the settings section of the data page in each
// state, a 30-page PDF sending one image of its first page, the sizes of the
// JPEG sent, and an intake run that asks nothing while off and offers
// candidates while on.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, rgb } from 'pdf-lib';
import { startOllamaFake } from '../ollama_fake/fake.mjs';
import { makePng } from '../fixtures/handoff.mjs';
import { agree, exec, shot, sql, until } from './journey_helpers.mjs';

const PREFIX = 'local_ai';
const sidebarItem = (page, name) => page.locator('aside[aria-label="メニュー"] button').filter({ hasText: new RegExp(`^${name}$`) });

async function queueDialog(host, answers) {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers }),
  });
  assert.equal(res.ok, true);
}

async function openAiSection(page) {
  await sidebarItem(page, '設定とデータ').click();
  await page.getByRole('heading', { name: '設定とデータ', level: 1 }).waitFor();
  await page.locator('#data-ocr > summary').click();
  await page.locator('#data-ocr').getByRole('heading', { name: '画像判定（任意・この PC の Ollama）' }).waitFor();
}

/** A PDF of `pages` A4 pages: the first black, the others white with a line of text. */
async function manyPagePdf(path, pages) {
  const doc = await PDFDocument.create();
  for (let i = 0; i < pages; i++) {
    const page = doc.addPage([595.28, 841.89]);
    if (i === 0) page.drawRectangle({ x: 0, y: 0, width: 595.28, height: 841.89, color: rgb(0, 0, 0) });
    else page.drawText(`page ${i + 1}`, { x: 50, y: 700, size: 24 });
  }
  writeFileSync(path, await doc.save());
}

function imageFacts(base64) {
  const script =
    'import base64, io, sys\nfrom PIL import Image, ImageStat\nim = Image.open(io.BytesIO(base64.b64decode(sys.stdin.read())))\nprint(im.format, im.mode, im.width, im.height, round(ImageStat.Stat(im.convert("L")).mean[0]))';
  const [format, mode, width, height, mean] = execFileSync('/usr/bin/python3', ['-c', script], { input: base64, encoding: 'utf8' }).trim().split(' ');
  return { format, mode, width: Number(width), height: Number(height), mean: Number(mean) };
}

export const journeys = [
  {
    name: 'the settings section: loading, saved, a refused write, under the lock and an unreadable setting',
    async run(t) {
      const fake = await startOllamaFake();
      try {
        const host = await t.startHost({ args: fake.hostArgs });
        await agree(host);
        const page = await t.open(host);
        await page.setViewportSize({ width: 1200, height: 800 });

        // The stored setting arrives late: the controls wait for it.
        let release;
        const held = new Promise((r) => (release = r));
        await page.route('**/ipc/plugin%3Asql%7Cselect', async (route) => {
          if ((route.request().postData() ?? '').includes('foreign_forms.vlm')) await held;
          await route.continue();
        });
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
        await openAiSection(page);
        const box = page.getByLabel('画像判定を使う（既定は使わない）');
        const model = page.getByLabel('モデル', { exact: true });
        assert.equal(await box.isDisabled(), true);
        assert.equal(await model.isDisabled(), true);
        await page.locator('#data-ocr').scrollIntoViewIfNeeded();
        await shot(page, PREFIX, '01-loading');
        release();
        await page.unroute('**/ipc/plugin%3Asql%7Cselect');
        await page.waitForFunction(() => !document.querySelector('[data-testid="local-ai-settings"] input')?.disabled);
        assert.equal(await box.isChecked(), false);
        assert.equal(await model.inputValue(), 'qwen3.5:4b');
        assert.deepEqual(await model.locator('option').allTextContents(), ['qwen3.5:4b', 'qwen3.5:9b']);
        await shot(page, PREFIX, '02-loaded-off');

        // Each change is saved at once, exactly as {enabled, model}.
        await box.focus();
        await page.keyboard.press('Space');
        await page.getByTestId('local-ai-status').getByText('設定を保存しました。次のフォルダ読取から使います。').waitFor();
        await model.selectOption('qwen3.5:9b');
        await page.waitForFunction(async () => true);
        await until(
          async () => (await sql(host, "SELECT value FROM app_settings WHERE key = 'foreign_forms.vlm'")).map((r) => r.value),
          ['{"enabled":true,"model":"qwen3.5:9b"}'],
          'the chosen model is stored',
        );
        await shot(page, PREFIX, '03-saved');
        await page.setViewportSize({ width: 900, height: 600 });
        await page.locator('#data-ocr').scrollIntoViewIfNeeded();
        await shot(page, PREFIX, '03b-saved-900');
        await page.setViewportSize({ width: 1200, height: 800 });

        // A write the database refuses: the message, and the box shows what is stored.
        await exec(
          host,
          "CREATE TRIGGER refuse_vlm BEFORE UPDATE ON app_settings WHEN NEW.key = 'foreign_forms.vlm' BEGIN SELECT RAISE(ABORT, 'refused'); END",
        );
        await box.click();
        await page.getByTestId('local-ai-status').getByText('設定を保存できませんでした。もう一度お試しください。').waitFor();
        assert.equal(await box.isChecked(), true);
        await shot(page, PREFIX, '04-write-refused');
        await exec(host, 'DROP TRIGGER refuse_vlm');

        // While an exclusive operation runs nothing can be changed.
        await page.evaluate(() => window.__calverondLocalAiTest.holdLock('外部様式の確認'));
        await page.waitForFunction(() => document.querySelector('[data-testid="local-ai-settings"] input')?.disabled === true);
        assert.equal(await model.isDisabled(), true);
        await shot(page, PREFIX, '05-under-lock');
        await page.evaluate(() => window.__calverondLocalAiTest.releaseLock());
        await page.waitForFunction(() => document.querySelector('[data-testid="local-ai-settings"] input')?.disabled === false);

        // A setting that cannot be read: the defaults and the notice.
        await page.route('**/ipc/plugin%3Asql%7Cselect', async (route) => {
          if ((route.request().postData() ?? '').includes('foreign_forms.vlm'))
            await route.fulfill({ status: 400, contentType: 'application/json', body: '"database is locked"' });
          else await route.continue();
        });
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
        await openAiSection(page);
        await page
          .getByTestId('local-ai-status')
          .getByText('保存済みの設定を読めませんでした。既定（使わない）で表示しています。選び直すと保存します。')
          .waitFor();
        assert.equal(await box.isChecked(), false);
        await page.locator('#data-ocr').scrollIntoViewIfNeeded();
        await shot(page, PREFIX, '06-load-failed');
        await page.unroute('**/ipc/plugin%3Asql%7Cselect');
      } finally {
        await fake.stop();
      }
    },
  },
  {
    name: 'one image of page 1 for a 30-page PDF, JPEG sizes, and an intake run off and on',
    async run(t) {
      const fake = await startOllamaFake();
      try {
        const host = await t.startHost({ args: fake.hostArgs });
        await agree(host);
        const page = await t.open(host);
        await page.waitForFunction(() => window.__calverondLocalAiTest !== undefined);
        const dir = mkdtempSync(join(tmpdir(), 'calverond-local-ai-'));

        const pdf = join(dir, 'scan.pdf');
        await manyPagePdf(pdf, 30);
        await fake.script({ '/api/generate': [{ body: { response: '{"kind":"construction_license","confidence":0.74}' } }] });
        await queueDialog(host, [pdf]);
        const refined = await page.evaluate(() => window.__calverondLocalAiTest.refinePicked('qwen3.5:4b'));
        assert.deepEqual(refined.pagesRendered, [1]);
        assert.equal(refined.docKey, 'license_copy');
        assert.deepEqual(refined.vlm, { model: 'qwen3.5:4b', confidence: 0.74, review: true });
        assert.match(refined.message, / 画像判定は先頭1頁だけです。残りの頁も原本で確認してください。$/u);
        const log = await fake.log();
        // The version and the model's details are asked for together (in no promised order), the page after both.
        const calls = log.map((r) => `${r.method} ${r.path}`);
        assert.deepEqual(calls.slice(0, 2).sort(), ['GET /api/version', 'POST /api/show']);
        assert.deepEqual(calls.slice(2), ['POST /api/generate']);
        const images = log[2].body.images;
        assert.equal(images.length, 1);
        const facts = imageFacts(images[0]);
        assert.equal(facts.format, 'JPEG');
        assert.equal(Math.max(facts.width, facts.height), 1280);
        assert.ok(facts.mean < 40, `page 1 is the black one (mean ${facts.mean})`);

        const sizes = await page.evaluate(async () => {
          const hooks = window.__calverondLocalAiTest;
          return [await hooks.jpegSize(3000, 2000), await hooks.jpegSize(800, 600), await hooks.jpegSize(1, 5000), await hooks.jpegSize(1281, 1281)];
        });
        assert.deepEqual(
          sizes.map((s) => [s.width, s.height]),
          [
            [1280, 853],
            [800, 600],
            [1, 1280],
            [1280, 1280],
          ],
        );

        // An intake run: a workbook whose sheet is of no known form, and an image.
        const book = join(dir, 'unknown.xlsx');
        execFileSync('/usr/bin/python3', [
          '-c',
          'import sys\nfrom openpyxl import Workbook\nwb = Workbook()\nws = wb.active\nws.title = "独自"\nws["A1"] = "氏名"\nws["B1"] = "生年月日"\nws["C1"] = "血液型"\nws["A2"] = "見本 太郎"\nwb.save(sys.argv[1])',
          book,
        ]);
        const photo = join(dir, 'photo.png');
        writeFileSync(photo, makePng(320, 200, [250, 250, 250]));

        await exec(
          host,
          'INSERT INTO app_settings (key, value) VALUES (\'foreign_forms.vlm\', \'{"enabled":false,"model":"qwen3.5:4b"}\') ON CONFLICT(key) DO UPDATE SET value = excluded.value',
        );
        await fake.reset();
        await queueDialog(host, [[book, photo]]);
        const off = await page.evaluate(() => window.__calverondLocalAiTest.pickReceived());
        assert.deepEqual(await fake.log(), []);
        assert.ok(off.every((e) => e.vlm === null && e.candidates.every((c) => c === null)));

        await exec(host, 'UPDATE app_settings SET value = \'{"enabled":true,"model":"qwen3.5:9b"}\' WHERE key = \'foreign_forms.vlm\'');
        await fake.script({
          '/api/generate': [
            { body: { response: '{"kind":"roster","confidence":0.61}' } },
            { body: { response: '{"kind":"driving_license","confidence":0.55}' } },
          ],
        });
        await queueDialog(host, [[book, photo]]);
        const on = await page.evaluate(() => window.__calverondLocalAiTest.pickReceived());
        const sheet = on.find((e) => e.type === 'excel');
        const copy = on.find((e) => e.type === 'copy');
        assert.deepEqual(sheet.forms, ['unknown']);
        assert.deepEqual(sheet.candidates, [{ form: 'roster', model: 'qwen3.5:9b', confidence: 0.61 }]);
        assert.deepEqual(copy.vlm, { model: 'qwen3.5:9b', confidence: 0.55, review: true });
        const asked = (await fake.log()).filter((r) => r.path === '/api/generate');
        assert.equal(asked.length, 2);
        assert.equal(asked[0].body.images, undefined);
        assert.match(asked[0].body.prompt, /\n固定の見出し:\["氏名","生年月日","血液型"\]$/u);
        assert.equal(asked[1].body.images.length, 1);
      } finally {
        await fake.stop();
      }
    },
  },
];
