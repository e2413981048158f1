import { LoaderCircle } from 'lucide-react';
import { LAYER_BUSY } from './layers';

/** Covers the window while an exclusive operation runs; it has no buttons. */
export function BusyOverlay({ label }: { label: string }) {
  return (
    <div role="status" aria-live="assertive" className={`fixed inset-0 ${LAYER_BUSY} flex items-center justify-center bg-black/40`}>
      <div className="flex max-w-md flex-col items-center gap-3 rounded-xl bg-white px-8 py-6 text-center shadow-xl">
        <LoaderCircle className="h-8 w-8 animate-spin text-green-700" aria-hidden />
        <p className="font-bold text-gray-900">{label}の最中です</p>
        <p className="text-sm text-gray-600">終わるまで、そのままお待ちください（ほかの操作はできません）。Calverond を閉じないでください。</p>
      </div>
    </div>
  );
}
