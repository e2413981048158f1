/**
 * Reads the size, resolution and (for JPEG) Exif orientation of an image from
 * its header alone, so that a file declaring a huge picture is refused before
 * the browser view is asked to decode it.
 */
import { exifOrientation, orientationSwapsSides } from '../data/image_orientation';
import { ImageDecodeError } from './gray_image';
import { assertPixelLimit, OCR_LIMITS } from './ocr_limits';

export type SniffedImageType = 'image/png' | 'image/jpeg' | 'image/bmp' | 'image/webp';

export interface ImageHeader {
  type: SniffedImageType;
  width: number;
  height: number;
  /** Dots per inch when the header states a resolution. */
  dpi: number | null;
  /** Exif orientation 1–8 (JPEG only; 1 when absent or unreadable). */
  orientation: number;
}

export const IMAGE_TOO_SHORT_MESSAGE = '画像を読めません';
export const IMAGE_FORMAT_MESSAGE = '画像の形式を読めません。JPG・PNG・WebP・BMP・TIFFを確認してください';
export const JPEG_STRUCTURE_MESSAGE = 'JPEGの構造が不正です';
export const HEIC_MESSAGE = 'HEIC・HEIFの画像です。JPEGで保存し直してから読み込んでください';
/** The browser view could not decode the picture, typically one cut short. */
export const IMAGE_DECODE_MESSAGE = '画像の復号が完了しませんでした。ファイルが途中で切れていないか確認してください';

