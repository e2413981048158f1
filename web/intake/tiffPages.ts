/**
 * TIFF pages assembled from their strips into grey images, one page at a
 * time, after the whole directory chain has been checked.
 */
import type { GrayImage } from './grayImage';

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

export async function* decodeTiffPages(bytes: Uint8Array, signal?: AbortSignal, options: TiffPageOptions = {}): AsyncGenerator<TiffPage> {
  void bytes;
  void signal;
  void options;
  throw new Error('未実装');
}
