// The requests tab ("提出"): the prime contractor's request workflow in five
// steps, or the subcontractor's preparation of a prime's forms. The tab owns
// the request letter's contents while it is open (requester fields, due date,
// note, per-company choices and marks) and runs one of its operations at a time.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { FileText, LoaderCircle, RefreshCw, TriangleAlert } from 'lucide-react';
import { describeError } from '../../core/errors';
import { todayIso } from '../../data/dates';
import { updateProjectConditions, updateProjectRequestSettings } from '../../data/db_projects';
import { pickReceivedFiles } from '../../data/project_folders';
import { isReceiptRecord } from '../../data/record_kind';
import type { SubmissionRequestRecord } from '../../data/records';
import { pickReturnFile } from '../../exchange/intake_files';
import { dueDateDefault } from '../../exchange/request_values';
import {
  buildCompanyRequest,
  loadCustomDocChoices,
  loadRequestProjectData,
  requesterFor,
  type CustomDocChoice,
  type RequestCompany,
  type RequestProjectData,
} from '../../exchange/request_workflow';
import { parseLastCheck, readStoredRequest, type SubmissionRequest } from '../../exchange/submission_request';
import { saveRequestKits, savePostingNotice } from '../../output/request_kits';
import { placeReceivedFiles, setRequestItemExpiry, setRequestItemStatus } from '../../received/request_item_states';
import { importReturn, matchReturnToRequest, recheckReturn, type ImportResult, type ReturnMatch } from '../../received/request_returns';
import {
  checklistLinkedCustomIds,
  dueDateValue,
  effectiveCustomFlag,
  eligibleIssueIds,
  issueDocFlags,
  firstOpenStep,
  issueRefusal,
  openCount,
  reissueQuestion,
  REISSUE_TITLE,
  storedCheckOf,
  storedCustomDocIds,
} from '../../received/request_tab_model';
import { requestedFlags, type ItemWithState } from '../../rules/request_items';
import { ledgerGauge, requestProgress } from '../../rules/request_progress';
import { returnResultMessage } from '../../rules/return_message';
import type { ProjectPanelProps } from '../app/slots/project_panel_types';
import { RequestKitFilesDiagram } from '../help/RequestKitFilesDiagram';
import { ProjectConditionsFields } from '../master/ProjectConditionsFields';
import { conditionTexts, type ProjectConditionKey, type TriText } from '../master/project_conditions';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { Disclosure } from '../ui/Disclosure';
import { LevelLegend } from '../ui/LevelBadges';
import { useToast } from '../ui/Toast';
import { RequestCompanyCard, type CardOverrides } from './RequestCompanyCard';
import { LedgerAmountPanel, LEDGER_HEADLINES, ProgressPanel, sectionBox, StatusTable, StepSection, TriBadge } from './RequestTabParts';
import { CustomDocsEditor, ExternalChecklistPanel, FormBasisPanel, PrimeAttachmentsPanel, PrimeFormPreparation } from './requirements_parts';
import { ReturnImportStep } from './ReturnImportStep';
import { ui, type UiText, wording } from '../../core/terminology';

type Step = 0 | 1 | 2 | 3 | 4 | 5;
type Position = 'prime' | 'sub';

interface Requester {
  company_name: string;
  person: string;
  phone: string;
  email: string;
  submit_to: string;
}

const EMPTY_REQUESTER: Requester = { company_name: '', person: '', phone: '', email: '', submit_to: '' };
const NO_OVERRIDES: CardOverrides = { docs: {}, custom: {} };
const INPUT =
  'w-full rounded-md border border-gray-300 px-3 py-2 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200 disabled:bg-gray-100';
const LABEL = 'block text-sm font-medium text-gray-800';
// The tab still shows its rows over an unreadable checklist record; issuing from it stays refused.
const SHOW_PAST_CHECKLIST = { unreadableChecklist: 'report' } as const;

export const LOADING_TEXT = '必要な書類を判定しています…';
export const COPIED_TEXT = '連絡文をコピーしました。メールなどに貼り付けて送ってください。';
export const COPY_FAILED_TEXT = 'コピーに失敗しました';

function recheckFailedToast(names: readonly string[]): UiText {
  return ui`次の会社は確認し直せませんでした（前回の確認結果を表示しています）: ${names.join('、')}`;
}

