// Where a request or a home-page row leads: the project (and its tab) that
// holds the request, item, received copy, vehicle or machine behind it.
import { getDb } from './connection';
import { PROJECT_READ_COLUMNS_SQL, projectReadColumns } from './db_projects';
import type { ProjectRecord } from './records';

export interface NoticeDestination {
  project: ProjectRecord;
  tab: string;
}

const PROJECT_OF_REQUEST_SQL = `SELECT ${projectReadColumns('p')} FROM projects p JOIN submission_requests s ON s.project_id = p.id WHERE s.request_id = $1 ORDER BY s.id LIMIT 1`;

/** The project of the request with this request id, or null. */
export async function projectOfRequest(requestId: string): Promise<ProjectRecord | null> {
  const db = await getDb();
  const rows = await db.select<ProjectRecord>(PROJECT_OF_REQUEST_SQL, [requestId]);
  return rows[0] ?? null;
}

async function projectById(id: number): Promise<ProjectRecord | null> {
  const db = await getDb();
  const rows = await db.select<ProjectRecord>(`SELECT ${PROJECT_READ_COLUMNS_SQL} FROM projects WHERE id = $1`, [id]);
  return rows[0] ?? null;
}

async function projectFrom(sql: string, id: number): Promise<ProjectRecord | null> {
  const db = await getDb();
  const rows = await db.select<{ project_id: number | null }>(sql, [id]);
  const projectId = rows[0]?.project_id;
  return projectId === null || projectId === undefined ? null : await projectById(Number(projectId));
}

/** A row number written in an id: whole digits only, within the safe integer range. */
function rowNumber(digits: string | undefined): number | null {
  if (digits === undefined) return null;
  const n = Number(digits);
  return Number.isSafeInteger(n) ? n : null;
}

async function itemProject(itemId: number): Promise<ProjectRecord | null> {
  const db = await getDb();
  const items = await db.select<{ request_id: string }>('SELECT request_id FROM request_items WHERE id = $1', [itemId]);
  if (items.length === 0) return null;
  const requestId = String(items[0].request_id ?? '');
  const owner = await projectOfRequest(requestId);
  if (owner) return owner;
  // A prime contractor keeps its own items under "prime-{project id}".
  const prime = /^prime-(\d+)$/.exec(requestId);
  const projectId = rowNumber(prime?.[1]);
  return projectId === null ? null : await projectById(projectId);
}

async function withTab(project: Promise<ProjectRecord | null>, tab: string): Promise<NoticeDestination | null> {
  const found = await project;
  return found ? { project: found, tab } : null;
}

/** The project and tab that an alert id points at, or null when none does (or the id is not one of ours). */
export async function resolveNoticeDestination(alertId: string): Promise<NoticeDestination | null> {
  let m = /^request-(\d+)$/.exec(alertId);
  let n = rowNumber(m?.[1]);
  if (n !== null) return withTab(projectFrom('SELECT project_id FROM submission_requests WHERE id = $1', n), 'requests');

  m = /^copy-(\d+)$/.exec(alertId);
  n = rowNumber(m?.[1]);
  if (n !== null) {
    return withTab(
      projectFrom(
        'SELECT s.project_id FROM request_attachments a JOIN submission_requests s ON s.request_id = a.request_id WHERE a.id = $1 ORDER BY s.id LIMIT 1',
        n,
      ),
      'requests',
    );
  }

  m = /^item-(\d+)$/.exec(alertId);
  n = rowNumber(m?.[1]);
  if (n !== null) return withTab(itemProject(n), 'requests');

  m = /^(vehicle|machine)-(\d+)-/.exec(alertId);
  n = rowNumber(m?.[2]);
  if (m && n !== null) {
    const table = m[1] === 'vehicle' ? 'project_vehicles' : 'project_machines';
    return withTab(projectFrom(`SELECT project_id FROM ${table} WHERE id = $1`, n), 'bring-ins');
  }
  return null;
}
