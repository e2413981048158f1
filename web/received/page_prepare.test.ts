import { describe, expect, it } from 'vitest';
import type { GrayImage } from './gray_image';
import { deskewImage, findSkewAngle, histogramPercentile, paperUnevenness, preparePage, removeRuledLines, stretchContrast } from './page_prepare';

// Whole pages are drawn and scanned here; a busy machine must not fail them on time.

type Rect = [x0: number, y0: number, x1: number, y1: number];

/** A white page with the given rectangles (inclusive bounds) filled with `ink`. */
function page(width: number, height: number, rects: Rect[], ink = 0, paper = 255): GrayImage {
  const pixels = new Uint8Array(width * height).fill(paper);
  for (const [x0, y0, x1, y1] of rects) {
    for (let y = y0; y <= y1; y += 1) for (let x = x0; x <= x1; x += 1) pixels[y * width + x] = ink;
  }
  return { width, height, pixels };
}

const at = (img: GrayImage, x: number, y: number): number => img.pixels[y * img.width + x];

/** Pixel arrays compared directly: the matchers' element-by-element diff is slow on whole pages. */
function samePixels(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

function rowsEqual(a: GrayImage, b: GrayImage, y0: number, y1: number): boolean {
  return a.pixels.subarray(y0 * a.width, (y1 + 1) * a.width).every((v, i) => v === b.pixels[y0 * a.width + i]);
}

describe('histogramPercentile', () => {
  it('interpolates between neighbouring ranks', () => {
    const hist = new Uint32Array(256);
    hist[10] = 1;
    hist[20] = 1;
    hist[40] = 2;
    // ranks: 10, 20, 40, 40; (4 − 1) × 0.5 = 1.5 → halfway between 20 and 40
    expect(histogramPercentile(hist, 0.5)).toBe(30);
    expect(histogramPercentile(hist, 0)).toBe(10);
    expect(histogramPercentile(hist, 1)).toBe(40);
  });
});

describe('removeRuledLines', () => {
  // Glyph-like strokes 3 px wide standing on a rule, and one 7 px stroke
  // crossing it, as a handwritten entry on a form line would.
  const glyphs: Rect[] = [];
  for (let x = 60; x < 540; x += 40) glyphs.push([x, 70, x + 2, 99], [x, 80, x + 20, 82]);
  const crossing: Rect = [300, 60, 306, 130];

  it('erases a 2 px rule touching glyphs and leaves the glyphs', () => {
    const src = page(600, 200, [[20, 100, 580, 101], ...glyphs, crossing]);
    const out = removeRuledLines(src);
    // everything more than a row away from the rule is untouched
    expect(rowsEqual(out, src, 0, 98)).toBe(true);
    expect(rowsEqual(out, src, 103, 199)).toBe(true);
    // the rule is gone outside the crossing stroke …
    for (const x of [20, 21, 150, 299, 310, 579, 580]) {
      expect([at(out, x, 100), at(out, x, 101)]).toEqual([255, 255]);
    }
    // … and the crossing stroke keeps its solid middle through it
    for (let y = 98; y <= 103; y += 1) expect(at(out, 303, y)).toBe(0);
  });

  it.each([
    ['a short underline (under a quarter of the width)', [[200, 100, 320, 101]] as Rect[]],
    ['a 20 px black bar (too thick for a rule)', [[20, 100, 580, 119]] as Rect[]],
    ['a dashed line of low density', Array.from({ length: 28 }, (_, i): Rect => [20 + i * 20, 100, 29 + i * 20, 101])],
  ])('leaves %s', (_name, rects) => {
    const src = page(600, 200, rects);
    expect(samePixels(removeRuledLines(src).pixels, src.pixels)).toBe(true);
  });

  // Rules are found on a half-size mask: a one-pixel rule must survive the
  // reduction on either row parity, and a dashed line that only looks dense
  // on the mask (its dashes widened by a block) must not be taken for a rule.
  it.each([
    ['on an even row', 100],
    ['on an odd row', 101],
  ])('erases a 1 px rule %s', (_name, y) => {
    const out = removeRuledLines(page(600, 200, [[20, y, 580, y]]));
    expect(out.pixels.every((v) => v === 255)).toBe(true);
  });

  it('leaves a dashed line whose dashes start on odd columns', () => {
    const src = page(
      600,
      200,
      Array.from({ length: 28 }, (_, i): Rect => [21 + i * 20, 101, 30 + i * 20, 102]),
    );
    expect(samePixels(removeRuledLines(src).pixels, src.pixels)).toBe(true);
  });

  it('erases a 6 px bar but keeps its solid core', () => {
    const out = removeRuledLines(page(600, 200, [[20, 100, 580, 105]]));
    for (const y of [99, 100, 101, 104, 105, 106]) expect(at(out, 300, y)).toBe(255);
    for (const y of [102, 103]) expect(at(out, 300, y)).toBe(0);
    expect(at(out, 22, 102)).toBe(0);
    expect(at(out, 578, 103)).toBe(0);
  });

  it('erases vertical rules too, with the horizontal ones of a table', () => {
    const src = page(400, 600, [
      [10, 10, 390, 11],
      [10, 500, 390, 501],
      [10, 10, 11, 501],
      [390, 10, 391, 501],
      [100, 200, 130, 230],
    ]);
    const out = removeRuledLines(src);
    const left = out.pixels.filter((v, i) => v < 128 && !(i % 400 >= 100 && i % 400 <= 130 && i / 400 >= 200 && i / 400 < 231));
    expect(left.length).toBe(0);
    expect(at(out, 115, 215)).toBe(0);
  });

  it('extends the erasure past the last segment to the rule’s real end', () => {
    // the rule ends 10 px into what would be a light last segment's neighbour
    const out = removeRuledLines(page(600, 100, [[0, 50, 590, 51]]));
    expect(out.pixels.every((v) => v === 255)).toBe(true);
  });
});

/**
 * A page of text-like lines (rows of blocks) drawn turned by `degrees`: pixel
 * (x, y) shows the upright content at the point rotated back about the centre,
 * computed directly rather than through the code under test.
 */
function skewedText(width: number, height: number, degrees: number): GrayImage {
  const a = (-degrees * Math.PI) / 180;
  const cx = (width - 1) / 2;
  const cy = (height - 1) / 2;
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const u = Math.cos(a) * (x - cx) - Math.sin(a) * (y - cy) + cx;
      const v = Math.sin(a) * (x - cx) + Math.cos(a) * (y - cy) + cy;
      const inText = u > width * 0.08 && u < width * 0.92 && v > height * 0.06 && v < height * 0.94;
      const inLine = ((v % 40) + 40) % 40 < 14;
      const inGlyph = ((u % 26) + 26) % 26 < 20;
      pixels[y * width + x] = inText && inLine && inGlyph ? 20 : 250;
    }
  }
  return { width, height, pixels };
}

