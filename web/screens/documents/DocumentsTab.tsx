// The project's 書類 tab: every generated document with its readiness, a
// preview and a save; the batch; the output settings with the two checks; the
// template merge; the roster export; and the history of everything written.
// In its "signs" section it draws nothing itself and lends the statutory
// boards' generation and saving to the signs tab.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Eye, FileStack, LoaderCircle, Save } from 'lucide-react';
import { describeError } from '../../core/errors';
import { runWhenIdle } from '../../core/exclusive';
import { getDb } from '../../data/connection';
import type { CcusRegistrationReport } from '../../data/ccus';
import { getProjectDocuments } from '../../data/db_requests';
import type { DocumentRecord, ProjectRecord } from '../../data/records';
import type { ProjectGapResult } from '../../rules/project_gaps';
import { BATCH_BUTTON_TEXT, BATCH_TARGET_TEXT, batchDocuments } from '../../output/batch';
import { documentGenerator } from '../../output/document_generators';
import {
  ENTRY_STATE_LABELS,
  documentEntry,
  noticeOptionLabel,
  sectionDocuments,
  type CheckOutcome,
  type DocumentsSection,
  type EntryState,
  type ListedDocument,
} from '../../output/documents_tab_model';
import { boardOperations, generateDocument, loadNoticeChoices, reportFailure, saveDocumentBytes, type BoardOps } from '../../output/documents_tab_ops';
import { formLabel } from '../../output/form_standards';
import { defaultNoticePair, type PairCandidate } from '../../output/notice';
import { readinessCounts, type DocumentReadiness } from '../../output/readiness';
import { SitePhotosPicker } from '../project/SitePhotosPicker';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { LoadErrorPanel } from '../ui/LoadErrorPanel';
import { useToast } from '../ui/Toast';
import { CcusStatusPanel, LegalItemsCheckPanel } from './CheckPanels';
import { DocumentHistory } from './DocumentHistory';
import { ExcelTemplatePanel } from './ExcelTemplatePanel';
import { OutputSettings, useFormSettings } from './OutputSettings';
import { PdfPreviewModal } from './PdfPreviewModal';
import { RosterExportPanel } from './RosterExportPanel';
import { SelectBox } from '../ui/SelectBox';
import { ui, type UiText } from '../../core/terminology';

export interface DocumentsTabProps {
  project: ProjectRecord;
  section?: DocumentsSection;
  active: boolean;
  refreshKey: number;
  /** The signs section's content, given the statutory boards' operations. */
  renderSigns?: (ops: BoardOps) => ReactNode;
  onSaved?: () => void;
  /** The project page's refresh, called after a save when no `onSaved` is given. */
  onChanged?: () => Promise<void>;
}

type Loaded<T> = { status: 'loading' } | { status: 'ok'; value: T } | { status: 'failed'; error: UiText };

interface NoticePairChoice {
  notifierId: number | null;
  resubId: number | null;
}

const STATE_STYLE: Record<EntryState, string> = {
  unmet: 'border-red-300 bg-red-50 text-red-800',
  gaps: 'border-amber-300 bg-amber-50 text-amber-900',
  created: 'border-green-300 bg-green-50 text-green-800',
  'not-created': 'border-gray-300 bg-gray-50 text-gray-700',
};
const SELECT = 'max-w-full rounded-md border border-gray-300 bg-white px-2 py-1 text-sm';
const NOTICE_NOTE =
  '既定は施工体制（上位会社）から推定。2次以下がある現場は組を切り替えて出力します。請負金額・工期・契約日は、体制で再下請負人に入れた値を使います（未入力の欄は「—」で出ます）。';

/** Keeps the chosen pair while both companies are still on the project, else proposes one afresh. */
function keptPair(current: NoticePairChoice | null, companies: readonly PairCandidate[]): NoticePairChoice {
  const ids = new Set(companies.map((c) => c.id));
  if (current && current.notifierId !== null && current.resubId !== null && ids.has(current.notifierId) && ids.has(current.resubId)) return current;
  const proposed = defaultNoticePair(companies);
  return { notifierId: proposed?.notifierId ?? null, resubId: proposed?.resubId ?? null };
}

