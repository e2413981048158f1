// The sample picture of a catalogue card: made when the card comes into view,
// kept as a PNG for the item and revision, so scrolling back or reopening the
// catalogue shows it at once.
import { useEffect, useRef, useState } from 'react';
import { queueSample } from '../../core/sample_queue';
import { LatestRunGuard } from '../../output/latest_run_guard';
import type { SampleItem } from '../../output/samples';
import { renderPdfPage } from './render_pdf_page';

const pictures = new Map<string, string>();

/** How many samples were generated since the page loaded (the journeys count them). */
export const sampleRuns = { count: 0 };

function pictureKey(item: SampleItem, revision: number | string): string {
  return `${item.id}\u0000${revision}`;
}

export interface SampleThumbnailProps {
  item: SampleItem;
  generate: (item: SampleItem) => Promise<Uint8Array>;
  active: boolean;
  revision: number | string;
}

export function SampleThumbnail({ item, generate, active, revision }: SampleThumbnailProps) {
  const holder = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState(false);
  const key = pictureKey(item, revision);
  const [shown, setShown] = useState<{ key: string; url: string } | { key: string; failed: true } | null>(() =>
    pictures.has(key) ? { key, url: pictures.get(key)! } : null,
  );
  const guard = useRef(new LatestRunGuard());
  const generateRef = useRef(generate);
  generateRef.current = generate;
  const itemRef = useRef(item);
  itemRef.current = item;

  useEffect(() => {
    const el = holder.current;
    if (!el || visible) return;
    if (typeof IntersectionObserver === 'undefined') {
      setVisible(true);
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setVisible(true);
      },
      { rootMargin: '40px' },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [visible]);

  const current = shown !== null && shown.key === key ? shown : null;

  useEffect(() => {
    if (!visible || !active) return;
    const cached = pictures.get(key);
    if (cached) {
      setShown({ key, url: cached });
      return;
    }
    const g = guard.current;
    // Drawn in the order the cards stand in the view, after the preview being edited.
    const queued = queueSample(
      () => holder.current?.getBoundingClientRect().top ?? Infinity,
      async () => {
        sampleRuns.count += 1;
        const bytes = await generateRef.current(itemRef.current);
        const { canvas } = await renderPdfPage(bytes, 1, 360, 240);
        return canvas.toDataURL('image/png');
      },
    );
    void g.run(
      () => queued.result,
      (url) => {
        pictures.set(key, url);
        setShown({ key, url });
      },
      () => setShown({ key, failed: true }),
    );
    return () => {
      queued.cancel();
      g.invalidate();
    };
  }, [visible, active, key]);

  return (
    <div ref={holder} className="flex h-[120px] w-full items-center justify-center overflow-hidden rounded bg-gray-100" data-sample-thumbnail={item.id}>
      {current && 'url' in current ? (
        <img src={current.url} alt={`${item.title}の完成形の見本`} className="max-h-full max-w-full object-contain" />
      ) : current ? (
        <span className="px-2 text-center text-xs text-gray-600">見本を作れませんでした（名前から選択できます）</span>
      ) : (
        <span className="px-2 text-center text-xs text-gray-600">完成形の見本を準備中…</span>
      )}
    </div>
  );
}
