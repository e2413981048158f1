// Pages of site photos received from the hand-off: two a portrait page, each
// with its scene, title and shooting date, appended to a document.
import type { PDFImage } from 'pdf-lib';
import { jpegOrientation } from '../data/image_orientation';
import { verifyHandoffFile } from '../exchange/handoff_manifest';
import { PHOTO_ATTACH_TARGETS } from '../exchange/handoff_texts';
import { describeError } from '../core/errors';
import { drawBoldText, drawTextAt } from './draw';
import { outputFiles } from './file_source';
import { A4_PORTRAIT, batchPageCount, dropBatchPagesFrom, loadPdfBase, type SharedBatch } from './pdf_base';
import { displayedSize, drawOrientedImage } from './placed_image';
import { fitText } from './text_fit';

/** The documents a photo can follow, as stored in its `attach_to`. */
export const SITE_PHOTO_TARGETS = PHOTO_ATTACH_TARGETS;

export interface SitePhoto {
  file_path: string;
  file_name: string;
  sha256: string;
  scene: string;
  title: string;
  taken_at: string;
  attach_to?: string;
}

export const SITE_PHOTO_FAILURE = '現場写真を付けられません。写真を確認してください';
export const UNTITLED_PHOTO = '題なし';

const SLOT_WIDTH = 515.28;
const SLOT_HEIGHT = 280;
const SLOTS = [
  { bottom: 455, caption: 435 },
  { bottom: 95, caption: 75 },
];

export function isPngFileName(name: string): boolean {
  return name.toLowerCase().endsWith('.png');
}

/** "{scene} ／ {title}", the title "題なし" when blank. */
export function photoCaption(photo: Pick<SitePhoto, 'scene' | 'title'>): string {
  const title = (photo.title ?? '').trim() === '' ? UNTITLED_PHOTO : photo.title;
  return `${photo.scene ?? ''} ／ ${title}`;
}

/**
 * Appends the photos to the batch's document and answers the pages added (0
 * for none). Any failure removes every page this call added.
 */
export async function appendSitePhotoPages(projectName: string, photos: readonly SitePhoto[], batch: SharedBatch): Promise<number> {
  if (photos.length === 0) return 0;
  const { doc, font } = await loadPdfBase(batch);
  const before = batchPageCount(batch);
  try {
    for (let i = 0; i < photos.length; i++) {
      const photo = photos[i];
      const slot = SLOTS[i % 2];
      const page = i % 2 === 0 ? doc.addPage(A4_PORTRAIT) : doc.getPage(doc.getPageCount() - 1);
      if (i % 2 === 0) {
        drawBoldText(page, '現場写真', 40, 801.89, font, 14);
        drawTextAt(page, fitText(projectName, font, 10, SLOT_WIDTH), 40, 778.89, font, 10);
      }
      const bytes = await outputFiles().readFile(photo.file_path);
      await verifyHandoffFile({ file: photo.file_name, sha256: photo.sha256 }, bytes);
      const png = isPngFileName(photo.file_name);
      const image: PDFImage = png ? await doc.embedPng(bytes) : await doc.embedJpg(bytes);
      const orientation = png ? 1 : jpegOrientation(bytes);
      const shown = displayedSize(image.width, image.height, orientation);
      const scale = Math.min(SLOT_WIDTH / shown.width, SLOT_HEIGHT / shown.height);
      const width = shown.width * scale;
      const height = shown.height * scale;
      drawOrientedImage(page, image, orientation, {
        x: 40 + (SLOT_WIDTH - width) / 2,
        y: slot.bottom + (SLOT_HEIGHT - height) / 2,
        width,
        height,
      });
      drawTextAt(page, fitText(photoCaption(photo), font, 10, SLOT_WIDTH), 40, slot.caption, font, 10);
      drawTextAt(page, `撮影日：${(photo.taken_at ?? '').slice(0, 10)}`, 40, slot.caption - 17, font, 9);
    }
  } catch (e) {
    dropBatchPagesFrom(batch, before);
    throw new Error(`${SITE_PHOTO_FAILURE}: ${describeError(e)}`);
  }
  return batchPageCount(batch) - before;
}
