// Test-only: small stand-ins for the tabs that will use the preview pieces,
// so journeys can drive the modal, the live preview and the thumbnails with
// controlled generators (a delayed one, a failing one, counted runs).
import { useRef, useState } from 'react';
import { getDb } from '../../data/connection';
import type { ProjectRecord } from '../../data/records';
import { documentGenerator } from '../../output/document_generators';
import { LatestRunGuard } from '../../output/latest_run_guard';
import { renderPostingPdf } from '../../output/postings';
import { renderSample, type SampleItem } from '../../output/samples';
import { action } from '../ui/buttons';
import { LivePdfPreview } from './LivePdfPreview';
import { PdfPreviewModal } from './PdfPreviewModal';
import { SampleThumbnail, sampleRuns } from './SampleThumbnail';

interface ProbeCounters {
  liveRuns: number;
  sampleRuns: () => number;
  /** Lets the held roster generation finish. */
  releasePreview: () => void;
  previewResults: number;
}

declare global {
  interface Window {
    __calverondPreviewProbe?: ProbeCounters;
  }
}

function counters(): ProbeCounters {
  window.__calverondPreviewProbe ??= { liveRuns: 0, sampleRuns: () => sampleRuns.count, releasePreview: () => {}, previewResults: 0 };
  return window.__calverondPreviewProbe;
}

export function PreviewModalProbe({ project }: { project: ProjectRecord }) {
  const [open, setOpen] = useState(false);
  const [bytes, setBytes] = useState<Uint8Array | null>(null);
  const [note, setNote] = useState('');
  const guard = useRef(new LatestRunGuard());

  const show = (hold: boolean) => {
    setOpen(true);
    setBytes(null);
    void guard.current.run(
      async () => {
        if (hold) await new Promise<void>((resolve) => (counters().releasePreview = resolve));
        const db = await getDb();
        return await documentGenerator(db, project)('worker_roster', undefined as never);
      },
      (b) => {
        counters().previewResults += 1;
        setBytes(b);
      },
      (e) => setNote(String(e)),
    );
  };
  const close = () => {
    guard.current.invalidate();
    setOpen(false);
    setBytes(null);
  };
  return (
    <div className="flex gap-2 p-4">
      <button type="button" {...action('primary')} onClick={() => show(false)}>
        見る
      </button>
      <button type="button" {...action('secondary')} onClick={() => show(true)}>
        遅い生成で見る
      </button>
      <button
        type="button"
        {...action('secondary')}
        onClick={() => {
          guard.current.invalidate();
          setOpen(true);
          setBytes(new TextEncoder().encode('%PDF-1.7\n壊れたファイル'));
        }}
      >
        壊れたPDFを見る
      </button>
      {note && <p>{note}</p>}
      <PdfPreviewModal open={open} title="作業員名簿" bytes={bytes} onClose={close} onSave={close} />
    </div>
  );
}

export function LivePreviewProbe() {
  const [text, setText] = useState('');
  const generate = async () => {
    counters().liveRuns += 1;
    if (text.includes('NG')) throw new Error('テスト用の失敗です');
    return await renderPostingPdf({
      kind: 'fire_manager',
      projectName: text,
      companyName: '',
      target: '',
      primaryName: '',
      primaryContact: '',
      deputyName: '',
      deputyContact: '',
      power: '',
      faces: 1,
      siteAddress: '',
      primeName: '',
      siteAgent: '',
    });
  };
  return (
    <div className="grid grid-cols-2 gap-4 p-4">
      <label className="text-sm">
        工事名
        <input className="ml-2 border px-2" value={text} onChange={(e) => setText(e.target.value)} />
      </label>
      <LivePdfPreview cacheKey={text} generate={generate} active />
    </div>
  );
}

const THUMB_ITEM: SampleItem = {
  id: 'inspection:ladder',
  title: '脚立・可搬式作業台 点検表',
  paper: 'A4 横',
  group: 'scaffold',
  source: 'inspection',
  kind: 'ladder',
};

export function ThumbnailProbe() {
  const [revision, setRevision] = useState(0);
  counters();
  return (
    <div className="w-64 space-y-2 p-4">
      <SampleThumbnail item={THUMB_ITEM} generate={renderSample} active revision={revision} />
      <button type="button" {...action('secondary')} onClick={() => setRevision((r) => r + 1)}>
        版を上げる
      </button>
    </div>
  );
}