describe('deskew', () => {
  it.each([
    [3, 900, 1200],
    [-3, 900, 1200],
    [2.4, 1400, 1800],
  ])('straightens a page turned by %s° to within 0.2° (%s × %s)', (degrees, w, h) => {
    const src = skewedText(w, h, degrees);
    const { image, angle } = deskewImage(src);
    expect(Math.abs(angle - degrees)).toBeLessThanOrEqual(0.2);
    // the result matches the upright page in its middle
    const upright = skewedText(w, h, 0);
    let differ = 0;
    let n = 0;
    for (let y = Math.floor(h * 0.2); y < h * 0.8; y += 1) {
      for (let x = Math.floor(w * 0.2); x < w * 0.8; x += 1) {
        n += 1;
        if (at(image, x, y) < 128 !== at(upright, x, y) < 128) differ += 1;
      }
    }
    expect(differ / n).toBeLessThan(0.05);
  });

  it.each([
    ['1°', skewedText(900, 1200, 1)],
    ['6°', skewedText(900, 1200, 6)],
    ['upright', skewedText(900, 1200, 0)],
    ['blank', page(900, 1200, [])],
    ['nearly blank (one dot)', page(900, 1200, [[450, 600, 450, 600]])],
  ])('leaves a page %s as it is', (_name, src) => {
    expect(findSkewAngle(src)).toBe(0);
    const { image, angle } = deskewImage(src);
    expect(angle).toBe(0);
    expect(image).toBe(src);
  });

  it('can be switched off', () => {
    expect(preparePage(skewedText(600, 800, 3), { deskew: false }).angle).toBe(0);
  });
});

