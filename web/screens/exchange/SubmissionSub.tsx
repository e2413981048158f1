// The subcontractor's side of the submission page: from a request file (or
// none) to a package file in five steps. Nothing here writes to the database;
// the inputs are kept in the browser view's session storage until the
// application closes.
import { useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { ChevronDown, ChevronUp, FileOutput, LoaderCircle } from 'lucide-react';
import { describeError } from '../../core/errors';
import { applyTerminology, ui } from '../../core/terminology';
import { BRING_IN_QUESTIONS } from '../../data/bring_in_questions';
import type { CompanyRecord, ProjectRecord } from '../../data/records';
import {
  buildCompanyPackage,
  countPackageWorkers,
  loadPackageAssignment,
  loadPackageMachines,
  loadPackageSiteRecords,
  savePackageFile,
} from '../../exchange/package_db';
import type { SubmissionPackage } from '../../exchange/package';
import type { SubmissionRequest } from '../../exchange/request_types';
import {
  askedBringIns,
  asksAnswers,
  asksMachinery,
  asksResub,
  assignmentIsEmpty,
  draftIsEmpty,
  emptyAnswers,
  emptyAssignment,
  emptyDraft,
  emptySiteRows,
  fillFromRequest,
  latestOnly,
  PACKAGE_DRAFT_KEY,
  plannedWorksAfter,
  previewSentence,
  readContractAmount,
  requestAsks,
  restoreDraft,
  submissionPackageInput,
  type AnswerKey,
  type SubmissionDraft,
  type TextRow,
} from '../../exchange/submission_page';
import { NO_WORKS, NO_WORKS_LABEL, REQUIREMENT_KIND_LABELS, WORK_GROUPS, WORK_QUALIFICATIONS } from '../../rules/work_qualifications';
import { parseWorkCodes } from '../../rules/work_matching';
import { RoleLane } from '../help/RoleLane';
import { StepFlow } from '../help/StepFlow';
import { SUB_ROLE_STEPS } from '../help/step_tables';
import { MasterFieldsProvider, SelectField, TextField } from '../master/MasterForm';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import { MachineRowsEditor } from './MachineRowsEditor';
import { SiteRowsEditor } from './SiteRowsEditor';
import { ChoiceSelect, NoteBox, StepSection } from './SubmissionParts';
import { readStoredJson, removeStoredJson, sameRecord, writeStoredJson } from '../../exchange/request_values';
import { heldAnswers } from './submission_test_hooks';

const YES_NO: readonly (readonly [string, string])[] = [
  ['', '選んでください'],
  ['あり', 'あり'],
  ['なし', 'なし'],
];

const choice = (...values: string[]): readonly (readonly [string, string])[] => [['', '選んでください'], ...values.map((v) => [v, v] as const)];
const EXCLUSIVE_CHOICES = choice('専任', '非専任');
const SPECIALTY_CHOICES = choice('非該当', '該当');
const FOREIGN_CHOICES = choice('有', '無');

const RESTORED_TEXT = '前に開いたときの入力（読み込んだ依頼を含む）を戻しました。アプリを閉じると消えます。';
const AUTO_LOADED_TEXT = '選んだ工事の体制の内容（主任技術者・工期など）を初期値として読み込みました。';

/** What a gap check answered, in the form the page shows. */
export interface GapCheckView {
  issues: { doc: string; docTitle: string; target: string; item: string }[];
  paper: { key: string; title: string }[];
  notices: string[];
}

/** The request step and the gap check come from the request workflow; the page runs without them. */
export interface RequestSteps {
  pickRequest: () => Promise<SubmissionRequest | null>;
  checkGaps: (request: SubmissionRequest, pkg: SubmissionPackage) => GapCheckView;
  RequestSummary: (props: { request: SubmissionRequest }) => ReactNode;
  CheckResult: (props: { result: GapCheckView }) => ReactNode;
}

function initialDraft(): { draft: SubmissionDraft; restored: boolean } {
  const stored = restoreDraft(readStoredJson<unknown>(PACKAGE_DRAFT_KEY, null, 'session'));
  return stored ? { draft: stored, restored: !draftIsEmpty(stored) } : { draft: emptyDraft(), restored: false };
}

export function SubmissionSub({
  companies,
  projects,
  requestSteps,
}: {
  companies: readonly CompanyRecord[];
  projects: readonly ProjectRecord[];
  requestSteps: RequestSteps | null;
}) {
  const { toast } = useToast();
  const uid = useId();
  const [start] = useState(initialDraft);
  const [draft, setDraft] = useState<SubmissionDraft>(start.draft);
  const [restored, setRestored] = useState(start.restored);
  const [count, setCount] = useState<{ companyName: string; workerCount: number } | null>(null);
  const [autoNote, setAutoNote] = useState(false);
  const [requestMessage, setRequestMessage] = useState<string | null>(null);
  const [requestError, setRequestError] = useState<string | null>(null);
  const [picking, setPicking] = useState(false);
  const [check, setCheck] = useState<GapCheckView | null>(null);
  const [checking, setChecking] = useState(false);
  const [building, setBuilding] = useState(false);
  const [gapAsk, setGapAsk] = useState<number | null>(null);
  const draftRef = useRef(draft);
  useLayoutEffect(() => {
    draftRef.current = draft;
  }, [draft]);
  const autoRef = useRef<TextRow | null>(null);
  const buildButton = useRef<HTMLButtonElement>(null);
  // The build button is disabled while the question opens, so the dialog
  // cannot find it as its opener: focus is put back here when it closes.
  const asked = useRef(false);
  useEffect(() => {
    if (gapAsk !== null) asked.current = true;
    else if (asked.current) {
      asked.current = false;
      buildButton.current?.focus();
    }
  }, [gapAsk]);
  const tickets = useRef(latestOnly()).current;

  const update = useCallback((patch: Partial<SubmissionDraft>, discardsCheck = true) => {
    setDraft((d) => ({ ...d, ...patch }));
    if (discardsCheck) setCheck(null);
  }, []);

  useEffect(() => {
    if (draftIsEmpty(draft)) removeStoredJson(PACKAGE_DRAFT_KEY, 'session');
    else writeStoredJson(PACKAGE_DRAFT_KEY, draft, 'session');
  }, [draft]);

  /**
   * After a change of company or scope: the preview count, and the
   * assignment loaded automatically for the pair. Only the latest change's
   * answers are taken.
   */
  const reloadFor = useCallback(
    async (companyId: number | null, scopeId: number | null) => {
      const ticket = tickets.next();
      setCount(null);
      const auto = autoRef.current;
      if (auto && sameRecord(auto, draftRef.current.assignment)) {
        setDraft((d) => ({ ...d, assignment: emptyAssignment() }));
        draftRef.current = { ...draftRef.current, assignment: emptyAssignment() };
        autoRef.current = null;
        setAutoNote(false);
      }
      if (companyId === null) return;
      void countPackageWorkers({ companyId, ...(scopeId !== null ? { onlyProjectId: scopeId } : {}) })
        .then(async (c) => {
          await heldAnswers(companyId);
          if (tickets.isLatest(ticket)) setCount(c);
        })
        .catch((e: unknown) => console.warn('[submission] count', e));
      if (scopeId === null) return;
      let loaded: Record<string, string> | null = null;
      try {
        loaded = await loadPackageAssignment(companyId, scopeId);
      } catch (e) {
        console.warn('[submission] assignment', e);
      }
      await heldAnswers(companyId);
      if (!tickets.isLatest(ticket) || !loaded || assignmentIsEmpty(loaded) || !assignmentIsEmpty(draftRef.current.assignment)) return;
      const values = { ...emptyAssignment(), ...loaded };
      autoRef.current = values;
      draftRef.current = { ...draftRef.current, assignment: values, assignmentOpen: true };
      setDraft((d) => ({ ...d, assignment: values, assignmentOpen: true }));
      setAutoNote(true);
    },
    [tickets],
  );

  // The chosen company stays while it exists, else the first; the scope stays while its project exists.
  const listKey = `${companies.map((c) => c.id).join(',')}|${projects.map((p) => p.id).join(',')}`;
  const lastListKey = useRef<string | null>(null);
  useEffect(() => {
    if (lastListKey.current === listKey) return;
    const first = lastListKey.current === null;
    lastListKey.current = listKey;
    const d = draftRef.current;
    const companyId = d.companyId !== null && companies.some((c) => c.id === d.companyId) ? d.companyId : (companies[0]?.id ?? null);
    const scopeId = d.scopeProjectId !== null && projects.some((p) => p.id === d.scopeProjectId) ? d.scopeProjectId : null;
    if (companyId !== d.companyId || scopeId !== d.scopeProjectId) {
      update({ companyId, scopeProjectId: scopeId });
      void reloadFor(companyId, scopeId);
    } else if (first) void reloadFor(companyId, scopeId);
  }, [listKey, companies, projects, update, reloadFor]);

  const chooseCompany = (companyId: number | null) => {
    update({ companyId });
    void reloadFor(companyId, draftRef.current.scopeProjectId);
  };
  const chooseScope = (scopeId: number | null) => {
    update({ scopeProjectId: scopeId });
    void reloadFor(draftRef.current.companyId, scopeId);
  };

  const { request, answers, assignment } = draft;
  const company = companies.find((c) => c.id === draft.companyId) ?? null;
  const canLoadOwn = draft.companyId !== null && draft.scopeProjectId !== null;

  const setAnswer = (key: AnswerKey, value: string) => update({ answers: { ...draftRef.current.answers, [key]: value } });
  const setAssignment = useCallback(
    (name: string, value: string | number) => update({ assignment: { ...draftRef.current.assignment, [name]: String(value) } }),
    [update],
  );
  const setMachines = useCallback((machines: TextRow[]) => update({ machines }), [update]);

  const clearAll = () => {
    autoRef.current = null;
    setAutoNote(false);
    setRequestMessage(null);
    setRequestError(null);
    setCheck(null);
    setRestored(false);
    const d = { ...emptyDraft(), companyId: draftRef.current.companyId };
    draftRef.current = d;
    setDraft(d);
    removeStoredJson(PACKAGE_DRAFT_KEY, 'session');
    void reloadFor(d.companyId, null);
  };

  const loadRequest = async () => {
    if (!requestSteps) return;
    setPicking(true);
    setRequestError(null);
    try {
      const picked = await requestSteps.pickRequest();
      if (!picked) return;
      update({
        request: picked,
        projectName: typeof picked.project?.name === 'string' ? picked.project.name : draftRef.current.projectName,
        assignment: fillFromRequest(draftRef.current.assignment, picked),
        assignmentOpen: true,
      });
      setRequestMessage('依頼を読み込みました。求められている書類を確かめてください。');
    } catch (e) {
      setRequestError(describeError(e));
    } finally {
      setPicking(false);
    }
  };

  const dropRequest = () => {
    update({ request: null, answers: emptyAnswers(), machines: [], siteRows: emptySiteRows() });
    setRequestMessage(null);
  };

  const amount = readContractAmount(assignment.contract_amount ?? '');
  const amountMessage = amount.ok ? null : amount.message;
  const assignmentMessages = useMemo(() => {
    const out: Record<string, string> = {};
    if (amountMessage !== null) out.contract_amount = amountMessage;
    return out;
  }, [amountMessage]);

  const packageInput = () => {
    const d = draftRef.current;
    if (d.companyId === null) throw new Error('提出する会社を選んでください');
    return submissionPackageInput({ ...d, companyId: d.companyId });
  };

  const runCheck = async () => {
    if (!requestSteps || !request) return;
    setChecking(true);
    try {
      const pkg = await buildCompanyPackage(packageInput());
      setCheck(requestSteps.checkGaps(request, pkg));
    } catch (e) {
      setCheck(null);
      toast(ui`記入漏れの確認に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      setChecking(false);
    }
  };

  const build = async (confirmed: boolean) => {
    setBuilding(true);
    try {
      const pkg = await buildCompanyPackage(packageInput());
      const req = draftRef.current.request;
      if (req && requestSteps && !confirmed) {
        const gaps = requestSteps.checkGaps(req, pkg);
        setCheck(gaps);
        if (gaps.issues.length > 0) {
          setGapAsk(gaps.issues.length);
          return;
        }
      }
      const path = await savePackageFile(pkg);
      if (path !== null) toast(ui`提出ファイルを保存しました。メールなどで元請へ送ってください。`);
    } catch (e) {
      toast(ui`作成エラー: ${describeError(e)}`, 'error');
    } finally {
      // The question closes together with the end of the build, so focus goes
      // back to the build button once it is enabled again.
      setBuilding(false);
      if (confirmed) setGapAsk(null);
    }
  };

  const machineryYes = asksMachinery(request) && answers.machinery_planned === 'あり';
  const includedMachines = machineryYes ? draft.machines.filter((m) => (m.machine_name ?? '').trim() !== '').length : null;
  const workCodes = parseWorkCodes(answers.planned_works);
  const bringIns = askedBringIns(request);
  const assignmentLabel = request ? '工期・主任技術者など（依頼で求められています）' : '工期・主任技術者など（任意）';

  return (
    <div className="space-y-4" data-submission-role="sub">
      <RoleLane label="下請として：元請へ提出する" note="上から順に進めます" tone="indigo">
        <StepFlow steps={SUB_ROLE_STEPS} tone="indigo" />
      </RoleLane>

      {restored && (
        <NoteBox tone="blue">
          <div className="flex flex-wrap items-center gap-3">
            <span className="mr-auto">{RESTORED_TEXT}</span>
            <button type="button" {...action('secondary', 'px-3 py-1')} onClick={clearAll}>
              入力をすべて消す
            </button>
          </div>
        </NoteBox>
      )}

      {requestSteps && (
        <StepSection
          n={1}
          id={`${uid}-s1`}
          title="元請から届いた依頼ファイルを読み込む"
          lead="元請から Calverond用ファイル（.json）が届いていれば読み込みます。届いていなければ飛ばして「2.」へ進みます。"
        >
          {!request && (
            <button type="button" {...action('primary')} disabled={picking} onClick={() => void loadRequest()}>
              {picking && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
              依頼ファイルを読み込む（.json）
            </button>
          )}
          {requestError && (
            <div role="alert" data-red-box className="rounded-md border border-red-300 bg-red-50 px-3 py-2 text-sm whitespace-pre-wrap text-red-900">
              {applyTerminology(requestError)}
            </div>
          )}
          {requestMessage && request && <NoteBox>{requestMessage}</NoteBox>}
          {request && (
            <div className="space-y-3">
              <div className="flex flex-wrap items-center gap-3">
                <p className="mr-auto font-bold text-gray-900">{String(request.project?.name ?? '')}</p>
                <button type="button" {...action('secondary', 'px-3 py-1')} onClick={dropRequest}>
                  読み込んだ依頼を外す
                </button>
              </div>
              <requestSteps.RequestSummary request={request} />
            </div>
          )}
        </StepSection>
      )}

      <StepSection n={2} id={`${uid}-s2`} title="提出する会社と、含める作業員を選ぶ">
        <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
          {companies.length === 0 ? (
            <div>
              <p className="mb-1 block text-sm font-medium text-gray-700">提出する会社（自社）</p>
              <p className="text-sm text-gray-600">（会社が登録されていません）</p>
            </div>
          ) : (
            <ChoiceSelect
              id={`${uid}-company`}
              label="提出する会社（自社）"
              value={draft.companyId === null ? '' : String(draft.companyId)}
              options={companies.map((c) => [String(c.id), c.company_name] as const)}
              onChange={(v) => chooseCompany(v === '' ? null : Number(v))}
            />
          )}
          <div>
            <ChoiceSelect
              id={`${uid}-scope`}
              label="含める作業員"
              value={draft.scopeProjectId === null ? '' : String(draft.scopeProjectId)}
              options={[['', 'この会社の全作業員'], ...projects.map((p) => [String(p.id), `「${p.project_name}」に入る作業員だけ`] as const)]}
              onChange={(v) => chooseScope(v === '' ? null : Number(v))}
            />
            <HintText className="mt-1">工事を選ぶと、その現場に入る人だけに絞れます。現場に出ない社員の個人情報まで渡さずに済みます。</HintText>
          </div>
          <PlainText
            id={`${uid}-project-name`}
            label="提出先の工事名（任意）"
            placeholder="元請から聞いた工事名"
            value={draft.projectName}
            onChange={(v) => update({ projectName: v }, false)}
          />
          <PlainText id={`${uid}-note`} label="連絡事項（任意）" value={draft.note} onChange={(v) => update({ note: v }, false)} />
        </div>
      </StepSection>

      <StepSection
        n={3}
        id={`${uid}-s3`}
        title="この工事での体制を入れる"
        lead={
          request
            ? '依頼で求められています。元請が施工体制台帳・施工体系図に載せる内容です。'
            : '元請に求められていれば入れます。入れておくと、元請側で書き写す手間がなくなります。'
        }
      >
        {requestAsks(request, 'work_quals') && (
          <fieldset className="space-y-2 rounded-md border border-gray-200 p-3" data-works>
            <legend className="px-1 text-sm font-bold text-gray-900">この工事で行う作業（必ず答えてください）</legend>
            <HintText>
              行う作業に印を付けます。作業主任者・免許・技能講習・特別教育が必要な作業は、その資格を持つ方を作業員の資格に入れてください（特別教育は従事する方全員に必要です）。
            </HintText>
            <label className="flex items-center gap-2 text-sm font-medium text-gray-900">
              <input
                type="checkbox"
                className="h-4 w-4"
                checked={workCodes.includes(NO_WORKS)}
                onChange={(e) => setAnswer('planned_works', plannedWorksAfter(answers.planned_works, NO_WORKS, e.target.checked))}
              />
              {NO_WORKS_LABEL}
            </label>
            {WORK_GROUPS.map((group) => {
              const works = WORK_QUALIFICATIONS.filter((w) => w.group === group);
              if (works.length === 0) return null;
              return (
                <div key={group} role="group" aria-label={group}>
                  <p className="mt-2 text-xs font-bold text-gray-600">{group}</p>
                  <ul className="grid grid-cols-1 gap-1 lg:grid-cols-2">
                    {works.map((w) => (
                      <li key={w.code}>
                        <label className="flex items-start gap-2 text-sm text-gray-800">
                          <input
                            type="checkbox"
                            className="mt-0.5 h-4 w-4 shrink-0"
                            checked={workCodes.includes(w.code)}
                            onChange={(e) => setAnswer('planned_works', plannedWorksAfter(answers.planned_works, w.code, e.target.checked))}
                          />
                          <span>
                            {w.label}
                            <span className="block text-xs text-gray-500">
                              {w.requirements.map((r) => `${REQUIREMENT_KIND_LABELS[r.kind]}：${r.name}`).join('／')}
                            </span>
                          </span>
                        </label>
                      </li>
                    ))}
                  </ul>
                </div>
              );
            })}
          </fieldset>
        )}

        {asksAnswers(request) && (
          <fieldset className="space-y-3 rounded-md border border-gray-200 p-3" data-answers>
            <legend className="px-1 text-sm font-bold text-gray-900">依頼への回答（必ず答えてください）</legend>
            <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
              {asksResub(request) && (
                <>
                  <ChoiceSelect
                    id={`${uid}-resub`}
                    label="この工事で、さらに下請に出す予定（再下請）"
                    value={answers.resub_planned}
                    options={YES_NO}
                    onChange={(v) => setAnswer('resub_planned', v)}
                  />
                  <PlainText
                    id={`${uid}-resub-companies`}
                    label="再下請先の会社名（「あり」のとき）"
                    placeholder="複数は「、」で区切ります"
                    value={answers.resub_companies}
                    disabled={answers.resub_planned !== 'あり'}
                    onChange={(v) => setAnswer('resub_companies', v)}
                  />
                </>
              )}
              {asksMachinery(request) && (
                <ChoiceSelect
                  id={`${uid}-machinery`}
                  label="現場へ機械を持ち込む予定"
                  value={answers.machinery_planned}
                  options={YES_NO}
                  onChange={(v) => setAnswer('machinery_planned', v)}
                />
              )}
              {bringIns.map((q) => (
                <ChoiceSelect
                  key={q.kind}
                  id={`${uid}-${q.answerKey}`}
                  label={q.question}
                  value={answers[q.answerKey as AnswerKey]}
                  options={YES_NO}
                  onChange={(v) => setAnswer(q.answerKey as AnswerKey, v)}
                />
              ))}
            </div>
          </fieldset>
        )}

        {machineryYes && (
          <MachineRowsEditor
            rows={draft.machines}
            onChange={setMachines}
            canLoadOwn={canLoadOwn}
            onLoadOwn={() => loadPackageMachines(draftRef.current.companyId ?? 0, draftRef.current.scopeProjectId ?? 0)}
          />
        )}

        {BRING_IN_QUESTIONS.filter((q) => bringIns.includes(q) && answers[q.answerKey as AnswerKey] === 'あり').map((q) => (
          <SiteRowsEditor
            key={q.kind}
            kind={q.kind}
            rows={draft.siteRows[q.kind]}
            onChange={(rows) => update({ siteRows: { ...draftRef.current.siteRows, [q.kind]: rows } }, false)}
            canLoadOwn={canLoadOwn}
            onLoadOwn={() => loadPackageSiteRecords(q.kind, draftRef.current.companyId ?? 0, draftRef.current.scopeProjectId ?? 0)}
            copies={request?.docs.find((d) => d.key === q.docKey)?.copies}
          />
        ))}

        <div className="rounded-md border border-gray-200">
          <button
            type="button"
            className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm font-bold text-gray-900 hover:bg-gray-50"
            aria-expanded={draft.assignmentOpen}
            aria-controls={`${uid}-assignment`}
            onClick={() => update({ assignmentOpen: !draft.assignmentOpen }, false)}
          >
            {draft.assignmentOpen ? <ChevronUp className="h-4 w-4" aria-hidden /> : <ChevronDown className="h-4 w-4" aria-hidden />}
            <span className="mr-auto">{assignmentLabel}</span>
            <span className={`rounded px-2 py-0.5 text-xs ${assignmentIsEmpty(assignment) ? 'bg-gray-100 text-gray-700' : 'bg-green-100 text-green-800'}`}>
              {assignmentIsEmpty(assignment) ? '未入力' : '入力あり'}
            </span>
          </button>
          <div id={`${uid}-assignment`} hidden={!draft.assignmentOpen} className="space-y-3 border-t border-gray-200 p-3">
            {request && <HintText>依頼にある契約の内容（工事の内容・工期・契約日・請負金額）を入れておきました。違っていれば直してください。</HintText>}
            {autoNote && <NoteBox>{AUTO_LOADED_TEXT}</NoteBox>}
            <MasterFieldsProvider value={{ idPrefix: `${uid}-asg`, values: assignment, set: setAssignment, messages: assignmentMessages }}>
              <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
                <TextField name="work_content" label="請け負った工事の内容" placeholder="例: 基礎・土工事" />
                <TextField name="contract_amount" label="請負金額（円・任意）" kind="fold" placeholder="例: 3,500,000" />
                <TextField name="work_start_date" label="工期（開始）" kind="date" />
                <TextField name="work_end_date" label="工期（終了）" kind="date" />
                <TextField name="contract_date" label="契約日" kind="date" />
                <TextField name="chief_engineer" label="主任技術者" />
                <TextField name="chief_engineer_qual" label="主任技術者の資格" />
                <SelectField name="engineer_exclusive" label="主任技術者はこの現場の専任か" options={EXCLUSIVE_CHOICES} />
                <SelectField name="specific_specialty_work" label="特定専門工事（鉄筋・型枠で書面の合意がある場合だけ「該当」）" options={SPECIALTY_CHOICES} />
                <TextField name="specialist_engineer" label="専門技術者（置く場合）" />
                <TextField name="specialist_engineer_qual" label="専門技術者の資格" />
                <TextField name="specialist_work" label="専門技術者の担当工事" />
                <TextField name="site_agent_name" label="現場代理人（置く場合）" />
                <TextField name="site_agent_authority" label="現場代理人の権限と意見の申出方法" placeholder="例: 契約書に定めるとおり" />
                <SelectField name="foreign_worker_status" label="外国人（技能実習・1号特定技能）が現場に入るか" options={FOREIGN_CHOICES} />
              </div>
            </MasterFieldsProvider>
          </div>
        </div>
      </StepSection>

      {requestSteps && (
        <StepSection n={4} id={`${uid}-s4`} title="記入漏れを確認する">
          {!request ? (
            <HintText>「1.」で元請の依頼ファイルを読み込むと、求められている項目の記入漏れを確認できます。</HintText>
          ) : (
            <>
              <button type="button" {...action('secondary')} disabled={checking || draft.companyId === null} onClick={() => void runCheck()}>
                {checking && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
                記入漏れを確認する
              </button>
              {check && <requestSteps.CheckResult result={check} />}
            </>
          )}
        </StepSection>
      )}

      <StepSection n={5} id={`${uid}-s5`} title="提出ファイルを作って元請へ送る" lead="作ったファイル（.json）を、メールなどで元請へ送ります。">
        {company && count && (
          <p className="text-sm text-gray-800" data-preview>
            {previewSentence({
              companyName: count.companyName,
              workerCount: count.workerCount,
              assignment: !assignmentIsEmpty(assignment),
              response: request !== null,
              machineCount: includedMachines,
            })}
          </p>
        )}
        <button type="button" ref={buildButton} {...action('primary')} disabled={draft.companyId === null || building} onClick={() => void build(false)}>
          {building ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <FileOutput className="h-4 w-4" aria-hidden />}
          {request ? '依頼への返送として提出ファイルを作る' : '提出ファイルを作る'}
        </button>
      </StepSection>

      <ConfirmDialog
        open={gapAsk !== null}
        title="記入漏れがあります"
        variant="warning"
        message={ui`依頼で求められている項目に、記入漏れが ${gapAsk ?? 0} 項目あります。\n\nこのまま提出ファイルを作りますか？（元請から不足の連絡が届くことがあります）`}
        confirmLabel="このまま作る"
        onConfirm={() => build(true)}
        onCancel={() => setGapAsk(null)}
      />
    </div>
  );
}

function PlainText({
  id,
  label,
  value,
  onChange,
  placeholder,
  disabled,
}: {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
}) {
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-gray-700">
        {label}
      </label>
      <input
        id={id}
        type="text"
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        onChange={(e) => onChange(e.target.value)}
        className="w-full rounded-md border border-gray-300 px-3 py-2 text-sm focus:border-blue-500 focus:ring-2 focus:ring-blue-200 focus:outline-none disabled:bg-gray-100"
      />
    </div>
  );
}
