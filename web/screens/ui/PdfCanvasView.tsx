// A PDF shown as one canvas per page (the window's web view has no PDF
// viewer of its own). A page is drawn when it scrolls into view, at most
// MAX_PAGE_PIXELS large; no scripts, no form fields, nothing fetched.
import { useEffect, useRef, useState } from 'react';
import type { PDFDocumentProxy, PDFDocumentLoadingTask } from 'pdfjs-dist';
import { pageCanvasScale, type PageBox } from './pdf_page_scale';

function PdfPage({ doc, number, box }: { doc: PDFDocumentProxy; number: number; box: PageBox }) {
  const holder = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [visible, setVisible] = useState(false);

  useEffect(() => {
    const el = holder.current;
    if (!el || visible) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setVisible(true);
      },
      { rootMargin: '400px 0px' },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [visible]);

  useEffect(() => {
    if (!visible) return;
    let cancelled = false;
    let task: { cancel(): void; promise: Promise<void> } | null = null;
    void (async () => {
      try {
        const page = await doc.getPage(number);
        if (cancelled || !canvas.current || !holder.current) return;
        const base = page.getViewport({ scale: 1 });
        const scale = pageCanvasScale(base, holder.current.clientWidth || base.width, window.devicePixelRatio || 1);
        const viewport = page.getViewport({ scale });
        const c = canvas.current;
        c.width = Math.ceil(viewport.width);
        c.height = Math.ceil(viewport.height);
        task = page.render({ canvas: c, viewport });
        await task.promise;
        if (!cancelled) c.dataset.rendered = '1';
      } catch {
        // A page that fails to draw stays white; the others still show.
      }
    })();
    return () => {
      cancelled = true;
      task?.cancel();
    };
  }, [visible, doc, number]);

  return (
    <div ref={holder} className="mx-auto w-full max-w-3xl bg-white shadow" style={{ aspectRatio: `${box.width} / ${box.height}` }}>
      <canvas ref={canvas} className="block h-full w-full" aria-label={`${number}ページ`} data-pdf-page={number} />
    </div>
  );
}

export function PdfCanvasView({ data, onError }: { data: Uint8Array; onError: (message: string) => void }) {
  const [doc, setDoc] = useState<{ proxy: PDFDocumentProxy; boxes: PageBox[] } | null>(null);
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;

  useEffect(() => {
    let cancelled = false;
    let task: PDFDocumentLoadingTask | null = null;
    void (async () => {
      try {
        // The reader is large: it is loaded the first time a PDF is shown.
        const [{ getDocument }, { BUNDLED_PDF_OPTIONS, configurePdfWorker }] = await Promise.all([import('pdfjs-dist'), import('../../received/pdf_assets')]);
        if (cancelled) return;
        configurePdfWorker();
        // The reader takes the buffer over; ours stays usable.
        task = getDocument({ ...BUNDLED_PDF_OPTIONS, data: data.slice() });
        const proxy = await task.promise;
        const boxes: PageBox[] = [];
        for (let n = 1; n <= proxy.numPages; n++) {
          const page = await proxy.getPage(n);
          const v = page.getViewport({ scale: 1 });
          boxes.push({ width: v.width, height: v.height });
        }
        if (!cancelled) setDoc({ proxy, boxes });
      } catch (e) {
        if (!cancelled) onErrorRef.current(e instanceof Error ? e.message : String(e));
      }
    })();
    return () => {
      cancelled = true;
      setDoc(null);
      void task?.destroy();
    };
  }, [data]);

  if (!doc) return null;
  return (
    <div className="space-y-4 p-4" data-pdf-pages={doc.boxes.length}>
      {doc.boxes.map((box, i) => (
        <PdfPage key={i} doc={doc.proxy} number={i + 1} box={box} />
      ))}
    </div>
  );
}