describe('stretchContrast', () => {
  it('stretches a grey-on-grey scan to black on white', () => {
    // ink 110 over paper 170, about a fifth of the page
    const src = page(
      200,
      100,
      [
        [10, 10, 189, 29],
        [10, 60, 189, 69],
      ],
      110,
      170,
    );
    const out = stretchContrast(src);
    expect(at(out, 0, 0)).toBe(255);
    expect(at(out, 50, 20)).toBe(0);
    expect(at(out, 50, 65)).toBe(0);
  });

  it.each([
    ['a page with under 50 dark pixels', page(200, 100, [[10, 10, 16, 16]], 0, 200)],
    ['a page whose ink is close to its paper', page(200, 100, [[10, 10, 189, 29]], 135, 170)],
  ])('leaves %s', (_name, src) => {
    expect(stretchContrast(src)).toBe(src);
  });

  /**
   * A phone photo: a sheet (190, a little uneven) seen in perspective on a desk
   * that runs from dark to mid grey, with text strokes (95) on the sheet.
   */
  function photo(): { image: GrayImage; ink: Rect[]; paperAt: [number, number] } {
    const width = 600;
    const height = 800;
    const pixels = new Uint8Array(width * height);
    for (let y = 0; y < height; y += 1) {
      // the sheet narrows towards the top: a trapezoid
      const inset = Math.round(150 - (100 * y) / height);
      for (let x = 0; x < width; x += 1) {
        const onSheet = y >= 120 && y < 720 && x >= inset && x < width - inset;
        pixels[y * width + x] = onSheet ? 185 + ((x + y) % 11) : 30 + Math.round((100 * (x + y)) / (width + height));
      }
    }
    const ink: Rect[] = [];
    for (let line = 0; line < 12; line += 1) ink.push([200, 160 + line * 45, 400, 160 + line * 45 + 12]);
    for (const [x0, y0, x1, y1] of ink) for (let y = y0; y <= y1; y += 1) for (let x = x0; x <= x1; x += 3) pixels[y * width + x] = 95;
    return { image: { width, height, pixels }, ink, paperAt: [300, 150] };
  }

  it('measures a photo on a dark desk on the sheet, so its text keeps at least its contrast', () => {
    const { image, ink, paperAt } = photo();
    const contrast = (img: GrayImage) => at(img, ...paperAt) - at(img, ink[0][0], ink[0][1]);
    const out = stretchContrast(image);
    expect(contrast(out)).toBeGreaterThanOrEqual(contrast(image));
    // the sheet goes white and the strokes go dark
    expect(at(out, ...paperAt)).toBeGreaterThanOrEqual(240);
    expect(at(out, ink[0][0], ink[0][1])).toBeLessThanOrEqual(40);
  });

  it('maps the dark end to 0 and the paper to 255, values in between linearly', () => {
    const src = page(
      100,
      100,
      [
        [0, 0, 99, 9],
        [0, 10, 99, 14],
      ],
      100,
      220,
    );
    for (let x = 0; x < 100; x += 1) src.pixels[20 * 100 + x] = 160;
    const out = stretchContrast(src);
    expect(at(out, 5, 5)).toBe(0);
    expect(at(out, 5, 50)).toBe(255);
    expect(at(out, 5, 20)).toBe(Math.floor((60 * 255) / 120));
  });
});

describe('preparation by kind of paper', () => {
  // A 2 px rule under a row of glyph-like strokes, on paper of the given brightness.
  const strokes: Rect[] = [];
  for (let x = 60; x < 540; x += 40) strokes.push([x, 70, x + 2, 99], [x, 80, x + 20, 82]);
  const paper = (shade: (x: number) => number): GrayImage => {
    const img = page(600, 200, [[20, 100, 580, 101], ...strokes]);
    for (let y = 0; y < 200; y += 1) for (let x = 0; x < 600; x += 1) if (img.pixels[y * 600 + x] === 255) img.pixels[y * 600 + x] = shade(x);
    return img;
  };

  it.each([
    ['white paper', () => 255, true],
    ['grey paper', () => 185, true],
    // a sheet photographed under a lamp: its paper darkens from 250 to 110 across the frame
    ['paper lit from one side', (x: number) => Math.round(250 - (140 * x) / 599), false],
  ])('on %s the rules are erased only where the paper is lit evenly', (_name, shade, erased) => {
    const img = paper(shade);
    expect(paperUnevenness(img) > 30).toBe(!erased);
    const out = preparePage(img, { deskew: false }).image;
    expect(at(out, 300, 100) > 128).toBe(erased);
    expect(at(out, 301, 101) > 128).toBe(erased);
  });
});

describe('block noise of compressed grey paper', () => {
  // Strokes of small print over paper speckled as a heavily compressed JPEG
  // leaves it: every other pixel of every other row 32 levels darker.
  const strokes: Rect[] = [];
  for (let x = 60; x < 540; x += 24) strokes.push([x, 60, x + 1, 75], [x, 66, x + 10, 67]);
  const noisy = (shade: (x: number) => number): GrayImage => {
    const img = page(600, 200, strokes);
    for (let y = 0; y < 200; y += 1) {
      for (let x = 0; x < 600; x += 1) if (img.pixels[y * 600 + x] === 255) img.pixels[y * 600 + x] = shade(x) - (x % 2 === 0 && y % 2 === 0 ? 32 : 0);
    }
    return img;
  };
  /** Mean difference between neighbouring pixels of the paper below the print: the noise left. */
  const noise = (img: GrayImage): number => {
    let sum = 0;
    let n = 0;
    for (let y = 120; y < 190; y += 1) {
      for (let x = 20; x < 579; x += 1) {
        sum += Math.abs(at(img, x + 1, y) - at(img, x, y));
        n += 1;
      }
    }
    return sum / n;
  };

  it.each([
    ['grey paper', () => 185, true],
    ['white paper', () => 240, false],
    ['paper lit from one side', (x: number) => Math.round(240 - (140 * x) / 599), false],
  ])('%s: block noise smoothed before the stretch only on evenly lit grey paper', (_name, shade, smoothed) => {
    const img = noisy(shade);
    const out = preparePage(img, { deskew: false }).image;
    // The stretch alone keeps (or sharpens) the specks; smoothed first, the paper is flat.
    expect(noise(stretchContrast(img))).toBeGreaterThanOrEqual(8);
    if (smoothed) expect(noise(out)).toBeLessThan(2);
    else expect(noise(out)).toBeGreaterThanOrEqual(8);
    // The print stays ink either way.
    expect(at(out, 61, 70)).toBeLessThan(100);
  });
});
