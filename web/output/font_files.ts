// The three font files every generated PDF draws with: the whole TrueType
// files of the npm font packages, copied by the web build into the assets
// under `fonts/`. Where the bytes come from is one small interface, so the
// page fetches them from its origin and the tests read them from node_modules.

export type FontFileKey = 'jpRegular' | 'jpBold' | 'latin';

export interface FontFile {
  /** Path of the asset in the built interface. */
  asset: string;
  /** Path of the file inside node_modules. */
  module: string;
}

export const FONT_FILES: Readonly<Record<FontFileKey, FontFile>> = {
  jpRegular: { asset: 'fonts/NotoSansJP-Regular.ttf', module: '@expo-google-fonts/noto-sans-jp/400Regular/NotoSansJP_400Regular.ttf' },
  jpBold: { asset: 'fonts/NotoSansJP-Bold.ttf', module: '@expo-google-fonts/noto-sans-jp/700Bold/NotoSansJP_700Bold.ttf' },
  latin: { asset: 'fonts/NotoSans-Regular.ttf', module: '@expo-google-fonts/noto-sans/400Regular/NotoSans_400Regular.ttf' },
};

/** Gives the bytes of a font file or throws a text saying why not. */
export type FontSource = (key: FontFileKey) => Promise<Uint8Array>;
