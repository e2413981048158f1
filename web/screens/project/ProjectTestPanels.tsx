// Test-only: the project folder's panels that journeys mount by name (see the
// app's test_panels.tsx). The review panel is shown for the project's first
// request that has a stored check, as a company's card of the requests tab
// would show it.
import { useEffect, useState } from 'react';
import type { TestPanels } from '../app/test_panel_types';
import { getProjectRequests } from '../../data/db_requests';
import { ExternalReviewPanel } from './ExternalReviewPanel';

function ExternalReviewProbe({ projectId, onSaved }: { projectId: number; onSaved: () => void }) {
  const [target, setTarget] = useState<{ requestId: string; companyId: number } | null>(null);
  useEffect(() => {
    void getProjectRequests(projectId).then((rows) => {
      const row = rows.find((r) => String(r.last_check_json ?? '').trim() !== '');
      if (row) setTarget({ requestId: row.request_id, companyId: row.company_id });
    });
  }, [projectId]);
  return target ? <ExternalReviewPanel projectId={projectId} requestId={target.requestId} companyId={target.companyId} onChanged={onSaved} /> : null;
}

export const testPanels: TestPanels = {
  'external-review': ({ project, onSaved }) => <ExternalReviewProbe projectId={project.id} onSaved={onSaved} />,
};
