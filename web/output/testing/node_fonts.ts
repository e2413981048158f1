// Tests read the font files straight from node_modules instead of the page's assets.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { FONT_FILES, type FontSource } from '../font_files';
import { setFontSource } from '../pdf_base';

const require = createRequire(import.meta.url);

export const nodeFontSource: FontSource = async (key) => new Uint8Array(await readFile(require.resolve(FONT_FILES[key].module)));

export function useNodeFonts(): void {
  setFontSource(nodeFontSource);
}
