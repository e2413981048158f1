// Received scans read through OCR inside the page: picked through the host's
// dialog, decoded, prepared in the module worker, recognised by the host's
// recogniser, and classified with their fields.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { jpxScanPdf } from '../fixtures/jpx_pdf.mjs';
import { drawPage, PERMIT_TEXT } from '../fixtures/ocr_pages.mjs';
import { scaled } from '../slowness.mjs';

const LIMIT_MESSAGE = 'OCR の解析上限を超えました。頁や画像を分けて、種類を確認してください。';
const TIME_LIMIT_MESSAGE = 'OCR の読取が制限時間内に終わりませんでした。PCの負荷が下がってから、もう一度読み取ってください。';

async function openPage(t) {
  const host = await t.startHost();
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  const page = await t.open(host);
  await page.waitForFunction(() => !!window.__calverondOcrTest);
  return { host, page };
}

async function withDir(run) {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-ocr-journey-'));
  try {
    return await run(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Each page gets a generous hang guard instead of the application's page limit: a loaded machine is slow, not wrong. */
async function readPicked(host, page, paths, options = {}) {
  await host.queueDialog([paths]);
  return await page.evaluate((o) => window.__calverondOcrTest.readPicked(o), { pageLimitMs: scaled(1_200_000), ...options });
}

function assertPermit(file) {
  assert.equal(file.error, undefined, JSON.stringify(file.error));
  assert.equal(file.docKey, 'license_copy', file.message);
  assert.deepEqual(
    {
      licenseNumber: file.fields.construction_license?.licenseNumber,
      licenseAuthority: file.fields.construction_license?.licenseAuthority,
      startDate: file.fields.construction_license?.startDate,
      endDate: file.fields.construction_license?.endDate,
    },
    { licenseNumber: '(特-5)第012345号', licenseAuthority: '国土交通大臣', startDate: '2023-04-01', endDate: '2028-03-31' },
  );
}

/** A PDF of A4 pages, each a JPEG scan or (null) an empty page. */
async function scannedPdf(path, jpegs) {
  const doc = await PDFDocument.create();
  for (const jpeg of jpegs) {
    const page = doc.addPage([595.28, 841.89]);
    if (jpeg === null) continue;
    const image = await doc.embedJpg(readFileSync(jpeg));
    page.drawImage(image, { x: 0, y: 0, width: 595.28, height: 841.89 });
  }
  writeFileSync(path, await doc.save());
  return path;
}

export const journeys = [
  {
    name: 'a skewed, noisy permit scan gives a licence copy with its number, authority and dates',
    async run(t) {
      const { host, page } = await openPage(t);
      await withDir(async (dir) => {
        const jpg = drawPage(dir, '受領書類.jpg', PERMIT_TEXT, { degrees: 1.5 });
        const png = drawPage(dir, 'scan.png', PERMIT_TEXT, { degrees: -1.8 });
        const run = await readPicked(host, page, [jpg, png]);
        assert.equal(run.files.length, 2);
        for (const file of run.files) {
          assertPermit(file);
          assert.equal(file.state, 'image');
          assert.equal(file.ocr.pages, 1);
          assert.ok(file.ocr.confidence > 50, String(file.ocr.confidence));
        }
        assert.ok(run.nativeCalls >= 2);
      });
    },
  },
  {
    name: 'a 5-page TIFF is read for its first pages, a 30-page TIFF is refused before any OCR',
    async run(t) {
      const { host, page } = await openPage(t);
      await withDir(async (dir) => {
        const pages = [];
        for (let n = 1; n <= 5; n += 1) {
          pages.push(drawPage(dir, `p${n}.png`, n === 1 ? PERMIT_TEXT : [`第${n}頁`], { size: '900x600', top: 70, gap: 70, degrees: 1 }));
        }
        const five = join(dir, 'five.tif');
        execFileSync('convert', [...pages, '-compress', 'lzw', five]);
        const thirty = join(dir, 'thirty.tif');
        execFileSync('convert', ['-size', '40x30', ...Array.from({ length: 30 }, () => 'xc:white'), '-compress', 'lzw', thirty]);
        const run = await readPicked(host, page, [five, thirty]);
        const [a, b] = run.files;
        assertPermit(a);
        assert.deepEqual({ pages: a.ocr.pages, partial: a.ocr.partial }, { pages: 3, partial: true });
        assert.ok(a.message.includes('先頭3頁だけで判定しました'), a.message);
        assert.deepEqual({ state: b.state, message: b.message }, { state: 'limited', message: LIMIT_MESSAGE });
        assert.equal(run.nativeCalls, 3);
      });
    },
  },
  {
    name: 'a page read at once after a 12 MP page timed out is not refused as busy (five times)',
    async run(t) {
      const { host, page } = await openPage(t);
      await withDir(async (dir) => {
        const small = drawPage(dir, 'small.png', PERMIT_TEXT, { size: '1000x640', top: 80, gap: 76, degrees: 0.5 });
        await host.queueDialog([small]);
        const rounds = await page.evaluate((wait) => window.__calverondOcrTest.busyAfterTimeout(5, 200, wait), scaled(1_200_000));
        assert.equal(rounds.length, 5);
        for (const round of rounds) {
          assert.equal(round.bigError, TIME_LIMIT_MESSAGE);
          assert.ok(round.smallLines >= 5, JSON.stringify(rounds));
        }
      });
    },
  },
  {
    name: 'cancelling mid-page ends with the abort error and the next run reads the file',
    async run(t) {
      const { host, page } = await openPage(t);
      await withDir(async (dir) => {
        const jpg = drawPage(dir, 'permit.jpg', PERMIT_TEXT, { degrees: 1 });
        const cancelled = await readPicked(host, page, [jpg, jpg], { cancelAtPage: 1 });
        assert.deepEqual(cancelled.files, [{ name: 'permit.jpg', error: { name: 'AbortError', message: '読取を中止しました' } }]);
        const next = await readPicked(host, page, [jpg]);
        assertPermit(next.files[0]);
      });
    },
  },
  {
    name: 'a 3-page scanned PDF with a blank page is read page by page, its fields marked with their pages',
    async run(t) {
      const { host, page } = await openPage(t);
      await withDir(async (dir) => {
        const first = drawPage(dir, 'p1.jpg', PERMIT_TEXT.slice(0, 4), { degrees: 1 });
        const third = drawPage(dir, 'p3.jpg', PERMIT_TEXT.slice(4), { degrees: -1 });
        const pdf = await scannedPdf(join(dir, 'scan.pdf'), [first, null, third]);
        await host.queueDialog([[pdf]]);
        const run = await page.evaluate((pageLimitMs) => window.__calverondOcrTest.pickReceived({ pageLimitMs }), scaled(1_200_000));
        const [entry] = run.entries;
        assert.equal(entry.type, 'copy');
        assert.equal(entry.state, 'no-text');
        assert.equal(entry.docKey, 'license_copy', entry.message);
        assert.equal(entry.ocr.pages, 3);
        assert.equal(entry.ocr.partial, undefined);
        const permit = entry.fieldPages.construction_license;
        assert.deepEqual(permit.licenseNumber, [1]);
        assert.deepEqual(permit.trades, [1]);
        assert.deepEqual(permit.endDate, [3]);
        assert.equal(entry.fields.construction_license.endDate, '2028-03-31');
        // the blank page was read twice (prepared, then unprepared)
        assert.equal(run.nativeCalls, 4);
      });
    },
  },
  {
    name: 'a scanned PDF whose page image is JPEG 2000 is decoded and read like a JPEG scan',
    async run(t) {
      const { host, page } = await openPage(t);
      await withDir(async (dir) => {
        const pdf = await jpxScanPdf(dir, 'jpx-scan.pdf', PERMIT_TEXT, { degrees: 1 });
        // The image must really be stored as JPEG 2000, as poppler sees it.
        assert.match(execFileSync('pdfimages', ['-list', pdf]).toString(), /\bjpx\b/u);
        const run = await readPicked(host, page, [pdf]);
        const [file] = run.files;
        assertPermit(file);
        assert.equal(file.ocr.pages, 1);
        assert.ok(file.ocr.confidence > 50, String(file.ocr.confidence));
      });
    },
  },
  {
    name: 'a PDF with a text layer is read without OCR',
    async run(t) {
      const { host, page } = await openPage(t);
      await withDir(async (dir) => {
        const doc = await PDFDocument.create();
        const font = await doc.embedFont(StandardFonts.Helvetica);
        doc.addPage([595.28, 841.89]).drawText('Site safety document 2026', { x: 72, y: 760, size: 18, font });
        const pdf = join(dir, 'text.pdf');
        writeFileSync(pdf, await doc.save());
        await host.queueDialog([[pdf]]);
        const run = await page.evaluate((pageLimitMs) => window.__calverondOcrTest.pickReceived({ pageLimitMs }), scaled(1_200_000));
        assert.equal(run.entries[0].state, 'text');
        assert.equal(run.entries[0].ocr, undefined);
        assert.equal(run.nativeCalls, 0);
      });
    },
  },
];
