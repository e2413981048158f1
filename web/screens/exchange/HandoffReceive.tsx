// Receiving hand-offs from Pellumo: the notice on the dashboard, the section
// of the exchange page, the dialog and its list of cards.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Inbox, LoaderCircle, RefreshCw, X } from 'lucide-react';
import { getCompanies, getWorkers } from '../../data/db_companies';
import { getProjects } from '../../data/db_projects';
import type { CompanyRecord, ProjectRecord, WorkerRecord } from '../../data/records';
import { action } from '../ui/buttons';
import { describeError } from '../../core/errors';
import { useBusyLabel } from '../../core/exclusive';
import { Modal } from '../ui/Modal';
import { useToast } from '../ui/Toast';
import { HandoffBundleCard } from './HandoffBundleCard';
import { listNewHandoffs } from '../../exchange/handoff_import';
import { orderHandoffBundles, type HandoffBundle } from '../../exchange/handoff_manifest';
import { RECEIVE_TEXTS as T, arrivalListFailed, arrivalNoticeText, listFailedText } from '../../exchange/handoff_texts';

interface ListData {
  bundles: HandoffBundle[];
  workers: WorkerRecord[];
  companies: CompanyRecord[];
  projects: ProjectRecord[];
}

function HandoffReceiveList() {
  const [data, setData] = useState<ListData | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [imported, setImported] = useState<ReadonlySet<string>>(new Set());
  const serial = useRef(0);

  const load = useCallback(async () => {
    const mine = ++serial.current;
    setLoading(true);
    setError(null);
    try {
      const [bundles, workers, companies, projects] = await Promise.all([listNewHandoffs(), getWorkers(), getCompanies(), getProjects()]);
      if (mine !== serial.current) return;
      setData({ bundles: orderHandoffBundles(bundles), workers, companies, projects });
      setImported(new Set());
    } catch (e) {
      if (mine === serial.current) setError(listFailedText(describeError(e)));
    } finally {
      if (mine === serial.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const shown = data?.bundles.filter((b) => !imported.has(b.folder)) ?? [];
  return (
    <div className="space-y-3" data-handoff-list>
      <div className="flex items-start gap-3">
        <p className="flex-1 text-sm text-gray-700">{T.listHint}</p>
        <button type="button" {...action('secondary')} disabled={loading} onClick={() => void load()}>
          <RefreshCw className="h-4 w-4" aria-hidden />
          {T.reload}
        </button>
      </div>
      {loading ? (
        <p className="flex items-center gap-2 text-sm text-gray-600" role="status">
          <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
          {T.loading}
        </p>
      ) : error ? (
        <p className="rounded border border-red-300 bg-red-50 p-3 text-sm break-words text-red-900" role="alert">
          {error}
        </p>
      ) : shown.length === 0 ? (
        <p className="rounded border border-dashed border-gray-300 p-4 text-sm text-gray-600">{T.empty}</p>
      ) : (
        <div className="space-y-3">
          {shown.map((bundle) => (
            <HandoffBundleCard
              key={bundle.folder}
              bundle={bundle}
              workers={data!.workers}
              companies={data!.companies}
              projects={data!.projects}
              onImported={() => setImported((s) => new Set(s).add(bundle.folder))}
            />
          ))}
        </div>
      )}
    </div>
  );
}

function HandoffReceiveDialog({ onClose }: { onClose: () => void }) {
  const busy = useBusyLabel();
  const closeRef = useRef<HTMLButtonElement>(null);
  const close = () => {
    if (busy === null) onClose();
  };
  return (
    <Modal open onEscape={close} initialFocus={closeRef} className="p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-label={T.heading}
        className="relative flex max-h-[90vh] w-full max-w-4xl flex-col overflow-hidden rounded-xl bg-white shadow-2xl"
      >
        <div className="flex items-center gap-2 border-b border-gray-200 px-5 py-3">
          <Inbox className="h-5 w-5 text-gray-500" aria-hidden />
          <h2 className="flex-1 text-base font-bold text-gray-900">{T.heading}</h2>
          <button
            ref={closeRef}
            type="button"
            title={T.close}
            aria-label={T.close}
            disabled={busy !== null}
            className="rounded p-1 text-gray-500 hover:bg-gray-100 disabled:opacity-40"
            onClick={close}
          >
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-auto px-5 py-4">
          <HandoffReceiveList />
        </div>
        <div className="flex justify-end border-t border-gray-200 px-5 py-3">
          <button type="button" {...action('secondary')} disabled={busy !== null} onClick={close}>
            {T.close}
          </button>
        </div>
      </div>
    </Modal>
  );
}

export function HandoffReceiveSection() {
  const [open, setOpen] = useState(false);
  return (
    <section className="space-y-2 rounded-lg border border-gray-200 bg-white p-4" data-handoff-section>
      <h2 className="flex items-center gap-1.5 text-base font-bold text-gray-900">
        <Inbox className="h-5 w-5 text-gray-500" aria-hidden />
        {T.heading}
      </h2>
      <p className="text-sm text-gray-700">{T.sectionBody}</p>
      <button type="button" {...action('primary')} onClick={() => setOpen(true)}>
        {T.openButton}
      </button>
      {open ? <HandoffReceiveDialog onClose={() => setOpen(false)} /> : null}
    </section>
  );
}

export function HandoffArrivalNotice({ onOpenExchange }: { onOpenExchange?: () => void }) {
  const { toast } = useToast();
  const [count, setCount] = useState(0);
  const [open, setOpen] = useState(false);

  useEffect(() => {
    let current = true;
    listNewHandoffs().then(
      (bundles) => {
        if (current) setCount(bundles.filter((b) => b.manifest !== null).length);
      },
      (e: unknown) => {
        if (current) toast(arrivalListFailed(describeError(e)), 'error');
      },
    );
    return () => {
      current = false;
    };
  }, [open, toast]);

  return (
    <>
      {count > 0 ? (
        <div className="rounded-lg border border-blue-200 bg-blue-50 px-4 py-3" data-handoff-notice>
          <button type="button" {...action('link')} onClick={() => (onOpenExchange ? onOpenExchange() : setOpen(true))}>
            <Inbox className="h-4 w-4" aria-hidden />
            {arrivalNoticeText(count)}
          </button>
        </div>
      ) : null}
      {open ? <HandoffReceiveDialog onClose={() => setOpen(false)} /> : null}
    </>
  );
}
