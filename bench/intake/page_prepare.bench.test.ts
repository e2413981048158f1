// Times page preparation of a 200 dpi A4 scan (1654 × 2339, turned 1.7°, noisy,
// through JPEG): ruled-line removal, the skew search, the rotation and the
// contrast stretch, each alone and together. Figures are printed, nothing is
// asserted about time.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { drawPage } from '../../tests/fixtures/ocr_pages.mjs';
import type { GrayImage } from '../../web/received/gray_image';
import { deskewImage, findSkewAngle, preparePage, removeRuledLines, stretchContrast } from '../../web/received/page_prepare';

function greyOf(path: string): GrayImage {
  const [width, height] = execFileSync('identify', ['-format', '%w %h', path]).toString().split(' ').map(Number);
  const pixels = new Uint8Array(execFileSync('convert', [path, '-colorspace', 'Gray', '-depth', '8', 'gray:-'], { maxBuffer: 64 << 20 }));
  return { width, height, pixels };
}

function timed<T>(runs: number, f: () => T): { ms: number; value: T } {
  let value = f();
  const t0 = performance.now();
  for (let r = 0; r < runs; r += 1) value = f();
  return { ms: (performance.now() - t0) / runs, value };
}

test('page preparation of a 200 dpi A4 scan', () => {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-prepare-bench-'));
  try {
    const lines = ['建設業許可通知書', '許可番号 国土交通大臣 許可(特-5)第012345号'];
    for (let i = 0; lines.length < 30; i += 1) lines.push(`${i + 1}. 作業員名簿の記載事項を確認し、資格証の写しを添付すること。`);
    const image = greyOf(drawPage(dir, 'page.png', lines, { degrees: 1.7, size: '1654x2339', pointSize: 30, top: 150, gap: 70 }));
    const runs = 3;
    const rules = timed(runs, () => removeRuledLines(image));
    const search = timed(runs, () => findSkewAngle(rules.value));
    const deskew = timed(runs, () => deskewImage(rules.value));
    const stretch = timed(runs, () => stretchContrast(deskew.value.image));
    const whole = timed(runs, () => preparePage(image));
    console.log(
      `page preparation (1654 × 2339): rules ${rules.ms.toFixed(0)} ms, skew search ${search.ms.toFixed(0)} ms (angle ${search.value}°), ` +
        `search + rotation ${deskew.ms.toFixed(0)} ms, contrast ${stretch.ms.toFixed(0)} ms, whole ${whole.ms.toFixed(0)} ms`,
    );
    expect(Math.abs(whole.value.angle)).toBeGreaterThan(1.5);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
