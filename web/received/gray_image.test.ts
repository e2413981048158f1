import { afterEach, describe, expect, it, vi } from 'vitest';
import { grayImage, IMAGE_SIZE_MESSAGE, PIXEL_COUNT_MESSAGE, READ_ABORTED_MESSAGE, rgbaToGray, withTimeout } from './gray_image';
import { OcrLimitError } from './ocr_limits';

describe('rgbaToGray', () => {
  it.each([
    { name: 'opaque white stays 255', rgba: [255, 255, 255, 255], grey: 255 },
    { name: 'opaque black', rgba: [0, 0, 0, 255], grey: 0 },
    { name: 'pure red weighs 0.299', rgba: [255, 0, 0, 255], grey: 76 },
    { name: 'pure green weighs 0.587', rgba: [0, 255, 0, 255], grey: 149 },
    { name: 'pure blue weighs 0.114', rgba: [0, 0, 255, 255], grey: 29 },
    { name: 'transparent black is white paper', rgba: [0, 0, 0, 0], grey: 255 },
    { name: 'half-transparent black over white', rgba: [0, 0, 0, 128], grey: 127 },
    { name: 'an even grey keeps its value', rgba: [128, 128, 128, 255], grey: 128 },
  ])('$name', ({ rgba, grey }) => {
    expect(rgbaToGray(new Uint8ClampedArray(rgba), 1, 1).pixels[0]).toBe(grey);
  });

  it('keeps pixel order, rows top to bottom', () => {
    const rgba = new Uint8ClampedArray([0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 0]);
    expect(Array.from(rgbaToGray(rgba, 2, 2).pixels)).toEqual([0, 255, 76, 255]);
  });

  it('refuses a pixel array of the wrong length and impossible sides', () => {
    expect(() => rgbaToGray(new Uint8ClampedArray(12), 2, 2)).toThrow(PIXEL_COUNT_MESSAGE);
    expect(() => rgbaToGray(new Uint8ClampedArray(0), 0, 0)).toThrow(IMAGE_SIZE_MESSAGE);
  });
});

describe('grayImage', () => {
  it.each([
    [2, 2, 4, null],
    [2, 2, 3, IMAGE_SIZE_MESSAGE],
    [0, 1, 0, IMAGE_SIZE_MESSAGE],
    [1.5, 2, 3, IMAGE_SIZE_MESSAGE],
  ])('%s × %s with %s bytes', (width, height, length, message) => {
    const make = () => grayImage(width, height, new Uint8Array(length));
    if (message) expect(make).toThrow(message);
    else expect(make().pixels).toHaveLength(length);
  });
});

describe('withTimeout', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('settles with the promise when it comes first, without cancelling', async () => {
    const onCancel = vi.fn();
    await expect(withTimeout(Promise.resolve(7), 1000, undefined, onCancel)).resolves.toBe(7);
    await expect(withTimeout(Promise.reject(new Error('壊れた')), 1000, undefined, onCancel)).rejects.toThrow('壊れた');
    expect(onCancel).not.toHaveBeenCalled();
  });

  it('fails with OcrLimitError and cancels when time runs out; a late answer is ignored', async () => {
    vi.useFakeTimers();
    const onCancel = vi.fn();
    let answer: (value: number) => void = () => {};
    const result = withTimeout(
      new Promise<number>((resolve) => {
        answer = resolve;
      }),
      500,
      undefined,
      onCancel,
    );
    const settled = expect(result).rejects.toBeInstanceOf(OcrLimitError);
    await vi.advanceTimersByTimeAsync(500);
    await settled;
    answer(1);
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('fails with the abort error when the signal aborts first, and at once when already aborted', async () => {
    const controller = new AbortController();
    const onCancel = vi.fn();
    const result = withTimeout(new Promise<never>(() => {}), 60_000, controller.signal, onCancel);
    controller.abort();
    await expect(result).rejects.toMatchObject({ name: 'AbortError', message: READ_ABORTED_MESSAGE });
    await expect(withTimeout(Promise.resolve(1), 60_000, controller.signal, onCancel)).rejects.toMatchObject({
      name: 'AbortError',
    });
    expect(onCancel).toHaveBeenCalledTimes(2);
  });
});
