import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { OCR_LIMIT_MESSAGE, OcrLimitError } from './ocr_limits';
import { IMAGE_FORMAT_MESSAGE, IMAGE_TOO_SHORT_MESSAGE, JPEG_STRUCTURE_MESSAGE, rasterTarget, sniffImage, type ImageHeader } from './sniff_image';

// ImageMagick, poppler and the PDF reader run as child work; a shared machine can make them slow.

// Small images written by ImageMagick; their sizes and resolutions are read
// back with `identify`, an independent reader, and compared with the sniffer.
let dir = '';

function make(name: string, args: string[]): string {
  const path = join(dir, name);
  execFileSync('convert', [...args, path]);
  return path;
}

function identify(path: string): { width: number; height: number; dpi: number | null; orientation: string } {
  const out = execFileSync('identify', ['-format', '%w %h %x %U %[orientation]\n', path], { encoding: 'utf8' }).trim().split('\n')[0].split(' ');
  const [width, height, resolution, units, orientation] = out;
  const value = Number.parseFloat(resolution);
  const dpi = units === 'PixelsPerInch' ? value : units === 'PixelsPerCentimeter' ? value * 2.54 : null;
  return { width: Number(width), height: Number(height), dpi, orientation };
}

/** A JPEG with an Exif segment holding only the orientation tag, spliced after SOI. */
function withExifOrientation(jpeg: Uint8Array, orientation: number, little: boolean): Uint8Array {
  const tiff = new Uint8Array(26);
  const data = new DataView(tiff.buffer);
  tiff.set(little ? [0x49, 0x49] : [0x4d, 0x4d]);
  data.setUint16(2, 42, little);
  data.setUint32(4, 8, little);
  data.setUint16(8, 1, little);
  data.setUint16(10, 0x0112, little);
  data.setUint16(12, 3, little);
  data.setUint32(14, 1, little);
  data.setUint16(18, orientation, little);
  data.setUint32(22, 0, little);
  const body = new Uint8Array([...new TextEncoder().encode('Exif'), 0, 0, ...tiff]);
  const segment = new Uint8Array(4 + body.length);
  segment.set([0xff, 0xe1, (body.length + 2) >> 8, (body.length + 2) & 0xff]);
  segment.set(body, 4);
  return new Uint8Array([...jpeg.subarray(0, 2), ...segment, ...jpeg.subarray(2)]);
}

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'sniff-'));
});
afterAll(() => {
  rmSync(dir, { recursive: true, force: true });
});

describe('sniffImage against identify', () => {
  // `out` may carry an ImageMagick format prefix (BMP3:, BMP2:) for the older BMP headers.
  const cases: Array<{ name: string; out?: string; args: string[]; type: ImageHeader['type'] }> = [
    { name: 'plain.png', args: ['-size', '41x23', 'xc:white'], type: 'image/png' },
    { name: 'inch.png', args: ['-size', '40x30', 'xc:gray', '-units', 'PixelsPerInch', '-density', '300'], type: 'image/png' },
    { name: 'cm.png', args: ['-size', '7x90', 'xc:black', '-units', 'PixelsPerCentimeter', '-density', '80'], type: 'image/png' },
    { name: 'inch.jpg', args: ['-size', '50x20', 'xc:white', '-units', 'PixelsPerInch', '-density', '200'], type: 'image/jpeg' },
    { name: 'cm.jpg', args: ['-size', '21x35', 'xc:white', '-units', 'PixelsPerCentimeter', '-density', '118'], type: 'image/jpeg' },
    { name: 'progressive.jpg', args: ['-size', '64x48', 'gradient:', '-interlace', 'Plane'], type: 'image/jpeg' },
    { name: 'v5.bmp', args: ['-size', '33x17', 'xc:red', '-units', 'PixelsPerInch', '-density', '150'], type: 'image/bmp' },
    { name: 'v3.bmp', out: 'BMP3:', args: ['-size', '19x45', 'xc:blue'], type: 'image/bmp' },
    { name: 'os2.bmp', out: 'BMP2:', args: ['-size', '25x12', 'xc:green'], type: 'image/bmp' },
    { name: 'lossy.webp', args: ['-size', '31x21', 'gradient:'], type: 'image/webp' },
    { name: 'lossless.webp', args: ['-size', '301x77', 'xc:red', '-define', 'webp:lossless=true'], type: 'image/webp' },
    { name: 'alpha.webp', args: ['-size', '45x9', 'xc:none', '-define', 'webp:lossless=false'], type: 'image/webp' },
  ];

  it.each(cases)('$name', ({ name, out, args, type }) => {
    const path = join(dir, name);
    execFileSync('convert', [...args, `${out ?? ''}${path}`]);
    const header = sniffImage(new Uint8Array(readFileSync(path)));
    const expected = identify(path);
    expect(header.type).toBe(type);
    expect([header.width, header.height]).toEqual([expected.width, expected.height]);
    // Only files written with a density carry one; for the others identify reports its own default.
    if (args.includes('-density')) {
      expect([header.dpi, expected.dpi]).not.toContain(null);
      expect(header.dpi as number).toBeCloseTo(expected.dpi as number, 0);
    }
    expect(header.orientation).toBe(1);
  });

  const ORIENTATION_NAMES = ['', 'TopLeft', 'TopRight', 'BottomRight', 'BottomLeft', 'LeftTop', 'RightTop', 'RightBottom', 'LeftBottom'];
  it.each(
    [1, 2, 3, 4, 5, 6, 7, 8].flatMap((orientation) => [
      { orientation, little: true },
      { orientation, little: false },
    ]),
  )('JPEG Exif orientation $orientation (little-endian $little)', ({ orientation, little }) => {
    const plain = make(`o${orientation}${little}.jpg`, ['-size', '30x20', 'xc:white']);
    const path = join(dir, `exif${orientation}${little}.jpg`);
    const bytes = withExifOrientation(new Uint8Array(readFileSync(plain)), orientation, little);
    execFileSync('dd', [`of=${path}`, 'status=none'], { input: bytes });
    expect(identify(path).orientation).toBe(ORIENTATION_NAMES[orientation]);
    const header = sniffImage(bytes);
    expect(header).toMatchObject({ type: 'image/jpeg', width: 30, height: 20, orientation });
  });
});

