// Test-only: a request of a seeded project whose returned forms and copy are
// stored as an import leaves them, for journeys of the review panel. The
// stored workbook is a file the journey wrote.
import { getProjectRequests, saveRequest } from '../../data/db_requests';
import { getDb } from '../../data/connection';
import { readFile } from '../../host/fs';
import { analyzeExternalWorkbook } from '../../exchange/external_workbook';
import { buildCompanyRequest, loadRequestProjectData, requesterFor } from '../../exchange/request_workflow';
import { seedRequestProject } from '../../exchange/testing/request_project';
import { recheckReturn } from '../request_returns';
import type { ReturnRounds } from '../foreign_rounds';

export async function seedExternalReview(storedPath: string, today: string): Promise<{ projectId: number; requestId: string }> {
  const p = await seedRequestProject();
  const data = await loadRequestProjectData(p.projectId);
  const company = data.determination.companies.find((c) => c.companyId === p.firstA);
  if (!company) throw new Error('no first-tier company');
  const request = await buildCompanyRequest({ reqs: data, company, party: requesterFor(data), today, dueDate: today });
  await saveRequest({
    requestId: request.request_id,
    projectId: p.projectId,
    companyId: p.firstA,
    dueDate: request.due_date,
    requestJson: JSON.stringify(request),
  });
  const row = (await getProjectRequests(p.projectId)).find((r) => r.company_id === p.firstA);
  if (!row) throw new Error('no request');
  const analysis = await analyzeExternalWorkbook(await readFile(storedPath), '元請様式.xlsx', [], null, { skipHidden: true, today });
  const permit = {
    kind: 'construction_license',
    fields: {
      licenseNumber: { value: '第12345号', evidence: [{ page: 1, line: 3, term: '許可番号', source: 'ocr' }] },
      licenseAuthority: { value: '東京都知事', evidence: [] },
    },
  };
  const rounds: ReturnRounds = {
    rounds: [
      {
        number: 1,
        receivedAt: `${today}T00:00:00Z`,
        state: 'complete',
        entries: [
          ...analysis.sheets
            .filter((s) => s.form === 'roster' && !s.hidden)
            .slice(0, 1)
            .map((sheet) => ({
              id: '1',
              type: 'excel',
              filename: '元請様式.xlsx',
              storedPath,
              companyId: p.firstA,
              outcome: 'imported' as const,
              sheets: [sheet],
            })),
          {
            id: '2',
            type: 'copy',
            filename: '許可証.pdf',
            companyId: p.firstA,
            docKey: 'license_copy',
            outcome: 'imported' as const,
            copyFields: permit,
            copyInference: { fields: [permit] },
          },
        ],
      },
    ],
  };
  const db = await getDb();
  await db.execute('UPDATE submission_requests SET foreign_json = $1 WHERE id = $2', [JSON.stringify(rounds), row.id]);
  await recheckReturn(p.projectId, row);
  return { projectId: p.projectId, requestId: row.request_id };
}
