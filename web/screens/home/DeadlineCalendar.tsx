// The deadline calendar: every dated alert on its expiry day, month by month,
// with the month's list below the grid.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { AlertTriangle, CalendarDays, CheckCircle2, ChevronLeft, ChevronRight, Clock } from 'lucide-react';
import { describeError } from '../../core/errors';
import { todayIso } from '../../data/dates';
import { collectAlerts, daysLeftLabel, effectiveAlertLevel, type AlertLevel, type AlertRecord } from '../../rules/alerts';
import { HelpButton } from '../help/HelpButton';
import { action } from '../ui/buttons';
import { LoadErrorPanel } from '../ui/LoadErrorPanel';
import { useToast } from '../ui/Toast';
import { alertsByDay, alertsOfMonth, dayIso, monthGrid, monthOf, stepMonth, type MonthRef } from './calendar_month';
import { ui, type UiText } from '../../core/terminology';

const WEEKDAYS = ['日', '月', '火', '水', '木', '金', '土'] as const;
const CHIPS_PER_DAY = 3;

const CHIP: Record<AlertLevel, string> = {
  red: 'bg-red-100 text-red-800 border-red-200',
  yellow: 'bg-amber-100 text-amber-900 border-amber-200',
  green: 'bg-green-100 text-green-800 border-green-200',
};

const LEVEL_TEXT: Record<AlertLevel, string> = {
  red: 'text-red-700',
  yellow: 'text-amber-700',
  green: 'text-green-700',
};

const LEGEND: readonly [AlertLevel, string][] = [
  ['red', '期限切れ/即対応'],
  ['yellow', '手続きを始める時期'],
  ['green', '余裕あり'],
];

const DOT: Record<AlertLevel, string> = { red: 'bg-red-500', yellow: 'bg-amber-400', green: 'bg-green-500' };

function weekdayColour(weekday: number): string {
  if (weekday === 0) return 'text-red-600';
  if (weekday === 6) return 'text-blue-600';
  return 'text-gray-800';
}

function LevelIcon({ level }: { level: AlertLevel }) {
  const cls = `h-4 w-4 shrink-0 ${LEVEL_TEXT[level]}`;
  if (level === 'red') return <AlertTriangle className={cls} aria-hidden />;
  if (level === 'yellow') return <Clock className={cls} aria-hidden />;
  return <CheckCircle2 className={cls} aria-hidden />;
}

