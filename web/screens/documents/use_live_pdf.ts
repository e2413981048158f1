// Regenerates a preview PDF a moment after the inputs stop changing, as
// queued background work that never overlaps an exclusive operation and goes
// ahead of the sample pictures. The last good picture stays while a new one
// is made.
import { useEffect, useRef, useState } from 'react';
import { runPreview } from '../../core/sample_queue';
import { describeError } from '../../core/errors';
import { LatestRunGuard } from '../../output/latest_run_guard';

export type LivePdfResult = { key: string; bytes: Uint8Array; error?: undefined } | { key: string; error: string; bytes?: undefined };

export const LIVE_PDF_DELAY = 400;

export function useLivePdf(cacheKey: string, generate: () => Promise<Uint8Array>, enabled: boolean, delay = LIVE_PDF_DELAY): LivePdfResult | null {
  const [result, setResult] = useState<LivePdfResult | null>(null);
  const guard = useRef(new LatestRunGuard());
  const generateRef = useRef(generate);
  generateRef.current = generate;

  useEffect(() => {
    if (!enabled) return;
    const g = guard.current;
    g.invalidate();
    const timer = setTimeout(() => {
      void g.run(
        () => runPreview(() => generateRef.current()),
        (bytes) => setResult({ key: cacheKey, bytes }),
        (e) => setResult({ key: cacheKey, error: describeError(e) }),
      );
    }, delay);
    return () => {
      clearTimeout(timer);
      g.invalidate();
    };
  }, [cacheKey, enabled, delay]);

  if (!enabled || result === null) return null;
  if (result.key === cacheKey || result.bytes) return result;
  return null;
}
