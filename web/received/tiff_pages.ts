/**
 * TIFF pages assembled from their strips into grey images, one page at a
 * time, after the whole directory chain has been checked (so a file with too
 * many pages or a looping chain is refused before any strip is decoded).
 */
import { PDFDocument, PDFName, PDFNumber, PDFBool, concatTransformationMatrix, drawObject, popGraphicsState, pushGraphicsState } from 'pdf-lib';
import { abortError, grayImage, ImageDecodeError, type GrayImage } from './gray_image';
import { OCR_LIMITS, OcrLimitError, assertPixelLimit } from './ocr_limits';
import { sniffImage } from './sniff_image';
import { readTiffDirectories, TIFF_DAMAGED_MESSAGE, type TiffDirectory } from './tiff_directories';
import { decodeLzw, decodePackBits, inflateStrip, TIFF_DECODED_SIZE_MESSAGE, undoHorizontalPredictor } from './tiff_strips';

export const TIFF_PIXEL_FORMAT_MESSAGE = 'このTIFFの画素形式は対象外です。PNGへ変換してください';
export const TIFF_STRUCTURE_MESSAGE = 'TIFFの構造が不正です';
export const TIFF_STRIP_MESSAGE = 'TIFFのstripが不正です';
export const TIFF_PIXEL_COUNT_MESSAGE = 'TIFFの画素数が不正です';
export const TIFF_COMPRESSION_MESSAGE = 'このTIFFの圧縮方式は対象外です。PNGへ変換して読み込んでください';
const CCITT_FORMAT_MESSAGE = 'CCITTの画素形式が不正です';
export const CCITT_UNCOMPRESSED_MESSAGE = '非圧縮モード付きCCITTは対象外です';
const CCITT_SIZE_MESSAGE = 'CCITTの復号サイズが不正です';
const TIFF_JPEG_FORMAT_MESSAGE = 'JPEG圧縮TIFFの画素形式が対象外です';
export const TIFF_JPEG_TABLES_MESSAGE = 'TIFFのJPEGテーブルが不正です';
export const TIFF_JPEG_SIZE_MESSAGE = 'TIFFのJPEG寸法が不正です';
const TIFF_RGB_MESSAGE = 'TIFFのRGBが不正です';
export const TIFF_PALETTE_MESSAGE = 'TIFFのパレットが不正です';

export interface TiffPage {
  image: GrayImage;
  sourceDpi?: number;
  page: number;
  hasMore: boolean;
}

export interface TiffPageOptions {
  /** Pages yielded at most; `hasMore` tells whether the file has further pages. */
  maxPages?: number;
  /** Decodes one JPEG stream to grey (the browser's decoder by default). */
  decodeJpeg?: (bytes: Uint8Array, signal?: AbortSignal) => Promise<GrayImage>;
  /** Renders a one-page PDF to grey at its image's own resolution (pdf.js by default). */
  rasterizePdf?: (pdf: Uint8Array, signal?: AbortSignal) => Promise<GrayImage>;
}

const TAG = {
  width: 256,
  height: 257,
  bits: 258,
  compression: 259,
  photometric: 262,
  fillOrder: 266,
  stripOffsets: 273,
  orientation: 274,
  samples: 277,
  rowsPerStrip: 278,
  stripByteCounts: 279,
  xResolution: 282,
  yResolution: 283,
  planar: 284,
  t4Options: 292,
  resolutionUnit: 296,
  predictor: 317,
  colorMap: 320,
  tileWidth: 322,
  extraSamples: 338,
  jpegTables: 347,
} as const;

interface PageLayout {
  width: number;
  height: number;
  bits: number;
  samples: number;
  photometric: number;
  compression: number;
  predictor: number;
  orientation: number;
  rowsPerStrip: number;
  rowBytes: number;
  offsets: number[];
  counts: number[];
  t4Options: number;
}

function first(directory: TiffDirectory, tag: number, fallback: number): number {
  const values = directory.get(tag);
  return values && values.length > 0 ? values[0] : fallback;
}

