// The requests tab's view for a subcontractor (下請) that receives a prime's own
// spreadsheet forms: register the forms, fill copies with the own company's
// data and its sub-contractors', pass the forms on and collect them, and
// record that the result went back. Every action runs under the exclusive
// lock, one at a time.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useBusyLabel, runExclusive } from '../../core/exclusive';
import { EXCLUSIVE_LABELS } from '../../core/exclusive_labels';
import { describeError } from '../../core/errors';
import { todayIso } from '../../data/dates';
import type { ProjectRecord } from '../../data/records';
import { loadRequestProjectData, type RequestProjectData } from '../../exchange/request_workflow';
import { chooseWriteTemplates } from '../../exchange/write_templates';
import { loadWriteState, updateWriteState, type ExternalFormTemplates } from '../../exchange/write_state';
import type { FillMode } from '../../exchange/prime_form_fill';
import { companySubtree, planForeignOutput, prepareDownstreamIntake, saveForeignOutput, type ForeignPlan } from '../../received/prime_form_output';
import { HelpButton } from '../help/HelpButton';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import { PrimeFormBasisPanel, PrimeFormChecklistPanel, PrimeFormReceivedWizard } from './prime_form_slots';
import { SelectBox } from '../ui/SelectBox';
import { ui, type UiText, wording } from '../../core/terminology';

export const PRIME_FORM_TITLE = '下請として元請の様式へ記入する';
export const PRIME_FORM_FAILED = '処理に失敗しました';
const STEP_TITLES = ['元請様式を受け取る', '登録データを記入する', '二次から回収する', '元請へ返した記録'] as const;
const INTRO = '自社と配下の会社を選び、元請のチェック表で求められた書類だけを会社別のExcelにします。元の回付様式は変更しません。';
const PASS_HINT =
  '回付には未記入の元請原本を使います。記入済みの様式は回付を止め、不明なシートは除外します。独自の追記欄も含めて保存後の内容を確認してください。原本がなければ②の入力用シートを使えます。';
const MANY_HELP =
  '人数・台数が1枚の上限を超えると同じシートを複製します。対応する見出しがない項目や計算式のある欄は確認事項に出します。保存後、Excelで補ってから元請へ返してください。';

/** Step `n` done, kept once and in order. */
function withStep(state: ExternalFormTemplates, n: number): ExternalFormTemplates {
  return { ...state, completed: [...new Set([...state.completed, n])].sort((a, b) => a - b) };
}

interface Loaded {
  state: ExternalFormTemplates;
  reqs: RequestProjectData;
}

/** What the plan on screen is for: step 2's filled copies, or a pass-on of step 3. */
type PlanOrigin = 'filled' | 'pass';

export interface PrimeFormPreparationProps {
  project: ProjectRecord;
  /** Called after every stored change (steps, templates, saved files). */
  onChanged?: () => void;
}

const sectionClass = 'space-y-3 rounded-lg border border-gray-200 bg-white p-4';
const headingClass = 'text-sm font-bold text-gray-900';
const selectClass = 'rounded-md border border-gray-300 px-2 py-1 text-sm';

