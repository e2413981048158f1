/**
 * Page preparation before recognition: ruled lines of forms are erased (the
 * recogniser reads a rule through a line of text as a string of dashes or
 * merges the rows), a skewed scan is straightened, and a faint or grey scan
 * is stretched to black on white. Pure functions on grey images.
 */
import type { GrayImage } from './gray_image';

// ---------------------------------------------------------------------------
// Histogram percentiles

function histogramOf(pixels: Uint8Array): Uint32Array {
  const hist = new Uint32Array(256);
  for (let i = 0; i < pixels.length; i += 1) hist[pixels[i]] += 1;
  return hist;
}

function valueAtRank(hist: Uint32Array, rank: number): number {
  let seen = 0;
  for (let v = 0; v < 256; v += 1) {
    seen += hist[v];
    if (rank < seen) return v;
  }
  return 255;
}

/** The grey value at rank (count − 1) × p, interpolated between the neighbouring ranks. */
export function histogramPercentile(hist: Uint32Array, p: number): number {
  let count = 0;
  for (let v = 0; v < 256; v += 1) count += hist[v];
  if (count === 0) return 0;
  const rank = (count - 1) * p;
  const low = Math.floor(rank);
  const a = valueAtRank(hist, low);
  if (rank === low) return a;
  const b = valueAtRank(hist, low + 1);
  return a + (b - a) * (rank - low);
}

// ---------------------------------------------------------------------------
// Ruled lines
//
// Rules are found on a half-size mask of the dark pixels (a block is dark when
// any of its four pixels is, so a one-pixel rule survives the reduction), and
// only then checked and erased at full size in the narrow bands where they lie.
// Finding them is most of the work; doing it on a quarter of the pixels keeps
// a 200 dpi page's preparation short.

/** Full-size pixels per side of one block of the search mask. */
const REDUCE = 2;
/** Length of a segment along a rule, at full size. */
const SEGMENT = 48;
/** Rows (of the search mask) within which candidates of neighbouring segments belong to one rule. */
const LINK_ROWS = 2;
/** Rows either side of a found rule row where its full-size rows are looked for. */
const BAND_ROWS = 2;
/** Rows either side of a full-size rule row that are checked for its thickness. */
const THICKNESS_SEARCH = 3;
const CANDIDATE_DENSITY = 0.6;
const LINE_DENSITY = 0.75;
const MAX_THICKNESS = 12;
const THICKNESS_SAMPLES = 9;

