import { expect, test } from 'vitest';
import { MAX_PAGE_PIXELS, pageCanvasScale } from './pdf_page_scale';

test.each([
  // page box, shown width, pixel ratio
  [{ width: 595.28, height: 841.89 }, 768, 1],
  [{ width: 595.28, height: 841.89 }, 768, 2],
  [{ width: 14400, height: 14400 }, 768, 2],
  [{ width: 200, height: 20000 }, 768, 2],
])('%j at %i px × %i stays within the cap', (box, width, ratio) => {
  const scale = pageCanvasScale(box, width, ratio);
  expect(Math.ceil(box.width * scale) * Math.ceil(box.height * scale)).toBeLessThanOrEqual(MAX_PAGE_PIXELS);
});

test('an A4 page is drawn at the shown width times the pixel ratio', () => {
  expect(pageCanvasScale({ width: 600, height: 800 }, 900, 2)).toBeCloseTo(3);
});
