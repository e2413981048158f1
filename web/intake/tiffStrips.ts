/**
 * Byte-level TIFF strip decoders that need no browser: PackBits and the
 * horizontal predictor. Each refuses output beyond the strip's expected size,
 * so a crafted strip cannot grow memory.
 */
import { TIFF_DAMAGED_MESSAGE } from './tiffDirectories';

export const TIFF_DECODED_SIZE_MESSAGE = 'TIFFの復号サイズが不正です';
export const TIFF_DECODE_INCOMPLETE_MESSAGE = 'TIFFの復号が完了しませんでした';
export const TIFF_PREDICTOR_MESSAGE = 'TIFFの予測符号が対象外です';

/** PackBits into exactly `expected` bytes. */
export function decodePackBits(source: Uint8Array, expected: number): Uint8Array {
  const out = new Uint8Array(expected);
  let read = 0;
  let written = 0;
  while (read < source.length && written < expected) {
    const n = source[read];
    read += 1;
    if (n === 128) continue;
    if (n <= 127) {
      const length = n + 1;
      if (read + length > source.length) throw new Error(TIFF_DAMAGED_MESSAGE);
      if (written + length > expected) throw new Error(TIFF_DECODED_SIZE_MESSAGE);
      out.set(source.subarray(read, read + length), written);
      read += length;
      written += length;
    } else {
      const length = 257 - n;
      if (read >= source.length) throw new Error(TIFF_DAMAGED_MESSAGE);
      if (written + length > expected) throw new Error(TIFF_DECODED_SIZE_MESSAGE);
      out.fill(source[read], written, written + length);
      read += 1;
      written += length;
    }
  }
  if (written < expected) throw new Error(TIFF_DECODE_INCOMPLETE_MESSAGE);
  return out;
}

/** Undoes horizontal differencing in place: each byte adds the one a pixel to its left, modulo 256. */
export function undoHorizontalPredictor(data: Uint8Array, width: number, samples: number, bits: number): void {
  if (bits !== 8) throw new Error(TIFF_PREDICTOR_MESSAGE);
  const rowBytes = width * samples;
  for (let row = 0; row + rowBytes <= data.length; row += rowBytes) {
    for (let at = row + samples; at < row + rowBytes; at += 1) {
      data[at] = (data[at] + data[at - samples]) & 0xff;
    }
  }
}
