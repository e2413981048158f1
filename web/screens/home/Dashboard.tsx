// The home page: today's actions, counts, the start guide, arrivals, workers
// with incomplete social-insurance data, the comfortable deadlines, and the
// weekly summary report.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { CalendarDays, ChevronDown, ChevronRight, Compass, FileDown, Loader2, RefreshCw } from 'lucide-react';
import { describeError } from '../../core/errors';
import { defaultSavePath } from '../../core/file_names';
import { applyTerminology, ui } from '../../core/terminology';
import { getCompanies, getWorkers } from '../../data/db_companies';
import { getProjects } from '../../data/db_projects';
import { todayIso } from '../../data/dates';
import type { ProjectRecord } from '../../data/records';
import { isRetired } from '../../data/retirement';
import { save } from '../../host/dialog';
import { writeFile } from '../../host/fs';
import { collectAlerts, daysLeftLabel, effectiveAlertLevel, type AlertLevel, type AlertRecord } from '../../rules/alerts';
import { pendingRequestNotices } from '../../rules/request_notices';
import { alertDestination, todayActions } from '../../rules/today_actions';
import { INSURANCE_ISSUE_LABELS, workersWithInsuranceIssues } from '../../rules/worker_rules';
import type { PageId } from '../app/navigation';
import type { DashboardProps } from '../app/slots/types';
import { renderWeeklySummaryPdf } from '../app/slots/weekly_summary';
import { HandoffArrivalNotice } from '../exchange/HandoffReceive';
import { HelpButton } from '../help/HelpButton';
import { RoleStartGuide } from '../help/RoleStartGuide';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import { publishActionCount } from './action_count';
import { initialGuideOpen, readGuideChoice, storeGuideChoice } from './dashboard_guide';
import { weeklyReportRows } from './weekly_report';

interface InsuranceRow {
  id: number;
  name: string;
  companyName: string;
  findings: string;
}

interface DashboardData {
  alerts: AlertRecord[];
  tasks: AlertRecord[];
  projects: ProjectRecord[];
  companies: number;
  workers: number;
  activeProjects: number;
  insurance: InsuranceRow[];
}

const LEVEL_TEXT: Record<AlertLevel, string> = {
  red: 'text-red-700',
  yellow: 'text-amber-700',
  green: 'text-green-700',
};

const LEVEL_ROW: Record<AlertLevel, string> = {
  red: 'border-red-200 bg-red-50',
  yellow: 'border-amber-200 bg-amber-50',
  green: 'border-green-200 bg-green-50',
};

const INSURANCE_SHOWN = 5;
const TASKS_ID = 'dashboard-tasks';

async function loadDashboard(): Promise<DashboardData> {
  const [alerts, companies, workers, projects, notices] = await Promise.all([
    collectAlerts(),
    getCompanies(),
    getWorkers(),
    getProjects(),
    pendingRequestNotices(),
  ]);
  const today = todayIso();
  return {
    alerts,
    tasks: [...alerts, ...notices],
    projects,
    companies: companies.length,
    workers: workers.filter((w) => !isRetired(w, today)).length,
    activeProjects: projects.filter((p) => p.status === 'active').length,
    insurance: workersWithInsuranceIssues(workers).map(({ worker, notices: findings }) => ({
      id: worker.id,
      name: `${worker.last_name ?? ''} ${worker.first_name ?? ''}`.trim(),
      companyName: worker.company_name ?? '',
      findings: findings.map((f) => INSURANCE_ISSUE_LABELS[f.code]).join('・'),
    })),
  };
}

