// Test-only: lets a journey pick received files through the test host's
// dialog and read each with the page's own decoders (image, TIFF, PDF text and
// rendering), so they are checked in a real browser view against hostile
// files. Installed only on pages served by the test host.

interface ReadPage {
  width: number;
  height: number;
  dpi: number | null;
  /** Mean grey, to tell a blank page from a drawn one. */
  mean: number;
  /** The grey pixels in base64, for small pages only. */
  grey?: string;
}

interface ReadOutcome {
  file: string;
  /** "ok", or the error's name ("OcrLimitError", "AbortError", "Error"). */
  result: string;
  message: string;
  /** The PDF text layer's state (PDFs only). */
  text?: string;
  titles?: string[];
  pages: ReadPage[];
  hasMore?: boolean;
  /** Time of the text-layer read (PDFs only), and of the whole file. */
  textMs?: number;
  ms: number;
}

interface ReceivedSummary {
  filename: string;
  type: string;
  enabled: boolean;
  warnings: string[];
  state: string;
  docKey: string;
  message: string;
}

declare global {
  interface Window {
    __calverondReadTest?: {
      readPicked(options?: { abortFirstAfterMs?: number }): Promise<ReadOutcome[]>;
      pickReceived(input: 'files' | 'folder'): Promise<ReceivedSummary[] | null>;
    };
  }
}

const SMALL_PAGE = 40_000;

function summary(image: { width: number; height: number; pixels: Uint8Array }, dpi: number | null | undefined): ReadPage {
  let sum = 0;
  for (const p of image.pixels) sum += p;
  const page: ReadPage = { width: image.width, height: image.height, dpi: dpi ?? null, mean: sum / image.pixels.length };
  if (image.pixels.length <= SMALL_PAGE) {
    let binary = '';
    for (const p of image.pixels) binary += String.fromCharCode(p);
    page.grey = btoa(binary);
  }
  return page;
}

export function installReadTestHooks(): void {
  window.__calverondReadTest = {
    async readPicked(options = {}) {
      const [{ open }, fs, { decodeRasterImage }, { decodeTiffPages }, { inferPdfText }, { rasterizePdfPages, PdfRunWorker }, { isTiff }] = await Promise.all([
        import('../../host/dialog'),
        import('../../host/fs'),
        import('../decode_raster'),
        import('../tiff_pages'),
        import('../pdf_text'),
        import('../rasterize'),
        import('../tiff_directories'),
      ]);
      const picked = await open({ multiple: true });
      const paths = picked === null ? [] : Array.isArray(picked) ? picked : [picked];
      const outcomes: ReadOutcome[] = [];
      const worker = new PdfRunWorker();
      try {
        for (const path of paths) {
          const file = path.slice(path.lastIndexOf('/') + 1);
          const started = performance.now();
          const outcome: ReadOutcome = { file, result: 'ok', message: '', pages: [], ms: 0 };
          const controller = new AbortController();
          const abortAfter = outcomes.length === 0 ? options.abortFirstAfterMs : undefined;
          const timer = abortAfter === undefined ? null : setTimeout(() => controller.abort(), abortAfter);
          try {
            const bytes = await fs.readFile(path);
            if (/\.pdf$/iu.test(file)) {
              const text = await inferPdfText(bytes, { worker, signal: controller.signal });
              outcome.text = text.state;
              outcome.titles = text.titles;
              outcome.textMs = Math.round(performance.now() - started);
              outcome.pages = await rasterizePdfPages(bytes, (p) => summary(p.image, p.sourceDpi), { worker, signal: controller.signal });
            } else if (isTiff(bytes)) {
              for await (const page of decodeTiffPages(bytes, controller.signal, { maxPages: 3 })) {
                outcome.pages.push(summary(page.image, page.sourceDpi));
                outcome.hasMore = page.hasMore;
              }
            } else {
              const decoded = await decodeRasterImage(bytes, controller.signal);
              outcome.pages.push(summary(decoded.image, decoded.sourceDpi));
            }
          } catch (error) {
            outcome.result = error instanceof Error || error instanceof DOMException ? error.name : 'Error';
            outcome.message = error instanceof Error || error instanceof DOMException ? error.message : String(error);
          } finally {
            if (timer !== null) clearTimeout(timer);
          }
          outcome.ms = Math.round(performance.now() - started);
          outcomes.push(outcome);
        }
      } finally {
        worker.dispose();
      }
      return outcomes;
    },
    async pickReceived(input) {
      const { pickAndInferReceivedFiles } = await import('../pick_received');
      const entries = await pickAndInferReceivedFiles([], null, { input });
      return (
        entries?.map((e) => ({
          filename: e.filename,
          type: e.type,
          enabled: e.enabled,
          warnings: e.warnings,
          state: e.copyInference?.state ?? '',
          docKey: e.docKey,
          message: e.copyInference?.message ?? '',
        })) ?? null
      );
    },
  };
}
