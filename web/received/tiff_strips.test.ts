import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync, inflateSync } from 'node:zlib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { OcrLimitError } from './ocr_limits';
import { readTiffDirectories, TIFF_DAMAGED_MESSAGE } from './tiff_directories';
import {
  decodeLzw,
  decodePackBits,
  inflateStrip,
  TIFF_DECODE_INCOMPLETE_MESSAGE,
  TIFF_DECODED_SIZE_MESSAGE,
  TIFF_LZW_MESSAGE,
  TIFF_PREDICTOR_MESSAGE,
  undoHorizontalPredictor,
} from './tiff_strips';

// ImageMagick, poppler and the PDF reader run as child work; a shared machine can make them slow.

let dir = '';
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'tiffstrip-'));
});
afterAll(() => {
  rmSync(dir, { recursive: true, force: true });
});

/** A one-strip grey TIFF by ImageMagick, its strip bytes, and the raw grey samples from `convert … gray:`. */
function strip(name: string, extra: string[]): { strip: Uint8Array; raw: Uint8Array; width: number } {
  const path = join(dir, name);
  const source = ['-size', '37x9', 'gradient:black-white', '-noise', '3', '-colorspace', 'Gray', '-depth', '8'];
  execFileSync('convert', [...source, ...extra, '-define', 'tiff:rows-per-strip=9', path]);
  const bytes = new Uint8Array(readFileSync(path));
  const page = readTiffDirectories(bytes).directories[0];
  const offset = page.get(273)?.[0] ?? 0;
  const count = page.get(279)?.[0] ?? 0;
  const raw = new Uint8Array(execFileSync('convert', [path, '-depth', '8', 'gray:-']));
  return { strip: bytes.subarray(offset, offset + count), raw, width: page.get(256)?.[0] ?? 0 };
}

describe('decodePackBits', () => {
  it('matches ImageMagick on a PackBits strip', () => {
    const { strip: packed, raw } = strip('rle.tif', ['-compress', 'RLE']);
    expect(decodePackBits(packed, raw.length)).toEqual(raw);
  });

  it.each([{ name: 'runs, literals and the no-op', source: [0xfe, 7, 128, 1, 4, 5, 0xff, 9], expected: [7, 7, 7, 4, 5, 9, 9] }])(
    '$name',
    ({ source, expected }) => {
      expect(Array.from(decodePackBits(new Uint8Array(source), expected.length))).toEqual(expected);
    },
  );

  it.each([
    { name: 'a run past the strip size', source: [0x81, 1], size: 10, message: TIFF_DECODED_SIZE_MESSAGE },
    { name: 'a literal past the strip size', source: [3, 1, 2, 3, 4], size: 2, message: TIFF_DECODED_SIZE_MESSAGE },
    { name: 'a literal cut short', source: [5, 1, 2], size: 6, message: TIFF_DAMAGED_MESSAGE },
    { name: 'a run without its byte', source: [0xfe], size: 3, message: TIFF_DAMAGED_MESSAGE },
    { name: 'data ending early', source: [0xfe, 7], size: 5, message: TIFF_DECODE_INCOMPLETE_MESSAGE },
  ])('refuses $name', ({ source, size, message }) => {
    expect(() => decodePackBits(new Uint8Array(source), size)).toThrow(message);
  });
});

describe('undoHorizontalPredictor', () => {
  it('matches ImageMagick on a Deflate strip with predictor 2 (inflated by zlib)', () => {
    const { strip: deflated, raw, width } = strip('pred.tif', ['-compress', 'Zip', '-define', 'tiff:predictor=2']);
    const data = new Uint8Array(inflateSync(deflated));
    expect(data).not.toEqual(raw);
    undoHorizontalPredictor(data, width, 1, 8);
    expect(data).toEqual(raw);
  });

  it('adds per sample, modulo 256, row by row', () => {
    const data = new Uint8Array([10, 20, 250, 10, 1, 1, 5, 5, 5, 5, 255, 2]);
    undoHorizontalPredictor(data, 2, 3, 8);
    expect(Array.from(data)).toEqual([10, 20, 250, 20, 21, 251, 5, 5, 5, 10, 4, 7]);
  });

  it('refuses anything but 8-bit samples', () => {
    expect(() => undoHorizontalPredictor(new Uint8Array(4), 4, 1, 1)).toThrow(TIFF_PREDICTOR_MESSAGE);
  });
});