export function Dashboard({ onNavigate, onOpenSubmission, onOpenSample, onOpenInsuranceCheck }: DashboardProps) {
  const { toast } = useToast();
  const [data, setData] = useState<DashboardData | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [guideOpen, setGuideOpen] = useState<boolean | null>(null);
  const [writing, setWriting] = useState(false);
  const serial = useRef(0);

  const load = useCallback(() => {
    const mine = ++serial.current;
    setData(null);
    setError(null);
    loadDashboard().then(
      (loaded) => {
        if (mine !== serial.current) return;
        publishActionCount(todayActions(loaded.tasks).length);
        setData(loaded);
        setGuideOpen((open) => open ?? initialGuideOpen(readGuideChoice(), loaded.projects.length));
      },
      (e: unknown) => {
        if (mine !== serial.current) return;
        console.error('Dashboard load error:', e);
        setError(`ホームを読み込めませんでした：${describeError(e)}`);
        toast(ui`ホームの読み込みに失敗しました: ${describeError(e)}`, 'error');
      },
    );
  }, [toast]);

  useEffect(() => {
    load();
    return () => {
      serial.current += 1;
    };
  }, [load]);

  if (error !== null) {
    return (
      <div className="space-y-3">
        <p role="alert" className="rounded-lg border border-red-300 bg-red-50 p-4 text-sm break-words whitespace-pre-wrap text-red-900">
          {applyTerminology(error)}
        </p>
        <button type="button" {...action('secondary')} onClick={load}>
          <RefreshCw className="h-4 w-4" aria-hidden />
          読み直す
        </button>
      </div>
    );
  }
  if (data === null) return <p className="text-sm text-gray-600">読み込み中...</p>;

  const navigate = (page: PageId) => onNavigate?.(page);
  const tasks = todayActions(data.tasks);
  const green = data.alerts.filter((a) => a.alert_level === 'green');
  const emptyStart = data.companies === 0 && data.projects.length === 0;

  const toggleGuide = () => {
    const next = !guideOpen;
    storeGuideChoice(next ? 'open' : 'closed');
    setGuideOpen(next);
  };

  const openRow = (alert: AlertRecord, reportFailure: boolean) => {
    const target = alertDestination(alert);
    if (target.page === 'projects' && onOpenSubmission) {
      try {
        onOpenSubmission(alert.id);
      } catch (e) {
        if (reportFailure) toast(ui`工事を開けません：${describeError(e)}`, 'error');
      }
      return;
    }
    navigate(target.page);
  };

  const writeReport = async () => {
    setWriting(true);
    try {
      const rows = weeklyReportRows(data.alerts, data.projects);
      const bytes = await renderWeeklySummaryPdf(
        { companies: data.companies, workers: data.workers, activeProjects: data.activeProjects, red: rows.red.length, yellow: rows.yellow.length },
        rows.red,
        rows.yellow,
        rows.projects,
      );
      const path = await save({ defaultPath: await defaultSavePath(`週次サマリー_${todayIso()}.pdf`), filters: [{ name: 'PDF', extensions: ['pdf'] }] });
      if (path === null) return;
      await writeFile(path, bytes);
      toast(ui`週次レポートを保存しました: ${path}`, 'success');
    } catch (e) {
      console.error('Weekly summary export error:', e);
      toast(ui`レポート出力エラー: ${describeError(e)}`, 'error');
    } finally {
      setWriting(false);
    }
  };

  const guide = (
    <StartGuide
      key="guide"
      open={guideOpen ?? false}
      onToggle={toggleGuide}
      onNavigate={onNavigate}
      onOpenSample={onOpenSample ?? (() => navigate('data-tools'))}
    />
  );
  const taskSection = <TaskSection key="tasks" tasks={tasks} onOpen={(alert) => openRow(alert, true)} />;
  const stats = (
    <div key="stats" className="grid grid-cols-2 gap-3 lg:grid-cols-4">
      <StatCard label="登録会社" value={data.companies} onClick={onNavigate ? () => navigate('companies') : undefined} />
      <StatCard label="在籍作業員" value={data.workers} onClick={onNavigate ? () => navigate('workers') : undefined} />
      <StatCard label="進行中工事" value={data.activeProjects} onClick={onNavigate ? () => navigate('projects') : undefined} />
      <StatCard
        label="今日やること"
        value={tasks.length}
        red
        onClick={() => document.getElementById(TASKS_ID)?.scrollIntoView({ behavior: 'smooth', block: 'start' })}
      />
    </div>
  );
  const ordered: ReactNode[] = emptyStart ? [guide, taskSection, stats] : [taskSection, stats, guide];

  return (
    <div className="max-w-5xl space-y-5">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <h1 className="text-xl font-bold text-gray-900">ホーム</h1>
          <p className="text-sm text-gray-600">期限のお知らせと、使い方の流れ</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <HelpButton topic="dashboard" />
          <button type="button" {...action('secondary')} disabled={writing} onClick={() => void writeReport()}>
            {writing ? <Loader2 className="h-4 w-4 animate-spin" aria-hidden /> : <FileDown className="h-4 w-4" aria-hidden />}
            週次レポート出力
          </button>
        </div>
      </div>
      {ordered}
      <button type="button" {...action('link')} onClick={() => navigate('calendar')}>
        <CalendarDays className="h-4 w-4" aria-hidden />
        期限カレンダーを開く
      </button>
      <HandoffArrivalNotice onOpenExchange={onNavigate ? () => navigate('exchange') : undefined} />
      {data.insurance.length > 0 && <InsuranceBox rows={data.insurance} onOpen={onOpenInsuranceCheck ?? (() => navigate('workers'))} />}
      <details className="rounded-lg border border-green-200 bg-white" data-section="comfortable">
        <summary className="cursor-pointer px-4 py-2 text-sm font-medium text-green-800">余裕のある期限（{green.length}件）</summary>
        <div className="space-y-2 border-t border-green-100 p-3">
          {green.length === 0 ? (
            <p className="text-sm text-gray-600">該当する期限はありません。</p>
          ) : (
            green.map((alert) => <TaskRow key={alert.id} alert={alert} onOpen={() => openRow(alert, false)} />)
          )}
        </div>
      </details>
    </div>
  );
}

