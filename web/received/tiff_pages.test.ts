import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { GrayImage } from './gray_image';
import { OcrLimitError } from './ocr_limits';
import { TIFF_LOOP_MESSAGE } from './tiff_directories';
import {
  CCITT_UNCOMPRESSED_MESSAGE,
  decodeTiffPages,
  TIFF_COMPRESSION_MESSAGE,
  TIFF_JPEG_SIZE_MESSAGE,
  TIFF_JPEG_TABLES_MESSAGE,
  TIFF_PALETTE_MESSAGE,
  TIFF_PIXEL_COUNT_MESSAGE,
  TIFF_PIXEL_FORMAT_MESSAGE,
  TIFF_STRIP_MESSAGE,
  TIFF_STRUCTURE_MESSAGE,
  type TiffPage,
  type TiffPageOptions,
} from './tiff_pages';

// ImageMagick, poppler and the PDF reader run as child work; a shared machine can make them slow.

let dir = '';
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'tiffpages-'));
});
afterAll(() => {
  rmSync(dir, { recursive: true, force: true });
});

function parsePgm(bytes: Buffer): GrayImage {
  // P5 header: magic, width, height, maxval, each separated by white space.
  const fields: string[] = [];
  let at = 0;
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(bytes[at]))) at += 1;
    let field = '';
    while (!/\s/.test(String.fromCharCode(bytes[at]))) field += String.fromCharCode(bytes[at++]);
    fields.push(field);
  }
  at += 1;
  const width = Number(fields[1]);
  const height = Number(fields[2]);
  return { width, height, pixels: new Uint8Array(bytes.subarray(at, at + width * height)) };
}

/** Independent decoders for the parts that need a browser: ImageMagick for JPEG, poppler for the CCITT PDF. */
const nodeDecoders: TiffPageOptions = {
  decodeJpeg: async (bytes) => {
    const path = join(dir, `strip-${Math.random()}.jpg`);
    writeFileSync(path, bytes);
    return parsePgm(execFileSync('convert', [path, '-grayscale', 'Rec601Luma', '-depth', '8', 'pgm:-']));
  },
  rasterizePdf: async (pdf) => {
    const path = join(dir, `ccitt-${Math.random()}`);
    writeFileSync(`${path}.pdf`, pdf);
    execFileSync('pdftocairo', ['-r', '150', '-gray', '-png', '-singlefile', `${path}.pdf`, path]);
    return parsePgm(execFileSync('convert', [`${path}.png`, '-depth', '8', 'pgm:-']));
  },
};

function magick(name: string, args: string[]): Uint8Array {
  const path = join(dir, name);
  execFileSync('convert', [...args, path]);
  return new Uint8Array(readFileSync(path));
}

/** What ImageMagick shows for the file: turned upright, flattened on white, Rec.601 grey. */
function reference(name: string, page = 0): GrayImage {
  const path = `${join(dir, name)}[${page}]`;
  return parsePgm(
    execFileSync('convert', [
      path,
      '-auto-orient',
      '-background',
      'white',
      '-alpha',
      'remove',
      '-alpha',
      'off',
      '-grayscale',
      'Rec601Luma',
      '-depth',
      '8',
      'pgm:-',
    ]),
  );
}

async function pages(bytes: Uint8Array, options: TiffPageOptions = nodeDecoders): Promise<TiffPage[]> {
  const out: TiffPage[] = [];
  for await (const page of decodeTiffPages(bytes, undefined, options)) out.push(page);
  return out;
}

function maxDifference(a: GrayImage, b: GrayImage): number {
  expect([a.width, a.height]).toEqual([b.width, b.height]);
  let worst = 0;
  for (let i = 0; i < a.pixels.length; i += 1) worst = Math.max(worst, Math.abs(a.pixels[i] - b.pixels[i]));
  return worst;
}

const GREY = ['-size', '45x23', 'gradient:black-white', '-fill', 'black', '-draw', 'rectangle 6,4 14,9', '-alpha', 'off', '-colorspace', 'Gray', '-depth', '8'];
const COLOUR = ['-size', '45x23', 'gradient:red-blue', '-fill', 'yellow', '-draw', 'rectangle 6,4 14,9', '-alpha', 'off', '-depth', '8'];
const BILEVEL = [...GREY, '-threshold', '50%', '-type', 'bilevel'];
const STRIPS = ['-define', 'tiff:rows-per-strip=7'];

