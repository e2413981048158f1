/**
 * The directory chain of a TIFF, read from headers only, so that a file with
 * too many pages, a looping chain or damaged offsets is refused before any
 * strip is decoded.
 */
import { ImageDecodeError } from './gray_image';
import { OCR_LIMITS, OcrLimitError } from './ocr_limits';

export const TIFF_UNREADABLE_MESSAGE = 'TIFFを読めません';
export const BIGTIFF_MESSAGE = 'BigTIFFは対象外です。PNGへ変換してください';
export const TIFF_LOOP_MESSAGE = 'TIFFの頁が循環しています';
export const TIFF_DAMAGED_MESSAGE = 'TIFFが破損しています';
export const TIFF_NO_PAGE_MESSAGE = 'TIFFに頁がありません';

const MAX_ENTRY_COUNT = 1_000_000;

/**
 * Byte size of one value of each type read; other types are ignored. UNDEFINED
 * (7) is read as bytes: the JPEG tables of a JPEG-compressed TIFF are stored so.
 */
const TYPE_SIZES: Record<number, number> = { 1: 1, 3: 2, 4: 4, 5: 8, 7: 1 };

/** One directory: its tags with their values (a RATIONAL as numerator / denominator). */
export type TiffDirectory = Map<number, number[]>;

export function isTiff(bytes: Uint8Array): boolean {
  return bytes.length >= 8 && ((bytes[0] === 0x49 && bytes[1] === 0x49) || (bytes[0] === 0x4d && bytes[1] === 0x4d));
}

export function readTiffDirectories(bytes: Uint8Array): { littleEndian: boolean; directories: TiffDirectory[] } {
  if (bytes.length > OCR_LIMITS.inputBytes) throw new OcrLimitError();
  if (!isTiff(bytes)) throw new ImageDecodeError(TIFF_UNREADABLE_MESSAGE);
  const little = bytes[0] === 0x49;
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const need = (at: number, length: number): void => {
    if (!Number.isSafeInteger(at) || at < 0 || at + length > bytes.length) throw new ImageDecodeError(TIFF_DAMAGED_MESSAGE);
  };
  if (data.getUint16(2, little) !== 42) throw new ImageDecodeError(BIGTIFF_MESSAGE);
  const directories: TiffDirectory[] = [];
  const seen = new Set<number>();
  let offset = data.getUint32(4, little);
  while (offset !== 0) {
    if (seen.has(offset)) throw new ImageDecodeError(TIFF_LOOP_MESSAGE);
    seen.add(offset);
    if (directories.length >= OCR_LIMITS.pages) throw new OcrLimitError();
    need(offset, 2);
    const count = data.getUint16(offset, little);
    need(offset + 2, count * 12 + 4);
    const directory: TiffDirectory = new Map();
    for (let index = 0; index < count; index += 1) {
      const entry = offset + 2 + index * 12;
      const tag = data.getUint16(entry, little);
      const type = data.getUint16(entry + 2, little);
      const valueCount = data.getUint32(entry + 4, little);
      const size = TYPE_SIZES[type];
      if (size === undefined) continue;
      if (valueCount > MAX_ENTRY_COUNT) throw new OcrLimitError();
      const inline = size * valueCount <= 4;
      const at = inline ? entry + 8 : data.getUint32(entry + 8, little);
      need(at, size * valueCount);
      const values: number[] = new Array<number>(valueCount);
      for (let i = 0; i < valueCount; i += 1) {
        const p = at + i * size;
        if (type === 1 || type === 7) values[i] = bytes[p];
        else if (type === 3) values[i] = data.getUint16(p, little);
        else if (type === 4) values[i] = data.getUint32(p, little);
        else {
          const denominator = data.getUint32(p + 4, little);
          values[i] = denominator === 0 ? 0 : data.getUint32(p, little) / denominator;
        }
      }
      directory.set(tag, values);
    }
    directories.push(directory);
    offset = data.getUint32(offset + 2 + count * 12, little);
  }
  if (directories.length === 0) throw new ImageDecodeError(TIFF_NO_PAGE_MESSAGE);
  return { littleEndian: little, directories };
}
