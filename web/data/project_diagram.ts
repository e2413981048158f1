// What the on-screen system diagram reads: the project's workers with their employer.
import { getDb } from './connection';

export interface DiagramWorker {
  worker_id: number;
  company_id: number | null;
  last_name: string;
  first_name: string;
}

export async function getProjectWorkerCompanies(projectId: number): Promise<DiagramWorker[]> {
  const db = await getDb();
  return await db.select<DiagramWorker>(
    'SELECT pw.worker_id AS worker_id, w.company_id AS company_id, w.last_name AS last_name, w.first_name AS first_name ' +
      'FROM project_workers pw JOIN workers w ON w.id = pw.worker_id WHERE pw.project_id = $1 ORDER BY w.last_name, w.first_name',
    [projectId],
  );
}