function pageLayout(directory: TiffDirectory): PageLayout {
  const width = first(directory, TAG.width, 0);
  const height = first(directory, TAG.height, 0);
  assertPixelLimit(width, height);
  const bitsList = directory.get(TAG.bits) ?? [1];
  const bits = bitsList[0];
  const samples = first(directory, TAG.samples, 1);
  const photometric = first(directory, TAG.photometric, 1);
  const predictor = first(directory, TAG.predictor, 1);
  if (
    directory.has(TAG.tileWidth) ||
    first(directory, TAG.planar, 1) !== 1 ||
    first(directory, TAG.fillOrder, 1) !== 1 ||
    bitsList.some((b) => b !== bits) ||
    (bits !== 1 && bits !== 8) ||
    ![1, 3, 4].includes(samples) ||
    photometric < 0 ||
    photometric > 3 ||
    (predictor !== 1 && predictor !== 2)
  ) {
    throw new ImageDecodeError(TIFF_PIXEL_FORMAT_MESSAGE);
  }
  const rowsPerStrip = first(directory, TAG.rowsPerStrip, height);
  const orientation = first(directory, TAG.orientation, 1);
  if (
    !Number.isSafeInteger(rowsPerStrip) ||
    rowsPerStrip <= 0 ||
    !Number.isInteger(orientation) ||
    orientation < 1 ||
    orientation > 8 ||
    (bits === 1 && samples > 1)
  ) {
    throw new ImageDecodeError(TIFF_STRUCTURE_MESSAGE);
  }
  const offsets = directory.get(TAG.stripOffsets);
  const counts = directory.get(TAG.stripByteCounts);
  if (!offsets || !counts || offsets.length !== counts.length || offsets.length !== Math.ceil(height / rowsPerStrip)) {
    throw new ImageDecodeError(TIFF_STRIP_MESSAGE);
  }
  return {
    width,
    height,
    bits,
    samples,
    photometric,
    compression: first(directory, TAG.compression, 1),
    predictor,
    orientation,
    rowsPerStrip,
    rowBytes: Math.ceil((width * samples * bits) / 8),
    offsets,
    counts,
    t4Options: first(directory, TAG.t4Options, 0),
  };
}

function stripBytes(bytes: Uint8Array, offset: number, count: number): Uint8Array {
  if (!Number.isSafeInteger(offset) || !Number.isSafeInteger(count) || offset < 0 || count < 0 || offset + count > bytes.length) {
    throw new ImageDecodeError(TIFF_DAMAGED_MESSAGE);
  }
  return bytes.subarray(offset, offset + count);
}

/** A one-page PDF whose only content is the CCITT strip as an image, one image sample per 1/150 inch. */
async function ccittStripPdf(strip: Uint8Array, width: number, rows: number, compression: number, t4Options: number): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const w = (width * 72) / 150;
  const h = (rows * 72) / 150;
  const page = doc.addPage([w, h]);
  const k = compression === 4 ? -1 : compression === 3 && (t4Options & 1) !== 0 ? 1 : 0;
  const parms = doc.context.obj({
    K: PDFNumber.of(k),
    EndOfLine: compression === 3 ? PDFBool.True : PDFBool.False,
    EncodedByteAlign: compression === 2 || (t4Options & 4) !== 0 ? PDFBool.True : PDFBool.False,
    Columns: PDFNumber.of(width),
    Rows: PDFNumber.of(rows),
    EndOfBlock: PDFBool.False,
    BlackIs1: PDFBool.False,
  });
  const image = doc.context.stream(strip, {
    Type: 'XObject',
    Subtype: 'Image',
    Width: width,
    Height: rows,
    ColorSpace: 'DeviceGray',
    BitsPerComponent: 1,
    Filter: 'CCITTFaxDecode',
    DecodeParms: parms,
  });
  page.node.setXObject(PDFName.of('Fax'), doc.context.register(image));
  page.pushOperators(pushGraphicsState(), concatTransformationMatrix(w, 0, 0, h, 0, 0), drawObject('Fax'), popGraphicsState());
  return await doc.save({ useObjectStreams: false });
}

async function defaultRasterizePdf(pdf: Uint8Array, signal?: AbortSignal): Promise<GrayImage> {
  const { rasterizePdfPages } = await import('./rasterize');
  const [image] = await rasterizePdfPages(pdf, (page) => page.image, { signal });
  return image;
}

async function defaultDecodeJpeg(bytes: Uint8Array, signal?: AbortSignal): Promise<GrayImage> {
  const { decodeImageToGray } = await import('./decode_raster');
  const header = sniffImage(bytes);
  return await decodeImageToGray(bytes, header.type, header.width, header.height, signal);
}

