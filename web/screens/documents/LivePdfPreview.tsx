// The finished document beside an editor, made again shortly after each change.
import { PdfPagePreview } from './PdfPagePreview';
import { useLivePdf } from './use_live_pdf';

export interface LivePdfPreviewProps {
  cacheKey: string;
  generate: () => Promise<Uint8Array>;
  active: boolean;
  /** False while the editor's required data is still loading. */
  allowed?: boolean;
}

export function LivePdfPreview({ cacheKey, generate, active, allowed = true }: LivePdfPreviewProps) {
  const result = useLivePdf(cacheKey, generate, active && allowed);
  let body;
  if (!allowed) body = <p className="text-sm text-gray-600">必要な情報の読込中です。</p>;
  else if (result?.error !== undefined)
    body = (
      <p className="text-sm text-red-700" role="alert">
        完成形を作れませんでした: {result.error}
      </p>
    );
  else if (!result) body = <p className="text-sm text-gray-600">入力を反映中…</p>;
  else body = <PdfPagePreview bytes={result.bytes} />;
  return (
    <aside aria-label="その場の完成形" className="flex min-w-0 flex-col gap-2 rounded-lg border border-gray-200 bg-gray-50 p-3" data-live-pdf-preview="">
      <h3 className="text-sm font-semibold text-gray-800">完成形</h3>
      {body}
    </aside>
  );
}
