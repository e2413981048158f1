// The two checks shown before output: CCUS registration, and the statutory
// entries of the system diagram and the ledger. Each reads its data whenever
// the tab becomes active or the page refreshes, and hands its result (or its
// failure) to the tab, whose list shows them.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { ChevronDown, ChevronUp, RefreshCw } from 'lucide-react';
import { describeError } from '../../core/errors';
import type { CcusRegistrationReport } from '../../data/ccus';
import type { ProjectRecord } from '../../data/records';
import type { ProjectGapResult } from '../../rules/project_gaps';
import { CCUS_KIND_LABELS, ccusCounts, ccusSummary, gapBadge, legalCounts, legalSummary } from '../../output/documents_tab_model';
import { loadCcusReport, loadLegalGaps } from '../../output/documents_tab_ops';
import { action } from '../ui/buttons';

export interface CheckPanelProps<T> {
  project: ProjectRecord;
  active: boolean;
  refreshKey: number;
  onResult: (result: T) => void;
  onError: (error: string) => void;
}

type State<T> = { status: 'loading' } | { status: 'ready'; result: T } | { status: 'failed'; error: string };

function useCheck<T>(load: (project: ProjectRecord) => Promise<T>, { project, active, refreshKey, onResult, onError }: CheckPanelProps<T>) {
  const [state, setState] = useState<State<T>>({ status: 'loading' });
  const [again, setAgain] = useState(0);
  const seq = useRef(0);
  const callbacks = useRef({ onResult, onError });
  callbacks.current = { onResult, onError };
  useEffect(() => {
    if (!active) return;
    const mine = ++seq.current;
    setState({ status: 'loading' });
    load(project).then(
      (result) => {
        if (mine !== seq.current) return;
        setState({ status: 'ready', result });
        callbacks.current.onResult(result);
      },
      (e: unknown) => {
        if (mine !== seq.current) return;
        const error = describeError(e);
        console.error('出力前の確認に失敗:', e);
        setState({ status: 'failed', error });
        callbacks.current.onError(error);
      },
    );
  }, [load, project, active, refreshKey, again]);
  const recheck = useCallback(() => setAgain((n) => n + 1), []);
  return { state, recheck };
}

function CheckFrame({
  heading,
  summary,
  tone,
  children,
  testId,
}: {
  heading: string;
  summary: ReactNode;
  tone: 'ok' | 'warn' | 'error' | 'loading';
  children: ReactNode;
  testId: string;
}) {
  const [open, setOpen] = useState(false);
  const colour =
    tone === 'ok'
      ? 'border-green-200 bg-green-50'
      : tone === 'warn'
        ? 'border-amber-200 bg-amber-50'
        : tone === 'error'
          ? 'border-red-200 bg-red-50'
          : 'border-gray-200 bg-white';
  return (
    <div className={`rounded-md border p-3 text-sm ${colour}`} data-check-panel={testId} data-check-tone={tone}>
      <button type="button" className="flex w-full items-start gap-2 text-left" aria-expanded={open} onClick={() => setOpen((v) => !v)}>
        {open ? <ChevronUp className="mt-0.5 h-4 w-4 shrink-0" aria-hidden /> : <ChevronDown className="mt-0.5 h-4 w-4 shrink-0" aria-hidden />}
        <span className="min-w-0">
          <span className="block font-bold text-gray-900">{heading}</span>
          <span className="block text-gray-800">{summary}</span>
        </span>
      </button>
      {open && <div className="mt-2 space-y-2 border-t border-gray-200 pt-2 text-gray-700">{children}</div>}
    </div>
  );
}

const BADGE = 'shrink-0 rounded bg-white px-1.5 text-xs leading-5 text-gray-700 ring-1 ring-gray-300';

function RecheckButton({ title, onClick, disabled }: { title: string; onClick: () => void; disabled: boolean }) {
  return (
    <button type="button" {...action('secondary', 'px-3 py-1')} title={title} onClick={onClick} disabled={disabled}>
      <RefreshCw className="h-4 w-4" aria-hidden />
      再確認
    </button>
  );
}

interface CheckTexts {
  id: string;
  heading: string;
  loading: string;
  failed: string;
  recheckTitle: string;
}

