// What the weekly summary prints: the loaded alerts (never the notices about
// requests without a due date) and the active projects.
import type { AlertRecord } from '../../rules/alerts';
import type { ProjectRecord } from '../../data/records';
import type { WeeklySummaryProject, WeeklySummaryRedAlert, WeeklySummaryYellowAlert } from '../app/slots/types';

export interface WeeklyReportRows {
  red: WeeklySummaryRedAlert[];
  yellow: WeeklySummaryYellowAlert[];
  projects: WeeklySummaryProject[];
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

export function weeklyReportRows(alerts: readonly AlertRecord[], projects: readonly ProjectRecord[]): WeeklyReportRows {
  const yellowRow = (a: AlertRecord): WeeklySummaryYellowAlert => ({
    related_name: a.related_name,
    target_name: a.target_name,
    days_remaining: a.days_remaining,
    expiry_date: a.expiry_date,
    action_required: a.action_required,
  });
  return {
    red: alerts.filter((a) => a.alert_level === 'red').map((a) => ({ ...yellowRow(a), date_invalid: a.date_invalid })),
    yellow: alerts.filter((a) => a.alert_level === 'yellow').map(yellowRow),
    projects: projects
      .filter((p) => p.status === 'active')
      .map((p) => ({
        project_name: text(p.project_name),
        client_name: text(p.client_name),
        start_date: text(p.start_date),
        end_date: text(p.end_date),
        status: text(p.status),
      })),
  };
}
