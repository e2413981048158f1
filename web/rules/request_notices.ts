// The system's own notices: incomplete requests that have no due date, so no
// expiry alert can ever remind the user of them.
import { getDb } from '../data/connection';
import type { AlertRecord } from './alerts';

export const PENDING_REQUEST_TARGET = '返送の不足（期限未設定）';
export const PENDING_REQUEST_ACTION = '工事の提出タブで不足を確認してください';

interface NoticeRow {
  id: number;
  company_name: string | null;
  project_name: string | null;
}

/**
 * One yellow notice per incomplete request (not a receipt) of an active
 * project whose due date is empty or blank. Like the expiry alerts, a request
 * counts only while its company is still assigned to the project: after the
 * company is removed, no tab of the project could clear the notice.
 */
export async function pendingRequestNotices(): Promise<AlertRecord[]> {
  const db = await getDb();
  const rows = await db.select<NoticeRow>(
    'SELECT r.id, c.company_name, p.project_name FROM submission_requests r ' +
      'JOIN projects p ON p.id = r.project_id LEFT JOIN companies c ON c.id = r.company_id ' +
      "WHERE p.status = 'active' AND r.status = 'incomplete' AND COALESCE(r.record_kind, 'request') = 'request' " +
      "AND TRIM(COALESCE(r.due_date, '')) = '' " +
      'AND EXISTS (SELECT 1 FROM project_companies pc WHERE pc.project_id = r.project_id AND pc.company_id = r.company_id) ' +
      'ORDER BY r.id',
  );
  return rows.map((r) => ({
    id: `request-${String(r.id)}`,
    target_type: 'submission',
    target_name: PENDING_REQUEST_TARGET,
    related_name: `${r.company_name ?? ''}／${r.project_name ?? ''}`,
    expiry_date: '',
    date_invalid: false,
    alert_level: 'yellow',
    days_remaining: 0,
    action_required: PENDING_REQUEST_ACTION,
  }));
}
