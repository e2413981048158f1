/** Image files decoded by the browser view straight to the reduced size OCR takes. */
import type { GrayImage } from './grayImage';

export interface DecodedRaster {
  image: GrayImage;
  sourceDpi?: number;
}

export async function decodeRasterImage(bytes: Uint8Array, signal?: AbortSignal): Promise<DecodedRaster> {
  void bytes;
  void signal;
  throw new Error('未実装');
}
