// The one screen through which received files become data: read the files,
// review what was recognised, correct it, then import. Nothing is written
// before the import button is pressed; cancelling a read keeps nothing.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { FileSpreadsheet, FolderOpen, FileUp } from 'lucide-react';
import { describeError } from '../../core/errors';
import { EXCLUSIVE_LABELS } from '../../core/exclusive_labels';
import { runExclusive, useBusyLabel } from '../../core/exclusive';
import { withBackupFirst } from '../../data/backup';
import { todayIso } from '../../data/dates';
import type { ProjectRecord, SubmissionRequestRecord } from '../../data/records';
import type { AnalysedSheet, SheetChoice } from '../../exchange/external_types';
import { updateWriteState } from '../../exchange/write_state';
import { findCompaniesByName, resolveReportedCompany } from '../../exchange/reported_companies';
import { companyMatchKeyFn, companyNameKey, parseTier, SEPARATE_COMPANY_CHOICE_LABEL, MERGED_SPELLINGS_HEADING } from '../../rules/name_keys';
import { describeRequiredDoc, REQUIRED_DOC_KEYS, TITLE_ONLY_CONTEXT } from '../../rules/required_docs';
import type { RequestItem } from '../../rules/request_items';
import { copyRecords, recordsToImport } from '../../received/import_records';
import { pickAndInferReceivedFiles, type ReceivedEntry } from '../../received/pick_received';
import { importForRequest, importReceivedDocuments, mergeSheetChoices, requestsForEntries, type PendingSheetChoice } from '../../received/received_import';
import { applySheetChoice, withSheetChoice } from '../../received/sheet_choice';
import { loadItemsByCompany, loadRegisteredWorkers, loadWizardContext, type WizardContext } from '../../received/wizard_data';
import {
  DIAGNOSTICS_NOTE,
  diagnosticsReport,
  entriesLeftAfterImport,
  importResult,
  type ImportResultView,
  silentlyMatched,
  spellingGroups,
  withCompanyDefaults,
  workerSummary,
  type WizardMode,
} from '../../received/wizard_model';
import { setWorkerSelected, workerImportRows, type RegisteredWorkerData } from '../../received/worker_import_rows';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { Disclosure } from '../ui/Disclosure';
import { useToast } from '../ui/Toast';
import { EntryReview, type CompanyCandidate } from './EntryReview';
import { WorkerImportTable } from './WorkerImportTable';
import { joinUi, ui, wording } from '../../core/terminology';

export interface ReceivedDocumentsWizardProps {
  project: ProjectRecord;
  /** "request": import into the request `requestId`; "receipt": documents that came without a request. */
  mode: WizardMode;
  /** Request mode: the request row's `request_id`. */
  requestId?: string;
  /** Request mode: the requested company (shown for orientation only; the request row decides). */
  companyId?: number;
  /** Closing the wizard's host (a step or a dialog); a running read is aborted first. */
  onClose?: () => void;
  /** Called after every import that wrote something, to refresh the caller. */
  onImported?: () => void | Promise<void>;
  /** Receipt mode: opens the project's documents ("Calverond 様式で出力する"). */
  onOpenDocuments?: () => void;
}

type Phase = 'idle' | 'reading' | 'review' | 'importing';

interface Progress {
  file: number;
  files: number;
  page?: number;
  pages?: number;
  fraction?: number;
}

const READ_ABORTED = '読取を中止しました。途中の結果は取り込んでいません';
const RECEIPT_LINE = '他社の様式のExcel・PDF・スキャンから、会社と作業員を登録します';
const REQUEST_HINT = '一次会社がまとめた二次・三次の書類も、会社・親会社・次数を確認して取り込みます。写しは受領する明細を選びます。';

function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'AbortError';
}