describe('decodeTiffPages against ImageMagick', () => {
  it.each([
    { name: 'uncompressed grey', args: [...GREY, ...STRIPS, '-compress', 'None'] },
    { name: 'PackBits', args: [...GREY, ...STRIPS, '-compress', 'RLE'] },
    { name: 'LZW', args: [...GREY, ...STRIPS, '-compress', 'LZW'] },
    { name: 'LZW with predictor 2', args: [...COLOUR, ...STRIPS, '-compress', 'LZW', '-define', 'tiff:predictor=2'] },
    { name: 'Deflate', args: [...COLOUR, ...STRIPS, '-compress', 'Zip'] },
    { name: 'Deflate with predictor 2', args: [...GREY, ...STRIPS, '-compress', 'Zip', '-define', 'tiff:predictor=2'] },
    { name: 'JPEG grey strips', args: [...GREY, '-define', 'tiff:rows-per-strip=8', '-compress', 'JPEG'] },
    { name: 'JPEG RGB', args: [...COLOUR, '-define', 'tiff:rows-per-strip=8', '-compress', 'JPEG', '-define', 'tiff:photometric=rgb'] },
    { name: '1-bit uncompressed', args: [...BILEVEL, ...STRIPS, '-compress', 'None'] },
    { name: '1-bit min-is-black', args: [...BILEVEL, '-compress', 'None', '-define', 'tiff:photometric=min-is-black'] },
    { name: 'CCITT group 4', args: [...BILEVEL, ...STRIPS, '-compress', 'Group4'] },
    { name: 'CCITT group 3', args: [...BILEVEL, ...STRIPS, '-compress', 'Fax'] },
    { name: 'CCITT group 4 min-is-black', args: [...BILEVEL, '-compress', 'Group4', '-define', 'tiff:photometric=min-is-black'] },
    { name: 'palette', args: [...COLOUR, '-colors', '64', '-type', 'Palette', '-compress', 'None'] },
    { name: '1-bit palette', args: [...COLOUR, '-colors', '2', '-type', 'Palette', '-compress', 'None'] },
    { name: 'min-is-white grey', args: [...GREY, '-compress', 'None', '-define', 'tiff:photometric=min-is-white'] },
    { name: 'RGB', args: [...COLOUR, '-compress', 'None'] },
    {
      name: 'RGBA, unassociated alpha',
      args: ['-size', '45x23', 'gradient:rgba(255,0,0,0.1)-rgba(0,0,255,1)', '-depth', '8', '-compress', 'None', '-define', 'tiff:alpha=unassociated'],
    },
    {
      name: 'RGBA, associated alpha',
      args: ['-size', '45x23', 'gradient:rgba(255,0,0,0.1)-rgba(0,0,255,1)', '-depth', '8', '-compress', 'None', '-define', 'tiff:alpha=associated'],
    },
  ])('$name equals convert … pgm: within 1', async ({ name, args }) => {
    const file = `${name.replace(/[^a-z0-9]+/gi, '-')}.tif`;
    const bytes = magick(file, args);
    const [page] = await pages(bytes);
    expect(maxDifference(page.image, reference(file))).toBeLessThanOrEqual(1);
  });

  it.each(['TopRight', 'BottomRight', 'BottomLeft', 'LeftTop', 'RightTop', 'RightBottom', 'LeftBottom'])('orientation %s is turned upright', async (orient) => {
    const file = `orient-${orient}.tif`;
    const bytes = magick(file, [...GREY, '-compress', 'None', '-orient', orient]);
    const [page] = await pages(bytes);
    expect(maxDifference(page.image, reference(file))).toBe(0);
  });

  it('yields at most the pages asked, saying more follow, with each page its own picture and dpi', async () => {
    const frames = [1, 2, 3, 4, 5].flatMap((i) => ['(', '-size', `${20 + i}x9`, 'xc:gray', '-depth', '8', '-set', 'density', `${100 * i}`, ')']);
    const bytes = magick('five.tif', [...frames, '-units', 'PixelsPerInch', '-compress', 'None']);
    const read = await pages(bytes, { ...nodeDecoders, maxPages: 3 });
    expect(read.map((p) => [p.page, p.image.width, p.sourceDpi, p.hasMore])).toEqual([
      [1, 21, 100, true],
      [2, 22, 200, true],
      [3, 23, 300, true],
    ]);
    expect((await pages(bytes)).map((p) => p.hasMore)).toEqual([true, true, true, true, false]);
  });

  it('gives dpi for centimetres and none without a unit', async () => {
    const cm = magick('cm.tif', ['-size', '4x4', 'xc:white', '-depth', '8', '-units', 'PixelsPerCentimeter', '-density', '100', '-compress', 'None']);
    expect((await pages(cm))[0].sourceDpi).toBeCloseTo(254, 5);
    const none = magick('nounit.tif', ['-size', '4x4', 'xc:white', '-depth', '8', '-units', 'Undefined', '-density', '100', '-compress', 'None']);
    expect((await pages(none))[0].sourceDpi).toBeUndefined();
  });
});