// ISO media brands of HEIC and HEIF pictures, which phones save and browsers do not decode.
const HEIF_BRANDS = new Set(['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'hevm', 'hevs', 'mif1', 'msf1']);

/** An ISO media file ("ftyp" box first) of a HEIC or HEIF brand, whatever its name says. */
export function isHeif(bytes: Uint8Array): boolean {
  if (bytes.length < 12) return false;
  const text = (from: number) => String.fromCharCode(bytes[from], bytes[from + 1], bytes[from + 2], bytes[from + 3]);
  return text(4) === 'ftyp' && HEIF_BRANDS.has(text(8));
}

const INCH_PER_METRE = 0.0254;
const CM_PER_INCH = 2.54;

const JPEG_FRAME_MARKERS = new Set([0xc0, 0xc1, 0xc2, 0xc3, 0xc5, 0xc6, 0xc7, 0xc9, 0xca, 0xcb, 0xcd, 0xce, 0xcf]);

function ascii(bytes: Uint8Array, at: number, length: number): string {
  if (at + length > bytes.length) return '';
  return String.fromCharCode(...bytes.subarray(at, at + length));
}

function view(bytes: Uint8Array): DataView {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

interface Dimensions {
  type: SniffedImageType;
  width: number;
  height: number;
  dpi: number | null;
  orientation: number;
}

function sniffPng(bytes: Uint8Array): Dimensions | null {
  if (bytes.length < 24 || bytes[0] !== 0x89 || ascii(bytes, 1, 3) !== 'PNG') return null;
  const data = view(bytes);
  let dpi: number | null = null;
  let at = 8;
  while (at + 8 <= bytes.length) {
    const length = data.getUint32(at);
    const type = ascii(bytes, at + 4, 4);
    const end = at + 8 + length + 4;
    if (end > bytes.length) break;
    if (type === 'pHYs' && length === 9 && bytes[at + 16] === 1) {
      dpi = Math.max(data.getUint32(at + 8), data.getUint32(at + 12)) * INCH_PER_METRE;
    }
    at = end;
  }
  return { type: 'image/png', width: data.getUint32(16), height: data.getUint32(20), dpi, orientation: 1 };
}

function sniffJpeg(bytes: Uint8Array): Dimensions | null {
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  const data = view(bytes);
  let width = 0;
  let height = 0;
  let dpi: number | null = null;
  let orientation = 1;
  let at = 2;
  while (at < bytes.length) {
    if (bytes[at] !== 0xff) throw new ImageDecodeError(JPEG_STRUCTURE_MESSAGE);
    while (at < bytes.length && bytes[at] === 0xff) at += 1;
    if (at >= bytes.length) break;
    const marker = bytes[at];
    at += 1;
    if (marker === 0xd9 || marker === 0xda) break;
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    if (at + 2 > bytes.length) break;
    const length = data.getUint16(at);
    if (length < 2 || at + length > bytes.length) break;
    if (marker === 0xe0 && length >= 16 && ascii(bytes, at + 2, 4) === 'JFIF' && bytes[at + 6] === 0) {
      const unit = bytes[at + 9];
      const density = Math.max(data.getUint16(at + 10), data.getUint16(at + 12));
      if (unit === 1) dpi = density;
      else if (unit === 2) dpi = density * CM_PER_INCH;
    } else if (marker === 0xe1) {
      const found = exifOrientation(bytes.subarray(at + 2, at + length));
      if (found !== 1) orientation = found;
    } else if (JPEG_FRAME_MARKERS.has(marker) && length >= 7) {
      height = data.getUint16(at + 3);
      width = data.getUint16(at + 5);
    }
    at += length;
  }
  return { type: 'image/jpeg', width, height, dpi, orientation };
}

function sniffBmp(bytes: Uint8Array): Dimensions | null {
  if (bytes.length < 26 || ascii(bytes, 0, 2) !== 'BM') return null;
  const data = view(bytes);
  const headerSize = data.getUint32(14, true);
  if (headerSize === 12) {
    return { type: 'image/bmp', width: data.getUint16(18, true), height: data.getUint16(20, true), dpi: null, orientation: 1 };
  }
  const width = data.getInt32(18, true);
  const height = Math.abs(data.getInt32(22, true));
  let dpi: number | null = null;
  if (headerSize >= 40 && bytes.length >= 46) {
    const perMetre = Math.max(data.getInt32(38, true), data.getInt32(42, true));
    if (perMetre > 0) dpi = perMetre * INCH_PER_METRE;
  }
  return { type: 'image/bmp', width, height, dpi, orientation: 1 };
}

function sniffWebp(bytes: Uint8Array): Dimensions | null {
  if (bytes.length < 30 || ascii(bytes, 0, 4) !== 'RIFF' || ascii(bytes, 8, 4) !== 'WEBP') return null;
  const chunk = ascii(bytes, 12, 4);
  const data = view(bytes);
  const u24 = (at: number) => bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
  let width = 0;
  let height = 0;
  if (chunk === 'VP8X') {
    width = u24(24) + 1;
    height = u24(27) + 1;
  } else if (chunk === 'VP8 ' && bytes[23] === 0x9d && bytes[24] === 0x01 && bytes[25] === 0x2a) {
    width = data.getUint16(26, true) & 0x3fff;
    height = data.getUint16(28, true) & 0x3fff;
  } else if (chunk === 'VP8L' && bytes[20] === 0x2f) {
    const bits = (bytes[21] | (bytes[22] << 8) | (bytes[23] << 16) | (bytes[24] << 24)) >>> 0;
    width = (bits & 0x3fff) + 1;
    height = ((bits >>> 14) & 0x3fff) + 1;
  }
  return { type: 'image/webp', width, height, dpi: null, orientation: 1 };
}

/**
 * The header of a PNG, JPEG, BMP or WebP file. Throws `OcrLimitError` when the
 * sides are missing or the picture holds more than `pixelLimit` pixels.
 */
export function sniffImage(bytes: Uint8Array, pixelLimit: number = OCR_LIMITS.pixels): ImageHeader {
  if (bytes.length < 16) throw new ImageDecodeError(IMAGE_TOO_SHORT_MESSAGE);
  const found = sniffPng(bytes) ?? sniffJpeg(bytes) ?? sniffBmp(bytes) ?? sniffWebp(bytes);
  if (!found) throw new ImageDecodeError(isHeif(bytes) ? HEIC_MESSAGE : IMAGE_FORMAT_MESSAGE);
  assertPixelLimit(found.width, found.height, pixelLimit);
  return found;
}

/**
 * The size to decode an image to: shrunk to fit the OCR pixel limit, with the
 * sides swapped for quarter-turn orientations because the browser view applies
 * the Exif orientation while decoding.
 */
export function rasterTarget(header: ImageHeader): { width: number; height: number; scale: number } {
  const scale = Math.min(1, Math.sqrt(OCR_LIMITS.pixels / (header.width * header.height)));
  const width = Math.max(1, Math.floor(header.width * scale));
  const height = Math.max(1, Math.floor(header.height * scale));
  return orientationSwapsSides(header.orientation) ? { width: height, height: width, scale } : { width, height, scale };
}