function StartGuide({
  open,
  onToggle,
  onNavigate,
  onOpenSample,
}: {
  open: boolean;
  onToggle: () => void;
  onNavigate?: (page: PageId) => void;
  onOpenSample: () => void;
}) {
  return (
    <section className="rounded-lg border border-gray-200 bg-white" aria-label="はじめかた・使い方の流れ">
      <button
        type="button"
        aria-expanded={open}
        aria-controls="dashboard-guide"
        className="flex w-full items-center gap-3 rounded-lg px-4 py-3 text-left hover:bg-gray-50"
        onClick={onToggle}
      >
        <Compass className="h-5 w-5 shrink-0 text-green-700" aria-hidden />
        <span className="min-w-0 flex-1">
          <span className="block font-bold text-gray-900">はじめかた・使い方の流れ</span>
          <span className="block text-xs text-gray-600">元請として／下請として、どの順に何をするか</span>
        </span>
        <span className="flex shrink-0 items-center gap-1 text-sm text-gray-700">
          {open ? '閉じる' : '開く'}
          {open ? <ChevronDown className="h-4 w-4" aria-hidden /> : <ChevronRight className="h-4 w-4" aria-hidden />}
        </span>
      </button>
      {open && (
        <div id="dashboard-guide" className="space-y-3 border-t border-gray-100 p-4">
          {onNavigate && <p className="text-sm text-gray-700">四角を押すと、その画面を開きます。</p>}
          <p className="text-sm text-gray-700">
            まず試すなら、
            <button type="button" {...action('link')} onClick={onOpenSample}>
              設定とデータ
            </button>
            の「見本データを投入」で見本を入れると、すべての画面を確かめられます（見本はあとでまとめて消せます）。
          </p>
          <RoleStartGuide onNavigate={onNavigate} />
        </div>
      )}
    </section>
  );
}

