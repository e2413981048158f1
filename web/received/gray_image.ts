/**
 * Grey page images (one byte per pixel, 0 black to 255 white), the form every
 * decoder hands to the recogniser, and the time limit shared by each step.
 */
import { OcrTimeoutError } from './ocr_limits';

export interface GrayImage {
  width: number;
  height: number;
  pixels: Uint8Array;
}

export const IMAGE_SIZE_MESSAGE = '画像の寸法が不正です';
export const PIXEL_COUNT_MESSAGE = '画像の画素数が不正です';
export const READ_ABORTED_MESSAGE = '読取を中止しました';

/**
 * A file an image decoder could not read, with the decoder's reason in
 * Japanese: the reason is worth showing the user as it is (a looping TIFF, a
 * HEIC photo under a .jpg name), unlike a failure of the recognition itself.
 */
export class ImageDecodeError extends Error {}

/** A grey image, checked: positive integer sides and exactly one byte per pixel. */
export function grayImage(width: number, height: number, pixels: Uint8Array): GrayImage {
  if (!Number.isSafeInteger(width) || width <= 0 || !Number.isSafeInteger(height) || height <= 0 || pixels.length !== width * height) {
    throw new Error(IMAGE_SIZE_MESSAGE);
  }
  return { width, height, pixels };
}

/**
 * Unpremultiplied RGBA (as canvases give it) to grey, composited over white.
 * Integer arithmetic on the weights ×1000 keeps an even grey at its own value
 * (128 stays 128), where the same sum in floating point lands a hair under it
 * and the floor drops a level.
 */
export function rgbaToGray(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number): GrayImage {
  if (!Number.isSafeInteger(width) || width <= 0 || !Number.isSafeInteger(height) || height <= 0) {
    throw new Error(IMAGE_SIZE_MESSAGE);
  }
  if (rgba.length !== width * height * 4) throw new Error(PIXEL_COUNT_MESSAGE);
  const pixels = new Uint8Array(width * height);
  for (let pixel = 0, at = 0; pixel < pixels.length; pixel += 1, at += 4) {
    const alpha = rgba[at + 3];
    const luma = 299 * rgba[at] + 587 * rgba[at + 1] + 114 * rgba[at + 2];
    pixels[pixel] = Math.floor((luma * alpha + 255_000 * (255 - alpha)) / 255_000);
  }
  return { width, height, pixels };
}

export function abortError(): DOMException {
  return new DOMException(READ_ABORTED_MESSAGE, 'AbortError');
}

/**
 * Settles with `promise` unless the time runs out (`OcrTimeoutError`) or the
 * signal aborts (the abort error) first; either of those calls `onCancel` so
 * the stuck work can be stopped. Whichever comes first wins.
 */
export function withTimeout<T>(promise: Promise<T>, ms: number, signal?: AbortSignal, onCancel?: () => void): Promise<T> {
  if (signal?.aborted) {
    onCancel?.();
    return Promise.reject(abortError());
  }
  return new Promise<T>((resolve, reject) => {
    let done = false;
    const finish = (): boolean => {
      if (done) return false;
      done = true;
      clearTimeout(timer);
      signal?.removeEventListener('abort', onAbort);
      return true;
    };
    const onAbort = (): void => {
      if (!finish()) return;
      onCancel?.();
      reject(abortError());
    };
    const timer = setTimeout(() => {
      if (!finish()) return;
      onCancel?.();
      reject(new OcrTimeoutError());
    }, ms);
    signal?.addEventListener('abort', onAbort, { once: true });
    promise.then(
      (value) => {
        if (finish()) resolve(value);
      },
      (error: Error) => {
        if (finish()) reject(error);
      },
    );
  });
}