function progressText(p: Progress | null): string {
  if (!p || p.files === 0) return 'フォルダを確認しています';
  let line = `読取 ${p.file} / ${p.files}件`;
  if (p.page !== undefined && p.pages !== undefined) line += ` ／ OCR ${p.page} / ${p.pages}頁（${Math.round((p.fraction ?? 0) * 100)}%）`;
  return line;
}

function requirementTitles(items: readonly RequestItem[]): Map<string, string> {
  const out = new Map<string, string>();
  for (const key of REQUIRED_DOC_KEYS) {
    const own = items.find((i) => i.docKey === key);
    out.set(key, own?.docTitle ?? describeRequiredDoc(key, TITLE_ONLY_CONTEXT)?.title ?? key);
  }
  out.set('custom', items.find((i) => i.docKey === 'custom')?.docTitle ?? '元請独自の書類');
  return out;
}

export function ReceivedDocumentsWizard({ project, mode, requestId, onClose, onImported, onOpenDocuments }: ReceivedDocumentsWizardProps) {
  const { toast } = useToast();
  const busyLabel = useBusyLabel();
  const receipt = mode === 'receipt';
  const [ctx, setCtx] = useState<WizardContext | null>(null);
  const [entries, setEntries] = useState<ReceivedEntry[] | null>(null);
  const [phase, setPhase] = useState<Phase>('idle');
  const [progress, setProgress] = useState<Progress | null>(null);
  const [items, setItems] = useState<Map<string, RequestItem[]>>(new Map());
  const [choices, setChoices] = useState<SheetChoice[]>([]);
  const [pending, setPending] = useState<PendingSheetChoice[]>([]);
  const [registered, setRegistered] = useState<RegisteredWorkerData | null>(null);
  const [existing, setExisting] = useState<SubmissionRequestRecord[] | null>(null);
  const [approved, setApproved] = useState(false);
  const [askSilent, setAskSilent] = useState<ReceivedEntry[] | null>(null);
  const [result, setResult] = useState<ImportResultView | null>(null);
  const [failure, setFailure] = useState('');
  const [imported, setImported] = useState(false);
  const abortRef = useRef<AbortController | null>(null);
  const busy = phase === 'reading' || phase === 'importing' || busyLabel !== null;

  // Closing the wizard ends a running read; nothing of it is kept.
  useEffect(() => () => abortRef.current?.abort(), []);

  const clearApproval = () => {
    setExisting(null);
    setApproved(false);
  };

  const refreshItems = useCallback(
    async (context: WizardContext, next: ReceivedEntry[]) => {
      try {
        setItems(await loadItemsByCompany(context, next));
      } catch (e) {
        toast(describeError(e), 'error');
      }
    },
    [toast],
  );

  const changeEntries = (next: ReceivedEntry[], reloadItems = false) => {
    setEntries(next);
    clearApproval();
    if (reloadItems && ctx) void refreshItems(ctx, next);
  };

  const read = async (input: 'files' | 'folder') => {
    const ac = new AbortController();
    abortRef.current = ac;
    setPhase('reading');
    setProgress(null);
    setResult(null);
    setFailure('');
    setImported(false);
    try {
      const context = await loadWizardContext(project, mode, requestId);
      const picked = await pickAndInferReceivedFiles(context.bases, context.sheetChoices, {
        input,
        signal: ac.signal,
        progress: (file, files) => setProgress({ file, files }),
        pageProgress: (p) => setProgress((old) => ({ file: old?.file ?? 0, files: old?.files ?? 0, page: p.page, pages: p.pages, fraction: p.fraction })),
        checklistRows: context.checklistRows,
        checklistItemName: context.optionalInsuranceName,
      });
      if (ac.signal.aborted) throw new DOMException('aborted', 'AbortError');
      if (picked === null) {
        setPhase(entries ? 'review' : 'idle');
        return;
      }
      const next = withCompanyDefaults(picked, mode, context.assigned, context.companies, context.primeName);
      const [loadedItems, loadedWorkers] = await Promise.all([
        loadItemsByCompany(context, next),
        next.some((e) => e.type === 'excel') ? loadRegisteredWorkers() : Promise.resolve(null),
      ]);
      if (ac.signal.aborted) throw new DOMException('aborted', 'AbortError');
      setCtx(context);
      setChoices(context.sheetChoices);
      setPending([]);
      setItems(loadedItems);
      setRegistered(loadedWorkers);
      setEntries(next);
      clearApproval();
      setPhase('review');
    } catch (e) {
      if (isAbort(e) || ac.signal.aborted) toast(wording(READ_ABORTED), 'warning');
      else toast(e instanceof Error && e.message ? describeError(e) : ui`フォルダを読み込めません`, 'error');
      setEntries(null);
      setPhase('idle');
    } finally {
      if (abortRef.current === ac) abortRef.current = null;
      setProgress(null);
    }
  };

  const keyOf = useMemo(() => companyMatchKeyFn((entries ?? []).filter((e) => e.enabled)), [entries]);
  const today = todayIso();
  const rows = useMemo(() => (entries && registered ? workerImportRows(entries, registered, today) : []), [entries, registered, today]);
  const companyWarnings = useMemo(() => {
    const out = new Map<string, string[]>();
    if (!entries) return out;
    const byKey = new Map<string, ReceivedEntry[]>();
    // A confirmed copy registers what it names just as a sheet does, so its records are warned about alike.
    for (const e of entries)
      if (e.enabled && ((e.type === 'excel' && !e.pkg) || e.type === 'copy')) byKey.set(keyOf(e.companyName), [...(byKey.get(keyOf(e.companyName)) ?? []), e]);
    for (const [key, list] of byKey)
      if (key !== '')
        out.set(
          key,
          recordsToImport(
            list.flatMap((e) => (e.type === 'copy' ? copyRecords(e) : e.sheets)),
            list[0].companyName,
            '',
            keyOf,
          ).warnings,
        );
    return out;
  }, [entries, keyOf]);

  const allItems = useMemo(() => [...items.values()].flat(), [items]);
  const nameOptions = useMemo(() => {
    const names = new Set<string>();
    if (ctx) {
      if (receipt) names.add(ctx.primeName);
      for (const a of ctx.assigned) names.add(a.company_name);
    }
    for (const e of entries ?? []) if (e.companyName.trim() !== '') names.add(e.companyName.trim());
    return [...names];
  }, [ctx, entries, receipt]);

  const updateEntry = (next: ReceivedEntry) => {
    if (!entries) return;
    changeEntries(entries.map((e) => (e.id === next.id ? next : e)));
  };

  const changeCompanyName = (entry: ReceivedEntry, name: string) => {
    if (!entries || !ctx) return;
    const next: ReceivedEntry = { ...entry, companyName: name, itemKey: '' };
    if (receipt) {
      next.matchedCompanyId = ctx.companies.find((c) => c.company_name.trim() === name)?.id ?? null;
      delete next.companyChosenByUser;
    }
    const fold = companyNameKey(name);
    const hits = ctx.assigned.filter((a) => a.role !== '元請' && companyNameKey(a.company_name) === fold);
    if (hits.length === 1) {
      next.tier = hits[0].role;
      const parent = ctx.assigned.find((a) => a.company_id === hits[0].parent_company_id);
      next.parentName = parseTier(hits[0].role) === 1 ? ctx.primeName : (parent?.company_name ?? next.parentName);
    }
    changeEntries(
      entries.map((e) => (e.id === entry.id ? next : e)),
      true,
    );
  };

  const chooseCandidate = (entry: ReceivedEntry, candidate: CompanyCandidate | null) => {
    if (!entries || !ctx) return;
    const reported = entry.sourceCompanyName ?? entry.companyName;
    const key = keyOf(entry.companyName);
    const project = {
      primeName: ctx.primeName,
      assignments: ctx.assigned.map((a) => ({
        companyId: a.company_id,
        role: a.role,
        parentCompanyName: ctx.assigned.find((p) => p.company_id === a.parent_company_id)?.company_name ?? '',
      })),
    };
    let newName = entry.companyName;
    const next = entries.map((e) => {
      if (keyOf(e.companyName) !== key) return e;
      const [moved] = resolveReportedCompany([{ ...e, parentCompanyName: e.parentName }], e.companyName, candidate, project);
      newName = moved.companyName;
      const out: ReceivedEntry = { ...e, ...moved, parentName: moved.parentCompanyName, sourceCompanyName: moved.sourceCompanyName ?? reported };
      delete (out as { parentCompanyName?: string }).parentCompanyName;
      out.matchedCompanyId = candidate ? candidate.id : null;
      out.companyChosenByUser = candidate !== null;
      return out;
    });
    changeEntries(
      next.map((e) => (keyOf(e.companyName) !== key && e.parentName === entry.companyName ? { ...e, parentName: newName } : e)),
      true,
    );
  };

  const chooseSheetForm = async (sheet: AnalysedSheet, form: string) => {
    if (!entries || !ctx) return;
    const choice = { shape: sheet.choiceShape, form };
    try {
      await runExclusive(EXCLUSIVE_LABELS.externalClassificationSave, async () => {
        const nextChoices = withSheetChoice(choices, choice);
        const next = await applySheetChoice(entries, ctx.bases, nextChoices, sheet.choiceShape);
        if (!receipt) {
          const at = new Date().toISOString();
          await updateWriteState(project.id, (s) => ({ ...s, sheetChoices: mergeSheetChoices(s.sheetChoices ?? [], [{ ...choice, sheet: sheet.sheet }], at) }));
        } else {
          setPending((list) => [...list.filter((c) => c.shape !== choice.shape), { ...choice, sheet: sheet.sheet }]);
        }
        setChoices(nextChoices);
        changeEntries(next, true);
      });
      toast(receipt ? ui`同じ形へ適用しました。分類は取込の確定時に保存します` : ui`同じ形のシートへ適用し、次回の提出用に保存しました`, 'success');
    } catch (e) {
      toast(e instanceof Error && e.message ? describeError(e) : ui`分類を保存できません`, 'error');
    }
  };

  const runImport = async (confirmedSilent: boolean) => {
    if (!entries || !ctx) return;
    setPhase('importing');
    setFailure('');
    try {
      if (receipt) {
        let found = existing;
        if (found === null) {
          found = await requestsForEntries(project.id, entries);
          setExisting(found);
          if (found.length > 0) {
            setPhase('review');
            return;
          }
        }
        const silent = silentlyMatched(entries);
        if (!confirmedSilent && silent.length > 0) {
          setAskSilent(silent);
          setPhase('review');
          return;
        }
      }
      const outcome = receipt
        ? await importReceivedDocuments({
            project: ctx.project,
            entries,
            approvedRequestIds: approved ? (existing ?? []).map((r) => r.request_id) : [],
            sheetChoices: pending,
          })
        : await withBackupFirst('import', () =>
            runExclusive(EXCLUSIVE_LABELS.externalFormImport, () => importForRequest({ project: ctx.project, row: ctx.row, entries })),
          );
      const shown = importResult(mode, outcome.round, outcome.errors);
      setResult(shown);
      toast(shown.failed ? ui`一部の取込が未完了です。詳細を確認してください` : ui`フォルダを取り込みました`, shown.failed ? 'warning' : 'success');
      // What failed stays in the review, to be corrected and imported again.
      const left = shown.failed ? entriesLeftAfterImport(entries) : [];
      setEntries(left.length > 0 ? left : null);
      setPending(left.length > 0 ? pending : []);
      clearApproval();
      setImported(receipt && !shown.failed);
      setPhase(left.length > 0 ? 'review' : 'idle');
      await onImported?.();
    } catch (e) {
      setFailure(describeError(e));
      toast(describeError(e), 'error');
      setPhase('review');
    }
  };

  const discard = () => {
    setEntries(null);
    setPending([]);
    clearApproval();
    setPhase('idle');
  };

  const diagnostics = entries ? diagnosticsReport(entries) : null;
  const groups = entries ? spellingGroups(entries) : [];
  const importBlocked = busy || !entries || !entries.some((e) => e.enabled) || (receipt && existing !== null && existing.length > 0 && !approved);

  return (
    <section className="space-y-4" aria-label="受け取った書類の取込" data-received-wizard={mode}>
      <p className="text-sm text-gray-700">{receipt ? RECEIPT_LINE : REQUEST_HINT}</p>
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" {...action('primary')} disabled={busy} onClick={() => void read('folder')}>
          <FolderOpen className="h-4 w-4" aria-hidden />
          {phase === 'reading' ? '処理中…' : receipt ? '受け取った書類を取り込む' : 'フォルダから取り込む'}
        </button>
        <button type="button" {...action('secondary')} disabled={busy} onClick={() => void read('files')}>
          <FileUp className="h-4 w-4" aria-hidden />
          ファイルを選ぶ
        </button>
        {phase === 'reading' && (
          <button type="button" {...action('danger')} onClick={() => abortRef.current?.abort()}>
            読取を中止
          </button>
        )}
        {onClose && (
          <button
            type="button"
            {...action('secondary')}
            onClick={() => {
              abortRef.current?.abort();
              onClose();
            }}
          >
            閉じる
          </button>
        )}
      </div>
      {phase === 'reading' && (
        <p role="status" aria-live="polite" className="text-sm text-gray-700" data-testid="received-progress">
          {progressText(progress)}
        </p>
      )}
      <Disclosure label="こんなときは：会社を決められない・旧形式がある">
        <div className="space-y-2">
          <p>
            取り込む書類を選び、読み取った会社・次数・直上の親会社と受領する明細を確かめてから「確認した内容で取り込む」を押します。会社と作業員が登録されたら、「Calverond
            様式で出力する」からこの工事の書類を自社の様式で作れます。
          </p>
          <p>登録済みの会社・作業員の値は上書きしません。空欄だけを補い、書類どうしで食い違う値は確認事項に出します。</p>
          <p>
            「株式会社」の有無など表記だけが違う会社名は1社にまとめます。別の会社なら「表記ごとに別会社として分ける」に印を付けます。旧形式の .xls は Excel で
            .xlsx に保存し直してから選びます。様式が分からないシートは「このシートの扱い」で様式を選ぶか、参考資料として扱います。
          </p>
          <p>HEIC・HEIF の写真は読めません。JPG か PNG に変換してから選んでください。</p>
        </div>
      </Disclosure>

      {result !== null &&
        (result.failed ? (
          <p role="alert" className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-900" data-import-result="failed">
            {result.text}
          </p>
        ) : (
          <p role="status" className="rounded-md border border-green-200 bg-green-50 p-3 text-sm text-green-900" data-import-result="done">
            {result.text}
          </p>
        ))}
      {imported && onOpenDocuments && (
        <button type="button" {...action('secondary')} onClick={onOpenDocuments}>
          <FileSpreadsheet className="h-4 w-4" aria-hidden />
          Calverond 様式で出力する
        </button>
      )}

      {entries && ctx && (
        <div className="space-y-4">
          <h3 className="text-base font-semibold text-gray-900">確認画面：{entries.length}件（まだ取り込まれていません）</h3>
          {diagnostics && (
            <Disclosure label={diagnostics.heading}>
              <p className="mb-1">{DIAGNOSTICS_NOTE}</p>
              <ul className="list-disc pl-5">
                {diagnostics.lines.map((l) => (
                  <li key={l}>{l}</li>
                ))}
              </ul>
            </Disclosure>
          )}
          {groups.map((g) => (
            <div key={g.key} className="rounded-md border border-gray-200 bg-gray-50 p-3 text-sm">
              <p>
                {MERGED_SPELLINGS_HEADING}
                {g.forms.join(' ／ ')}
              </p>
              <label className="mt-1 flex items-center gap-2">
                <input
                  type="checkbox"
                  disabled={busy}
                  checked={entries.some((e) => g.entryIds.includes(e.id) && e.separateCompany === true)}
                  onChange={(ev) =>
                    changeEntries(
                      entries.map((e) => (g.entryIds.includes(e.id) ? { ...e, separateCompany: ev.target.checked, itemKey: '' } : e)),
                      true,
                    )
                  }
                />
                {SEPARATE_COMPANY_CHOICE_LABEL}
              </label>
            </div>
          ))}
          {entries.map((entry) => (
            <EntryReview
              key={entry.id}
              entry={entry}
              receipt={receipt}
              disabled={busy}
              nameOptions={nameOptions}
              items={items.get(keyOf(entry.companyName)) ?? []}
              requirementTitles={requirementTitles(items.get(keyOf(entry.companyName)) ?? allItems)}
              candidates={
                receipt
                  ? findCompaniesByName(
                      entry.sourceCompanyName ?? entry.companyName,
                      ctx.companies.map((c) => ({ id: c.id, name: c.company_name })),
                    )
                  : []
              }
              companyWarnings={companyWarnings.get(keyOf(entry.companyName)) ?? []}
              onChange={updateEntry}
              onCompanyName={(name) => changeCompanyName(entry, name)}
              onCandidate={(c) => chooseCandidate(entry, c)}
              onSheetChoice={(sheet, form) => void chooseSheetForm(sheet, form)}
            />
          ))}
          {String(ctx.project.doc_folder ?? '').trim() === '' && <p className="text-sm text-gray-700">受け取った書類の控えを置くフォルダを選びます</p>}
          {receipt && existing && existing.length > 0 && (
            <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
              <p>既に提出依頼があります：{existing.map((r) => r.company_name ?? '').join('、')}</p>
              <label className="mt-1 flex items-center gap-2">
                <input type="checkbox" disabled={busy} checked={approved} onChange={(e) => setApproved(e.target.checked)} />
                この依頼へ取り込む（受領履歴と不足判定を引き継ぐ）
              </label>
            </div>
          )}
          <WorkerImportTable rows={rows} disabled={busy} onToggle={(row, selected) => changeEntries(setWorkerSelected(entries, row, selected))} />
          <p className="text-sm text-gray-700">{workerSummary(rows, entries)}</p>
          {failure !== '' && (
            <div role="alert" className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-900">
              <p className="font-medium">取込を完了できませんでした</p>
              <p>{failure}</p>
              <p>上の確認内容を見直して、もう一度取り込んでください。</p>
            </div>
          )}
          <div className="flex flex-wrap gap-2">
            <button type="button" {...action('primary')} disabled={importBlocked} onClick={() => void runImport(false)}>
              {phase === 'importing' ? '処理中…' : '確認した内容で取り込む'}
            </button>
            <button type="button" {...action('secondary')} disabled={busy} onClick={discard}>
              中止
            </button>
          </div>
        </div>
      )}
      <ConfirmDialog
        open={askSilent !== null}
        title="登録済みの会社へ取り込みます"
        variant="warning"
        message={joinUi(
          (askSilent ?? [])
            .map((e) => e.companyName)
            .filter((n, i, all) => all.indexOf(n) === i)
            .map((n) => ui`・${n}`),
          '\n',
        )}
        confirmLabel="この会社へ取り込む"
        onCancel={() => setAskSilent(null)}
        onConfirm={async () => {
          setAskSilent(null);
          await runImport(true);
        }}
      />
    </section>
  );
}