function NoticeChoice({
  companies,
  pair,
  onChange,
  disabled,
}: {
  companies: readonly PairCandidate[];
  pair: NoticePairChoice;
  onChange: (pair: NoticePairChoice) => void;
  disabled: boolean;
}) {
  const same = pair.notifierId !== null && pair.notifierId === pair.resubId;
  const select = (label: string, value: number | null, set: (id: number) => void, testId: string) => (
    <label className="inline-flex max-w-full flex-wrap items-center gap-2 text-sm">
      <span className="text-gray-700">{label}</span>
      <SelectBox className={SELECT} value={value ?? ''} onChange={(e) => set(Number(e.target.value))} disabled={disabled} data-notice-select={testId}>
        {companies.map((c) => (
          <option key={c.id} value={c.id}>
            {noticeOptionLabel(c.role, c.name)}
          </option>
        ))}
      </SelectBox>
    </label>
  );
  return (
    <div className="mt-2 space-y-1 rounded-md bg-gray-50 p-2" data-notice-choice>
      <div className="flex flex-wrap gap-x-4 gap-y-2">
        {select('通知人（再下請負を出す会社）:', pair.notifierId, (id) => onChange({ ...pair, notifierId: id }), 'notifier')}
        {select('再下請負人:', pair.resubId, (id) => onChange({ ...pair, resubId: id }), 'resub')}
      </div>
      {same && (
        <p className="text-sm font-medium text-red-700" role="alert">
          通知人と再下請負人が同じ会社です
        </p>
      )}
      <p className="text-xs text-gray-600">{NOTICE_NOTE}</p>
    </div>
  );
}

export function DocumentsTab({ project, section = 'documents', active, refreshKey, renderSigns, onSaved, onChanged }: DocumentsTabProps) {
  const { toast } = useToast();
  const saved = useCallback(() => {
    if (onSaved) onSaved();
    else void onChanged?.();
  }, [onSaved, onChanged]);
  const [photos, setPhotos] = useState(false);

  // The signs section lends the boards and draws nothing of its own.
  const boards = useMemo(() => boardOperations(project, saved, toast, photos), [project, toast, saved, photos]);
  if (section === 'signs') return <>{renderSigns?.(boards) ?? null}</>;
  return <DocumentsSectionView project={project} active={active} refreshKey={refreshKey} saved={saved} photos={photos} setPhotos={setPhotos} />;
}

