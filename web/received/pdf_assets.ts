// The PDF reader's worker script and binary data (character maps, standard
// fonts, the JBIG2 and JPEG 2000 decoders) come from the application's own
// assets only; nothing is ever fetched from outside.
import { GlobalWorkerOptions } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';
import jbig2Url from 'pdfjs-dist/wasm/jbig2.wasm?url';
import openjpegUrl from 'pdfjs-dist/wasm/openjpeg.wasm?url';

const PDF_ASSET_NOT_BUNDLED = '同梱されていない PDF 資産です';
const PDF_ASSET_LOAD_FAILED = 'PDF 資産を読み込めません';

type AssetKind = 'cMapUrl' | 'standardFontDataUrl' | 'wasmUrl';

function byFileName(urls: Record<string, unknown>): ReadonlyMap<string, string> {
  const map = new Map<string, string>();
  for (const [path, url] of Object.entries(urls)) {
    if (typeof url === 'string') map.set(path.slice(path.lastIndexOf('/') + 1), url);
  }
  return map;
}

const CMAPS = byFileName(import.meta.glob('../../node_modules/pdfjs-dist/cmaps/*.bcmap', { query: '?url', import: 'default', eager: true }));
const STANDARD_FONTS = byFileName(
  import.meta.glob(['../../node_modules/pdfjs-dist/standard_fonts/*.pfb', '../../node_modules/pdfjs-dist/standard_fonts/*.ttf'], {
    query: '?url',
    import: 'default',
    eager: true,
  }),
);
// Scanners that store pages as JPEG 2000 need the OpenJPEG decoder; without it such pages render blank.
const WASM: ReadonlyMap<string, string> = new Map([
  ['jbig2.wasm', jbig2Url],
  ['openjpeg.wasm', openjpegUrl],
]);

const ASSETS: Readonly<Record<AssetKind, ReadonlyMap<string, string>>> = {
  cMapUrl: CMAPS,
  standardFontDataUrl: STANDARD_FONTS,
  wasmUrl: WASM,
};

/** The URL of a bundled asset, or null when it is not among ours. */
function bundledPdfAsset(kind: string, filename: string): string | null {
  const table = (ASSETS as Record<string, ReadonlyMap<string, string> | undefined>)[kind];
  return table?.get(filename) ?? null;
}

/**
 * The binary-data factory handed to the PDF reader: it answers only from the
 * bundled assets, by kind and file name.
 */
class BundledPdfDataFactory {
  // The reader passes its URL options; they are ignored: the table decides.
  constructor(_options?: unknown) {}

  async fetch({ kind, filename }: { kind: string; filename: string }): Promise<Uint8Array> {
    const url = bundledPdfAsset(kind, filename);
    if (url === null) throw new Error(PDF_ASSET_NOT_BUNDLED);
    let response: Response;
    try {
      response = await fetch(url);
    } catch {
      throw new Error(PDF_ASSET_LOAD_FAILED);
    }
    if (!response.ok) throw new Error(PDF_ASSET_LOAD_FAILED);
    return new Uint8Array(await response.arrayBuffer());
  }
}

/**
 * Options every document is opened with: no worker fetches, binary data from
 * the factory above. The URL options are only markers that the data exists;
 * the factory never uses them.
 */
export const BUNDLED_PDF_OPTIONS = {
  useWorkerFetch: false,
  BinaryDataFactory: BundledPdfDataFactory,
  cMapUrl: 'bundled:/cmaps/',
  cMapPacked: true,
  standardFontDataUrl: 'bundled:/standard_fonts/',
  wasmUrl: 'bundled:/wasm/',
  useSystemFonts: false,
  enableXfa: false,
} as const;

/** The worker script's URL, for the intake's own workers that can be terminated. */
export const PDF_WORKER_URL: string = workerUrl;

let configured = false;

/** Points the PDF reader at its worker script inside the application. */
export function configurePdfWorker(): void {
  if (configured) return;
  GlobalWorkerOptions.workerSrc = workerUrl;
  configured = true;
}
