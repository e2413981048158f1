/**
 * Image files decoded by the browser view straight to the reduced size OCR
 * takes, so a large photo never exists at full size in memory.
 */
import { ImageDecodeError, rgbaToGray, withTimeout, type GrayImage } from './gray_image';
import { OCR_LIMITS, OcrLimitError, assertPixelLimit } from './ocr_limits';
import { IMAGE_DECODE_MESSAGE, rasterTarget, sniffImage, type SniffedImageType } from './sniff_image';

const IMAGE_DRAW_MESSAGE = '画像を描画できません';

/** Longest canvas side: beyond it the browser view silently draws nothing. */
export const MAX_CANVAS_SIDE = 16_384;

/** Header pixels accepted before decoding to the reduced size. */
const HEADER_PIXEL_LIMIT = 100_000_000;

export interface DecodedRaster {
  image: GrayImage;
  sourceDpi?: number;
}

/** A 2D canvas of the given size, for reading pixels back; null without a drawing context. */
export function pixelCanvas(width: number, height: number): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D | null } {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return { canvas, context: canvas.getContext('2d', { willReadFrequently: true, alpha: false }) };
}

/** Rows read back at a time: the RGBA copy stays small instead of four bytes for every pixel of the page. */
const READ_BACK_ROWS = 256;

/**
 * The canvas's pixels in grey, read back a band of rows at a time, so a page
 * never needs a full-size RGBA copy beside its grey one (large short-lived
 * buffers are what the browser's allocator keeps after a long read).
 */
export function canvasToGray(context: CanvasRenderingContext2D, width: number, height: number): GrayImage {
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; y += READ_BACK_ROWS) {
    const rows = Math.min(READ_BACK_ROWS, height - y);
    pixels.set(rgbaToGray(context.getImageData(0, y, width, rows).data, width, rows).pixels, y * width);
  }
  return { width, height, pixels };
}

/**
 * Frees a canvas's pixel memory at once instead of waiting for the collector:
 * a canvas of no pixels keeps no backing store, while a detached full-size one
 * holds its page until it is collected, which after a long read may be never.
 */
export function releaseCanvas(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

/**
 * Decodes `bytes` (of the sniffed type) to grey at `width` × `height`, the
 * browser resizing while decoding. A bitmap that arrives after the time-out is
 * closed at once.
 */
export async function decodeImageToGray(bytes: Uint8Array, type: SniffedImageType, width: number, height: number, signal?: AbortSignal): Promise<GrayImage> {
  if (width > MAX_CANVAS_SIDE || height > MAX_CANVAS_SIDE) throw new OcrLimitError();
  let late = false;
  const decoding = createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>], { type }), {
    resizeWidth: width,
    resizeHeight: height,
    resizeQuality: 'high',
  });
  decoding.then(
    (bitmap) => {
      if (late) bitmap.close();
    },
    () => {},
  );
  let bitmap: ImageBitmap;
  try {
    // The browser's own decode error is in English and says nothing more.
    const decoded = decoding.catch(() => {
      throw new ImageDecodeError(IMAGE_DECODE_MESSAGE);
    });
    bitmap = await withTimeout(decoded, OCR_LIMITS.decodeMs, signal, () => {
      late = true;
    });
  } catch (error) {
    late = true;
    throw error;
  }
  const { canvas, context } = pixelCanvas(1, 1);
  try {
    assertPixelLimit(bitmap.width, bitmap.height);
    if (bitmap.width > MAX_CANVAS_SIDE || bitmap.height > MAX_CANVAS_SIDE) throw new OcrLimitError();
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    if (!context) throw new Error(IMAGE_DRAW_MESSAGE);
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, bitmap.width, bitmap.height);
    context.drawImage(bitmap, 0, 0);
    return canvasToGray(context, bitmap.width, bitmap.height);
  } finally {
    releaseCanvas(canvas);
    bitmap.close();
  }
}

/**
 * The decode size of an image: within the OCR pixel limit (sides swapped for
 * quarter-turn photos) and within the canvas side limit.
 */
function decodeTarget(width: number, height: number, orientation: number): { width: number; height: number; scale: number } {
  const target = rasterTarget({ type: 'image/png', width, height, dpi: null, orientation });
  const longest = Math.max(target.width, target.height);
  if (longest <= MAX_CANVAS_SIDE) return target;
  const shrink = MAX_CANVAS_SIDE / longest;
  return {
    width: Math.max(1, Math.min(MAX_CANVAS_SIDE, Math.floor(target.width * shrink))),
    height: Math.max(1, Math.min(MAX_CANVAS_SIDE, Math.floor(target.height * shrink))),
    scale: target.scale * shrink,
  };
}

/** A PNG, JPEG, BMP or WebP file decoded to a grey image of at most the OCR pixel limit. */
export async function decodeRasterImage(bytes: Uint8Array, signal?: AbortSignal): Promise<DecodedRaster> {
  if (bytes.length > OCR_LIMITS.inputBytes) throw new OcrLimitError();
  const header = sniffImage(bytes, HEADER_PIXEL_LIMIT);
  const target = decodeTarget(header.width, header.height, header.orientation);
  const image = await decodeImageToGray(bytes, header.type, target.width, target.height, signal);
  return header.dpi ? { image, sourceDpi: header.dpi * target.scale } : { image };
}