describe('sniffImage refusals', () => {
  function png(width: number, height: number): Uint8Array {
    const bytes = new Uint8Array(33);
    bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    const data = new DataView(bytes.buffer);
    data.setUint32(16, width);
    data.setUint32(20, height);
    return bytes;
  }

  it.each([
    { name: 'fewer than 16 bytes', bytes: new Uint8Array(15), message: IMAGE_TOO_SHORT_MESSAGE },
    { name: 'a GIF', bytes: new TextEncoder().encode('GIF89a\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00'), message: IMAGE_FORMAT_MESSAGE },
    { name: 'JPEG with garbage between markers', bytes: new Uint8Array([0xff, 0xd8, 0x12, ...new Array(20).fill(0)]), message: JPEG_STRUCTURE_MESSAGE },
    { name: 'JPEG without a frame header', bytes: new Uint8Array([0xff, 0xd8, 0xff, 0xd9, ...new Array(20).fill(0)]), message: OCR_LIMIT_MESSAGE },
    { name: 'PNG declaring 20,000 × 20,000', bytes: png(20_000, 20_000), message: OCR_LIMIT_MESSAGE },
    { name: 'PNG of zero width', bytes: png(0, 10), message: OCR_LIMIT_MESSAGE },
  ])('$name', ({ bytes, message }) => {
    expect(() => sniffImage(bytes)).toThrow(message);
  });

  it('raises OcrLimitError by type, and admits a larger picture under a larger limit', () => {
    const big = (() => {
      const bytes = new Uint8Array(33);
      bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
      new DataView(bytes.buffer).setUint32(16, 5000);
      new DataView(bytes.buffer).setUint32(20, 5000);
      return bytes;
    })();
    expect(() => sniffImage(big)).toThrow(OcrLimitError);
    expect(sniffImage(big, 100_000_000)).toMatchObject({ width: 5000, height: 5000 });
  });

  it('a JPEG whose frame header is patched to 20,000 px high is refused from its header', () => {
    const path = make('tall.jpg', ['-size', '1x20', 'xc:white']);
    const bytes = new Uint8Array(readFileSync(path));
    let frame = 2;
    while (!(bytes[frame] === 0xff && bytes[frame + 1] === 0xc0)) frame += 1;
    new DataView(bytes.buffer, bytes.byteOffset).setUint16(frame + 5, 20_000);
    expect(sniffImage(bytes).height).toBe(20_000);
    expect(() => sniffImage(bytes, 19_999)).toThrow(OcrLimitError);
  });
});

describe('rasterTarget', () => {
  const header = (width: number, height: number, orientation = 1): ImageHeader => ({
    type: 'image/jpeg',
    width,
    height,
    dpi: null,
    orientation,
  });

  it.each([
    { name: '5,000² shrinks to 3,464²', h: header(5000, 5000), expected: { width: 3464, height: 3464 } },
    { name: 'small picture kept', h: header(640, 480), expected: { width: 640, height: 480 } },
    { name: 'phone photo turned a quarter (6) swaps sides', h: header(4000, 3000, 6), expected: { width: 3000, height: 4000 } },
    { name: 'orientation 8 swaps after shrinking', h: header(6000, 3000, 8), expected: { width: 2449, height: 4898 } },
    { name: 'orientation 3 keeps sides', h: header(6000, 3000, 3), expected: { width: 4898, height: 2449 } },
  ])('$name', ({ h, expected }) => {
    expect(rasterTarget(h)).toMatchObject(expected);
  });
});
