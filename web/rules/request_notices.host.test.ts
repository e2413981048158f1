// Notices about incomplete requests without a due date, through the real host.
import { beforeAll, describe, expect, test } from 'vitest';
import { getDb } from '../data/connection';
import { deleteCompany } from '../data/db_companies';
import { assignCompanyToProject, removeCompanyFromProject } from '../data/db_projects';
import { seedCompany, seedProject, uniqueName } from '../data/testing/seed';
import { useSharedHost } from '../data/testing/hosts';
import { collectAlerts } from './alerts';
import { pendingRequestNotices } from './request_notices';

beforeAll(() => useSharedHost());

interface Case {
  name: string;
  projectStatus?: string;
  kind?: string;
  status?: string;
  due?: string | null;
  assigned?: boolean;
  after?: (ids: { projectId: number; companyId: number }) => Promise<void>;
  notice: boolean;
}

const CASES: Case[] = [
  { name: 'incomplete, no due date', notice: true },
  { name: 'due date NULL', due: null, notice: true },
  { name: 'due date of blanks', due: '   ', notice: true },
  { name: 'due date set', due: '2026-12-01', notice: false },
  { name: 'completed project', projectStatus: 'completed', notice: false },
  { name: 'receipt', kind: 'receipt', notice: false },
  { name: 'sent, not yet checked', status: 'sent', notice: false },
  { name: 'complete', status: 'complete', notice: false },
  { name: 'company never assigned', assigned: false, notice: false },
  { name: 'company removed from the project', after: ({ projectId, companyId }) => removeCompanyFromProject(projectId, companyId), notice: false },
  { name: 'company deleted', after: ({ companyId }) => deleteCompany(companyId), notice: false },
];

async function prepare(c: Case): Promise<{ rowId: number; projectId: number; companyId: number }> {
  const db = await getDb();
  const projectId = await seedProject({ status: c.projectStatus ?? 'active' });
  const companyId = await seedCompany();
  if (c.assigned !== false) await assignCompanyToProject(projectId, companyId);
  const result = await db.execute(
    'INSERT INTO submission_requests (request_id, record_kind, project_id, company_id, status, due_date, request_json) VALUES ($1, $2, $3, $4, $5, $6, $7)',
    [uniqueName('REQ-'), c.kind ?? 'request', projectId, companyId, c.status ?? 'incomplete', c.due === undefined ? '' : c.due, '{}'],
  );
  const rowId = Number(result.lastInsertId);
  await c.after?.({ projectId, companyId });
  return { rowId, projectId, companyId };
}

describe('pendingRequestNotices', () => {
  test.each(CASES)('$name → notice: $notice', async (c) => {
    const { rowId } = await prepare(c);
    const ids = (await pendingRequestNotices()).map((n) => n.id);
    expect(ids.includes(`request-${rowId}`)).toBe(c.notice);
  });

  test('a blank due date gives a notice and no expiry alert: the request is in exactly one list', async () => {
    const { rowId } = await prepare({ name: 'blanks', due: ' ', notice: true });
    const id = `request-${rowId}`;
    const [alerts, notices] = await Promise.all([collectAlerts(), pendingRequestNotices()]);
    expect(alerts.some((a) => a.id === id)).toBe(false);
    expect(notices.filter((n) => n.id === id)).toHaveLength(1);
  });

  test('the notice carries its fixed texts, and names joined by a full-width slash (an empty name stays empty)', async () => {
    const db = await getDb();
    const { rowId, projectId, companyId } = await prepare({ name: 'texts', notice: true });
    await db.execute("UPDATE projects SET project_name = '' WHERE id = $1", [projectId]);
    const [company] = await db.select<{ company_name: string }>('SELECT company_name FROM companies WHERE id = $1', [companyId]);
    const notice = (await pendingRequestNotices()).find((n) => n.id === `request-${rowId}`);
    expect(notice).toEqual({
      id: `request-${rowId}`,
      target_type: 'submission',
      target_name: '返送の不足（期限未設定）',
      related_name: `${company.company_name}／`,
      expiry_date: '',
      date_invalid: false,
      alert_level: 'yellow',
      days_remaining: 0,
      action_required: '工事の提出タブで不足を確認してください',
    });
  });

  test('notices come in row order', async () => {
    const first = await prepare({ name: 'a', notice: true });
    const second = await prepare({ name: 'b', notice: true });
    const ids = (await pendingRequestNotices()).map((n) => n.id);
    expect(ids.indexOf(`request-${first.rowId}`)).toBeLessThan(ids.indexOf(`request-${second.rowId}`));
  });
});