/** CCITT data rendered by the PDF reader, packed back into 1-bit rows in the file's own sense. */
async function decodeCcitt(strip: Uint8Array, layout: PageLayout, rows: number, options: TiffPageOptions, signal?: AbortSignal): Promise<Uint8Array> {
  if (layout.bits !== 1 || layout.samples !== 1) throw new ImageDecodeError(CCITT_FORMAT_MESSAGE);
  if ((layout.t4Options & 2) !== 0) throw new ImageDecodeError(CCITT_UNCOMPRESSED_MESSAGE);
  const pdf = await ccittStripPdf(strip, layout.width, rows, layout.compression, layout.t4Options);
  const image = await (options.rasterizePdf ?? defaultRasterizePdf)(pdf, signal);
  if (image.width !== layout.width || image.height !== rows) throw new ImageDecodeError(CCITT_SIZE_MESSAGE);
  const out = new Uint8Array(layout.rowBytes * rows);
  const setDark = layout.photometric === 0;
  for (let y = 0; y < rows; y += 1) {
    for (let x = 0; x < layout.width; x += 1) {
      const dark = image.pixels[y * layout.width + x] < 128;
      if (dark === setDark) out[y * layout.rowBytes + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  return out;
}

function isJpegStream(bytes: Uint8Array, withEnd: boolean): boolean {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return false;
  return !withEnd || (bytes[bytes.length - 2] === 0xff && bytes[bytes.length - 1] === 0xd9);
}

async function decodeJpegStrip(
  strip: Uint8Array,
  directory: TiffDirectory,
  layout: PageLayout,
  rows: number,
  options: TiffPageOptions,
  signal?: AbortSignal,
): Promise<Uint8Array> {
  if (layout.bits !== 8 || (layout.photometric !== 1 && layout.photometric !== 2) || layout.predictor !== 1) {
    throw new ImageDecodeError(TIFF_JPEG_FORMAT_MESSAGE);
  }
  let stream = strip;
  const tables = directory.get(TAG.jpegTables);
  if (tables) {
    const table = Uint8Array.from(tables);
    if (!isJpegStream(table, true) || !isJpegStream(strip, false)) throw new ImageDecodeError(TIFF_JPEG_TABLES_MESSAGE);
    stream = new Uint8Array(table.length - 2 + strip.length - 2);
    stream.set(table.subarray(0, table.length - 2));
    stream.set(strip.subarray(2), table.length - 2);
  }
  // The header is read before the decoder sees the stream: a strip declaring
  // a huge frame is refused without allocating it.
  const header = sniffImage(stream);
  if (header.width !== layout.width || header.height !== rows) throw new ImageDecodeError(TIFF_JPEG_SIZE_MESSAGE);
  const grey = await (options.decodeJpeg ?? defaultDecodeJpeg)(stream, signal);
  if (grey.width !== layout.width || grey.height !== rows) throw new ImageDecodeError(TIFF_JPEG_SIZE_MESSAGE);
  const out = new Uint8Array(layout.rowBytes * rows);
  for (let pixel = 0; pixel < grey.pixels.length; pixel += 1) {
    out.fill(grey.pixels[pixel], pixel * layout.samples, (pixel + 1) * layout.samples);
  }
  return out;
}

async function decodeStrip(
  strip: Uint8Array,
  directory: TiffDirectory,
  layout: PageLayout,
  rows: number,
  options: TiffPageOptions,
  signal?: AbortSignal,
): Promise<Uint8Array> {
  const expected = layout.rowBytes * rows;
  switch (layout.compression) {
    case 1:
      if (strip.length !== expected) throw new ImageDecodeError(TIFF_PIXEL_COUNT_MESSAGE);
      return strip.slice();
    case 32773:
      return decodePackBits(strip, expected);
    case 5:
      return decodeLzw(strip, expected);
    case 8:
    case 32946:
      return await inflateStrip(strip, expected, signal);
    case 2:
    case 3:
    case 4:
      return await decodeCcitt(strip, layout, rows, options, signal);
    case 7:
      return await decodeJpegStrip(strip, directory, layout, rows, options, signal);
    default:
      throw new ImageDecodeError(TIFF_COMPRESSION_MESSAGE);
  }
}

/** Grey over white, from unpremultiplied colour and alpha; an even grey keeps its value. */
function greyOver(r: number, g: number, b: number, alpha: number): number {
  return Math.floor(((299 * r + 587 * g + 114 * b) * alpha + 255_000 * (255 - alpha)) / 255_000);
}

/** The page's samples (rows packed as stored) to grey, before orientation. */
function samplesToGrey(data: Uint8Array, directory: TiffDirectory, layout: PageLayout): Uint8Array {
  const { width, height, bits, samples, photometric, rowBytes } = layout;
  const out = new Uint8Array(width * height);
  let palette: number[] | null = null;
  if (photometric === 3) {
    const map = directory.get(TAG.colorMap);
    if (!map || map.length !== 3 * 2 ** bits) throw new ImageDecodeError(TIFF_PALETTE_MESSAGE);
    const size = 2 ** bits;
    palette = new Array<number>(size);
    for (let i = 0; i < size; i += 1) palette[i] = greyOver(map[i] / 257, map[size + i] / 257, map[2 * size + i] / 257, 255);
  }
  if (photometric === 2 && (samples < 3 || bits !== 8)) throw new ImageDecodeError(TIFF_RGB_MESSAGE);
  const extra = first(directory, TAG.extraSamples, 0);
  const hasAlpha = samples === 4 && (extra === 1 || extra === 2);
  const associated = hasAlpha && extra === 1;
  for (let y = 0; y < height; y += 1) {
    const row = y * rowBytes;
    for (let x = 0; x < width; x += 1) {
      let grey: number;
      if (bits === 1) {
        const bit = (data[row + (x >> 3)] >> (7 - (x & 7))) & 1;
        grey = palette ? palette[bit] : bit * 255;
      } else {
        const at = row + x * samples;
        if (palette) grey = palette[data[at]];
        else if (photometric === 2) {
          let r = data[at];
          let g = data[at + 1];
          let b = data[at + 2];
          const alpha = hasAlpha ? data[at + 3] : 255;
          if (associated && alpha > 0 && alpha < 255) {
            r = Math.min(255, (r * 255) / alpha);
            g = Math.min(255, (g * 255) / alpha);
            b = Math.min(255, (b * 255) / alpha);
          }
          grey = greyOver(r, g, b, alpha);
        } else {
          grey = data[at];
        }
      }
      out[y * width + x] = photometric === 0 ? 255 - grey : grey;
    }
  }
  return out;
}

/** The stored picture turned the way its orientation tag says it is shown. */
function applyOrientation(pixels: Uint8Array, width: number, height: number, orientation: number): GrayImage {
  if (orientation === 1) return grayImage(width, height, pixels);
  const swap = orientation >= 5;
  const outWidth = swap ? height : width;
  const outHeight = swap ? width : height;
  const out = new Uint8Array(pixels.length);
  for (let y = 0; y < outHeight; y += 1) {
    for (let x = 0; x < outWidth; x += 1) {
      let column: number;
      let row: number;
      switch (orientation) {
        case 2:
          column = width - 1 - x;
          row = y;
          break;
        case 3:
          column = width - 1 - x;
          row = height - 1 - y;
          break;
        case 4:
          column = x;
          row = height - 1 - y;
          break;
        case 5:
          column = y;
          row = x;
          break;
        case 6:
          column = y;
          row = height - 1 - x;
          break;
        case 7:
          column = width - 1 - y;
          row = height - 1 - x;
          break;
        default:
          column = width - 1 - y;
          row = x;
          break;
      }
      out[y * outWidth + x] = pixels[row * width + column];
    }
  }
  return grayImage(outWidth, outHeight, out);
}

function pageDpi(directory: TiffDirectory): number | undefined {
  const unit = first(directory, TAG.resolutionUnit, 2);
  const dpi = Math.max(first(directory, TAG.xResolution, 0), first(directory, TAG.yResolution, 0));
  if (!Number.isFinite(dpi) || dpi <= 0) return undefined;
  if (unit === 2) return dpi;
  if (unit === 3) return dpi * 2.54;
  return undefined;
}

async function decodePage(bytes: Uint8Array, directory: TiffDirectory, options: TiffPageOptions, signal?: AbortSignal): Promise<GrayImage> {
  const layout = pageLayout(directory);
  const data = new Uint8Array(layout.rowBytes * layout.height);
  for (let index = 0; index < layout.offsets.length; index += 1) {
    if (signal?.aborted) throw abortError();
    const start = index * layout.rowsPerStrip;
    const rows = Math.min(layout.rowsPerStrip, layout.height - start);
    const strip = stripBytes(bytes, layout.offsets[index], layout.counts[index]);
    const decoded = await decodeStrip(strip, directory, layout, rows, options, signal);
    if (decoded.length !== layout.rowBytes * rows) throw new ImageDecodeError(TIFF_DECODED_SIZE_MESSAGE);
    if (layout.predictor === 2) undoHorizontalPredictor(decoded, layout.width, layout.samples, layout.bits);
    data.set(decoded, start * layout.rowBytes);
  }
  return applyOrientation(samplesToGrey(data, directory, layout), layout.width, layout.height, layout.orientation);
}

/**
 * The pages of a TIFF, decoded one at a time. The directory chain is read in
 * full first, so a file with more than the page limit is refused before any
 * page is decoded.
 */
export async function* decodeTiffPages(bytes: Uint8Array, signal?: AbortSignal, options: TiffPageOptions = {}): AsyncGenerator<TiffPage> {
  if (bytes.length > OCR_LIMITS.inputBytes) throw new OcrLimitError();
  const { directories } = readTiffDirectories(bytes);
  const count = Math.min(directories.length, options.maxPages ?? directories.length);
  for (let index = 0; index < count; index += 1) {
    if (signal?.aborted) throw abortError();
    const image = await decodePage(bytes, directories[index], options, signal);
    const sourceDpi = pageDpi(directories[index]);
    yield { image, ...(sourceDpi === undefined ? {} : { sourceDpi }), page: index + 1, hasMore: index + 1 < directories.length };
  }
}
