// How large a PDF page is drawn: the width it is shown at times the screen's
// pixel ratio, never more than MAX_PAGE_PIXELS (a huge page would otherwise
// ask for a canvas the web view cannot allocate).

/** Largest canvas of one page (about 4 × A4 at 200 dpi). */
export const MAX_PAGE_PIXELS = 16_000_000;

export interface PageBox {
  width: number;
  height: number;
}

/** Scale for a page of `box` points drawn `cssWidth` pixels wide, within the pixel cap. */
export function pageCanvasScale(box: PageBox, cssWidth: number, ratio: number): number {
  let scale = (cssWidth / box.width) * ratio;
  const pixels = Math.ceil(box.width * scale) * Math.ceil(box.height * scale);
  if (pixels > MAX_PAGE_PIXELS) scale *= Math.sqrt(MAX_PAGE_PIXELS / pixels) * 0.99;
  return scale;
}