export function DeadlineCalendar({ alerts }: { alerts: readonly AlertRecord[] }) {
  const [shown, setShown] = useState<MonthRef>(() => monthOf(new Date()));
  const byDay = useMemo(() => alertsByDay(alerts), [alerts]);
  const monthList = useMemo(() => alertsOfMonth(alerts, shown), [alerts, shown]);
  const { leading, days } = monthGrid(shown);
  const today = todayIso();

  const cells: (number | null)[] = [...Array<null>(leading).fill(null), ...Array.from({ length: days }, (_, i) => i + 1)];
  // The grid's rows are the weeks; the last one ends with the month.
  const weeks = Array.from({ length: Math.ceil(cells.length / 7) }, (_, w) => cells.slice(w * 7, w * 7 + 7));

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" aria-label="前の月" {...action('secondary', 'px-2 py-1.5')} onClick={() => setShown((m) => stepMonth(m, -1))}>
          <ChevronLeft className="h-4 w-4" aria-hidden />
        </button>
        <h2 className="min-w-32 text-center text-lg font-bold text-gray-900" data-calendar-title>
          {shown.year}年 {shown.month}月
        </h2>
        <button type="button" aria-label="次の月" {...action('secondary', 'px-2 py-1.5')} onClick={() => setShown((m) => stepMonth(m, 1))}>
          <ChevronRight className="h-4 w-4" aria-hidden />
        </button>
        <button type="button" {...action('secondary', 'px-3 py-1.5')} onClick={() => setShown(monthOf(new Date()))}>
          今日
        </button>
        <ul className="ml-auto flex flex-wrap gap-3 text-xs text-gray-700" aria-label="色の意味">
          {LEGEND.map(([level, label]) => (
            <li key={level} className="flex items-center gap-1">
              <span className={`inline-block h-3 w-3 rounded-full ${DOT[level]}`} aria-hidden />
              {label}
            </li>
          ))}
        </ul>
      </div>
      <div className="grid grid-cols-7 overflow-hidden rounded-lg border border-gray-200 bg-white" role="grid" aria-label={`${shown.year}年 ${shown.month}月`}>
        <div role="row" className="contents">
          {WEEKDAYS.map((name, i) => (
            <div key={name} role="columnheader" className={`border-b border-gray-200 bg-gray-50 py-1 text-center text-xs font-bold ${weekdayColour(i)}`}>
              {name}
            </div>
          ))}
        </div>
        {weeks.map((week, w) => (
          <div key={w} role="row" className="contents">
            {week.map((day, col) => {
              const index = w * 7 + col;
              if (day === null)
                return <div key={`empty-${index}`} role="gridcell" className="min-h-20 border-r border-b border-gray-100 bg-gray-50/50" data-empty-cell />;
              const date = dayIso(shown, day);
              const isToday = date === today;
              const list = byDay.get(date) ?? [];
              const weekday = index % 7;
              return (
                <div
                  key={date}
                  role="gridcell"
                  data-date={date}
                  aria-current={isToday ? 'date' : undefined}
                  className={`min-h-20 min-w-0 border-r border-b border-gray-100 p-1 ${isToday ? 'bg-green-50' : ''}`}
                >
                  <span
                    className={`inline-flex h-6 w-6 items-center justify-center rounded-full text-xs ${isToday ? 'bg-green-700 font-bold text-white' : weekdayColour(weekday)}`}
                  >
                    {day}
                  </span>
                  <div className="mt-0.5 space-y-0.5">
                    {list.slice(0, CHIPS_PER_DAY).map((alert) => (
                      <div
                        key={alert.id}
                        title={`${alert.related_name}: ${alert.target_name}`}
                        className={`truncate rounded border px-1 text-[11px] leading-4 ${CHIP[alert.alert_level]}`}
                        data-chip
                      >
                        {alert.related_name}
                      </div>
                    ))}
                    {list.length > CHIPS_PER_DAY && <div className="px-1 text-[11px] text-gray-600">+{list.length - CHIPS_PER_DAY}件</div>}
                  </div>
                </div>
              );
            })}
          </div>
        ))}
      </div>
      {monthList.length > 0 && (
        <section className="rounded-lg border border-gray-200 bg-white p-4" aria-labelledby="calendar-month-list">
          <h3 id="calendar-month-list" className="mb-2 font-bold text-gray-900">
            {shown.month}月の期限一覧（{monthList.length}件）
          </h3>
          <ul className="divide-y divide-gray-100">
            {monthList.map((alert) => (
              <li key={alert.id} className="flex flex-wrap items-center gap-x-3 gap-y-1 py-1.5 text-sm">
                <LevelIcon level={alert.alert_level} />
                <span className="min-w-0 flex-1 basis-60 break-words text-gray-900">
                  <span className="font-medium">{alert.related_name}</span> <span>/ {alert.target_name}</span>
                </span>
                <span className="shrink-0 text-gray-700">{alert.expiry_date}</span>
                <span className={`shrink-0 font-bold ${LEVEL_TEXT[effectiveAlertLevel(alert)]}`}>{daysLeftLabel(alert, '残')}</span>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

export function DeadlineCalendarPage() {
  const { toast } = useToast();
  const [alerts, setAlerts] = useState<AlertRecord[] | null>(null);
  const [error, setError] = useState<UiText | null>(null);
  const serial = useRef(0);

  const load = useCallback(() => {
    const mine = ++serial.current;
    setAlerts(null);
    setError(null);
    collectAlerts().then(
      (list) => {
        if (mine === serial.current) setAlerts(list);
      },
      (e: unknown) => {
        if (mine !== serial.current) return;
        console.error('Failed to load alerts:', e);
        toast(ui`期限カレンダーの読み込みに失敗しました: ${describeError(e)}`, 'error');
        setError(describeError(e));
      },
    );
  }, [toast]);

  useEffect(() => {
    load();
    return () => {
      serial.current += 1;
    };
  }, [load]);

  if (error !== null) return <LoadErrorPanel title="期限カレンダー" message={error} onRetry={load} />;
  if (alerts === null) return <p className="text-sm text-gray-600">読み込み中...</p>;
  return (
    <div className="max-w-5xl space-y-4">
      <div className="flex flex-wrap items-start gap-3">
        <CalendarDays className="mt-1 h-6 w-6 shrink-0 text-green-700" aria-hidden />
        <div className="min-w-0 flex-1">
          <h1 className="text-xl font-bold text-gray-900">期限カレンダー</h1>
          <p className="text-sm text-gray-600">資格・許可・健康診断のほか、車両・持込機械・保険・提出依頼・受け取った写しなどの期限をカレンダーで確認します</p>
        </div>
        <HelpButton topic="calendar" />
      </div>
      <DeadlineCalendar alerts={alerts} />
    </div>
  );
}
