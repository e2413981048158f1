// Small pictures of hand-off photos: the bytes of a 40 MB photo are decoded
// once, drawn about 320 px wide and let go, so a hand-off of 2,000 photos
// never holds more than one of them in memory.
import { VERIFY_MESSAGES } from './handoff_texts';
import { isPngName, type HandoffFile } from './handoff_manifest';

const THUMBNAIL_SIZE = 320;

/** Size of the thumbnail of a `width` × `height` picture, its longer side at most `size`. */
export function thumbnailSize(width: number, height: number, size = THUMBNAIL_SIZE): { width: number; height: number } {
  const scale = Math.min(1, size / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** An object URL of a JPEG thumbnail; the caller revokes it. Undecodable bytes fail with the damaged-photo text. */
export async function makeThumbnail(file: Pick<HandoffFile, 'file' | 'width' | 'height'>, bytes: Uint8Array): Promise<string> {
  const blob = new Blob([new Uint8Array(bytes)], { type: isPngName(file.file) ? 'image/png' : 'image/jpeg' });
  // The manifest's size decides the shape: the photo is decoded once, straight to the small size.
  const size = thumbnailSize(file.width, file.height);
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(blob, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'medium' });
  } catch {
    throw new Error(VERIFY_MESSAGES.signature);
  }
  try {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error(VERIFY_MESSAGES.signature);
    ctx.drawImage(bitmap, 0, 0);
    const out = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.85));
    canvas.width = 0;
    canvas.height = 0;
    if (!out) throw new Error(VERIFY_MESSAGES.signature);
    return URL.createObjectURL(out);
  } finally {
    bitmap.close();
  }
}