function DocumentsSectionView({
  project,
  active,
  refreshKey,
  saved,
  photos,
  setPhotos,
}: {
  project: ProjectRecord;
  active: boolean;
  refreshKey: number;
  saved: () => void;
  photos: boolean;
  setPhotos: (on: boolean) => void;
}) {
  const { toast } = useToast();
  const { standardId } = useFormSettings();
  const [history, setHistory] = useState<Loaded<DocumentRecord[]>>({ status: 'loading' });
  const [readiness, setReadiness] = useState<Loaded<DocumentReadiness>>({ status: 'loading' });
  const [companies, setCompanies] = useState<Loaded<PairCandidate[]>>({ status: 'loading' });
  const [pair, setPair] = useState<NoticePairChoice | null>(null);
  const [generating, setGenerating] = useState<string | null>(null);
  const [batchRunning, setBatchRunning] = useState(false);
  const [savedTypes, setSavedTypes] = useState<ReadonlySet<string>>(() => new Set());
  const [preview, setPreview] = useState<{ type: string; bytes: Uint8Array | null } | null>(null);
  const [previewSaving, setPreviewSaving] = useState(false);
  const [ccus, setCcus] = useState<CheckOutcome<CcusRegistrationReport>>({ status: 'loading' });
  const [legal, setLegal] = useState<CheckOutcome<ProjectGapResult>>({ status: 'loading' });
  const [reloadList, setReloadList] = useState(0);
  const [reloadHistory, setReloadHistory] = useState(0);
  const busyRef = useRef(false);
  const previewSeq = useRef(0);
  const listSeq = useRef(0);
  const historySeq = useRef(0);
  const viewButtons = useRef(new Map<string, HTMLButtonElement>());
  const returnFocus = useRef<string | null>(null);

  const loadHistory = useCallback(async () => {
    const mine = ++historySeq.current;
    try {
      const records = await getProjectDocuments(project.id);
      if (mine === historySeq.current) setHistory({ status: 'ok', value: records });
    } catch (e) {
      console.error('出力履歴の読込に失敗:', e);
      if (mine === historySeq.current) setHistory({ status: 'failed', error: describeError(e) });
    }
  }, [project.id]);

  const loadList = useCallback(async () => {
    const mine = ++listSeq.current;
    const [counts, choices] = await Promise.allSettled([(async () => readinessCounts(await getDb(), project.id))(), loadNoticeChoices(project.id)]);
    if (mine !== listSeq.current) return;
    if (counts.status === 'fulfilled') setReadiness({ status: 'ok', value: counts.value });
    else {
      console.error('書類の準備状況の読込に失敗:', counts.reason);
      setReadiness({ status: 'failed', error: describeError(counts.reason) });
    }
    if (choices.status === 'fulfilled') {
      setCompanies({ status: 'ok', value: choices.value });
      setPair((p) => keptPair(p, choices.value));
    } else {
      console.error('再下請負通知書の会社の読込に失敗:', choices.reason);
      setCompanies({ status: 'failed', error: describeError(choices.reason) });
    }
  }, [project.id]);

  useEffect(() => {
    if (!active) return;
    void loadHistory();
  }, [active, project, refreshKey, reloadHistory, loadHistory]);

  useEffect(() => {
    if (!active) return;
    void loadList();
  }, [active, project, refreshKey, reloadList, loadList]);

  // The saved types of this visit are forgotten when the project changes.
  useEffect(() => setSavedTypes(new Set()), [project.id]);

  const afterSave = useCallback(() => {
    void loadHistory();
    saved();
  }, [loadHistory, saved]);

  const markSaved = (type: string) => setSavedTypes((s) => new Set([...s, type]));

  const noticeOptions = useCallback(() => ({ sitePhotos: photos, notifierId: pair?.notifierId ?? null, resubId: pair?.resubId ?? null }), [photos, pair]);

  const saveOne = async (type: string) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setGenerating(type);
    try {
      let bytes: Uint8Array;
      try {
        bytes = await generateDocument(project, type, { ...noticeOptions(), warn: (m) => toast(m, 'warning') });
      } catch (e) {
        reportFailure(toast, 'PDFを作成できませんでした', e);
        return;
      }
      const outcome = await saveDocumentBytes(project, type, bytes, toast, afterSave);
      if (outcome?.written) {
        markSaved(type);
        if (!outcome.recorded) void loadHistory();
      }
    } catch (e) {
      toast(ui`保存できませんでした: ${describeError(e)}`, 'error');
    } finally {
      busyRef.current = false;
      setGenerating(null);
    }
  };

  const openPreview = (type: string) => {
    const mine = ++previewSeq.current;
    returnFocus.current = type;
    setPreview({ type, bytes: null });
    const options = noticeOptions();
    runWhenIdle(() => generateDocument(project, type, options)).then(
      (bytes) => {
        if (mine === previewSeq.current) setPreview({ type, bytes });
      },
      (e: unknown) => {
        if (mine !== previewSeq.current) return;
        previewSeq.current += 1;
        setPreview(null);
        reportFailure(toast, 'プレビューを作成できませんでした', e);
      },
    );
  };

  const closePreview = () => {
    if (previewSaving) return;
    // A result still on its way is dropped.
    previewSeq.current += 1;
    setPreview(null);
  };

  // Focus goes back to the entry's "見る", which is enabled again only once the preview has gone.
  useEffect(() => {
    if (preview !== null || returnFocus.current === null) return;
    const button = viewButtons.current.get(returnFocus.current);
    returnFocus.current = null;
    const current = document.activeElement;
    if (button && (current === null || current === document.body)) button.focus();
  }, [preview]);

  const saveFromPreview = async () => {
    if (!preview?.bytes || previewSaving) return;
    setPreviewSaving(true);
    try {
      const outcome = await saveDocumentBytes(project, preview.type, preview.bytes, toast, afterSave);
      if (outcome?.written) {
        markSaved(preview.type);
        if (!outcome.recorded) void loadHistory();
        previewSeq.current += 1;
        setPreview(null);
      }
    } catch (e) {
      toast(ui`保存できませんでした: ${describeError(e)}`, 'error');
    } finally {
      setPreviewSaving(false);
    }
  };

  const runBatch = async () => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBatchRunning(true);
    try {
      const db = await getDb();
      const options = noticeOptions();
      const result = await batchDocuments({
        projectId: project.id,
        projectName: project.project_name,
        generate: documentGenerator(db, project, options),
        toast,
        onRecorded: afterSave,
      });
      if (result.kind === 'saved') {
        setSavedTypes((s) => new Set([...s, ...result.included]));
        if (!result.recorded) void loadHistory();
      }
    } catch (e) {
      toast(ui`まとめてPDFにできませんでした: ${describeError(e)}`, 'error');
    } finally {
      busyRef.current = false;
      setBatchRunning(false);
    }
  };

  const ready = readiness.status === 'ok' ? readiness.value : null;
  // Until the history is read, whether a type was made before is unknown.
  const inHistory = useMemo(() => (history.status === 'ok' ? new Set(history.value.map((r) => String(r.document_type ?? ''))) : null), [history]);
  const listFailed = readiness.status === 'failed' ? readiness.error : companies.status === 'failed' ? companies.error : null;
  const documents = useMemo(() => sectionDocuments('documents'), []);
  const anyRunning = generating !== null || batchRunning;

  const checks = (
    <>
      <CcusStatusPanel
        project={project}
        active={active}
        refreshKey={refreshKey}
        onResult={(result) => setCcus({ status: 'ready', result })}
        onError={(error) => setCcus({ status: 'failed', error })}
      />
      <LegalItemsCheckPanel
        project={project}
        active={active}
        refreshKey={refreshKey}
        onResult={(result) => setLegal({ status: 'ready', result })}
        onError={(error) => setLegal({ status: 'failed', error })}
      />
    </>
  );

  const entry = (doc: ListedDocument) => {
    const view = documentEntry(doc.type, {
      readiness: listFailed === null ? ready : null,
      savedThisVisit: savedTypes,
      inHistory,
      ccus,
      legal,
    });
    const disabled = anyRunning || !view.ready;
    const viewTitle = view.needMessages.length > 0 ? view.needMessages.join('\n') : '作成前に内容を確認';
    const noticeCompanies = companies.status === 'ok' ? companies.value : [];
    return (
      <li key={doc.type} className="space-y-1 px-4 py-3" data-document-entry={doc.type} data-entry-state={view.state ?? ''}>
        <div className="flex flex-wrap items-start justify-between gap-3">
          <div className="min-w-0 flex-1 space-y-1">
            <div className="flex flex-wrap items-center gap-2">
              <h4 className="font-bold text-gray-900">{doc.title}</h4>
              {view.state && (
                <span className={`rounded-full border px-2 py-0.5 text-xs font-medium ${STATE_STYLE[view.state]}`} data-state-badge>
                  {ENTRY_STATE_LABELS[view.state]}
                </span>
              )}
            </div>
            <p className="text-xs text-gray-600" data-form-label>
              {formLabel(doc.title)}｜{doc.description}
            </p>
            {view.needs && (
              <div className="space-y-0.5 text-sm text-red-800" data-entry-needs>
                <p className="font-medium">{view.needs}</p>
                {view.needMessages.map((m) => (
                  <p key={m}>{m}</p>
                ))}
              </div>
            )}
            {view.lines.length > 0 && (
              <ul className="space-y-0.5 text-sm text-amber-900" data-entry-lines>
                {view.lines.map((line, i) => (
                  <li key={i} className="wrap-anywhere">
                    {line}
                  </li>
                ))}
              </ul>
            )}
          </div>
          <div className="flex shrink-0 gap-2">
            <button
              type="button"
              {...action('secondary', 'px-3 py-1.5')}
              title={viewTitle}
              disabled={disabled || preview !== null}
              onClick={() => openPreview(doc.type)}
              ref={(el) => {
                if (el) viewButtons.current.set(doc.type, el);
                else viewButtons.current.delete(doc.type);
              }}
              data-view={doc.type}
            >
              <Eye className="h-4 w-4" aria-hidden />
              見る
            </button>
            <button
              type="button"
              {...action('primary', 'px-3 py-1.5')}
              title={view.needMessages.length > 0 ? view.needMessages.join('\n') : `${doc.title}をPDFで保存`}
              disabled={disabled}
              onClick={() => void saveOne(doc.type)}
              data-save={doc.type}
            >
              {generating === doc.type ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Save className="h-4 w-4" aria-hidden />}
              {generating === doc.type ? '作成中...' : '保存'}
            </button>
          </div>
        </div>
        {doc.type === 'subcontract_notice' && noticeCompanies.length >= 2 && pair && (
          <NoticeChoice companies={noticeCompanies} pair={pair} onChange={setPair} disabled={anyRunning} />
        )}
      </li>
    );
  };

  const groups: ListedDocument[][] = [];
  for (const doc of documents) {
    if (doc.groupHeading !== null || groups.length === 0) groups.push([]);
    groups[groups.length - 1].push(doc);
  }

  return (
    <div className="space-y-6" data-documents-tab data-form-standard-id={standardId}>
      <RosterExportPanel projectId={project.id} />

      <OutputSettings
        section="documents"
        photos={photos}
        photoPicker={<SitePhotosPicker projectId={project.id} include={photos} onChange={setPhotos} active={active} refreshKey={refreshKey} />}
        checks={checks}
      />

      <section className="space-y-2 rounded-lg border border-gray-200 bg-white p-4" data-batch>
        <div className="flex flex-wrap items-center gap-3">
          <button type="button" {...action('primary')} disabled={anyRunning} onClick={() => void runBatch()}>
            {batchRunning ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <FileStack className="h-4 w-4" aria-hidden />}
            {BATCH_BUTTON_TEXT}
          </button>
        </div>
        <p className="text-sm text-gray-700">{BATCH_TARGET_TEXT}</p>
      </section>

      {listFailed !== null && (
        <LoadErrorPanel
          level={2}
          title="書類の一覧"
          message={listFailed}
          onRetry={() => {
            setReadiness({ status: 'loading' });
            setReloadList((n) => n + 1);
          }}
        />
      )}
      <div className="space-y-4" data-document-list>
        {groups.map((members) => (
          <section key={members[0].type} className="space-y-2">
            <h3 className="text-base font-bold text-gray-900">{members[0].groupHeading}</h3>
            <ul className="divide-y divide-gray-100 rounded-lg border border-gray-200 bg-white">{members.map(entry)}</ul>
          </section>
        ))}
      </div>

      <Disclosure label="Excelテンプレートへの差込">
        <ExcelTemplatePanel project={project} onSaved={afterSave} />
      </Disclosure>

      {history.status === 'failed' ? (
        <LoadErrorPanel
          level={2}
          title="出力履歴"
          message={history.error}
          onRetry={() => {
            setHistory({ status: 'loading' });
            setReloadHistory((n) => n + 1);
          }}
        />
      ) : history.status === 'ok' ? (
        <DocumentHistory records={history.value} onReload={loadHistory} onSaved={saved} />
      ) : (
        <p className="text-sm text-gray-600" role="status">
          出力履歴を読み込んでいます…
        </p>
      )}

      <PdfPreviewModal
        open={preview !== null}
        title={preview ? sectionTitle(documents, preview.type) : ''}
        bytes={preview?.bytes ?? null}
        onClose={closePreview}
        onSave={() => void saveFromPreview()}
        saving={previewSaving}
        saveLabel="この内容でPDF保存"
      />
    </div>
  );
}

function sectionTitle(documents: readonly ListedDocument[], type: string): string {
  return documents.find((d) => d.type === type)?.title ?? type;
}
