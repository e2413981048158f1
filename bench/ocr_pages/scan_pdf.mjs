// The OCR pages benchmark's file: a 10-page scanned PDF (A4 at 200 dpi, JPEG
// pages of about 30 lines each, turned 0.5–2°). Run directly, it writes the
// file to the path given (for the real-window measurement).
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument } from 'pdf-lib';
import { drawPage } from '../../tests/fixtures/ocr_pages.mjs';

/** Pages of the scan; CALVEROND_BENCH_PAGES lowers it where a loaded machine would run over the file's time limit. */
export const PAGES = Number(process.env.CALVEROND_BENCH_PAGES ?? 10);

function pageLines(n) {
  const lines = [`建設業許可通知書 その${n}`, '許可番号 国土交通大臣 許可(特-5)第012345号'];
  for (let i = 0; lines.length < 30; i += 1) {
    lines.push(`${i + 1}. 作業員名簿の記載事項を確認し、資格証の写しを添付すること。令和6年${(i % 12) + 1}月${(i % 28) + 1}日`);
  }
  return lines;
}

/** Writes the scan as `scan10.pdf` in `dir` (its page images beside it); answers the path. */
export async function makeScanPdf(dir) {
  const doc = await PDFDocument.create();
  for (let n = 1; n <= PAGES; n += 1) {
    const degrees = (n % 2 === 0 ? 1 : -1) * (0.5 + (1.5 * ((n - 1) % 10)) / 9);
    const jpg = drawPage(dir, `p${n}.jpg`, pageLines(n), { degrees, size: '1654x2339', pointSize: 30, top: 150, gap: 70 });
    const image = await doc.embedJpg(readFileSync(jpg));
    doc.addPage([595.28, 841.89]).drawImage(image, { x: 0, y: 0, width: 595.28, height: 841.89 });
  }
  const path = join(dir, 'scan10.pdf');
  writeFileSync(path, await doc.save());
  return path;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-scan-'));
  try {
    writeFileSync(process.argv[2], readFileSync(await makeScanPdf(dir)));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