describe('decodeLzw', () => {
  it('matches ImageMagick on an LZW strip', () => {
    const { strip: packed, raw, width } = strip('lzw.tif', ['-compress', 'LZW', '-define', 'tiff:predictor=1']);
    expect(decodeLzw(packed, raw.length)).toEqual(raw);
    // ImageMagick's default for LZW is predictor 2: decoding then undoing it gives the same samples.
    const differenced = strip('lzwpred.tif', ['-compress', 'LZW']);
    const data = decodeLzw(differenced.strip, raw.length);
    undoHorizontalPredictor(data, width, 1, 8);
    expect(data).toEqual(differenced.raw);
  });

  it('matches ImageMagick on a larger noisy strip that grows the code width to 12 bits and clears', () => {
    const path = join(dir, 'lzwbig.tif');
    execFileSync('convert', [
      '-size',
      '300x40',
      'xc:gray',
      '+noise',
      'Random',
      '-colorspace',
      'Gray',
      '-depth',
      '8',
      '-compress',
      'LZW',
      '-define',
      'tiff:predictor=1',
      '-define',
      'tiff:rows-per-strip=40',
      path,
    ]);
    const bytes = new Uint8Array(readFileSync(path));
    const page = readTiffDirectories(bytes).directories[0];
    const offset = page.get(273)?.[0] ?? 0;
    const raw = new Uint8Array(execFileSync('convert', [path, '-depth', '8', 'gray:-']));
    expect(decodeLzw(bytes.subarray(offset, offset + (page.get(279)?.[0] ?? 0)), raw.length)).toEqual(raw);
  });

  it.each([
    // 9-bit codes: clear (256), then code 300 which does not exist yet.
    { name: 'a code not yet defined', source: [0x80, 0x4b, 0x00, 0x00], size: 4, message: TIFF_LZW_MESSAGE },
    { name: 'output past the strip size', size: 1, source: [0x80, 0x10, 0x10, 0x10, 0x10], message: TIFF_DECODED_SIZE_MESSAGE },
    { name: 'data ending early', source: [0x80, 0x10], size: 5, message: TIFF_DECODE_INCOMPLETE_MESSAGE },
  ])('refuses $name', ({ source, size, message }) => {
    expect(() => decodeLzw(new Uint8Array(source), size)).toThrow(message);
  });
});

describe('inflateStrip', () => {
  it('inflates an ImageMagick Deflate strip to the same bytes as zlib', async () => {
    const { strip: deflated } = strip('zip.tif', ['-compress', 'Zip']);
    const expected = new Uint8Array(inflateSync(deflated));
    expect(await inflateStrip(deflated, expected.length)).toEqual(expected);
  });

  it('stops a strip that inflates past its size (a 64 MiB bomb for a 1,000-byte strip)', async () => {
    const bomb = new Uint8Array(deflateSync(new Uint8Array(64 * 1024 * 1024)));
    await expect(inflateStrip(bomb, 1000)).rejects.toBeInstanceOf(OcrLimitError);
  });

  it('refuses a strip that inflates short, and broken data', async () => {
    const short = new Uint8Array(deflateSync(new Uint8Array(10)));
    await expect(inflateStrip(short, 11)).rejects.toThrow(TIFF_DECODED_SIZE_MESSAGE);
    await expect(inflateStrip(new Uint8Array([1, 2, 3, 4]), 4)).rejects.toThrow();
  });
});
