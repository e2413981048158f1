import { expect, test } from 'vitest';
import { thumbnailSize } from './handoff_thumbnails';

test.each([
  [4000, 3000, 320, 240],
  [3000, 4000, 240, 320],
  [200, 100, 200, 100],
  [50000, 1, 320, 1],
])('%i × %i → %i × %i', (w, h, tw, th) => {
  expect(thumbnailSize(w, h)).toEqual({ width: tw, height: th });
});
