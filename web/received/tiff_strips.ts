/**
 * Byte-level TIFF strip decoders that need no browser: PackBits and the
 * horizontal predictor. Each refuses output beyond the strip's expected size,
 * so a crafted strip cannot grow memory.
 */
import { ImageDecodeError, withTimeout } from './gray_image';
import { OCR_LIMITS, OcrLimitError } from './ocr_limits';
import { TIFF_DAMAGED_MESSAGE } from './tiff_directories';

export const TIFF_DECODED_SIZE_MESSAGE = 'TIFFの復号サイズが不正です';
export const TIFF_DECODE_INCOMPLETE_MESSAGE = 'TIFFの復号が完了しませんでした';
export const TIFF_PREDICTOR_MESSAGE = 'TIFFの予測符号が対象外です';
export const TIFF_LZW_MESSAGE = 'TIFFのLZWが破損しています';

const LZW_CLEAR = 256;
const LZW_END = 257;
const LZW_FIRST = 258;
const LZW_MAX_ENTRIES = 4096;

/**
 * TIFF LZW (most significant bit first, 9 to 12-bit codes, the width growing
 * one code early) into exactly `expected` bytes.
 */
export function decodeLzw(source: Uint8Array, expected: number): Uint8Array {
  const out = new Uint8Array(expected);
  // Each entry is a (prefix code, last byte) pair with its length; strings are rebuilt on output.
  const prefix = new Int32Array(LZW_MAX_ENTRIES);
  const suffix = new Uint8Array(LZW_MAX_ENTRIES);
  const length = new Int32Array(LZW_MAX_ENTRIES);
  const first = new Uint8Array(LZW_MAX_ENTRIES);
  for (let code = 0; code < 256; code += 1) {
    prefix[code] = -1;
    suffix[code] = code;
    length[code] = 1;
    first[code] = code;
  }
  let next = LZW_FIRST;
  let width = 9;
  let previous = -1;
  let written = 0;
  let bitBuffer = 0;
  let bitCount = 0;
  let read = 0;
  const emit = (code: number): void => {
    const size = length[code];
    if (written + size > expected) throw new ImageDecodeError(TIFF_DECODED_SIZE_MESSAGE);
    let at = written + size - 1;
    for (let c = code; c >= 0; c = prefix[c]) {
      out[at] = suffix[c];
      at -= 1;
    }
    written += size;
  };
  for (;;) {
    while (bitCount < width && read < source.length) {
      bitBuffer = ((bitBuffer << 8) | source[read]) >>> 0;
      read += 1;
      bitCount += 8;
    }
    if (bitCount < width) break;
    const code = (bitBuffer >>> (bitCount - width)) & ((1 << width) - 1);
    bitCount -= width;
    bitBuffer &= (1 << bitCount) - 1;
    if (code === LZW_END) break;
    if (code === LZW_CLEAR) {
      next = LZW_FIRST;
      width = 9;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (code > 255) throw new ImageDecodeError(TIFF_LZW_MESSAGE);
      emit(code);
      previous = code;
      continue;
    }
    if (code > next || (code >= 256 && code < LZW_FIRST)) throw new ImageDecodeError(TIFF_LZW_MESSAGE);
    if (next >= LZW_MAX_ENTRIES) throw new ImageDecodeError(TIFF_LZW_MESSAGE);
    const head = code < next ? first[code] : first[previous];
    prefix[next] = previous;
    suffix[next] = head;
    length[next] = length[previous] + 1;
    first[next] = first[previous];
    next += 1;
    emit(code);
    previous = code;
    if (next + 1 >= 1 << width && width < 12) width += 1;
  }
  if (written < expected) throw new ImageDecodeError(TIFF_DECODE_INCOMPLETE_MESSAGE);
  return out;
}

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
      if (read + length > source.length) throw new ImageDecodeError(TIFF_DAMAGED_MESSAGE);
      if (written + length > expected) throw new ImageDecodeError(TIFF_DECODED_SIZE_MESSAGE);
      out.set(source.subarray(read, read + length), written);
      read += length;
      written += length;
    } else {
      const length = 257 - n;
      if (read >= source.length) throw new ImageDecodeError(TIFF_DAMAGED_MESSAGE);
      if (written + length > expected) throw new ImageDecodeError(TIFF_DECODED_SIZE_MESSAGE);
      out.fill(source[read], written, written + length);
      read += 1;
      written += length;
    }
  }
  if (written < expected) throw new ImageDecodeError(TIFF_DECODE_INCOMPLETE_MESSAGE);
  return out;
}

/** Undoes horizontal differencing in place: each byte adds the one a pixel to its left, modulo 256. */
export function undoHorizontalPredictor(data: Uint8Array, width: number, samples: number, bits: number): void {
  if (bits !== 8) throw new ImageDecodeError(TIFF_PREDICTOR_MESSAGE);
  const rowBytes = width * samples;
  for (let row = 0; row + rowBytes <= data.length; row += rowBytes) {
    for (let at = row + samples; at < row + rowBytes; at += 1) {
      data[at] = (data[at] + data[at - samples]) & 0xff;
    }
  }
}

/**
 * A zlib (Deflate) strip inflated into exactly `expected` bytes. The stream is
 * cancelled as soon as it yields one byte more, so a strip that would inflate
 * to gigabytes costs no more memory than the page itself.
 */
export async function inflateStrip(source: Uint8Array, expected: number, signal?: AbortSignal): Promise<Uint8Array> {
  const out = new Uint8Array(expected);
  const stream = new Blob([source as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new DecompressionStream('deflate'));
  const reader = stream.getReader();
  const cancel = (): void => {
    void reader.cancel().catch(() => {});
  };
  const read = async (): Promise<Uint8Array> => {
    let written = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (written + value.length > expected) {
        cancel();
        throw new OcrLimitError();
      }
      out.set(value, written);
      written += value.length;
    }
    if (written !== expected) throw new ImageDecodeError(TIFF_DECODED_SIZE_MESSAGE);
    return out;
  };
  return await withTimeout(read(), OCR_LIMITS.decodeMs, signal, cancel);
}