// ---------------------------------------------------------------------------
// Hand-made and patched files for the refusals.

interface Tag {
  tag: number;
  type: 3 | 4 | 7;
  values: number[];
}

/** A little-endian one-page TIFF from tags and strips (offsets and counts filled in). */
function writeTiff(tags: Tag[], strips: Uint8Array[]): Uint8Array {
  const all: Tag[] = [...tags, { tag: 273, type: 4, values: strips.map(() => 0) }, { tag: 279, type: 4, values: strips.map((s) => s.length) }];
  all.sort((a, b) => a.tag - b.tag);
  const size = (t: Tag): number => t.values.length * (t.type === 3 ? 2 : t.type === 4 ? 4 : 1);
  const ifdAt = 8;
  let extra = ifdAt + 2 + all.length * 12 + 4;
  const outside = new Map<Tag, number>();
  for (const t of all) {
    if (size(t) > 4) {
      outside.set(t, extra);
      extra += size(t);
    }
  }
  let stripAt = extra;
  const offsets = all.find((t) => t.tag === 273)!;
  offsets.values = strips.map((s) => {
    const at = stripAt;
    stripAt += s.length;
    return at;
  });
  const out = new Uint8Array(stripAt);
  const view = new DataView(out.buffer);
  out.set([0x49, 0x49]);
  view.setUint16(2, 42, true);
  view.setUint32(4, ifdAt, true);
  view.setUint16(ifdAt, all.length, true);
  const put = (at: number, t: Tag): void => {
    t.values.forEach((v, i) => {
      if (t.type === 3) view.setUint16(at + i * 2, v, true);
      else if (t.type === 4) view.setUint32(at + i * 4, v, true);
      else out[at + i] = v;
    });
  };
  all.forEach((t, i) => {
    const entry = ifdAt + 2 + i * 12;
    view.setUint16(entry, t.tag, true);
    view.setUint16(entry + 2, t.type, true);
    view.setUint32(entry + 4, t.values.length, true);
    const at = outside.get(t);
    if (at === undefined) put(entry + 8, t);
    else {
      view.setUint32(entry + 8, at, true);
      put(at, t);
    }
  });
  let at = extra;
  for (const s of strips) {
    out.set(s, at);
    at += s.length;
  }
  return out;
}

const short = (tag: number, ...values: number[]): Tag => ({ tag, type: 3, values });
const long = (tag: number, ...values: number[]): Tag => ({ tag, type: 4, values });
const grey = (width: number, height: number, more: Tag[] = []): Tag[] => [
  long(256, width),
  long(257, height),
  short(258, 8),
  short(262, 1),
  short(277, 1),
  ...more,
];

async function failure(bytes: Uint8Array, options: TiffPageOptions = nodeDecoders): Promise<unknown> {
  try {
    await pages(bytes, options);
  } catch (error) {
    return error;
  }
  return null;
}

