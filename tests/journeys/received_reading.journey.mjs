// Received PDFs, images and TIFFs picked through the host's dialog and read by
// the page's own decoders in Chromium: sizes and resolutions as the reading
// rules give them, pixels as ImageMagick reads them, and every hostile or
// broken file ending its own reading with its message while the next file is
// still read.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { magickGrey, makeReceivedFixtures } from '../fixtures/received.mjs';

const LIMIT = 'OCR の解析上限を超えました。頁や画像を分けて、種類を確認してください。';
const TIME_LIMIT = 'OCR の読取が制限時間内に終わりませんでした。PCの負荷が下がってから、もう一度読み取ってください。';

async function readerPage(t) {
  const host = await t.startHost();
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  const page = await t.open(host);
  await page.waitForFunction(() => !!window.__calverondReadTest);
  return { host, page };
}

async function readAll(host, page, paths, options = {}) {
  await host.queueDialog([paths]);
  return await page.evaluate((o) => window.__calverondReadTest.readPicked(o), options);
}

function maxDifference(base64, expected) {
  const got = Buffer.from(base64, 'base64');
  assert.equal(got.length, expected.length);
  let worst = 0;
  for (let i = 0; i < got.length; i += 1) worst = Math.max(worst, Math.abs(got[i] - expected[i]));
  return worst;
}

let fixtures = null;
let fixtureDir = '';
async function files() {
  if (!fixtures) {
    fixtureDir = mkdtempSync(join(tmpdir(), 'calverond-received-'));
    process.on('exit', () => rmSync(fixtureDir, { recursive: true, force: true }));
    fixtures = await makeReceivedFixtures(fixtureDir);
  }
  return fixtures;
}

