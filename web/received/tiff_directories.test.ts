import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { OcrLimitError } from './ocr_limits';
import {
  BIGTIFF_MESSAGE,
  isTiff,
  readTiffDirectories,
  TIFF_DAMAGED_MESSAGE,
  TIFF_LOOP_MESSAGE,
  TIFF_NO_PAGE_MESSAGE,
  TIFF_UNREADABLE_MESSAGE,
} from './tiff_directories';

// ImageMagick, poppler and the PDF reader run as child work; a shared machine can make them slow.

let dir = '';
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'tiffdir-'));
});
afterAll(() => {
  rmSync(dir, { recursive: true, force: true });
});

/** A TIFF of `pages` small pages written by ImageMagick. */
function tiff(name: string, pages: number, extra: string[] = []): Uint8Array {
  const path = join(dir, name);
  const frames = Array.from({ length: pages }, (_, i) => ['-size', `${10 + i}x7`, 'xc:gray']).flat();
  execFileSync('convert', [...frames, ...extra, path]);
  return new Uint8Array(readFileSync(path));
}

describe('readTiffDirectories', () => {
  it.each([
    { name: 'little-endian', extra: ['-define', 'tiff:endian=lsb'], little: true },
    { name: 'big-endian', extra: ['-define', 'tiff:endian=msb'], little: false },
  ])('reads every page of a 5-page $name TIFF with its width tag', ({ name, extra, little }) => {
    const read = readTiffDirectories(tiff(`${name}.tif`, 5, extra));
    expect(read.littleEndian).toBe(little);
    expect(read.directories.map((d) => d.get(256)?.[0])).toEqual([10, 11, 12, 13, 14]);
    expect(read.directories[0].get(257)).toEqual([7]);
  });

  it('refuses a 30-page TIFF before any page is decoded', () => {
    expect(() => readTiffDirectories(tiff('thirty.tif', 30))).toThrow(OcrLimitError);
  });

  it('reads resolutions as rationals', () => {
    const read = readTiffDirectories(tiff('dpi.tif', 1, ['-units', 'PixelsPerInch', '-density', '300']));
    expect(read.directories[0].get(282)?.[0]).toBeCloseTo(300, 3);
  });

  function loopBack(bytes: Uint8Array): Uint8Array {
    // Point the last directory's next offset back at the first directory.
    const copy = bytes.slice();
    const data = new DataView(copy.buffer);
    const first = data.getUint32(4, true);
    let offset = first;
    for (;;) {
      const count = data.getUint16(offset, true);
      const next = data.getUint32(offset + 2 + count * 12, true);
      if (next === 0) {
        data.setUint32(offset + 2 + count * 12, first, true);
        return copy;
      }
      offset = next;
    }
  }

  it.each([
    { name: 'not a TIFF', bytes: () => new TextEncoder().encode('%PDF-1.7 nothing'), message: TIFF_UNREADABLE_MESSAGE },
    { name: 'BigTIFF', bytes: () => new Uint8Array([0x49, 0x49, 43, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), message: BIGTIFF_MESSAGE },
    { name: 'a looping chain', bytes: () => loopBack(tiff('loop.tif', 3, ['-define', 'tiff:endian=lsb'])), message: TIFF_LOOP_MESSAGE },
    { name: 'a directory beyond the end', bytes: () => new Uint8Array([0x49, 0x49, 42, 0, 0xff, 0xff, 0, 0]), message: TIFF_DAMAGED_MESSAGE },
    { name: 'a truncated file', bytes: () => tiff('cut.tif', 1, ['-define', 'tiff:endian=lsb']).slice(0, 40), message: TIFF_DAMAGED_MESSAGE },
    { name: 'no directory at all', bytes: () => new Uint8Array([0x4d, 0x4d, 0, 42, 0, 0, 0, 0]), message: TIFF_NO_PAGE_MESSAGE },
  ])('refuses $name', ({ bytes, message }) => {
    expect(() => readTiffDirectories(bytes())).toThrow(message);
  });

  it('tells TIFF from other bytes by its byte-order mark', () => {
    expect(isTiff(new Uint8Array([0x49, 0x49, 42, 0, 8, 0, 0, 0]))).toBe(true);
    expect(isTiff(new Uint8Array([0x4d, 0x4d, 0, 42, 0, 0, 0, 8]))).toBe(true);
    expect(isTiff(new Uint8Array([0x49, 0x49, 42, 0]))).toBe(false);
    expect(isTiff(new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0]))).toBe(false);
  });
});
