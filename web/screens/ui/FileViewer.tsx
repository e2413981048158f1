// Shows a stored PDF or image inside the application. Other formats get a
// note with the path; nothing is ever opened outside.
import { useEffect, useRef, useState } from 'react';
import { Copy, FileText, LoaderCircle, X } from 'lucide-react';
import { fileExtension, mimeTypeFor, viewerKind } from '../../data/file_name_rules';
import { readFile } from '../../host/fs';
import { action } from './buttons';
import { describeError } from '../../core/errors';
import { pdfFailureText, readFailureText, VIEWER_TEXTS as T } from './file_viewer_texts';
import { Modal } from './Modal';
import { PdfCanvasView } from './PdfCanvasView';

export interface FileViewerProps {
  path: string | null;
  name: string;
  onClose: () => void;
}

type View =
  { state: 'loading' } | { state: 'image'; url: string } | { state: 'pdf'; data: Uint8Array } | { state: 'failed'; message: string; showPath: boolean };

function CopyPathButton({ path }: { path: string }) {
  const copy = () => {
    void navigator.clipboard?.writeText(path).catch(() => {});
  };
  return (
    <button type="button" {...action('secondary')} onClick={copy}>
      <Copy className="h-4 w-4" aria-hidden />
      {T.copyPath}
    </button>
  );
}

function PathNote({ text, path }: { text: string; path: string }) {
  return (
    <div className="mx-auto max-w-xl space-y-3 p-8 text-sm text-gray-800" role="status">
      <p className="whitespace-pre-wrap break-words">{text}</p>
      <p className="break-all rounded bg-white px-3 py-2 font-mono text-xs text-gray-700">{path}</p>
      <CopyPathButton path={path} />
    </div>
  );
}

export function FileViewer({ path, name, onClose }: FileViewerProps) {
  const kind = path ? viewerKind(path) : null;
  const [view, setView] = useState<View>({ state: 'loading' });
  const closeRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!path || !kind) return;
    let current = true;
    let url: string | null = null;
    setView({ state: 'loading' });
    readFile(path).then(
      (bytes) => {
        if (!current) return;
        if (kind === 'image') {
          url = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: mimeTypeFor(path) }));
          setView({ state: 'image', url });
        } else {
          setView({ state: 'pdf', data: bytes });
        }
      },
      (e: unknown) => {
        if (current) setView({ state: 'failed', message: readFailureText(describeError(e)), showPath: false });
      },
    );
    return () => {
      // A late answer is dropped, and the previous picture let go.
      current = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [path, kind]);

  if (!path) return null;

  let body;
  if (!kind) body = <PathNote text={T.unsupported} path={path} />;
  else if (view.state === 'loading')
    body = (
      <div className="flex h-full items-center justify-center gap-2 text-sm text-gray-600" role="status">
        <LoaderCircle className="h-5 w-5 animate-spin" aria-hidden />
        {T.loading}
      </div>
    );
  else if (view.state === 'failed')
    body = view.showPath ? (
      <PathNote text={view.message} path={path} />
    ) : (
      <p className="p-8 text-sm whitespace-pre-wrap break-words text-red-800" role="alert">
        {view.message}
      </p>
    );
  else if (view.state === 'image')
    body = (
      <div className="flex h-full items-center justify-center p-4">
        <img src={view.url} alt={name} className="max-h-full max-w-full object-contain shadow" />
      </div>
    );
  else body = <PdfCanvasView data={view.data} onError={(m) => setView({ state: 'failed', message: pdfFailureText(m), showPath: true })} />;

  return (
    <Modal open onEscape={onClose} onBackdrop={onClose} initialFocus={closeRef} className="p-4" backdropTestId="viewer-backdrop">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="file-viewer-title"
        data-viewer-kind={kind ?? fileExtension(path)}
        className="relative flex h-[90vh] w-full max-w-5xl flex-col overflow-hidden rounded-xl bg-white shadow-2xl"
      >
        <div className="flex items-center gap-2 border-b border-gray-200 px-4 py-3">
          <FileText className="h-5 w-5 shrink-0 text-gray-500" aria-hidden />
          <h2 id="file-viewer-title" className="min-w-0 flex-1 truncate text-base font-bold text-gray-900">
            {name}
          </h2>
          <button
            ref={closeRef}
            type="button"
            title={T.close}
            aria-label={T.close}
            className="rounded p-1 text-gray-500 hover:bg-gray-100 hover:text-gray-800"
            onClick={onClose}
          >
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-auto bg-gray-100">{body}</div>
        <div className="border-t border-gray-200 px-4 py-2 text-xs break-all text-gray-600">
          {T.savedAt}
          {path}
        </div>
      </div>
    </Modal>
  );
}
