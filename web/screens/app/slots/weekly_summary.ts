// Slot: the weekly summary PDF of the home page. Until its generator is built,
// writing the report fails with this message (the page shows it as an error
// notification and stays as it was).
import type { WeeklySummaryCounts, WeeklySummaryProject, WeeklySummaryRedAlert, WeeklySummaryYellowAlert } from './types';

export async function renderWeeklySummaryPdf(
  _counts: WeeklySummaryCounts,
  _red: readonly WeeklySummaryRedAlert[],
  _yellow: readonly WeeklySummaryYellowAlert[],
  _projects: readonly WeeklySummaryProject[],
): Promise<Uint8Array> {
  return Promise.reject(new Error('週次サマリーの書き出しは、まだ準備中です。'));
}
