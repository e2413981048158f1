/**
 * The one picture the local model may see of a received copy: its first page,
 * grey, at most 1280 pixels on the longer side, as a JPEG.
 */
import type { GrayImage } from './gray_image';

export const VLM_MAX_SIDE = 1280;
const JPEG_QUALITY = 0.8;
export const CANNOT_DRAW_MESSAGE = '描画できません';
export const NO_PAGES_MESSAGE = '頁がありません';
/** Rows copied into the canvas at a time, so a page never needs a full RGBA copy beside its grey one. */
const BAND_ROWS = 256;

/** The size a grey image is sent at. */
export function vlmJpegSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, VLM_MAX_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** The grey image drawn opaque, scaled to fit 1280 px, as the Base64 part of a JPEG data URL. */
export function grayJpeg(image: GrayImage): string {
  const source = document.createElement('canvas');
  const target = document.createElement('canvas');
  try {
    source.width = image.width;
    source.height = image.height;
    const from = source.getContext('2d');
    if (!from) throw new Error(CANNOT_DRAW_MESSAGE);
    for (let y = 0; y < image.height; y += BAND_ROWS) {
      const rows = Math.min(BAND_ROWS, image.height - y);
      const band = from.createImageData(image.width, rows);
      const rgba = band.data;
      const offset = y * image.width;
      for (let i = 0, n = image.width * rows; i < n; i += 1) {
        const g = image.pixels[offset + i];
        const at = i * 4;
        rgba[at] = g;
        rgba[at + 1] = g;
        rgba[at + 2] = g;
        rgba[at + 3] = 255;
      }
      from.putImageData(band, 0, y);
    }
    const size = vlmJpegSize(image.width, image.height);
    target.width = size.width;
    target.height = size.height;
    const to = target.getContext('2d');
    if (!to) throw new Error(CANNOT_DRAW_MESSAGE);
    to.imageSmoothingEnabled = true;
    to.imageSmoothingQuality = 'high';
    to.drawImage(source, 0, 0, image.width, image.height, 0, 0, size.width, size.height);
    const url = target.toDataURL('image/jpeg', JPEG_QUALITY);
    return url.slice(url.indexOf(',') + 1);
  } finally {
    // One pixel keeps no backing store worth speaking of until the collector comes.
    source.width = 1;
    source.height = 1;
    target.width = 1;
    target.height = 1;
  }
}

/**
 * The first page of a received file, grey: PDFs stop rendering after it, TIFFs
 * decode only it. `onRendered` hears of each PDF page rendered.
 */
export async function firstPageImage(fileName: string, bytes: Uint8Array, signal?: AbortSignal, onRendered?: (page: number) => void): Promise<GrayImage> {
  const name = fileName.toLowerCase();
  if (name.endsWith('.pdf')) {
    const { rasterizePdfPages } = await import('./rasterize');
    const [first] = await rasterizePdfPages(
      bytes,
      (page) => {
        onRendered?.(page.page);
        return page.image;
      },
      { ...(signal ? { signal } : {}), maxPages: 1 },
    );
    if (!first) throw new Error(NO_PAGES_MESSAGE);
    return first;
  }
  if (name.endsWith('.tif') || name.endsWith('.tiff')) {
    const { decodeTiffPages } = await import('./tiff_pages');
    for await (const page of decodeTiffPages(bytes, signal, { maxPages: 1 })) return page.image;
    throw new Error(NO_PAGES_MESSAGE);
  }
  const { decodeRasterImage } = await import('./decode_raster');
  return (await decodeRasterImage(bytes, signal)).image;
}

/** The Base64 JPEG of a received file's first page. */
export async function prepareVlmJpeg(fileName: string, bytes: Uint8Array, signal?: AbortSignal): Promise<string> {
  return grayJpeg(await firstPageImage(fileName, bytes, signal));
}