export const journeys = [
  {
    name: 'well-formed scans and photos are read at the reading sizes and resolutions',
    async run(t) {
      const f = await files();
      const { host, page } = await readerPage(t);
      const order = [f.png5000, f.exif6, f.ccitt, f.ccittFax, f.jpegTiff, f.fivePages, f.textPdf, f.scan600, f.scan100, f.a3at300, f.pages25];
      const out = await readAll(host, page, order);
      const by = Object.fromEntries(out.map((o) => [o.file, o]));
      for (const o of out) assert.equal(o.result, 'ok', `${o.file}: ${o.message}`);
      // A 5,000² PNG is decoded at 3,464² and its dpi scaled by the same factor.
      const png = by['photo-5000.png'].pages[0];
      assert.deepEqual([png.width, png.height], [3464, 3464]);
      assert.ok(Math.abs(png.dpi - 300 * Math.sqrt(12_000_000 / 25_000_000)) < 0.01, String(png.dpi));
      assert.ok(png.mean > 100 && png.mean < 155, `half black, half white: ${png.mean}`);
      // A photo turned a quarter by its Exif orientation comes out upright, not squashed.
      const photo = by['exif6.jpg'].pages[0];
      assert.deepEqual([photo.width, photo.height], [40, 60]);
      // CCITT through the one-page PDF and JPEG strips match ImageMagick.
      assert.equal(maxDifference(by['ccitt.tif'].pages[0].grey, magickGrey(f.ccitt)), 0);
      assert.equal(maxDifference(by['ccitt-fax.tif'].pages[0].grey, magickGrey(f.ccittFax)), 0);
      assert.ok(maxDifference(by['jpeg.tif'].pages[0].grey, magickGrey(f.jpegTiff)) <= 2);
      // A 5-page TIFF gives its first 3 pages and says more follow.
      assert.deepEqual(by['five.tif'].pages.map((p) => p.width), [11, 12, 13]);
      assert.equal(by['five.tif'].hasMore, true);
      // Text layer and the resolution of each page.
      assert.equal(by['text.pdf'].text, 'text');
      assert.ok(by['text.pdf'].titles.includes('建設業許可通知書'), by['text.pdf'].titles.join('|'));
      assert.deepEqual(by['text.pdf'].pages.map((p) => [p.width, p.height, p.dpi]), [[1654, 2339, 200]]);
      assert.deepEqual(by['scan-600dpi.pdf'].pages.map((p) => [p.width, p.height, p.dpi]), [[600, 600, 300]]);
      assert.deepEqual(by['scan-100dpi.pdf'].pages.map((p) => [p.width, p.height, p.dpi]), [[300, 300, 150]]);
      const a3 = by['a3-300dpi.pdf'].pages[0];
      assert.ok(a3.width * a3.height <= 12_000_000 && a3.width > 4000, `${a3.width}×${a3.height}`);
      assert.equal(by['pages-25.pdf'].pages.length, 3);
    },
  },
  {
    name: 'hostile and broken files each end with their message and the next file is read',
    async run(t) {
      const f = await files();
      const { host, page } = await readerPage(t);
      const bad = [
        f.png20000,
        f.tiffJpeg30000,
        f.tiffBomb,
        f.pdfBomb,
        f.userUnit,
        f.image100000,
        f.count1e9,
        f.loop,
        f.jpx,
        f.emptyPdf,
        f.truncatedPdf,
        f.passwordPdf,
        f.emptyPng,
        f.truncatedPng,
      ];
      // A good file after each bad one shows the reader still works.
      const out = await readAll(host, page, bad.flatMap((p) => [p, f.fivePages]));
      for (let i = 1; i < out.length; i += 2) assert.equal(out[i].result, 'ok', `after ${out[i - 1].file}: ${out[i].message}`);
      const by = Object.fromEntries(out.filter((_, i) => i % 2 === 0).map((o) => [o.file, o]));
      const outcome = (file) => [by[file].result, by[file].message, by[file].text, by[file].pages.length];
      // Over a limit: the one limit message.
      assert.deepEqual(outcome('png-20000.png'), ['OcrLimitError', LIMIT, undefined, 0]);
      assert.deepEqual(outcome('tiff-jpeg-30000.tif'), ['OcrLimitError', LIMIT, undefined, 0]);
      assert.deepEqual(outcome('tiff-deflate-1gib.tif'), ['OcrLimitError', LIMIT, undefined, 0]);
      // The stream bomb stalls the PDF reader: the text read gives up at its timer, the rendering at its
      // step limit, and each kills its worker rather than waiting for it. A fast machine may inflate the
      // whole stream within both limits, or the rendering alone; then the page is read, blank. Either way the file ends in time
      // and the next one is read (checked above).
      const bomb = outcome('pdf-stream-1gib.pdf');
      assert.ok(
        isDeepStrictEqual(bomb, ['OcrLimitError', LIMIT, 'limited', 0]) ||
          isDeepStrictEqual(bomb, ['OcrLimitError', TIME_LIMIT, 'limited', 0]) ||
          isDeepStrictEqual(bomb, ['ok', '', 'limited', 1]) ||
          isDeepStrictEqual(bomb, ['ok', '', 'no-text', 1]),
        `stream bomb: ${JSON.stringify(bomb)}`,
      );
      assert.deepEqual(outcome('empty.pdf'), ['OcrLimitError', LIMIT, 'unreadable', 0]);
      // A huge page is rendered within the pixel and canvas limits; a 100,000² image is skipped by the
      // reader; a claimed page count of 10⁹ is read as the one page the tree holds.
      const huge = by['pdf-userunit-75.pdf'].pages[0];
      assert.ok(huge.width * huge.height <= 12_000_000 && Math.max(huge.width, huge.height) <= 16_384, `${huge.width}×${huge.height}`);
      assert.deepEqual(outcome('pdf-image-100000.pdf'), ['ok', '', 'no-text', 1]);
      assert.deepEqual(outcome('pdf-count-1e9.pdf'), ['ok', '', 'no-text', 1]);
      // A JPEG 2000 image needs a decoder the application does not carry: the page comes out blank.
      assert.deepEqual(outcome('pdf-jpeg2000.pdf'), ['ok', '', 'no-text', 1]);
      // Damaged files fail by themselves; the driver classifies them by name.
      assert.deepEqual(outcome('pdf-tree-loop.pdf').slice(2), ['unreadable', 0]);
      assert.deepEqual(outcome('truncated.pdf').slice(2), ['unreadable', 0]);
      assert.deepEqual(outcome('password.pdf').slice(0, 3), ['PasswordException', 'No password given', 'unreadable']);
      assert.deepEqual(outcome('empty.png'), ['Error', '画像を読めません', undefined, 0]);
      // The header reads, the picture does not: the browser's decode failure is told as such.
      assert.deepEqual(outcome('truncated.png'), ['Error', '画像の復号が完了しませんでした。ファイルが途中で切れていないか確認してください', undefined, 0]);

      // Cancelling inside a stalled PDF ends it with the abort error; the next file is read.
      const cancelled = await readAll(host, page, [f.pdfBomb, f.scan100], { abortFirstAfterMs: 2000 });
      assert.deepEqual([cancelled[0].result, cancelled[0].message], ['AbortError', '読取を中止しました']);
      assert.deepEqual([cancelled[1].result, cancelled[1].pages.length], ['ok', 1]);
    },
  },
  {
    name: 'picking received files: a folder of 1,001 files is refused before reading, others read by their road',
    async run(t) {
      const f = await files();
      const { host, page } = await readerPage(t);
      const folder = mkdtempSync(join(tmpdir(), 'calverond-received-folder-'));
      try {
        mkdirSync(join(folder, 'sub'));
        for (let i = 0; i < 1001; i += 1) writeFileSync(join(folder, i < 500 ? `a${i}.pdf` : `sub/b${i}.pdf`), '');
        writeFileSync(join(folder, '~$lock.xlsx'), '');
        symlinkSync(f.textPdf, join(folder, 'link.pdf'));
        await host.queueDialog([folder]);
        const refused = await page.evaluate(() => window.__calverondReadTest.pickReceived('folder').then(() => 'read', (e) => e.message));
        assert.equal(refused, 'ファイルが1,000件を超えました。提出回ごとにフォルダを分けてください');

        const picked = join(folder, 'picked');
        mkdirSync(picked);
        copyFileSync(f.textPdf, join(picked, '建設業許可.pdf'));
        writeFileSync(join(picked, 'photo.HEIC'), 'heic');
        writeFileSync(join(picked, 'old.xls'), 'xls');
        writeFileSync(join(picked, 'broken.xlsx'), 'not a zip');
        await host.queueDialog([['建設業許可.pdf', 'photo.HEIC', 'old.xls', 'broken.xlsx'].map((n) => join(picked, n))]);
        const entries = await page.evaluate(() => window.__calverondReadTest.pickReceived('files'));
        assert.deepEqual(
          entries.map((e) => [e.filename, e.type, e.enabled, e.warnings, e.state, e.docKey]),
          [
            // The text layer decides: no OCR is needed for it.
            ['建設業許可.pdf', 'copy', true, [], 'text', 'license_copy'],
            ['photo.HEIC', 'unsupported', false, ['HEIC・HEIFは対象外です。JPG・PNGに変換してください'], '', ''],
            ['old.xls', 'unsupported', false, ['旧形式 .xls は対象外です。.xlsx に保存し直してください'], '', ''],
            ['broken.xlsx', 'unsupported', false, ['Excel を開けません。破損・パスワード・形式を確認してください'], '', ''],
          ],
        );
        await host.queueDialog([null]);
        assert.equal(await page.evaluate(() => window.__calverondReadTest.pickReceived('files')), null);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
  },
];
