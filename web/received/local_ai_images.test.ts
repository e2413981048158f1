import { describe, expect, it } from 'vitest';
import { shrinkGray, vlmJpegSize } from './local_ai_images';

const gray = (width: number, height: number, pixels: number[]) => ({ width, height, pixels: Uint8Array.from(pixels) });

describe('the image sent to the local model', () => {
  it.each([
    [3000, 2000, 1280, 853],
    [800, 600, 800, 600],
    [1, 5000, 1, 1280],
    [1281, 1281, 1280, 1280],
    [2560, 1, 1280, 1],
  ])('%i × %i is sent at %i × %i', (w, h, tw, th) => {
    expect(vlmJpegSize(w, h)).toEqual({ width: tw, height: th });
  });

  it('averages the source pixels under each target pixel', () => {
    expect(Array.from(shrinkGray(gray(4, 2, [0, 100, 200, 50, 100, 0, 50, 250]), 2, 1).pixels)).toEqual([50, 138]);
    // 3 → 2: the target pixels cover one and two source columns and rows.
    expect(Array.from(shrinkGray(gray(3, 3, [10, 20, 30, 40, 50, 60, 70, 80, 90]), 2, 2).pixels)).toEqual([10, 25, 55, 70]);
  });

  it('keeps an image that needs no shrinking as it is', () => {
    const image = gray(2, 2, [1, 2, 3, 4]);
    expect(shrinkGray(image, 2, 2)).toBe(image);
  });
});