describe('decodeTiffPages refusals', () => {
  it.each([
    { name: 'tiles', tags: grey(4, 2, [short(322, 16)]), message: TIFF_PIXEL_FORMAT_MESSAGE },
    { name: 'separate planes', tags: grey(4, 2, [short(284, 2)]), message: TIFF_PIXEL_FORMAT_MESSAGE },
    { name: 'reversed fill order', tags: grey(4, 2, [short(266, 2)]), message: TIFF_PIXEL_FORMAT_MESSAGE },
    { name: '16-bit samples', tags: [long(256, 4), long(257, 1), short(258, 16)], message: TIFF_PIXEL_FORMAT_MESSAGE },
    { name: 'unequal bits', tags: [long(256, 4), long(257, 2), short(258, 8, 8, 4), short(277, 3), short(262, 2)], message: TIFF_PIXEL_FORMAT_MESSAGE },
    { name: 'two samples', tags: [long(256, 4), long(257, 2), short(258, 8, 8), short(277, 2)], message: TIFF_PIXEL_FORMAT_MESSAGE },
    { name: 'CMYK', tags: grey(4, 2, [short(262, 5)]), message: TIFF_PIXEL_FORMAT_MESSAGE },
    { name: 'predictor 3', tags: grey(4, 2, [short(317, 3)]), message: TIFF_PIXEL_FORMAT_MESSAGE },
    { name: 'zero rows per strip', tags: grey(4, 2, [long(278, 0)]), message: TIFF_STRUCTURE_MESSAGE },
    { name: 'orientation 9', tags: grey(4, 2, [short(274, 9)]), message: TIFF_STRUCTURE_MESSAGE },
    {
      name: '1-bit with three samples',
      tags: [long(256, 4), long(257, 2), short(258, 1, 1, 1), short(277, 3), short(262, 2)],
      message: TIFF_STRUCTURE_MESSAGE,
    },
    { name: 'two strips for one', tags: grey(4, 2), strips: 2, message: TIFF_STRIP_MESSAGE },
    { name: 'a strip short by a byte', tags: grey(4, 2), strip: new Uint8Array(7), message: TIFF_PIXEL_COUNT_MESSAGE },
    { name: 'an unknown compression', tags: grey(4, 2, [short(259, 34712)]), message: TIFF_COMPRESSION_MESSAGE },
    {
      name: 'a palette of the wrong size',
      tags: [long(256, 4), long(257, 2), short(258, 8), short(262, 3), short(320, 1, 2, 3)],
      message: TIFF_PALETTE_MESSAGE,
    },
    {
      name: 'JPEG tables not ending FF D9',
      tags: grey(4, 2, [short(259, 7), { tag: 347, type: 7, values: [0xff, 0xd8, 0, 0] }]),
      message: TIFF_JPEG_TABLES_MESSAGE,
    },
  ])('refuses $name', async ({ tags, strips, strip, message }) => {
    const data = strip ?? new Uint8Array(8);
    const error = await failure(
      writeTiff(
        tags,
        Array.from({ length: strips ?? 1 }, () => data),
      ),
    );
    expect((error as Error).message).toBe(message);
  });

  it('refuses a page over the pixel limit before reading strips', async () => {
    expect(await failure(writeTiff(grey(4000, 3001), [new Uint8Array(1)]))).toBeInstanceOf(OcrLimitError);
  });

  it('refuses CCITT with the uncompressed mode before building any PDF', async () => {
    const rasterizePdf = vi.fn();
    const tags = [long(256, 8), long(257, 1), short(258, 1), short(259, 3), short(262, 0), long(292, 2)];
    const error = await failure(writeTiff(tags, [new Uint8Array(4)]), { rasterizePdf });
    expect((error as Error).message).toBe(CCITT_UNCOMPRESSED_MESSAGE);
    expect(rasterizePdf).not.toHaveBeenCalled();
  });

  it('refuses a JPEG strip declaring 30,000² from its header, never decoding it', async () => {
    const bytes = magick('jpeg-bomb.tif', [...GREY, '-compress', 'JPEG']);
    // Patch the frame header of the strip to 30,000 × 30,000.
    const text = Buffer.from(bytes);
    let patched = 0;
    for (let at = 0; at + 9 < text.length; at += 1) {
      if (text[at] === 0xff && text[at + 1] === 0xc0 && text.readUInt16BE(at + 5) === 23 && text.readUInt16BE(at + 7) === 45) {
        text.writeUInt16BE(30_000, at + 5);
        text.writeUInt16BE(30_000, at + 7);
        patched += 1;
      }
    }
    expect(patched).toBe(1);
    const decodeJpeg = vi.fn();
    expect(await failure(new Uint8Array(text), { decodeJpeg })).toBeInstanceOf(OcrLimitError);
    expect(decodeJpeg).not.toHaveBeenCalled();
  });

  it('refuses a JPEG strip whose frame is not the strip size', async () => {
    const jpeg = new Uint8Array(execFileSync('convert', ['-size', '5x3', 'xc:gray', 'jpg:-']));
    const error = await failure(writeTiff(grey(4, 2, [short(259, 7)]), [jpeg]));
    expect((error as Error).message).toBe(TIFF_JPEG_SIZE_MESSAGE);
  });

  it('stops a Deflate strip that inflates far past its page', async () => {
    const bomb = deflateSync(Buffer.alloc(64 * 1024 * 1024));
    expect(await failure(writeTiff(grey(100, 10, [short(259, 8)]), [bomb]))).toBeInstanceOf(OcrLimitError);
  });

  it('refuses a 30-page TIFF and a looping chain before decoding a page', async () => {
    const decodeJpeg = vi.fn();
    const frames = Array.from({ length: 30 }, () => ['-size', '3x3', 'xc:white']).flat();
    expect(await failure(magick('thirty.tif', [...frames, '-compress', 'JPEG']), { decodeJpeg })).toBeInstanceOf(OcrLimitError);
    expect(decodeJpeg).not.toHaveBeenCalled();
    const two = Buffer.from(magick('two.tif', ['-size', '3x3', 'xc:white', '-size', '3x3', 'xc:black', '-compress', 'None']));
    // Point the second directory's next offset back at the first.
    const firstIfd = two.readUInt32LE(4);
    const secondIfd = two.readUInt32LE(firstIfd + 2 + two.readUInt16LE(firstIfd) * 12);
    two.writeUInt32LE(firstIfd, secondIfd + 2 + two.readUInt16LE(secondIfd) * 12);
    expect(((await failure(new Uint8Array(two))) as Error).message).toBe(TIFF_LOOP_MESSAGE);
  });
});
