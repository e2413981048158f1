// Test-only: the received-documents panels that journeys mount by name
// (see the app's test_panels.tsx).
import { useEffect, useState } from 'react';
import { getDb } from '../../data/connection';
import type { ProjectRecord } from '../../data/records';
import type { TestPanels } from '../app/test_panel_types';
import { ReceivedDocumentsTab } from './ReceivedDocumentsTab';
import { ReceivedDocumentsWizard } from './ReceivedDocumentsWizard';

/** The wizard in request mode for the project's first request or receipt row. */
function FirstRequestWizard({ project, onSaved }: { project: ProjectRecord; onSaved: () => void }) {
  const [requestId, setRequestId] = useState<string | null>(null);
  useEffect(() => {
    void getDb()
      .then((db) => db.select<{ request_id: string }>('SELECT request_id FROM submission_requests WHERE project_id = $1 ORDER BY id LIMIT 1', [project.id]))
      .then((rows) => setRequestId(rows[0]?.request_id ?? ''));
  }, [project.id]);
  if (requestId === null) return null;
  return <ReceivedDocumentsWizard project={project} mode="request" requestId={requestId} onImported={onSaved} />;
}

export const testPanels: TestPanels = {
  received: ({ project, onSaved }) => (
    <ReceivedDocumentsTab
      project={project}
      active
      refreshKey={0}
      onChanged={() => {
        onSaved();
        return Promise.resolve();
      }}
      onOpenDocuments={onSaved}
    />
  ),
  'received-request': ({ project, onSaved }) => <FirstRequestWizard project={project} onSaved={onSaved} />,
};
