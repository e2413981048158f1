// One page of a PDF drawn to a canvas by the bundled PDF reader (its worker,
// character maps and fonts from the application's own assets), cancelled
// through an abort signal.
import type { PDFDocumentLoadingTask, PDFDocumentProxy, RenderTask } from 'pdfjs-dist';

export const RENDER_ABORTED_TEXT = '描画を中断しました';

export interface RenderedPage {
  canvas: HTMLCanvasElement;
  pageCount: number;
}

function checkAborted(signal?: AbortSignal): void {
  if (signal?.aborted) throw new Error(RENDER_ABORTED_TEXT);
}

/** Page min(`pageNumber`, page count) scaled to fit the maximum width and height. */
export async function renderPdfPage(bytes: Uint8Array, pageNumber: number, maxWidth: number, maxHeight: number, signal?: AbortSignal): Promise<RenderedPage> {
  checkAborted(signal);
  const [{ getDocument }, { BUNDLED_PDF_OPTIONS, configurePdfWorker }] = await Promise.all([import('pdfjs-dist'), import('../../received/pdf_assets')]);
  checkAborted(signal);
  configurePdfWorker();
  // The reader takes the buffer over; the caller's stays usable.
  const task: PDFDocumentLoadingTask = getDocument({ ...BUNDLED_PDF_OPTIONS, data: bytes.slice() });
  let doc: PDFDocumentProxy | null = null;
  let render: RenderTask | null = null;
  const abort = () => {
    render?.cancel();
    void task.destroy();
  };
  signal?.addEventListener('abort', abort);
  try {
    doc = await task.promise;
    checkAborted(signal);
    const page = await doc.getPage(Math.max(1, Math.min(Math.floor(pageNumber) || 1, doc.numPages)));
    checkAborted(signal);
    const base = page.getViewport({ scale: 1 });
    const scale = Math.min(maxWidth / base.width, maxHeight / base.height);
    const viewport = page.getViewport({ scale });
    const canvas = document.createElement('canvas');
    canvas.width = Math.min(maxWidth, Math.ceil(viewport.width));
    canvas.height = Math.min(maxHeight, Math.ceil(viewport.height));
    render = page.render({ canvas, viewport });
    await render.promise;
    checkAborted(signal);
    return { canvas, pageCount: doc.numPages };
  } catch (e) {
    if (signal?.aborted) throw new Error(RENDER_ABORTED_TEXT);
    throw e;
  } finally {
    signal?.removeEventListener('abort', abort);
    void task.destroy();
  }
}