/** One check's frame in its three states; `ready` draws the summary and the details of a result. */
function CheckPanel<T>({
  texts,
  load,
  props,
  ready,
}: {
  texts: CheckTexts;
  load: (project: ProjectRecord) => Promise<T>;
  props: CheckPanelProps<T>;
  ready: (result: T, recheck: ReactNode) => { summary: ReactNode; ok: boolean; details: ReactNode };
}) {
  const { state, recheck } = useCheck(load, props);
  const button = <RecheckButton title={texts.recheckTitle} onClick={recheck} disabled={state.status === 'loading'} />;
  if (state.status !== 'ready') {
    const summary = state.status === 'loading' ? texts.loading : `${texts.failed}: ${state.error}`;
    return (
      <CheckFrame heading={texts.heading} summary={summary} tone={state.status === 'loading' ? 'loading' : 'error'} testId={texts.id}>
        {button}
      </CheckFrame>
    );
  }
  const view = ready(state.result, button);
  return (
    <CheckFrame heading={texts.heading} summary={view.summary} tone={view.ok ? 'ok' : 'warn'} testId={texts.id}>
      {view.details}
    </CheckFrame>
  );
}

const CCUS_TEXTS: CheckTexts = {
  id: 'ccus',
  heading: '建設キャリアアップ（CCUS）登録状況',
  loading: 'CCUS登録状況を確認しています…',
  failed: 'CCUS登録状況の読込に失敗しました',
  recheckTitle: '登録状況を再確認',
};

const LEGAL_TEXTS: CheckTexts = {
  id: 'legal',
  heading: '法定の記載事項（施工体系図・施工体制台帳）',
  loading: '法定の記載事項を確認しています…',
  failed: '法定の記載事項の点検に失敗しました',
  recheckTitle: '記載事項を再確認',
};

export function CcusStatusPanel(props: CheckPanelProps<CcusRegistrationReport>) {
  return (
    <CheckPanel
      texts={CCUS_TEXTS}
      load={loadCcusReport}
      props={props}
      ready={(r, button) => ({
        ok: r.ready,
        summary: (
          <>
            <span data-ccus-summary>{ccusSummary(r)}</span>
            <span className="ml-2 text-gray-600">{ccusCounts(r)}</span>
          </>
        ),
        details: (
          <>
            <p>未登録でも書類は出力できます（CCUS未加入の現場に対応するため必須にしていません）。</p>
            <p className="text-gray-600">※本アプリはCCUSへ通信しません。ここで確認できるのは入力の有無と桁数だけで、 実在するIDかどうかは判定できません。</p>
            {button}
            {r.issues.length === 0 ? (
              <p>対象の会社・作業員すべてにCCUS IDが入力されています。</p>
            ) : (
              <ul className="max-h-64 space-y-1 overflow-y-auto" data-ccus-issues>
                {r.issues.map((issue, i) => (
                  <li key={i} className="flex gap-2">
                    <span className={BADGE}>{CCUS_KIND_LABELS[issue.kind] ?? issue.kind}</span>
                    <span className="min-w-0 wrap-anywhere">
                      {issue.target}：{issue.message}
                    </span>
                  </li>
                ))}
              </ul>
            )}
            <p className="text-gray-600">入力場所: 現場ID＝工事の編集／事業者ID＝会社／技能者ID・レベル＝作業員</p>
          </>
        ),
      })}
    />
  );
}

export function LegalItemsCheckPanel(props: CheckPanelProps<ProjectGapResult>) {
  return (
    <CheckPanel
      texts={LEGAL_TEXTS}
      load={loadLegalGaps}
      props={props}
      ready={(r, button) => ({
        ok: r.ready,
        summary: (
          <>
            <span data-legal-summary>{legalSummary(r)}</span>
            <span className="ml-2 text-gray-600">{legalCounts(r)}</span>
          </>
        ),
        details: (
          <>
            <p>根拠: 建設業法施行規則 第14条の6（施工体系図）・第14条の2（施工体制台帳）。 未入力でも出力はできますが、掲示・備え付けの前に埋めてください。</p>
            <p className="text-gray-600">
              ※確認できるのは入力の有無だけで、資格が要件を満たすか等の中身は判定しません。 許可番号が空の会社は建設業者でない下請として扱います。
            </p>
            {button}
            {r.issues.length === 0 ? (
              <p>工事と現場に入っている全社の記載事項が入力されています。</p>
            ) : (
              <ul className="max-h-64 space-y-1 overflow-y-auto" data-legal-issues>
                {r.issues.map((gap, i) => (
                  <li key={i} className="flex gap-2">
                    <span className={BADGE}>{gapBadge(gap.doc)}</span>
                    <span className="min-w-0 wrap-anywhere">
                      {gap.target}：{gap.item}
                      <span className="ml-1 text-gray-600">入力: {gap.where}</span>
                    </span>
                  </li>
                ))}
              </ul>
            )}
          </>
        ),
      })}
    />
  );
}
