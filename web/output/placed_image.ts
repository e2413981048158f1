// Drawing a picture in the direction it was taken: all eight Exif
// orientations, the mirrored ones flipped, in a box given in displayed sides.
import { concatTransformationMatrix, drawObject, popGraphicsState, pushGraphicsState, type PDFImage, type PDFPage } from 'pdf-lib';
import { orientationSwapsSides } from '../data/image_orientation';

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Displayed width and height of a picture stored as width × height with that orientation. */
export function displayedSize(width: number, height: number, orientation: number): { width: number; height: number } {
  return orientationSwapsSides(orientation) ? { width: height, height: width } : { width, height };
}

/**
 * Where a stored point (x right, y down, both 0–1) is shown, in the same
 * terms, for each Exif orientation.
 */
function shownAt(orientation: number, x: number, y: number): [number, number] {
  switch (orientation) {
    case 2:
      return [1 - x, y];
    case 3:
      return [1 - x, 1 - y];
    case 4:
      return [x, 1 - y];
    case 5:
      return [y, x];
    case 6:
      return [1 - y, x];
    case 7:
      return [1 - y, 1 - x];
    case 8:
      return [y, 1 - x];
    default:
      return [x, y];
  }
}

/** Draws the image so that it fills `box` (its displayed sides) upright. */
export function drawOrientedImage(page: PDFPage, image: PDFImage, orientation: number, box: Box): void {
  // Image space is the unit square with its first row at the top (v = 1).
  const toPage = (u: number, v: number): [number, number] => {
    const [sx, sy] = shownAt(orientation, u, 1 - v);
    return [box.x + sx * box.width, box.y + (1 - sy) * box.height];
  };
  const [e, f] = toPage(0, 0);
  const [ax, ay] = toPage(1, 0);
  const [cx, cy] = toPage(0, 1);
  const name = page.node.newXObject('Image', image.ref);
  page.pushOperators(pushGraphicsState(), concatTransformationMatrix(ax - e, ay - f, cx - e, cy - f, e, f), drawObject(name), popGraphicsState());
}
