// One page of a generated PDF at a time, drawn by the bundled reader (the
// window's web view shows no PDF by itself), with page buttons.
import { useEffect, useRef, useState } from 'react';
import { action } from '../ui/buttons';
import { renderPdfPage } from './render_pdf_page';

const MAX_WIDTH = 960;
const MAX_HEIGHT = 1200;

type Drawn = { state: 'drawing' } | { state: 'drawn'; pages: number } | { state: 'failed' };

export function PdfPagePreview({ bytes }: { bytes: Uint8Array }) {
  const holder = useRef<HTMLDivElement>(null);
  const [page, setPage] = useState(1);
  const [shownBytes, setShownBytes] = useState(bytes);
  const [drawn, setDrawn] = useState<Drawn>({ state: 'drawing' });
  const [pages, setPages] = useState(1);

  // New bytes start again on page 1.
  if (shownBytes !== bytes) {
    setShownBytes(bytes);
    setPage(1);
  }

  useEffect(() => {
    const controller = new AbortController();
    void renderPdfPage(bytes, page, MAX_WIDTH, MAX_HEIGHT, controller.signal).then(
      ({ canvas, pageCount }) => {
        if (controller.signal.aborted || !holder.current) return;
        canvas.setAttribute('aria-label', 'PDFの完成形');
        canvas.setAttribute('role', 'img');
        canvas.dataset.pdfPreviewPage = String(Math.min(page, pageCount));
        canvas.className = 'mx-auto block h-auto max-w-full bg-white shadow';
        holder.current.replaceChildren(canvas);
        setPages(pageCount);
        setDrawn({ state: 'drawn', pages: pageCount });
      },
      () => {
        if (!controller.signal.aborted) setDrawn({ state: 'failed' });
      },
    );
    return () => controller.abort();
  }, [bytes, page]);

  return (
    <div className="flex flex-col gap-2" data-pdf-page-preview="">
      {drawn.state === 'drawing' && <p className="text-sm text-gray-600">描画中…</p>}
      {drawn.state === 'failed' && (
        <p className="text-sm text-red-700" role="alert">
          完成形を描画できませんでした。
        </p>
      )}
      <div ref={holder} className={drawn.state === 'failed' ? 'hidden' : ''} />
      {pages > 1 && (
        <div className="flex items-center justify-center gap-3 text-sm">
          <button type="button" {...action('secondary')} disabled={page <= 1} onClick={() => setPage((p) => Math.max(1, p - 1))}>
            前の頁
          </button>
          <span data-testid="pdf-page-number">
            {page} / {pages}頁
          </span>
          <button type="button" {...action('secondary')} disabled={page >= pages} onClick={() => setPage((p) => Math.min(pages, p + 1))}>
            次の頁
          </button>
        </div>
      )}
    </div>
  );
}
