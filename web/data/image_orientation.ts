// Reading the few header facts a picture needs before it is placed on a page:
// the Exif orientation of a JPEG and the declared size of a PNG. Both read
// only the header, so a damaged or hostile file costs nothing to refuse.

const EXIF_ORIENTATION_TAG = 0x0112;
const TIFF_SHORT = 3;

function ascii(bytes: Uint8Array, at: number, length: number): string {
  if (at < 0 || at + length > bytes.length) return '';
  return String.fromCharCode(...bytes.subarray(at, at + length));
}

function view(bytes: Uint8Array): DataView {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

/**
 * The orientation tag of the first directory inside an APP1 segment's data
 * ("Exif\0\0" and a TIFF block); 1 when absent, out of range or damaged.
 */
export function exifOrientation(segment: Uint8Array): number {
  if (ascii(segment, 0, 4) !== 'Exif' || segment[4] !== 0 || segment[5] !== 0) return 1;
  const tiff = segment.subarray(6);
  if (tiff.length < 8) return 1;
  const order = ascii(tiff, 0, 2);
  if (order !== 'II' && order !== 'MM') return 1;
  const little = order === 'II';
  const data = view(tiff);
  if (data.getUint16(2, little) !== 42) return 1;
  const ifd = data.getUint32(4, little);
  if (ifd + 2 > tiff.length) return 1;
  const count = data.getUint16(ifd, little);
  for (let index = 0; index < count; index += 1) {
    const entry = ifd + 2 + index * 12;
    if (entry + 12 > tiff.length) return 1;
    if (data.getUint16(entry, little) !== EXIF_ORIENTATION_TAG) continue;
    if (data.getUint16(entry + 2, little) !== TIFF_SHORT || data.getUint32(entry + 4, little) < 1) return 1;
    const value = data.getUint16(entry + 8, little);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

/**
 * The Exif orientation 1–8 of a JPEG, 1 for anything else. The walk stops at
 * the start of the picture data, and every read stays inside its segment.
 */
export function jpegOrientation(bytes: Uint8Array): number {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return 1;
  const data = view(bytes);
  let at = 2;
  while (at + 4 <= bytes.length) {
    if (bytes[at] !== 0xff) return 1;
    const marker = bytes[at + 1];
    if (marker === 0xda || marker === 0xd9) return 1;
    if (marker === 0xff) {
      at += 1; // fill byte before a marker
      continue;
    }
    const length = data.getUint16(at + 2);
    if (length < 2 || at + 2 + length > bytes.length) return 1;
    if (marker === 0xe1) {
      const found = exifOrientation(bytes.subarray(at + 4, at + 2 + length));
      if (found !== 1) return found;
    }
    at += 2 + length;
  }
  return 1;
}

/** Width and height a PNG's header declares, or null when the bytes are no PNG header. */
export function pngDeclaredSize(bytes: Uint8Array): { width: number; height: number } | null {
  if (bytes.length < 24 || bytes[0] !== 0x89 || ascii(bytes, 1, 3) !== 'PNG' || ascii(bytes, 12, 4) !== 'IHDR') return null;
  const data = view(bytes);
  return { width: data.getUint32(16), height: data.getUint32(20) };
}

/** Quarter-turn orientations (5–8) show the picture with its sides swapped. */
export function orientationSwapsSides(orientation: number): boolean {
  return orientation >= 5 && orientation <= 8;
}
