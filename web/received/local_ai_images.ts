/**
 * The one picture the local model may see of a received copy: its first page,
 * grey, at most 1280 pixels on the longer side, as a JPEG.
 */
import type { GrayImage } from './gray_image';

export const VLM_MAX_SIDE = 1280;
const JPEG_QUALITY = 0.8;
export const CANNOT_DRAW_MESSAGE = '描画できません';
export const NO_PAGES_MESSAGE = '頁がありません';

/** The size a grey image is sent at. */
export function vlmJpegSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, VLM_MAX_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/**
 * The grey image scaled down to `width` × `height` by averaging the source
 * pixels under each target pixel: the page is shrunk before it is drawn, so
 * the canvas and its RGBA copy only ever hold the small picture.
 */
export function shrinkGray(image: GrayImage, width: number, height: number): GrayImage {
  if (width === image.width && height === image.height) return image;
  const out = new Uint8Array(width * height);
  const columns = new Int32Array(width + 1);
  for (let x = 0; x <= width; x += 1) columns[x] = Math.min(image.width, Math.floor((x * image.width) / width));
  const sums = new Float64Array(width);
  for (let ty = 0; ty < height; ty += 1) {
    const y0 = Math.floor((ty * image.height) / height);
    const y1 = Math.max(y0 + 1, Math.min(image.height, Math.floor(((ty + 1) * image.height) / height)));
    sums.fill(0);
    for (let y = y0; y < y1; y += 1) {
      const row = y * image.width;
      for (let tx = 0; tx < width; tx += 1) {
        let sum = 0;
        const x1 = Math.max(columns[tx] + 1, columns[tx + 1]);
        for (let x = columns[tx]; x < x1; x += 1) sum += image.pixels[row + x];
        sums[tx] += sum;
      }
    }
    const rows = y1 - y0;
    for (let tx = 0; tx < width; tx += 1) out[ty * width + tx] = Math.round(sums[tx] / (rows * (Math.max(columns[tx] + 1, columns[tx + 1]) - columns[tx])));
  }
  return { width, height, pixels: out };
}

/** The grey image drawn opaque, scaled to fit 1280 px, as the Base64 part of a JPEG data URL. */
export function grayJpeg(image: GrayImage): string {
  const size = vlmJpegSize(image.width, image.height);
  const small = shrinkGray(image, size.width, size.height);
  const canvas = document.createElement('canvas');
  try {
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error(CANNOT_DRAW_MESSAGE);
    const data = context.createImageData(size.width, size.height);
    // One 32-bit write per pixel: grey in red, green and blue, opaque (the canvas is little-endian RGBA in memory).
    const words = new Uint32Array(data.data.buffer, data.data.byteOffset, size.width * size.height);
    for (let i = 0; i < words.length; i += 1) words[i] = 0xff000000 | (small.pixels[i] * 0x010101);
    context.putImageData(data, 0, 0);
    const url = canvas.toDataURL('image/jpeg', JPEG_QUALITY);
    return url.slice(url.indexOf(',') + 1);
  } finally {
    // One pixel keeps no backing store worth speaking of until the collector comes.
    canvas.width = 1;
    canvas.height = 1;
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