export function RequirementsTab({ project, active, refreshKey, onChanged }: ProjectPanelProps) {
  const { toast } = useToast();
  const [data, setData] = useState<RequestProjectData | null>(null);
  const [firstError, setFirstError] = useState('');
  const [laterError, setLaterError] = useState('');
  const [requester, setRequester] = useState<Requester>(EMPTY_REQUESTER);
  const [dueText, setDueText] = useState(() => dueDateDefault());
  const [note, setNote] = useState('');
  const [consent, setConsent] = useState({ obtained: false, date: '' });
  const [overrides, setOverrides] = useState<ReadonlyMap<number, CardOverrides>>(new Map());
  const [customDocs, setCustomDocs] = useState<CustomDocChoice[]>([]);
  const [marks, setMarks] = useState<ReadonlySet<number>>(new Set());
  const [openStep, setOpenStep] = useState<Step>(0);
  const [selected, setSelected] = useState<number | null>(null);
  const [cardOpen, setCardOpen] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const [progressText, setProgressText] = useState('');
  const [match, setMatch] = useState<ReturnMatch | null>(null);
  const [pickError, setPickError] = useState('');
  const [overwrite, setOverwrite] = useState(false);
  const [lastImport, setLastImport] = useState<{ result: ImportResult; companyName: string } | null>(null);
  const [position, setPosition] = useState<Position>('prime');
  const [savingConditions, setSavingConditions] = useState(false);
  const [recheckFailed, setRecheckFailed] = useState<ReadonlySet<number>>(new Set());
  const [itemsReload, setItemsReload] = useState(0);
  const [question, setQuestion] = useState<{ title: string; message: UiText; confirm: string; run: () => Promise<void> } | null>(null);

  const serial = useRef(0);
  const firstPending = useRef(true);
  const busyRef = useRef<string | null>(null);
  const savingRef = useRef(false);
  const failedLoadRechecks = useRef(new Set<string>());
  const selectedRef = useRef<number | null>(null);
  selectedRef.current = selected;

  const load = useCallback(
    async (first: boolean) => {
      const mine = ++serial.current;
      try {
        let loaded = await loadRequestProjectData(project.id, SHOW_PAST_CHECKLIST);
        // Older checks carry no item list: check them once with what is stored now.
        const stale = [...loaded.requests.values()].filter((r) => {
          const check = parseLastCheck<Record<string, unknown>>(r);
          return check !== null && !Array.isArray(check.items) && !failedLoadRechecks.current.has(r.request_id);
        });
        const failed: number[] = [];
        for (const r of stale) {
          try {
            await recheckReturn(project.id, r);
          } catch (e) {
            console.error('依頼の確認し直しに失敗:', e);
            failedLoadRechecks.current.add(r.request_id);
            failed.push(r.company_id);
          }
        }
        if (stale.length > 0) loaded = await loadRequestProjectData(project.id, SHOW_PAST_CHECKLIST);
        let custom: CustomDocChoice[] = [];
        try {
          custom = await loadCustomDocChoices();
        } catch (e) {
          console.error('元請独自の書類を読めません:', e);
        }
        if (mine !== serial.current) return;
        const companies = loaded.determination.companies;
        const ids = new Set(companies.map((c) => c.companyId));
        const firstTier = companies.filter((c) => c.tier === 1);
        const requests = loaded.requests;
        setData(loaded);
        setCustomDocs(custom);
        setLaterError('');
        setFirstError('');
        if (failed.length > 0) setRecheckFailed((prev) => new Set([...prev, ...failed]));
        const keep = selectedRef.current;
        setSelected(keep !== null && ids.has(keep) ? keep : (companies[0]?.companyId ?? null));
        if (keep === null || !ids.has(keep)) setCardOpen(false);
        const markable = new Set(firstTier.filter((c) => !isReceiptRecord(requests.get(c.companyId))).map((c) => c.companyId));
        setMarks((prev) => new Set([...prev].filter((id) => markable.has(id))));
        if (first) {
          const progress = requestProgress({
            companyIds: firstTier.map((c) => c.companyId),
            requests,
            ledgerUnknown: loaded.determination.ledger === 'unknown',
          });
          const anyReceipt = [...requests.values()].some((r) => isReceiptRecord(r));
          setOpenStep(firstOpenStep(progress.step, progress.total, anyReceipt));
          setRequester(requesterFor(loaded));
          const nextOverrides = new Map<number, CardOverrides>();
          for (const [companyId, row] of requests) {
            if (isReceiptRecord(row)) continue;
            try {
              const request = readStoredRequest(row);
              const carried = storedCustomDocIds(row) ?? new Set<string>();
              const customFlags: Record<string, boolean> = {};
              for (const c of custom) customFlags[String(c.id)] = carried.has(String(c.id));
              nextOverrides.set(companyId, { docs: requestedFlags(request.docs), custom: customFlags });
            } catch {
              // An unreadable request keeps the defaults; issuing again writes a readable one.
            }
          }
          setOverrides(nextOverrides);
          setMarks(new Set(firstTier.filter((c) => !requests.has(c.companyId)).map((c) => c.companyId)));
          const sent = [...requests.values()].find((r) => !isReceiptRecord(r) && String(r.due_date ?? '').trim() !== '');
          setDueText(sent ? String(sent.due_date) : dueDateDefault());
          firstPending.current = false;
        }
      } catch (e) {
        if (mine !== serial.current) return;
        console.error('提出タブの読み込みに失敗:', e);
        if (first) setFirstError(describeError(e));
        else setLaterError(describeError(e));
      }
    },
    [project.id],
  );

  useEffect(() => {
    if (active) void load(firstPending.current);
  }, [active, refreshKey, load]);

  const reloadAll = useCallback(async () => {
    await load(false);
    await onChanged();
  }, [load, onChanged]);

  /** Runs one operation of the tab under its busy marker; a second one meanwhile is ignored. */
  const run = useCallback(async (marker: string, work: () => Promise<void>) => {
    if (busyRef.current !== null) return;
    busyRef.current = marker;
    setBusy(marker);
    try {
      await work();
    } finally {
      busyRef.current = null;
      setBusy(null);
      setProgressText('');
    }
  }, []);

  const firstTier = useMemo(() => data?.determination.companies.filter((c) => c.tier === 1) ?? [], [data]);
  const progress = useMemo(
    () =>
      data
        ? requestProgress({ companyIds: firstTier.map((c) => c.companyId), requests: data.requests, ledgerUnknown: data.determination.ledger === 'unknown' })
        : null,
    [data, firstTier],
  );

  if (!data) {
    if (firstError)
      return (
        <div role="alert" className="space-y-2 rounded-lg border border-red-300 bg-red-50 p-4 text-sm text-red-900" data-requests-first-error>
          <p className="flex items-center gap-2 font-bold">
            <TriangleAlert className="h-5 w-5 text-red-600" aria-hidden />
            判定に失敗しました: {firstError}
          </p>
          <button
            type="button"
            {...action('secondary')}
            onClick={() => {
              setFirstError('');
              void load(true);
            }}
          >
            <RefreshCw className="h-4 w-4" aria-hidden />
            読み直す
          </button>
        </div>
      );
    return (
      <p className="flex items-center gap-2 text-sm text-gray-600" role="status" data-requests-loading>
        <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
        {LOADING_TEXT}
      </p>
    );
  }

  const det = data.determination;
  const ledgerRequired = det.ledger === 'yes';
  const companies = det.companies;
  const selectedCompany = companies.find((c) => c.companyId === selected) ?? null;
  const isBusy = busy !== null;
  const today = todayIso();

  const toggleStep = (n: Step) => setOpenStep((s) => (s === n ? 0 : n));

  const openCompany = (companyId: number) => {
    setSelected(companyId);
    setCardOpen(true);
    setOpenStep(4);
  };

  // Step 1: the three conditions, saved at once, one save at a time.
  const changeCondition = async (key: ProjectConditionKey, value: TriText) => {
    if (savingRef.current) return;
    savingRef.current = true;
    setSavingConditions(true);
    try {
      const values = { ...conditionTexts(data.project), [key]: value };
      await updateProjectConditions(project.id, values);
      await reloadAll();
    } catch (e) {
      toast(ui`判定条件の保存に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      savingRef.current = false;
      setSavingConditions(false);
    }
  };

  // Step 3: the four requester settings are saved when a field is left.
  const saveRequester = async (): Promise<boolean> => {
    try {
      await updateProjectRequestSettings(project.id, {
        submit_to: requester.submit_to.trim(),
        request_person: requester.person.trim(),
        request_phone: requester.phone.trim(),
        request_email: requester.email.trim(),
      });
      return true;
    } catch (e) {
      toast(ui`依頼書に載せる内容を保存できませんでした: ${describeError(e)}`, 'error');
      return false;
    }
  };

  const primeRow = data.assigned.find((a) => a.role === '元請') ?? null;

  const makeNotice = () =>
    run('notice', async () => {
      if (requester.submit_to.trim() === '') {
        toast(ui`先に「提出先」を入力してください（掲示する通知に印字します）`, 'error');
        return;
      }
      try {
        const path = await savePostingNotice({
          projectName: String(data.project.project_name ?? ''),
          primeName: String(primeRow?.company_name ?? '') || String(data.project.prime_contractor ?? ''),
          primeLicenseNumber: String(primeRow?.license_number ?? ''),
          submitTo: requester.submit_to.trim(),
          contact: [requester.person.trim(), requester.phone.trim()].filter((s) => s !== '').join('\u3000'),
          postedOn: todayIso(),
        });
        if (path) toast(ui`掲示用の通知を保存しました: ${path}`, 'success');
      } catch (e) {
        toast(ui`掲示用の通知の作成に失敗しました: ${describeError(e)}`, 'error');
      }
    });

  // Issuing.
  const overridesOf = (companyId: number): CardOverrides => overrides.get(companyId) ?? NO_OVERRIDES;

  const customDocsFor = (company: RequestCompany) => {
    const linked = checklistLinkedCustomIds(data.foreignChecklist);
    const o = overridesOf(company.companyId);
    return customDocs
      .filter(
        (d) => effectiveCustomFlag(d, data.foreignChecklist, company.tier, company.companyId, o.custom[String(d.id)]).requested || linked.has(String(d.id)),
      )
      .map((d) => ({ id: d.id, title: d.title, what: d.what, target: d.target, template_name: d.template_name }));
  };

  const docOverridesFor = (company: RequestCompany) => issueDocFlags(company, data.foreignChecklist, overridesOf(company.companyId).docs);

  const issue = async (chosenIds: readonly number[]) => {
    const unreadableRecord = data.foreignChecklistError ?? data.foreignBasesError;
    if (unreadableRecord !== undefined) {
      toast(ui`依頼書の作成に失敗しました: ${unreadableRecord}`, 'error');
      setOpenStep(3);
      return;
    }
    const eligible = eligibleIssueIds(chosenIds, companies, data.requests);
    const due = dueDateValue(dueText);
    const refusal = issueRefusal({ chosenIds, ledgerRequired, submitTo: requester.submit_to, dueDate: due, today, eligibleIds: eligible });
    if (refusal) {
      toast(wording(refusal.text), 'error');
      if (refusal.openStep3) setOpenStep(3);
      return;
    }
    const already = eligible.filter((id) => {
      const r = data.requests.get(id);
      return r !== undefined && !isReceiptRecord(r);
    });
    const go = () => runIssue(eligible, due);
    if (already.length > 0) {
      const names = already.map((id) => companies.find((c) => c.companyId === id)?.companyName ?? '');
      setQuestion({ title: REISSUE_TITLE, message: reissueQuestion(names), confirm: '作り直す', run: go });
      return;
    }
    await go();
  };

  const runIssue = (ids: readonly number[], due: string) =>
    run('issue', async () => {
      try {
        if (!(await saveRequester())) return;
        const party = { ...requester, submit_to: requester.submit_to.trim() };
        const list: { companyId: number; request: SubmissionRequest }[] = [];
        const taken = new Set<string>();
        for (const id of ids) {
          const company = companies.find((c) => c.companyId === id)!;
          const request = await buildCompanyRequest({
            reqs: data,
            company,
            party,
            today,
            dueDate: due,
            requestedOverride: docOverridesFor(company),
            electronicConsent: consent,
            note: note.trim(),
            customDocs: customDocsFor(company),
            takenIds: taken,
          });
          taken.add(request.request_id);
          list.push({ companyId: id, request });
        }
        const result = await saveRequestKits(project.id, list, { onProgress: (done, total) => setProgressText(`${done}/${total}社`) });
        if (!result) return;
        toast(ui`${list.length}社ぶんの依頼書・提出書類チェックリスト・入力用シート・Calverond用ファイルを保存しました: ${result.folder}`, 'success');
        const failed: number[] = [];
        const cleared: number[] = [];
        for (const id of ids) {
          const before = data.requests.get(id);
          if (!before || String(before.last_check_json ?? '').trim() === '') continue;
          try {
            await recheckReturn(project.id, before);
            cleared.push(id);
          } catch (e) {
            console.error('作り直した依頼の確認し直しに失敗:', e);
            failed.push(id);
          }
        }
        setRecheckFailed((prev) => new Set([...prev].filter((id) => !cleared.includes(id)).concat(failed)));
        if (failed.length > 0) toast(recheckFailedToast(failed.map((id) => companies.find((c) => c.companyId === id)?.companyName ?? '')), 'warning');
        await reloadAll();
      } catch (e) {
        toast(ui`依頼書の作成に失敗しました: ${describeError(e)}`, 'error');
      }
    });

  // Step 5.
  const pickReturn = () =>
    run('import', async () => {
      setMatch(null);
      setPickError('');
      setOverwrite(false);
      setOpenStep(5);
      try {
        const loaded = await pickReturnFile();
        if (!loaded) return;
        setMatch(await matchReturnToRequest(project.id, loaded));
      } catch (e) {
        setPickError(describeError(e));
      }
    });

  const doImport = async (acceptNameMismatch: boolean) => {
    if (!match) return;
    await run('import', async () => {
      try {
        // The import takes its own backup before it writes, in both modes.
        const result = await importReturn(project.id, match, { updateExistingCompany: overwrite, acceptNameMismatch });
        const companyId = Number(match.requestRow?.company_id);
        const name = String(match.requestRow?.company_name ?? result.apply.companyName);
        setOverwrite(false);
        setMatch(null);
        setLastImport({ result, companyName: name });
        setSelected(companyId);
        setRecheckFailed((prev) => new Set([...prev].filter((id) => id !== companyId)));
        const n = openCount(storedCheckOf({ last_check_json: JSON.stringify(result.check) })!);
        if (result.status === 'complete') toast(ui`取り込みました。依頼した内容はそろっています。`, 'success');
        else toast(ui`取り込みました。不足・確認事項が ${n} 件あります（連絡文を作りました）。`, 'warning');
        await reloadAll();
      } catch (e) {
        toast(ui`取り込みに失敗しました: ${describeError(e)}`, 'error');
      }
    });
  };

  const startImport = () => {
    if (!match) return;
    if (match.nameMismatch) {
      setQuestion({ title: '別の会社名のファイルです', message: ui`${match.nameMismatch}`, confirm: 'この会社へ取り込む', run: () => doImport(true) });
      return;
    }
    void doImport(false);
  };

  // Copying.
  const copyText = async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
      toast(wording(COPIED_TEXT), 'success');
    } catch {
      toast(wording(COPY_FAILED_TEXT), 'error');
    }
  };

  const copyNotice = (row: SubmissionRequestRecord) => {
    let request: SubmissionRequest;
    try {
      request = readStoredRequest(row);
    } catch (e) {
      toast(describeError(e), 'error');
      return;
    }
    const check = parseLastCheck<Record<string, unknown>>(row) ?? {};
    void copyText(returnResultMessage(request, check));
  };

  // Item operations and re-checks of the selected company.
  const recheck = (companyId: number) =>
    run(`recheck-${companyId}`, async () => {
      const row = data.requests.get(companyId);
      if (!row) return;
      try {
        await recheckReturn(project.id, row);
        setRecheckFailed((prev) => new Set([...prev].filter((id) => id !== companyId)));
        setItemsReload((k) => k + 1);
        await reloadAll();
      } catch (e) {
        toast(ui`確認し直すことができませんでした: ${describeError(e)}`, 'error');
      }
    });

  const itemOp = async (companyId: number, work: () => Promise<UiText | null>): Promise<boolean> => {
    let ok = false;
    await run(`item-${companyId}`, async () => {
      try {
        const message = await work();
        if (message) toast(message, 'success');
        ok = true;
        setRecheckFailed((prev) => new Set([...prev].filter((id) => id !== companyId)));
      } catch (e) {
        toast(ui`記録できませんでした: ${describeError(e)}`, 'error');
      }
      setItemsReload((k) => k + 1);
      await reloadAll();
    });
    return ok;
  };

  const receiveFiles = (row: SubmissionRequestRecord, item: ItemWithState) =>
    itemOp(row.company_id, async () => {
      const paths = await pickReceivedFiles(`「${item.target}：${item.title}」のファイルを選んでください（PDF・写真）`);
      if (paths.length === 0) return null;
      const placed = await placeReceivedFiles({ project: data.project, item, paths, row, companyName: String(row.company_name ?? '') });
      if (!placed) return null;
      return placed.skipped > 0
        ? ui`${placed.added}件を工事フォルダへ整理し、受領にしました（同じファイル ${placed.skipped}件は飛ばしました）`
        : ui`${placed.added}件を工事フォルダへ整理し、受領にしました`;
    });

  const setStatus = (row: SubmissionRequestRecord, item: ItemWithState, status: ItemWithState['status'], itemNote: string) =>
    itemOp(row.company_id, async () => {
      await setRequestItemStatus(project.id, row, item, status, itemNote);
      return null;
    });

  const setExpiry = (row: SubmissionRequestRecord, item: ItemWithState, date: string) =>
    itemOp(row.company_id, async () => {
      await setRequestItemExpiry(project.id, row, item, date);
      return null;
    });

  const setFlag = (companyId: number, kind: 'docs' | 'custom', key: string, on: boolean) =>
    setOverrides((prev) => {
      const next = new Map(prev);
      const o = next.get(companyId) ?? NO_OVERRIDES;
      next.set(companyId, { ...o, [kind]: { ...o[kind], [key]: on } });
      return next;
    });

  const setMark = (companyId: number, on: boolean) =>
    setMarks((prev) => {
      const next = new Set(prev);
      if (on) next.add(companyId);
      else next.delete(companyId);
      return next;
    });

  const markedIds = [...marks];
  const gauge = ledgerGauge({
    total: det.subcontractTotal,
    building: data.project.building_ichishiki === 1 || String(data.project.building_ichishiki) === '1',
    publicWorks: data.project.public_works === 1 || String(data.project.public_works) === '1',
    hasSubs: companies.length > 0,
  });
  const obligations = det.obligations.filter((o) => o.status !== 'no');
  const notNeeded = det.obligations.filter((o) => o.status === 'no');

  return (
    <div className="space-y-4" data-requirements-tab>
      {laterError && (
        <div
          role="alert"
          className="flex flex-wrap items-center gap-3 rounded-lg border border-red-300 bg-red-50 p-3 text-sm text-red-900"
          data-requests-later-error
        >
          <TriangleAlert className="h-5 w-5 shrink-0 text-red-600" aria-hidden />
          <p className="min-w-0 flex-1">最新の情報を読めませんでした: {laterError}</p>
          <button type="button" {...action('secondary')} onClick={() => void load(false)}>
            <RefreshCw className="h-4 w-4" aria-hidden />
            読み直す
          </button>
        </div>
      )}
      {data.foreignChecklistError !== undefined && (
        <div
          role="alert"
          className="flex items-start gap-3 rounded-lg border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900"
          data-requests-checklist-error
        >
          <TriangleAlert className="mt-0.5 h-5 w-5 shrink-0 text-amber-600" aria-hidden />
          <p className="min-w-0 flex-1">
            {data.foreignChecklistError}
            。元請のチェック表の指定を除いて判定しています（法定の書類は依頼したままです）。チェック表を取り込み直すまで依頼書は作れません。
          </p>
        </div>
      )}
      {data.foreignBasesError !== undefined && (
        <div
          role="alert"
          className="flex items-start gap-3 rounded-lg border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900"
          data-requests-write-state-error
        >
          <TriangleAlert className="mt-0.5 h-5 w-5 shrink-0 text-amber-600" aria-hidden />
          <p className="min-w-0 flex-1">
            {data.foreignBasesError}
            。登録した元請の様式の記入欄の基準を使わずに表示しています。「この書類のやりとりでの立場」を「下請」にすると、様式の準備の画面で確かめられます。直すまで依頼書は作れません。
          </p>
        </div>
      )}
      <div className={`space-y-4 ${laterError !== '' ? 'opacity-60' : ''}`} inert={laterError !== ''}>
        <StatusTable data={data} recheckFailed={recheckFailed} disabled={isBusy} onOpen={openCompany} />
        <fieldset className={sectionBox}>
          <legend className="px-1 text-sm font-bold text-gray-900">この書類のやりとりでの立場</legend>
          {(
            [
              ['prime', '元請：一次経由で書類を受け取り、不足を確認する'],
              ['sub', '下請：元請の様式へ記入し、配下の分もまとめて返す'],
            ] as const
          ).map(([value, label]) => (
            <label key={value} className="flex items-center gap-2 text-sm">
              <input type="radio" name={`request-position-${project.id}`} value={value} checked={position === value} onChange={() => setPosition(value)} />
              {label}
            </label>
          ))}
        </fieldset>
        {position === 'sub' ? (
          <PrimeFormPreparation project={data.project} onChanged={() => void reloadAll()} />
        ) : (
          <>
            {progress && <ProgressPanel progress={progress} />}
            <StepSection
              n={1}
              title="工事の条件に答える"
              lead="3つの質問に答えると、下の判定が変わります。選ぶとすぐ保存されます（工事の編集画面と同じ内容です）。"
              open={openStep === 1}
              onToggle={() => toggleStep(1)}
            >
              <ProjectConditionsFields
                values={conditionTexts(data.project)}
                disabled={savingConditions}
                idPrefix={`request-conditions-${project.id}`}
                onChange={(key, value) => void changeCondition(key, value)}
              />
              <LedgerAmountPanel
                data={data}
                gauge={gauge}
                building={data.project.building_ichishiki === 1 || String(data.project.building_ichishiki) === '1'}
              />
            </StepSection>
            <StepSection
              n={2}
              title="判定結果（元請がすること）"
              lead="判定の理由と、元請が行うことです。"
              open={openStep === 2}
              onToggle={() => toggleStep(2)}
            >
              <div className="space-y-1 rounded-md border border-gray-200 p-3">
                <p className="flex flex-wrap items-center gap-2 text-sm font-bold text-gray-900" data-ledger-headline>
                  <TriBadge status={det.ledger} />
                  {LEDGER_HEADLINES[det.ledger]}
                </p>
                {det.ledgerReason && <p className="text-sm text-gray-700">{det.ledgerReason}</p>}
              </div>
              {det.warnings.length > 0 && (
                <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
                  <p className="font-bold">確かめてください（{det.warnings.length}件）</p>
                  <ul className="mt-1 list-disc pl-5">
                    {det.warnings.map((w) => (
                      <li key={w}>{w}</li>
                    ))}
                  </ul>
                </div>
              )}
              {obligations.length === 0 ? (
                <p className="text-sm text-gray-700">元請が法令上しなければならない手続きは、いまはありません。下請へのお願いは「4.」で作れます。</p>
              ) : (
                <ul className="space-y-2">
                  {obligations.map((o) => (
                    <li key={o.key} className="space-y-1 rounded-md border border-gray-200 p-3 text-sm">
                      <p className="flex flex-wrap items-center gap-2 font-medium text-gray-900">
                        <TriBadge status={o.status} />
                        {o.title}
                      </p>
                      <p className="text-gray-700">{o.detail}</p>
                      <p className="text-xs text-gray-600">根拠：{o.basis}</p>
                    </li>
                  ))}
                </ul>
              )}
              {ledgerRequired && <PrimeAttachmentsPanel reqs={data} onChanged={reloadAll} />}
              {notNeeded.length > 0 && (
                <Disclosure label={`不要と判定したもの（${notNeeded.length}件）と、その理由を見る`}>
                  <ul className="space-y-2">
                    {notNeeded.map((o) => (
                      <li key={o.key}>
                        <p className="font-medium text-gray-900">{o.title}</p>
                        <p>{o.detail}</p>
                        <p className="text-xs text-gray-600">根拠：{o.basis}</p>
                      </li>
                    ))}
                  </ul>
                </Disclosure>
              )}
            </StepSection>
            <StepSection
              n={3}
              title="依頼書に載せる内容"
              lead="依頼書に印字する提出先・期限・連絡先です。すべての会社の依頼書に同じ内容が入ります。"
              open={openStep === 3}
              onToggle={() => toggleStep(3)}
            >
              <RequesterFields
                projectId={project.id}
                requester={requester}
                dueText={dueText}
                note={note}
                ledgerRequired={ledgerRequired}
                onRequester={setRequester}
                onDueText={setDueText}
                onNote={setNote}
                onLeave={() => void saveRequester()}
              />
              {ledgerRequired && (
                <div className="space-y-2 rounded-md border border-gray-200 p-3 text-sm">
                  <label className="flex items-center gap-2">
                    <input
                      type="checkbox"
                      className="h-4 w-4"
                      checked={consent.obtained}
                      onChange={(e) => setConsent({ ...consent, obtained: e.target.checked })}
                    />
                    依頼書をメールなどで送ることについて、下請の承諾を得ている
                  </label>
                  <label className="flex flex-wrap items-center gap-2">
                    承諾を得た日
                    <input
                      type="text"
                      inputMode="numeric"
                      placeholder="YYYY-MM-DD"
                      className="w-36 rounded-md border border-gray-300 px-2 py-1 text-sm"
                      value={consent.date}
                      onChange={(e) => setConsent({ ...consent, date: e.target.value })}
                      onBlur={(e) => setConsent({ ...consent, date: dueDateValue(e.target.value) || e.target.value.trim() })}
                    />
                  </label>
                  <p className="text-xs text-gray-600">
                    承諾がない場合は、依頼書（PDF）を印刷して手渡し・郵送してください。施工体制台帳を作る工事では、
                    この知らせを書面で渡すことが決まっていて、メールなどで送るには相手の承諾が要ります（建設業法施行規則 第14条の3）。
                  </p>
                  <div className="flex flex-wrap items-center gap-2">
                    <button type="button" {...action('secondary')} disabled={isBusy} onClick={() => void makeNotice()}>
                      <FileText className="h-4 w-4" aria-hidden />
                      現場に掲示する通知（PDF）を作る
                    </button>
                    <span className="text-xs text-gray-600">同じ内容を、現場の見やすい場所に掲示します。</span>
                  </div>
                </div>
              )}
              <Disclosure label={`提出書類の選択・外部様式の基準・独自書類${customDocs.length > 0 ? `（${customDocs.length}件登録済み）` : ''}`}>
                <div className="space-y-4">
                  <ExternalChecklistPanel projectId={project.id} onChanged={reloadAll} />
                  <FormBasisPanel
                    projectId={project.id}
                    onChanged={async () => {
                      await load(true);
                      await onChanged();
                    }}
                  />
                  <CustomDocsEditor onChanged={reloadAll} />
                </div>
              </Disclosure>
            </StepSection>
            <StepSection
              n={4}
              title="会社ごとの依頼・取込・不足の確認"
              lead="会社に印を付けて作ると、選んだフォルダに会社ごとの依頼書・提出書類チェックリスト・入力用シート・Calverond用ファイルを保存し、依頼を記録します。"
              open={openStep === 4}
              onToggle={() => toggleStep(4)}
            >
              <div className="flex flex-wrap items-center gap-3">
                <button
                  type="button"
                  {...action('primary')}
                  disabled={isBusy || markedIds.length === 0}
                  onClick={() => void issue(markedIds)}
                  data-issue-marked
                >
                  {busy === 'issue' && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
                  印を付けた会社の依頼書一式を作る（{markedIds.length}社）
                </button>
                {busy === 'issue' && progressText && (
                  <span className="text-sm text-gray-700" role="status">
                    {progressText}
                  </span>
                )}
              </div>
              {companies.length === 0 ? (
                <p className="text-sm text-gray-700">
                  下請の会社がまだ工事に入っていません。体制の「現場に入る会社」で会社を入れ、役割（1次・2次…）・上位会社・請負金額を入れてください。
                </p>
              ) : (
                <>
                  <Disclosure label="会社ごとに作るファイルの使い分け（図）">
                    <RequestKitFilesDiagram />
                  </Disclosure>
                  <LevelLegend note="会社名を押すと、求める書類の一覧が開きます。「元請の指定」の書類だけ、印を外して求めないようにできます（依頼書を作り直すと反映され、依頼番号は変わりません）。" />
                  {selectedCompany && (
                    <RequestCompanyCard
                      key={selectedCompany.companyId}
                      data={data}
                      company={selectedCompany}
                      open={cardOpen}
                      busy={isBusy}
                      marked={marks.has(selectedCompany.companyId)}
                      overrides={overridesOf(selectedCompany.companyId)}
                      customDocs={customDocs}
                      recheckFailed={recheckFailed.has(selectedCompany.companyId)}
                      itemsReload={itemsReload}
                      onToggleOpen={() => {
                        if (cardOpen) {
                          setCardOpen(false);
                          setSelected(null);
                        } else setCardOpen(true);
                      }}
                      onMark={(on) => setMark(selectedCompany.companyId, on)}
                      onDocFlag={(key, on) => setFlag(selectedCompany.companyId, 'docs', key, on)}
                      onCustomFlag={(id, on) => setFlag(selectedCompany.companyId, 'custom', id, on)}
                      onPickReturn={() => void pickReturn()}
                      onIssue={() => void issue([selectedCompany.companyId])}
                      onRecheck={() => void recheck(selectedCompany.companyId)}
                      onCopy={copyNotice}
                      onChanged={reloadAll}
                      onReceiveFiles={receiveFiles}
                      onStatus={setStatus}
                      onExpiry={setExpiry}
                    />
                  )}
                </>
              )}
            </StepSection>
            <StepSection
              n={5}
              title="返ってきたファイルを取り込む"
              lead="下請から返ってきた Excel（入力用シート）または .json（提出ファイル）を選びます。依頼番号で会社を見つけて取り込み、足りない項目を一覧にします。"
              open={openStep === 5}
              onToggle={() => toggleStep(5)}
            >
              <ReturnImportStep
                match={match}
                pickError={pickError}
                overwrite={overwrite}
                busy={isBusy}
                last={lastImport}
                onPick={() => void pickReturn()}
                onMatchChange={setMatch}
                onOverwrite={setOverwrite}
                onImport={startImport}
                onCopyMessage={(text) => void copyText(text)}
              />
            </StepSection>
          </>
        )}
      </div>
      <ConfirmDialog
        open={question !== null}
        title={question?.title ?? ''}
        message={question?.message ?? ui``}
        confirmLabel={question?.confirm ?? '実行'}
        variant="warning"
        onCancel={() => setQuestion(null)}
        onConfirm={async () => {
          const q = question;
          setQuestion(null);
          if (q) await q.run();
        }}
      />
    </div>
  );
}

function RequesterFields({
  projectId,
  requester,
  dueText,
  note,
  ledgerRequired,
  onRequester,
  onDueText,
  onNote,
  onLeave,
}: {
  projectId: number;
  requester: Requester;
  dueText: string;
  note: string;
  ledgerRequired: boolean;
  onRequester: (r: Requester) => void;
  onDueText: (text: string) => void;
  onNote: (text: string) => void;
  onLeave: () => void;
}) {
  const id = (name: string) => `request-${projectId}-${name}`;
  const dueInvalid = dueText.trim() !== '' && dueDateValue(dueText) === '';
  const field = (name: 'submit_to' | 'person' | 'phone' | 'email', label: string, placeholder = '') => (
    <div className="space-y-1">
      <label htmlFor={id(name)} className={LABEL}>
        {label}
      </label>
      <input
        id={id(name)}
        type={name === 'email' ? 'email' : name === 'phone' ? 'tel' : 'text'}
        className={INPUT}
        placeholder={placeholder}
        value={requester[name]}
        onChange={(e) => onRequester({ ...requester, [name]: e.target.value })}
        onBlur={onLeave}
      />
    </div>
  );
  return (
    <div className="grid gap-3 md:grid-cols-2">
      <div className="md:col-span-2">
        {field('submit_to', `提出先（再下請負通知書などを出してもらう場所）${ledgerRequired ? ' ＊必須' : ''}`, '例: ○○建設 △△作業所（見本県見本市1-2-3）')}
        {ledgerRequired && (
          <p className="mt-1 text-xs text-gray-600">
            施工体制台帳を作る工事では、再下請負通知書の提出場所を下請へ知らせることが決まっています（依頼書に印字します）。
          </p>
        )}
      </div>
      {field('person', '担当者')}
      <div className="space-y-1">
        <label htmlFor={id('due')} className={LABEL}>
          提出期限 ＊必須
        </label>
        <input
          id={id('due')}
          type="text"
          inputMode="numeric"
          placeholder="YYYY-MM-DD"
          className={`${INPUT} md:w-48`}
          value={dueText}
          aria-invalid={dueInvalid}
          aria-describedby={dueInvalid ? id('due-message') : undefined}
          onChange={(e) => onDueText(e.target.value)}
          onBlur={(e) => onDueText(dueDateValue(e.target.value) || e.target.value.trim())}
        />
        {dueInvalid && (
          <p id={id('due-message')} className="text-xs text-red-700">
            日付として読めません（例: 2025-06-30）
          </p>
        )}
      </div>
      {field('phone', '電話')}
      {field('email', 'メール')}
      <div className="space-y-1 md:col-span-2">
        <label htmlFor={id('note')} className={LABEL}>
          連絡事項（任意）
        </label>
        <textarea id={id('note')} rows={2} className={INPUT} placeholder="例: 返送はメールで結構です" value={note} onChange={(e) => onNote(e.target.value)} />
      </div>
    </div>
  );
}