export function PrimeFormPreparation({ project, onChanged }: PrimeFormPreparationProps) {
  const { toast } = useToast();
  const busyLabel = useBusyLabel();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [ownId, setOwnId] = useState<number | null>(null);
  const [chosen, setChosen] = useState<ReadonlySet<number>>(new Set());
  const [recipient, setRecipient] = useState<number | null>(null);
  const [passMode, setPassMode] = useState<Exclude<FillMode, 'filled'>>('common');
  const [plan, setPlan] = useState<{ origin: PlanOrigin; plan: ForeignPlan } | null>(null);
  const [running, setRunning] = useState(false);
  const seq = useRef(0);

  const load = useCallback(async () => {
    const mine = ++seq.current;
    try {
      const state = await loadWriteState(project.id);
      const reqs = await loadRequestProjectData(project.id);
      if (mine !== seq.current) return;
      setLoaded({ state, reqs });
      setLoadError(null);
    } catch (e) {
      if (mine !== seq.current) return;
      console.error('元請様式の準備の読み込みに失敗:', e);
      setLoaded(null);
      setLoadError(describeError(e));
    }
  }, [project.id]);

  useEffect(() => {
    void load();
    return () => {
      seq.current += 1;
    };
  }, [load]);

  /**
   * One action at a time under the lock; a failure is shown, a cancelled dialog says nothing.
   * The view reads its state again before it reports: a toast over a step that still looks open
   * would tell the clerk the action did not take.
   */
  const run = async (work: () => Promise<UiText | null | void>) => {
    if (running) return;
    setRunning(true);
    let report: { text: UiText; error: boolean } | null = null;
    try {
      const done = await runExclusive(EXCLUSIVE_LABELS.primeFormPreparation, work);
      if (typeof done === 'string') report = { text: done, error: false };
    } catch (e) {
      report = { text: e instanceof Error && e.message.trim() !== '' ? describeError(e) : wording(PRIME_FORM_FAILED), error: true };
    }
    try {
      await load();
    } finally {
      setRunning(false);
    }
    if (report) toast(report.text, report.error ? 'error' : undefined);
  };

  const change = async (fn: (s: ExternalFormTemplates) => ExternalFormTemplates) => {
    await updateWriteState(project.id, fn);
    onChanged?.();
  };

  const assigned = useMemo(() => loaded?.reqs.assigned ?? [], [loaded]);
  const subtree = useMemo(() => (ownId === null ? [] : companySubtree(assigned, ownId)), [assigned, ownId]);
  const below = useMemo(() => assigned.filter((a) => ownId !== null && a.parent_company_id === ownId), [assigned, ownId]);
  const nameOf = (id: number) => assigned.find((a) => a.company_id === id)?.company_name ?? '';

  if (loadError !== null) {
    return (
      <div role="alert" className="space-y-2 rounded-lg border border-red-300 bg-red-50 p-4 text-sm text-red-900" data-prime-form-error>
        <p className="font-bold">元請様式の準備を開けません。登録したデータは消えていません。</p>
        <p className="whitespace-pre-wrap break-words">{loadError}</p>
        <button type="button" {...action('secondary')} onClick={() => void load()}>
          読み込み直す
        </button>
      </div>
    );
  }
  if (!loaded) return <p className="text-sm text-gray-500">元請様式の準備を読み込み中…</p>;

  const { state } = loaded;
  const off = running || busyLabel !== null;
  const done = (n: number) => state.completed.includes(n);
  const today = todayIso();

  const chooseOwn = (value: string) => {
    const id = value === '' ? null : Number(value);
    setOwnId(id);
    setChosen(new Set(id === null ? [] : [id]));
    setRecipient(null);
    setPlan(null);
  };

  const toggle = (id: number, on: boolean) => {
    const next = new Set(chosen);
    if (on) next.add(id);
    else next.delete(id);
    setChosen(next);
  };

  const addTemplates = () =>
    run(async () => {
      const added = await chooseWriteTemplates(today);
      if (!added || added.length === 0) return null;
      await change((s) => withStep({ ...s, templates: [...s.templates, ...added] }, 1));
      setPlan(null);
      return ui`元請の様式を${added.length}件追加しました`;
    });

  const prepareFilled = () =>
    run(async () => {
      const ids = subtree.filter((id) => chosen.has(id));
      setPlan({ origin: 'filled', plan: await planForeignOutput(project.id, ids, 'filled', today) });
    });

  const preparePass = () =>
    run(async () => {
      if (recipient === null) return;
      const forms = await planForeignOutput(project.id, [recipient], passMode, today);
      const intake = await prepareDownstreamIntake(project.id, recipient, today);
      const plans = forms.plans.map((e, i) => (i === 0 ? { ...e, request: intake.request, companyId: intake.companyId, projectId: intake.projectId } : e));
      setPlan({ origin: 'pass', plan: { plans, warnings: forms.warnings } });
    });

  const prepareIntake = () =>
    run(async () => {
      if (recipient === null) return;
      setPlan({ origin: 'pass', plan: { plans: [await prepareDownstreamIntake(project.id, recipient, today)], warnings: [] } });
    });

  const savePlan = () =>
    run(async () => {
      if (!plan) return null;
      const paths = await saveForeignOutput(plan.plan.plans);
      if (paths === null) return null;
      await change((s) => (plan.origin === 'filled' ? withStep({ ...s, lastFiles: paths }, 2) : { ...s, lastFiles: paths }));
      setPlan(null);
      return ui`${paths.length}本のExcelを保存しました`;
    });

  const recordReturned = () =>
    run(async () => {
      await change((s) => withStep(s, 4));
      return ui`元請へ返したことを記録しました`;
    });

  const wizardChanged = () =>
    void run(async () => {
      await change((s) => withStep(s, 3));
    });

  const panelChanged = () => {
    setPlan(null);
    void load();
  };

  const warnings = plan?.plan.warnings ?? [];
  // The plan stands below the step that made it, where the clerk is looking.
  const planSection = plan && (
    <section className={sectionClass} aria-labelledby="prime-form-plan" data-prime-form-plan>
      <details open className="text-sm">
        <summary className="cursor-pointer font-bold text-gray-900">{`書き込めなかった欄・確認事項（${warnings.length}件）`}</summary>
        <div
          role="region"
          aria-label="確認事項の一覧"
          tabIndex={0}
          className="mt-2 max-h-64 overflow-y-auto rounded-md focus:outline-2 focus:outline-green-600"
        >
          <ul className="space-y-1 break-all text-gray-800" data-prime-form-warnings>
            {warnings.map((w, i) => (
              <li key={`${i}-${w}`}>{w}</li>
            ))}
          </ul>
        </div>
      </details>
      <h3 id="prime-form-plan" className={headingClass}>
        保存前の確認
      </h3>
      <ul className="space-y-1 text-sm text-gray-800">
        {plan.plan.plans.map((e) => (
          <li key={e.name} className="break-all">{`${e.name}：追加シート ${e.addedSheets.length}枚`}</li>
        ))}
      </ul>
      <button type="button" {...action('primary')} disabled={off || plan.plan.plans.length === 0} onClick={() => void savePlan()}>
        確認した複製を保存する
      </button>
    </section>
  );

  return (
    <div className="space-y-4" data-prime-form>
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="space-y-1">
          <h2 className="text-base font-bold text-gray-900">{PRIME_FORM_TITLE}</h2>
          <HintText>{INTRO}</HintText>
        </div>
        <HelpButton topic="request" />
      </div>

      <ol className="grid grid-cols-2 gap-2 md:grid-cols-4" aria-label="元請様式の準備の進み具合" data-prime-form-steps>
        {STEP_TITLES.map((title, i) => (
          <li
            key={title}
            className={`rounded-md border px-3 py-2 text-sm ${done(i + 1) ? 'border-green-300 bg-green-50 text-green-900' : 'border-gray-200 bg-gray-50 text-gray-700'}`}
          >
            {`${i + 1}. ${title}：${done(i + 1) ? '済' : 'これから'}`}
          </li>
        ))}
      </ol>

      <section className={sectionClass} aria-labelledby="prime-form-own">
        <h3 id="prime-form-own" className={headingClass}>
          この工事での自社
        </h3>
        <SelectBox
          className={selectClass}
          aria-labelledby="prime-form-own"
          value={ownId === null ? '' : String(ownId)}
          disabled={off}
          onChange={(e) => chooseOwn(e.target.value)}
          data-prime-form-own
        >
          <option value="">会社を選ぶ</option>
          {assigned.map((a) => (
            <option key={a.company_id} value={String(a.company_id)}>{`${a.company_name}（${a.role}）`}</option>
          ))}
        </SelectBox>
      </section>

      <section className={sectionClass} aria-labelledby="prime-form-templates">
        <h3 id="prime-form-templates" className={headingClass}>
          1. 元請の回付様式とチェック表
        </h3>
        <button type="button" {...action('secondary')} disabled={off} onClick={() => void addTemplates()}>
          元請のExcel様式を追加
        </button>
        {state.templates.length === 0 ? (
          <p className="text-sm text-gray-500">まだ登録していません。</p>
        ) : (
          <ul className="space-y-1 text-sm text-gray-800" data-prime-form-templates>
            {state.templates.map((t, i) => (
              <li key={`${t.name}-${i}`} className="break-all">
                {`${t.name}：${t.forms.join('、')}`}
                {t.warnings.length > 0 && <span className="text-amber-700">{`（確認事項 ${t.warnings.length}件）`}</span>}
              </li>
            ))}
          </ul>
        )}
        {PrimeFormChecklistPanel && <PrimeFormChecklistPanel project={project} onChanged={panelChanged} />}
        {PrimeFormBasisPanel && <PrimeFormBasisPanel project={project} onChanged={panelChanged} />}
      </section>

      <section className={sectionClass} aria-labelledby="prime-form-fill">
        <h3 id="prime-form-fill" className={headingClass}>
          2. 自社・配下のデータで記入
        </h3>
        {subtree.length === 0 ? (
          <p className="text-sm text-gray-500">先に「この工事での自社」を選んでください。</p>
        ) : (
          <fieldset className="flex flex-wrap gap-x-4 gap-y-2" aria-label="記入する会社">
            {subtree.map((id) => (
              <label key={id} className="flex items-center gap-2 text-sm text-gray-800">
                <input type="checkbox" checked={chosen.has(id)} disabled={off} onChange={(e) => toggle(id, e.target.checked)} />
                {nameOf(id)}
              </label>
            ))}
          </fieldset>
        )}
        <button type="button" {...action('primary')} disabled={off || chosen.size === 0 || state.templates.length === 0} onClick={() => void prepareFilled()}>
          記入した複製を準備・確認
        </button>
        <Disclosure label="こんなときは：人数が多い・書き込めない欄がある">
          <p>{MANY_HELP}</p>
        </Disclosure>
      </section>

      {plan?.origin === 'filled' && planSection}

      <section className={sectionClass} aria-labelledby="prime-form-pass">
        <h3 id="prime-form-pass" className={headingClass}>
          3. 二次へ渡して回収する
        </h3>
        <HintText>{PASS_HINT}</HintText>
        <label className="flex flex-wrap items-center gap-2 text-sm text-gray-800">
          自社の直下の会社
          <SelectBox
            className={selectClass}
            value={recipient === null ? '' : String(recipient)}
            disabled={off || below.length === 0}
            onChange={(e) => {
              setRecipient(e.target.value === '' ? null : Number(e.target.value));
              setPlan(null);
            }}
            data-prime-form-recipient
          >
            <option value="">{below.length === 0 ? '直下の会社がありません' : '会社を選ぶ'}</option>
            {below.map((a) => (
              <option key={a.company_id} value={String(a.company_id)}>
                {a.company_name}
              </option>
            ))}
          </SelectBox>
        </label>
        <fieldset className="space-y-1">
          <legend className="text-sm text-gray-800">元請様式へあらかじめ記入する内容</legend>
          {(
            [
              ['common', '工事名・元請名・一次名・全体工期'],
              ['blank', '空の様式'],
            ] as const
          ).map(([mode, label]) => (
            <label key={mode} className="flex items-center gap-2 text-sm text-gray-800">
              <input type="radio" name={`prime-form-pass-${project.id}`} checked={passMode === mode} disabled={off} onChange={() => setPassMode(mode)} />
              {label}
            </label>
          ))}
        </fieldset>
        <div className="flex flex-wrap gap-2">
          <button
            type="button"
            {...action('secondary')}
            disabled={off || recipient === null || state.templates.length === 0}
            onClick={() => void preparePass()}
          >
            ① 元請の様式を渡す準備
          </button>
          <button type="button" {...action('secondary')} disabled={off || recipient === null} onClick={() => void prepareIntake()}>
            ② Calverondの入力用シートを渡す準備
          </button>
        </div>
        {recipient !== null && loaded.reqs.requests.has(recipient) && PrimeFormReceivedWizard && (
          <PrimeFormReceivedWizard project={project} companyId={recipient} onChanged={wizardChanged} />
        )}
      </section>

      {plan?.origin === 'pass' && planSection}

      <section className={sectionClass} aria-labelledby="prime-form-return">
        <h3 id="prime-form-return" className={headingClass}>
          4. 元請への返送
        </h3>
        <HintText>作成したExcelを確認して元請へ渡したら、返送済みを記録します。</HintText>
        <button type="button" {...action('secondary')} disabled={off || !done(2)} onClick={() => void recordReturned()}>
          元請へ返したことを記録する
        </button>
      </section>
    </div>
  );
}
