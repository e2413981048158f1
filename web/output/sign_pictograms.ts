// The pictograms of site signs: line drawings in a 24 × 24 box (SVG
// coordinates, y downwards), stroked 1.6 units, simple enough to read at the
// size of a title-band icon (about 20 mm).
import { LineCapStyle, type Color, type PDFPage } from 'pdf-lib';
import type { SignIcon } from './sign_templates';

export type Pictogram = Exclude<SignIcon, 'none' | 'stop' | 'arrow'>;

/** A circle as two arcs (the path language has no circle of its own). */
function circle(cx: number, cy: number, r: number): string {
  return `M${cx - r} ${cy} A${r} ${r} 0 1 0 ${cx + r} ${cy} A${r} ${r} 0 1 0 ${cx - r} ${cy} Z`;
}

export const PICTOGRAM_PATHS: Readonly<Record<Pictogram, string>> = {
  // Warning triangle with an exclamation mark.
  warning: `M12 2.8 L22.2 20.6 L1.8 20.6 Z M12 8.6 L12 14.2 ${circle(12, 17.4, 0.7)}`,
  // Safety helmet: dome, ridge and brim.
  helmet: 'M4.5 16 C4.5 9.5 7.8 5.5 12 5.5 C16.2 5.5 19.5 9.5 19.5 16 Z M12 5.5 L12 11 M9 7 L9.8 11 M15 7 L14.2 11 M2 16 L22 16 L22 18.6 L2 18.6 Z',
  // A worker in a full-body harness with the lanyard going up to its anchor.
  harness: `${circle(10, 4.6, 2.3)} M6.5 9 L13.5 9 L13 16 L7 16 Z M6.5 9 L13 16 M13.5 9 L7 16 M7.5 16 L6.5 22 M12.5 16 L13.5 22 M13.5 9.5 C17 8.5 19 6 19 2 M17.2 2 L20.8 2`,
  // Safety goggles with their strap.
  glasses:
    'M3.5 8.5 L20.5 8.5 L20.5 14.5 C20.5 16.3 19.3 17 17.5 17 L15.2 17 C13.8 17 13.4 14.2 12 14.2 C10.6 14.2 10.2 17 8.8 17 L6.5 17 C4.7 17 3.5 16.3 3.5 14.5 Z M3.5 11 L1 11 M20.5 11 L23 11 M7 11.5 L10 11.5 M14 11.5 L17 11.5',
  // Shelves with things put away.
  tidy: 'M3.5 2.5 L3.5 21.5 M20.5 2.5 L20.5 21.5 M3.5 8.5 L20.5 8.5 M3.5 15 L20.5 15 M3.5 21.5 L20.5 21.5 M6 5 L10.5 5 L10.5 8.5 L6 8.5 Z M13 4 L15 4 L15 8.5 L13 8.5 Z M12 11 L18 11 L18 15 L12 15 Z M6 17.5 L10.5 17.5 L10.5 21.5 L6 21.5 Z',
  // A cigarette with its smoke.
  smoking: 'M1.5 14 L18.5 14 L18.5 18 L1.5 18 Z M14.5 14 L14.5 18 M20.5 14 L20.5 18 M22.5 14 L22.5 18 M20.5 11.5 C19 9.5 22.5 8 21 5.5 C20 4 21 2.8 21 2.8',
  // A bench.
  rest: 'M3 11.5 L21 11.5 L21 14 L3 14 Z M4 5.5 L20 5.5 L20 8.5 L4 8.5 Z M6.5 8.5 L6.5 11.5 M17.5 8.5 L17.5 11.5 M5 14 L5 20.5 M19 14 L19 20.5 M3.5 20.5 L6.5 20.5 M17.5 20.5 L20.5 20.5',
  // A fire extinguisher with valve, handle and hose.
  extinguisher:
    'M8 10.5 C8 8.8 9.5 8 12 8 C14.5 8 16 8.8 16 10.5 L16 21.5 L8 21.5 Z M10.5 8 L10.5 5.5 L13.5 5.5 L13.5 8 M10.5 5.5 L7 3.5 M13.5 4.5 L18 4.5 M13.5 6.5 C18.5 6.5 20 9.5 20 12.5 L20 15 M8 13 L16 13',
  // The information letter i.
  info: `${circle(12, 5, 1.5)} M12 9.8 L12 20 M9.5 9.8 L12 9.8 M9 20 L15 20`,
  // A packing box.
  box: 'M3.5 9.5 L15.5 9.5 L15.5 21 L3.5 21 Z M3.5 9.5 L8 5 L20.5 5 L15.5 9.5 M15.5 21 L20.5 16.5 L20.5 5 M9.5 9.5 L14 5 M7 13 L12 13',
  // Loads on a platform, a weight arrow pressing down.
  load: 'M2 17.5 L22 17.5 L22 20.5 L2 20.5 Z M5 20.5 L5 22.5 M19 20.5 L19 22.5 M4 11 L10 11 L10 17.5 L4 17.5 Z M11.5 13 L20 13 L20 17.5 L11.5 17.5 Z M15.8 2 L15.8 9.5 M13 6.8 L15.8 9.5 L18.6 6.8',
  // A lightning bolt.
  bolt: 'M13.5 1.8 L5.5 13.2 L11.2 13.2 L9.2 22.2 L18.8 9.2 L13 9.2 L15.2 1.8 Z',
  // A tower crane with its hook.
  crane:
    'M5.5 22 L5.5 5 M8.5 22 L8.5 5 M5.5 9 L8.5 12 M8.5 12 L5.5 15 M5.5 15 L8.5 18 M1.5 5 L22.5 5 L22.5 7 L1.5 7 M7 1.5 L1.5 5 M7 1.5 L22.5 5 M19 7 L19 14.5 M19 14.5 C19 17 16.5 17.2 16 15.5 M2.5 22 L11.5 22 M2 7 L2 9.5 L4.5 9.5 L4.5 7',
  // A hook carrying a slung load.
  suspended: 'M12 1.5 L12 6 M12 6 C15 6 15.2 10 12.2 10 C10.5 10 10 8.6 10 8.6 M12 10 L5.5 14.5 M12 10 L18.5 14.5 M4.5 14.5 L19.5 14.5 L19.5 21.5 L4.5 21.5 Z',
  // A lorry seen from the side.
  truck: `M1.5 6.5 L14 6.5 L14 17 L1.5 17 Z M14 10 L18.5 10 L22 13.5 L22 17 L14 17 M15.8 10 L15.8 13.5 L21.5 13.5 ${circle(5.5, 18.8, 2)} ${circle(17.5, 18.8, 2)}`,
  // A flame with its inner tongue.
  flame:
    'M12 1.8 C13 6.5 18.5 9 18.5 15 C18.5 19.2 15.6 22.2 12 22.2 C8.4 22.2 5.5 19.2 5.5 15 C5.5 11.5 7.8 9.8 9.3 6.8 C10.2 9 10.8 10 11.6 10.6 C12.4 7.8 12.6 4.8 12 1.8 Z M12 22.2 C10.2 22.2 9.2 20.6 9.6 18.6 C10 16.8 11.6 15.8 12 13.8 C13.8 15.6 14.8 17.4 14.4 19.4 C14.1 21 13.2 22.2 12 22.2',
};

export const PICTOGRAMS = Object.keys(PICTOGRAM_PATHS) as Pictogram[];

export function isPictogram(icon: string): icon is Pictogram {
  return Object.hasOwn(PICTOGRAM_PATHS, icon);
}

/** Draws a pictogram in the square of side `side` whose bottom left is (x, y). */
export function drawPictogram(page: PDFPage, icon: Pictogram, x: number, y: number, side: number, color: Color): void {
  page.drawSvgPath(PICTOGRAM_PATHS[icon], {
    x,
    y: y + side,
    scale: side / 24,
    borderColor: color,
    borderWidth: 1.6,
    borderLineCap: LineCapStyle.Round,
  });
}