function TaskSection({ tasks, onOpen }: { tasks: readonly AlertRecord[]; onOpen: (alert: AlertRecord) => void }) {
  return (
    <section id={TASKS_ID} aria-labelledby={`${TASKS_ID}-heading`} className="scroll-mt-4 space-y-2">
      <h2 id={`${TASKS_ID}-heading`} className="text-lg font-bold text-gray-900">
        今日やること
      </h2>
      {tasks.length === 0 ? (
        <p className="rounded-lg border border-green-200 bg-green-50 p-4 text-sm text-green-800">今日やることはありません</p>
      ) : (
        <ul className="space-y-2">
          {tasks.map((alert) => (
            <li key={alert.id}>
              <TaskRow alert={alert} onOpen={() => onOpen(alert)} />
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function TaskRow({ alert, onOpen }: { alert: AlertRecord; onOpen: () => void }) {
  const hasDate = alert.expiry_date !== '';
  const level = hasDate || alert.date_invalid ? effectiveAlertLevel(alert) : alert.alert_level;
  const destination = alertDestination(alert);
  return (
    <div className={`flex flex-wrap items-center gap-3 rounded-lg border px-4 py-3 ${LEVEL_ROW[alert.alert_level]}`} data-alert-id={alert.id}>
      <div className="min-w-0 flex-1 basis-64">
        <p className="text-sm break-words text-gray-900">
          <span className="font-bold">{alert.related_name}</span> <span>/ {alert.target_name}</span>
        </p>
        <p className="mt-0.5 text-xs break-words text-gray-700">{applyTerminology(alert.action_required)}</p>
      </div>
      <div className="shrink-0 text-right">
        <p className={`text-sm font-bold ${LEVEL_TEXT[level]}`} data-status>
          {hasDate ? daysLeftLabel(alert) : '提出期限は未設定'}
        </p>
        {hasDate && <p className="text-xs text-gray-600">期限: {alert.expiry_date}</p>}
      </div>
      <button type="button" {...action('secondary', 'shrink-0 px-3 py-1.5')} onClick={onOpen}>
        {destination.label}
      </button>
    </div>
  );
}

function StatCard({ label, value, red = false, onClick }: { label: string; value: number; red?: boolean; onClick?: () => void }) {
  const alarm = red && value > 0;
  const box = alarm ? 'border-red-300 bg-red-50 text-red-800' : 'border-gray-200 bg-white text-gray-900';
  const body = (
    <>
      <span className={`block text-xs ${alarm ? 'text-red-700' : 'text-gray-600'}`}>{label}</span>
      <span className="block text-2xl font-bold">{value}</span>
    </>
  );
  if (!onClick) return <div className={`rounded-lg border p-3 ${box}`}>{body}</div>;
  return (
    <button type="button" title={`${label}の一覧を開く`} className={`rounded-lg border p-3 text-left hover:shadow ${box}`} data-stat={label} onClick={onClick}>
      {body}
    </button>
  );
}

function InsuranceBox({ rows, onOpen }: { rows: readonly InsuranceRow[]; onOpen: () => void }) {
  const others = rows.length - INSURANCE_SHOWN;
  return (
    <section className="space-y-2 rounded-lg border border-blue-200 bg-blue-50 p-4" aria-labelledby="dashboard-insurance">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 id="dashboard-insurance" className="font-bold text-blue-900">
          社会保険の確認が必要な作業員（{rows.length}人）
        </h2>
        <button type="button" {...action('link')} onClick={onOpen}>
          作業員で確認
        </button>
      </div>
      <p className="text-xs text-blue-900">
        雇用保険が「なし」で理由が未記入の人や、健康保険・年金の種類が未記入の人です。作業員の編集画面で、種類が未記入なら種類を、加入しなくてよい人（役員・一人親方など）なら理由を入れると消えます。
      </p>
      <ul className="space-y-1 text-sm text-gray-900">
        {rows.slice(0, INSURANCE_SHOWN).map((row) => (
          <li key={row.id} className="break-words">
            <span className="font-medium">{row.name}</span> <span className="text-gray-700">/ {row.companyName}</span>{' '}
            <span className="text-xs text-blue-900">{row.findings}</span>
          </li>
        ))}
      </ul>
      {others > 0 && <p className="text-xs text-gray-700">ほか {others} 人</p>}
    </section>
  );
}
