// Slot: the weekly summary PDF of the home page, from the rows the page gathers.
import { renderWeeklySummaryPdf as renderSummary } from '../../../output/weekly_summary';
import type { WeeklySummaryCounts, WeeklySummaryProject, WeeklySummaryRedAlert, WeeklySummaryYellowAlert } from './types';

export async function renderWeeklySummaryPdf(
  counts: WeeklySummaryCounts,
  red: readonly WeeklySummaryRedAlert[],
  yellow: readonly WeeklySummaryYellowAlert[],
  projects: readonly WeeklySummaryProject[],
): Promise<Uint8Array> {
  const alert = (a: WeeklySummaryYellowAlert) => ({
    relatedName: a.related_name,
    targetName: a.target_name,
    daysRemaining: a.days_remaining,
    expiryDate: a.expiry_date,
    actionRequired: a.action_required,
  });
  return await renderSummary(
    {
      totalCompanies: counts.companies,
      totalWorkers: counts.workers,
      activeProjects: counts.activeProjects,
      redAlerts: counts.red,
      yellowAlerts: counts.yellow,
    },
    red.map((a) => ({ ...alert(a), dateInvalid: a.date_invalid })),
    yellow.map(alert),
    projects.map((p) => ({ projectName: p.project_name, clientName: p.client_name, startDate: p.start_date, endDate: p.end_date, status: p.status })),
  );
}