function find(parent: Int32Array, i: number): number {
  while (parent[i] !== i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

interface Component {
  /** Candidate rows of the search mask by segment index. */
  rows: Map<number, number[]>;
  first: number;
  last: number;
}

/**
 * A full-size image seen along one direction: `along` runs with the rules,
 * `across` over them. Horizontal rules are read with x along, vertical ones
 * with y along, on the same pixels.
 */
interface Oriented {
  pixels: Uint8Array;
  /** Pixels before any erasure of this pass: glyph cores are judged on them. */
  before: Uint8Array;
  alongLength: number;
  acrossLength: number;
  alongStride: number;
  acrossStride: number;
  threshold: number;
}

/** The search mask of `pixels` (width × height), one block per REDUCE × REDUCE pixels, transposed when `vertical`. */
function searchMask(
  pixels: Uint8Array,
  width: number,
  height: number,
  threshold: number,
  vertical: boolean,
): { mask: Uint8Array; width: number; height: number } {
  const w = Math.ceil(width / REDUCE);
  const h = Math.ceil(height / REDUCE);
  const mask = new Uint8Array(w * h);
  for (let y = 0; y < height; y += 1) {
    const row = y * width;
    const blocks = Math.floor(y / REDUCE) * w;
    for (let x = 0; x < width; x += 1) if (pixels[row + x] < threshold) mask[blocks + Math.floor(x / REDUCE)] = 1;
  }
  if (!vertical) return { mask, width: w, height: h };
  const turned = new Uint8Array(w * h);
  for (let y = 0; y < h; y += 1) for (let x = 0; x < w; x += 1) turned[x * h + y] = mask[y * w + x];
  return { mask: turned, width: h, height: w };
}

/** Components of dense rows on the search mask that span at least a quarter of the length. */
function ruleCandidates(mask: Uint8Array, width: number, height: number, segments: number): Component[] {
  const blockSegment = SEGMENT / REDUCE;
  const segStart = (s: number): number => s * blockSegment;
  const segEnd = (s: number): number => (s === segments - 1 ? width : (s + 1) * blockSegment);
  const parent = new Int32Array(height * segments).fill(-1);
  for (let y = 0; y < height; y += 1) {
    for (let s = 0; s < segments; s += 1) {
      const a = segStart(s);
      const b = segEnd(s);
      let n = 0;
      for (let x = a; x < b; x += 1) n += mask[y * width + x];
      if (n / (b - a) < CANDIDATE_DENSITY) continue;
      const id = y * segments + s;
      parent[id] = id;
      for (let dy = 0; dy <= LINK_ROWS; dy += 1) {
        const yy = y - dy;
        if (yy < 0) break;
        for (let ds = -1; ds <= 1; ds += 1) {
          if (dy === 0 && ds >= 0) continue;
          const ss = s + ds;
          if (ss < 0 || ss >= segments) continue;
          const other = yy * segments + ss;
          if (parent[other] < 0) continue;
          const ra = find(parent, id);
          const rb = find(parent, other);
          if (ra !== rb) parent[ra] = rb;
        }
      }
    }
  }
  const components = new Map<number, Component>();
  for (let id = 0; id < parent.length; id += 1) {
    if (parent[id] < 0) continue;
    const root = find(parent, id);
    const y = Math.floor(id / segments);
    const s = id % segments;
    let c = components.get(root);
    if (!c) {
      c = { rows: new Map(), first: s, last: s };
      components.set(root, c);
    }
    const list = c.rows.get(s);
    if (list) list.push(y);
    else c.rows.set(s, [y]);
    c.first = Math.min(c.first, s);
    c.last = Math.max(c.last, s);
  }
  const minSpan = Math.max(8, (width * REDUCE) / 4);
  return [...components.values()].filter((c) => (segEnd(c.last) - segStart(c.first)) * REDUCE >= minSpan);
}

/**
 * The rows of a component at each of its segments; a segment without
 * candidates takes the mean rows of its nearest neighbours, interpolated.
 */
function componentRows(c: Component): (s: number) => number[] {
  const mean = (s: number): number => {
    const rows = c.rows.get(s)!;
    return rows.reduce((a, b) => a + b, 0) / rows.length;
  };
  return (s: number): number[] => {
    const own = c.rows.get(s);
    if (own) return own;
    let before = s - 1;
    while (!c.rows.has(before)) before -= 1;
    let after = s + 1;
    while (!c.rows.has(after)) after += 1;
    const t = (s - before) / (after - before);
    return [Math.round(mean(before) + (mean(after) - mean(before)) * t)];
  };
}

function isDark(o: Oriented, along: number, across: number): boolean {
  return o.before[along * o.alongStride + across * o.acrossStride] < o.threshold;
}

/** The whole 5 × 5 square around the pixel is dark (never at the two outer rings): a glyph's or bar's core. */
function isSolid(o: Oriented, along: number, across: number): boolean {
  if (along < 2 || across < 2 || along >= o.alongLength - 2 || across >= o.acrossLength - 2) return false;
  for (let c = across - 2; c <= across + 2; c += 1) {
    for (let a = along - 2; a <= along + 2; a += 1) if (!isDark(o, a, c)) return false;
  }
  return true;
}

/** One segment of a rule at full size: its span along, its dense rows and their mean density. */
interface RuleSegment {
  start: number;
  end: number;
  rows: number[];
  density: number;
}

/**
 * The full-size rows of a segment near the search mask's rows `blockRows`:
 * those at least as dense as a rule candidate; the rows' middle when none is
 * (a break in the rule bridged by its neighbours).
 */
function fullSizeSegment(o: Oriented, start: number, end: number, blockRows: readonly number[]): RuleSegment {
  const low = Math.max(0, Math.min(...blockRows) * REDUCE - BAND_ROWS);
  const high = Math.min(o.acrossLength - 1, Math.max(...blockRows) * REDUCE + REDUCE - 1 + BAND_ROWS);
  const rows: number[] = [];
  let sum = 0;
  for (let c = low; c <= high; c += 1) {
    let n = 0;
    for (let a = start; a < end; a += 1) if (isDark(o, a, c)) n += 1;
    const d = n / (end - start);
    if (d < CANDIDATE_DENSITY) continue;
    rows.push(c);
    sum += d;
  }
  if (rows.length > 0) return { start, end, rows, density: sum / rows.length };
  const middle = blockRows.reduce((a, b) => a + b, 0) / blockRows.length;
  return { start, end, rows: [Math.min(o.acrossLength - 1, Math.round(middle * REDUCE + (REDUCE - 1) / 2))], density: 0 };
}

/** Median thickness of the dark run through the rule at up to nine of its segments. */
function medianThickness(o: Oriented, parts: readonly RuleSegment[]): number {
  const samples = Math.min(THICKNESS_SAMPLES, parts.length);
  const picked = new Set<number>();
  for (let i = 0; i < samples; i += 1) picked.add(samples === 1 ? 0 : Math.round((i * (parts.length - 1)) / (samples - 1)));
  const thickness: number[] = [];
  for (const i of picked) {
    const part = parts[i];
    const row = Math.round(part.rows.reduce((a, b) => a + b, 0) / part.rows.length);
    const along = Math.floor((part.start + part.end) / 2);
    let start = -1;
    for (let d = 0; d <= THICKNESS_SEARCH && start < 0; d += 1) {
      if (row - d >= 0 && isDark(o, along, row - d)) start = row - d;
      else if (row + d < o.acrossLength && isDark(o, along, row + d)) start = row + d;
    }
    if (start < 0) {
      thickness.push(0);
      continue;
    }
    let top = start;
    while (top > 0 && isDark(o, along, top - 1)) top -= 1;
    let bottom = start;
    while (bottom < o.acrossLength - 1 && isDark(o, along, bottom + 1)) bottom += 1;
    thickness.push(bottom - top + 1);
  }
  thickness.sort((a, b) => a - b);
  return thickness[Math.floor(thickness.length / 2)];
}

/** Whitens outward from a rule's end until three light pixels in a row, a solid pixel or the edge. */
function extendErasure(o: Oriented, across: number, from: number, step: number): void {
  let light = 0;
  for (let a = from; a >= 0 && a < o.alongLength; a += step) {
    if (isSolid(o, a, across)) return;
    const i = a * o.alongStride + across * o.acrossStride;
    if (o.pixels[i] >= o.threshold) {
      light += 1;
      if (light >= 3) return;
    } else {
      light = 0;
      o.pixels[i] = 255;
    }
  }
}

/** Erases the rules running along `o` in place: every pixel within a row of a rule row but glyph cores. */
function eraseRules(o: Oriented, mask: Uint8Array, maskWidth: number, maskHeight: number): void {
  const segments = Math.floor(o.alongLength / SEGMENT);
  if (segments < 2) return;
  for (const c of ruleCandidates(mask, maskWidth, maskHeight, segments)) {
    const rowAt = componentRows(c);
    const parts: RuleSegment[] = [];
    for (let s = c.first; s <= c.last; s += 1) {
      parts.push(fullSizeSegment(o, s * SEGMENT, s === segments - 1 ? o.alongLength : (s + 1) * SEGMENT, rowAt(s)));
    }
    const dense = parts.filter((p) => p.density > 0);
    if (dense.length === 0) continue;
    const mean = dense.reduce((n, p) => n + p.density * p.rows.length, 0) / dense.reduce((n, p) => n + p.rows.length, 0);
    if (mean < LINE_DENSITY) continue;
    if (medianThickness(o, parts) > MAX_THICKNESS) continue;
    parts.forEach((part, i) => {
      for (const r of part.rows) {
        for (let across = Math.max(0, r - 1); across <= Math.min(o.acrossLength - 1, r + 1); across += 1) {
          for (let a = part.start; a < part.end; a += 1) if (!isSolid(o, a, across)) o.pixels[a * o.alongStride + across * o.acrossStride] = 255;
          if (i === 0) extendErasure(o, across, part.start - 1, -1);
          if (i === parts.length - 1) extendErasure(o, across, part.end, 1);
        }
      }
    });
  }
}

/** The image with its long thin horizontal and vertical rules whitened; glyph strokes and thick bars' cores stay. */
export function removeRuledLines(image: GrayImage): GrayImage {
  const { width, height } = image;
  const p40 = histogramPercentile(histogramOf(image.pixels), 0.4);
  const threshold = Math.min(160, p40 - 70);
  const pixels = new Uint8Array(image.pixels);
  if (threshold <= 0) return { width, height, pixels };
  const horizontal = searchMask(pixels, width, height, threshold, false);
  eraseRules(
    { pixels, before: image.pixels, alongLength: width, acrossLength: height, alongStride: 1, acrossStride: width, threshold },
    horizontal.mask,
    horizontal.width,
    horizontal.height,
  );
  // The vertical rules are found on what the horizontal ones left, as a table's
  // crossings would otherwise count twice.
  const before = new Uint8Array(pixels);
  const vertical = searchMask(before, width, height, threshold, true);
  eraseRules(
    { pixels, before, alongLength: height, acrossLength: width, alongStride: width, acrossStride: 1, threshold },
    vertical.mask,
    vertical.width,
    vertical.height,
  );
  return { width, height, pixels };
}

// ---------------------------------------------------------------------------
// Deskew

/** Widest image the angle search looks at; the full image is only rotated once. */
const DESKEW_SEARCH_WIDTH = 900;

function reduceToWidth(image: GrayImage, target: number): GrayImage {
  return image.width <= target ? image : resizeToWidth(image, target);
}

/** The image scaled bilinearly to `width` pixels, its height in proportion. */
export function resizeToWidth(image: GrayImage, width: number): GrayImage {
  const height = Math.max(1, Math.round((image.height * width) / image.width));
  const pixels = new Uint8Array(width * height);
  const fx = image.width / width;
  const fy = image.height / height;
  for (let y = 0; y < height; y += 1) {
    const sy = Math.min(image.height - 1, Math.max(0, (y + 0.5) * fy - 0.5));
    const y0 = Math.floor(sy);
    const y1 = Math.min(image.height - 1, y0 + 1);
    const ty = sy - y0;
    for (let x = 0; x < width; x += 1) {
      const sx = Math.min(image.width - 1, Math.max(0, (x + 0.5) * fx - 0.5));
      const x0 = Math.floor(sx);
      const x1 = Math.min(image.width - 1, x0 + 1);
      const tx = sx - x0;
      const src = image.pixels;
      const top = src[y0 * image.width + x0] * (1 - tx) + src[y0 * image.width + x1] * tx;
      const bottom = src[y1 * image.width + x0] * (1 - tx) + src[y1 * image.width + x1] * tx;
      pixels[y * width + x] = Math.round(top * (1 - ty) + bottom * ty);
    }
  }
  return { width, height, pixels };
}

/** `skewScore` where every sampled point and its neighbours lie inside the image. */
function innerSkewScore(image: GrayImage, cos: number, sin: number, mx: number, my: number, xEnd: number, yEnd: number): number {
  const { width, pixels } = image;
  const cx = (image.width - 1) / 2;
  const cy = (image.height - 1) / 2;
  let sum = 0;
  let sumSq = 0;
  for (let y = my; y < yEnd; y += 1) {
    const dy = y - cy;
    let sx = cos * (mx - cx) - sin * dy + cx;
    let sy = sin * (mx - cx) + cos * dy + cy;
    let row = 0;
    for (let x = mx; x < xEnd; x += 1) {
      const x0 = Math.floor(sx);
      const y0 = Math.floor(sy);
      const tx = sx - x0;
      const ty = sy - y0;
      const at = y0 * width + x0;
      const top = (255 - pixels[at]) * (1 - tx) + (255 - pixels[at + 1]) * tx;
      const bottom = (255 - pixels[at + width]) * (1 - tx) + (255 - pixels[at + width + 1]) * tx;
      row += top * (1 - ty) + bottom * ty;
      sx += cos;
      sy += sin;
    }
    const m = row / (xEnd - mx);
    sum += m;
    sumSq += m * m;
  }
  const n = yEnd - my;
  const mean = sum / n;
  return sumSq / n - mean * mean;
}

/** Variance of the rows' mean darkness inside a 10 % margin, after rotating by `degrees`. */
function skewScore(image: GrayImage, degrees: number): number {
  const { width, height, pixels } = image;
  const a = (degrees * Math.PI) / 180;
  const cos = Math.cos(a);
  const sin = Math.sin(a);
  const cx = (image.width - 1) / 2;
  const cy = (image.height - 1) / 2;
  const mx = Math.floor(image.width * 0.1);
  const my = Math.floor(image.height * 0.1);
  const xEnd = image.width - mx;
  const yEnd = image.height - my;
  if (xEnd <= mx || yEnd <= my) return 0;
  // The rotation is affine: when the region's four corners map inside the image
  // (with room for the right and lower neighbour), every point between does, and
  // the bounds checks can go.
  const inside = (x: number, y: number): boolean => {
    const sx = cos * (x - cx) - sin * (y - cy) + cx;
    const sy = sin * (x - cx) + cos * (y - cy) + cy;
    return sx >= 0 && sy >= 0 && sx < width - 1 && sy < height - 1;
  };
  if (inside(mx, my) && inside(xEnd - 1, my) && inside(mx, yEnd - 1) && inside(xEnd - 1, yEnd - 1)) {
    return innerSkewScore(image, cos, sin, mx, my, xEnd, yEnd);
  }
  let sum = 0;
  let sumSq = 0;
  for (let y = my; y < yEnd; y += 1) {
    let row = 0;
    const dy = y - cy;
    for (let x = mx; x < xEnd; x += 1) {
      const dx = x - cx;
      const sx = cos * dx - sin * dy + cx;
      const sy = sin * dx + cos * dy + cy;
      const x0 = Math.floor(sx);
      const y0 = Math.floor(sy);
      const tx = sx - x0;
      const ty = sy - y0;
      // Darkness (255 − grey), bilinear, nothing outside the image.
      const d00 = x0 >= 0 && y0 >= 0 && x0 < width && y0 < height ? 255 - pixels[y0 * width + x0] : 0;
      const d10 = x0 + 1 >= 0 && y0 >= 0 && x0 + 1 < width && y0 < height ? 255 - pixels[y0 * width + x0 + 1] : 0;
      const d01 = x0 >= 0 && y0 + 1 >= 0 && x0 < width && y0 + 1 < height ? 255 - pixels[(y0 + 1) * width + x0] : 0;
      const d11 = x0 + 1 >= 0 && y0 + 1 >= 0 && x0 + 1 < width && y0 + 1 < height ? 255 - pixels[(y0 + 1) * width + x0 + 1] : 0;
      row += (d00 * (1 - tx) + d10 * tx) * (1 - ty) + (d01 * (1 - tx) + d11 * tx) * ty;
    }
    const m = row / (xEnd - mx);
    sum += m;
    sumSq += m * m;
  }
  const n = yEnd - my;
  const mean = sum / n;
  return sumSq / n - mean * mean;
}

/** The skew angle worth undoing (degrees), or 0. */
export function findSkewAngle(image: GrayImage): number {
  const small = reduceToWidth(image, DESKEW_SEARCH_WIDTH);
  let total = 0;
  for (let i = 0; i < small.pixels.length; i += 1) total += 255 - small.pixels[i];
  if (total / small.pixels.length < 1) return 0;
  // Coarse to fine: every half degree on a quarter of the search image, which
  // still shows the rows of text, then the best of those and its neighbours on
  // the search image itself. Angles in tenths of a degree, so steps add up exactly.
  const coarseImage = reduceToWidth(small, Math.max(1, Math.round(small.width / 4)));
  let coarse = 0;
  let coarseScore = skewScore(coarseImage, 0);
  for (let t = -60; t <= 60; t += 5) {
    if (t === 0) continue;
    const score = skewScore(coarseImage, t / 10);
    if (score > coarseScore) {
      coarse = t;
      coarseScore = score;
    }
  }
  const base = skewScore(small, 0);
  let best = 0;
  let bestScore = base;
  const tried = new Set<number>([0]);
  const tryAngle = (t: number): void => {
    if (t < -60 || t > 60 || tried.has(t)) return;
    tried.add(t);
    const score = skewScore(small, t / 10);
    if (score > bestScore) {
      best = t;
      bestScore = score;
    }
  };
  for (const t of [coarse, coarse - 5, coarse + 5]) tryAngle(t);
  const centre = best;
  for (let d = 1; d <= 4; d += 1) {
    tryAngle(centre - d);
    tryAngle(centre + d);
  }
  const size = Math.abs(best) / 10;
  if (size < 1.5 || size >= 5.95) return 0;
  if (base > 0 && bestScore < base * 1.15) return 0;
  return best / 10;
}

function cubic(x: number): number {
  const a = Math.abs(x);
  if (a <= 1) return 1.5 * a * a * a - 2.5 * a * a + 1;
  if (a < 2) return -0.5 * a * a * a + 2.5 * a * a - 4 * a + 2;
  return 0;
}

/** The image rotated by `degrees` about its centre, bicubic, white outside. */
function rotateImage(image: GrayImage, degrees: number): GrayImage {
  const { width, height, pixels: src } = image;
  const a = (degrees * Math.PI) / 180;
  const cos = Math.cos(a);
  const sin = Math.sin(a);
  const cx = (width - 1) / 2;
  const cy = (height - 1) / 2;
  const out = new Uint8Array(width * height);
  const wx = new Float64Array(4);
  const wy = new Float64Array(4);
  for (let y = 0; y < height; y += 1) {
    const dy = y - cy;
    for (let x = 0; x < width; x += 1) {
      const dx = x - cx;
      const sx = cos * dx - sin * dy + cx;
      const sy = sin * dx + cos * dy + cy;
      if (sx <= -2 || sy <= -2 || sx >= width + 1 || sy >= height + 1) {
        out[y * width + x] = 255;
        continue;
      }
      const ix = Math.floor(sx);
      const iy = Math.floor(sy);
      const fx = sx - ix;
      const fy = sy - iy;
      for (let k = 0; k < 4; k += 1) {
        wx[k] = cubic(fx - (k - 1));
        wy[k] = cubic(fy - (k - 1));
      }
      if (ix >= 1 && iy >= 1 && ix + 2 < width && iy + 2 < height) {
        // All sixteen neighbours inside: the same sum without the edge tests.
        let inner = 0;
        for (let j = 0; j < 4; j += 1) {
          const base = (iy + j - 1) * width + ix - 1;
          inner += wy[j] * (wx[0] * src[base] + wx[1] * src[base + 1] + wx[2] * src[base + 2] + wx[3] * src[base + 3]);
        }
        out[y * width + x] = inner <= 0 ? 0 : inner >= 255 ? 255 : Math.round(inner);
        continue;
      }
      let value = 0;
      for (let j = 0; j < 4; j += 1) {
        const yy = iy + j - 1;
        let row = 0;
        if (yy < 0 || yy >= height) row = 255;
        else {
          const base = yy * width;
          for (let k = 0; k < 4; k += 1) {
            const xx = ix + k - 1;
            row += wx[k] * (xx < 0 || xx >= width ? 255 : src[base + xx]);
          }
        }
        value += wy[j] * (yy < 0 || yy >= height ? 255 : row);
      }
      out[y * width + x] = value <= 0 ? 0 : value >= 255 ? 255 : Math.round(value);
    }
  }
  return { width, height, pixels: out };
}

/** The image straightened, with the angle it was turned by (0 when left alone). */
export function deskewImage(image: GrayImage): { image: GrayImage; angle: number } {
  const angle = findSkewAngle(image);
  return angle === 0 ? { image, angle: 0 } : { image: rotateImage(image, angle), angle };
}

// ---------------------------------------------------------------------------
// Contrast

/** The threshold between the two groups of a histogram that keeps their spread least (Otsu). */
function otsuThreshold(hist: Float64Array): number {
  let total = 0;
  let sum = 0;
  for (let v = 0; v < 256; v += 1) {
    total += hist[v];
    sum += v * hist[v];
  }
  let below = 0;
  let sumBelow = 0;
  let best = 0;
  let bestSpread = -1;
  for (let t = 0; t < 256; t += 1) {
    below += hist[t];
    sumBelow += t * hist[t];
    const above = total - below;
    if (below === 0 || above === 0) continue;
    const spread = below * above * (sumBelow / below - (sum - sumBelow) / above) ** 2;
    if (spread > bestSpread) {
      bestSpread = spread;
      best = t + 1;
    }
  }
  return best;
}

/** Share of the frame a dark border must cover before the paper alone is measured. */
const BORDER_SHARE = 0.2;
/** Blocks darker than the paper by less than this are not a border but grey paper. */
const BORDER_CONTRAST = 40;

/** The frame cut into square blocks, and which of them are the dark surround of the sheet. */
interface PaperBlocks {
  side: number;
  cols: number;
  rows: number;
  /** 1 for a block of the dark region around the sheet; null when the whole frame is paper. */
  border: Uint8Array | null;
}

/**
 * The blocks of the frame and the dark region around the paper (the desk
 * under a phone photo), found as the dark blocks connected to the frame's
 * edge. A page whose edge region is small or not much darker than the rest
 * has none, so a scan's dark header band or a grey sheet changes nothing.
 */
function paperBlocks(image: GrayImage): PaperBlocks {
  const { width, height, pixels } = image;
  const side = Math.max(4, Math.round(Math.min(width, height) / 64));
  const cols = Math.ceil(width / side);
  const rows = Math.ceil(height / side);
  if (cols < 3 || rows < 3) return { side, cols, rows, border: null };
  const sums = new Float64Array(cols * rows);
  const counts = new Uint32Array(cols * rows);
  for (let y = 0; y < height; y += 1) {
    const br = Math.floor(y / side) * cols;
    for (let x = 0; x < width; x += 1) {
      const b = br + Math.floor(x / side);
      sums[b] += pixels[y * width + x];
      counts[b] += 1;
    }
  }
  const means = new Float64Array(cols * rows);
  const meanHist = new Float64Array(256);
  for (let b = 0; b < means.length; b += 1) {
    means[b] = sums[b] / counts[b];
    meanHist[Math.round(means[b])] += 1;
  }
  const t = otsuThreshold(meanHist);
  let darkSum = 0;
  let darkN = 0;
  let lightSum = 0;
  let lightN = 0;
  for (const m of means) {
    if (m < t) {
      darkSum += m;
      darkN += 1;
    } else {
      lightSum += m;
      lightN += 1;
    }
  }
  if (darkN === 0 || lightN === 0 || lightSum / lightN - darkSum / darkN < BORDER_CONTRAST) return { side, cols, rows, border: null };
  // Dark blocks reached from the frame's edge through dark blocks.
  const border = new Uint8Array(cols * rows);
  const stack: number[] = [];
  const visit = (b: number): void => {
    if (!border[b] && means[b] < t) {
      border[b] = 1;
      stack.push(b);
    }
  };
  for (let c = 0; c < cols; c += 1) {
    visit(c);
    visit((rows - 1) * cols + c);
  }
  for (let r = 0; r < rows; r += 1) {
    visit(r * cols);
    visit(r * cols + cols - 1);
  }
  let covered = 0;
  while (stack.length > 0) {
    const b = stack.pop()!;
    covered += 1;
    const r = Math.floor(b / cols);
    const c = b % cols;
    if (r > 0) visit(b - cols);
    if (r < rows - 1) visit(b + cols);
    if (c > 0) visit(b - 1);
    if (c < cols - 1) visit(b + 1);
  }
  if (covered < BORDER_SHARE * cols * rows || covered === cols * rows) return { side, cols, rows, border: null };
  return { side, cols, rows, border };
}

/** The histogram of the paper: the frame without the dark region around the sheet. */
export function paperHistogram(image: GrayImage, blocks: PaperBlocks = paperBlocks(image)): Uint32Array {
  const { width, height, pixels } = image;
  const { side, cols, border } = blocks;
  if (!border) return histogramOf(pixels);
  const hist = new Uint32Array(256);
  for (let y = 0; y < height; y += 1) {
    const br = Math.floor(y / side) * cols;
    for (let x = 0; x < width; x += 1) if (!border[br + Math.floor(x / side)]) hist[pixels[y * width + x]] += 1;
  }
  return hist;
}

/**
 * How unevenly the paper is lit: the spread from the 10th to the 90th
 * percentile of the paper's brightness over the frame's blocks, a block's
 * brightness being its 90th percentile (the paper between the ink). A scan
 * or a fax, white or grey, spreads a few levels; a phone photo lit from one
 * side, dozens.
 */
export function paperUnevenness(image: GrayImage, blocks: PaperBlocks = paperBlocks(image)): number {
  const { width, height, pixels } = image;
  const { side, cols, rows, border } = blocks;
  // 64 levels per block are plenty for a brightness, and every other pixel of
  // every other row for a block of at least 4 × 4.
  const hist = new Uint32Array(cols * rows * 64);
  for (let y = 0; y < height; y += 2) {
    const br = Math.floor(y / side) * cols;
    for (let x = 0; x < width; x += 2) hist[(br + Math.floor(x / side)) * 64 + (pixels[y * width + x] >> 2)] += 1;
  }
  const levels = new Uint32Array(256);
  for (let b = 0; b < cols * rows; b += 1) {
    if (border?.[b]) continue;
    let count = 0;
    for (let v = 0; v < 64; v += 1) count += hist[b * 64 + v];
    let seen = 0;
    let v = 0;
    while (v < 63 && seen + hist[b * 64 + v] <= count * 0.9) seen += hist[b * 64 + v++];
    levels[v * 4 + 2] += 1;
  }
  return histogramPercentile(levels, 0.9) - histogramPercentile(levels, 0.1);
}

/**
 * A grey or faded scan stretched so its ink is black and its paper white; a
 * clean page stays. The levels are measured on the paper alone: on a photo of a
 * page on a dark desk, the desk would otherwise count as ink and the stretch
 * would whiten the text.
 */
export function stretchContrast(image: GrayImage, blocks: PaperBlocks = paperBlocks(image)): GrayImage {
  const hist = paperHistogram(image, blocks);
  const b = histogramPercentile(hist, 0.4);
  const darker = new Uint32Array(256);
  let count = 0;
  for (let v = 0; v < 256 && v < b - 40; v += 1) {
    darker[v] = hist[v];
    count += hist[v];
  }
  if (count < 50) return image;
  const d = histogramPercentile(darker, 0.2);
  if (b - d < 30) return image;
  const table = new Uint8Array(256);
  for (let v = 0; v < 256; v += 1) table[v] = Math.min(255, Math.max(0, Math.floor(((v - d) * 255) / (b - d))));
  const pixels = new Uint8Array(image.pixels.length);
  for (let i = 0; i < pixels.length; i += 1) pixels[i] = table[image.pixels[i]];
  return { width: image.width, height: image.height, pixels };
}

/**
 * A 3 × 3 binomial smoothing ([1 2 1] across, then down, edges repeated):
 * it takes out the checkered noise a heavily compressed JPEG leaves on grey
 * paper, which the recogniser reads into strokes of small print.
 */
export function smoothBlockNoise(image: GrayImage): GrayImage {
  const { width, height, pixels } = image;
  const across = new Uint16Array(pixels.length);
  for (let y = 0; y < height; y += 1) {
    const row = y * width;
    for (let x = 0; x < width; x += 1) {
      across[row + x] = pixels[row + Math.max(0, x - 1)] + 2 * pixels[row + x] + pixels[row + Math.min(width - 1, x + 1)];
    }
  }
  const out = new Uint8Array(pixels.length);
  for (let y = 0; y < height; y += 1) {
    const up = Math.max(0, y - 1) * width;
    const row = y * width;
    const down = Math.min(height - 1, y + 1) * width;
    for (let x = 0; x < width; x += 1) out[row + x] = (across[up + x] + 2 * across[row + x] + across[down + x] + 8) >> 4;
  }
  return { width, height, pixels: out };
}

/** The paper's brightness: the level below which two fifths of the paper's pixels lie (ink is far fewer). */
function paperLevel(image: GrayImage, blocks: PaperBlocks): number {
  return histogramPercentile(paperHistogram(image, blocks), 0.4);
}

// ---------------------------------------------------------------------------

export interface PreparedPage {
  image: GrayImage;
  /** Degrees the page was turned by, 0 when not. */
  angle: number;
}

/**
 * Paper whose brightness spreads by more levels than this over the sheet is
 * lit unevenly, as in a phone photo. Scans, faxes and grey paper spread by a
 * few levels; a sheet photographed under a lamp by dozens.
 */
const UNEVEN_PAPER = 30;

/**
 * Evenly lit paper darker than this is grey paper (recycled or tinted, or
 * scanned dark). White paper, scanned or faxed, lies far above it.
 */
const GREY_PAPER = 215;

/**
 * Rules erased (on evenly lit paper only), then straightened (unless
 * switched off), then smoothed (on evenly lit grey paper only), then
 * stretched. Rule removal tells ink from paper by one level for the whole
 * page: on a photo whose paper darkens towards a corner that level takes the
 * dim paper for ink, and the "rules" it finds there cut through lines of
 * text, which the recogniser reads well without the help. Grey paper arrives
 * as compressed JPEG whose block noise the stretch would sharpen into small
 * print; smoothed first, its small print reads better, while on white paper
 * and photos the smoothing gained nothing.
 */
export function preparePage(image: GrayImage, options: { deskew?: boolean } = {}): PreparedPage {
  const blocks = paperBlocks(image);
  const even = paperUnevenness(image, blocks) <= UNEVEN_PAPER;
  const grey = even && paperLevel(image, blocks) <= GREY_PAPER;
  const ruled = even ? removeRuledLines(image) : image;
  const { image: straight, angle } = options.deskew === false ? { image: ruled, angle: 0 } : deskewImage(ruled);
  return { image: stretchContrast(grey ? smoothBlockNoise(straight) : straight), angle };
}
