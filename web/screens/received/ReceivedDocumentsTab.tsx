// The received-documents section of a project: documents that arrive without
// a request are read and imported here as receipts.
import { useEffect, useState } from 'react';
import { describeError } from '../../core/errors';
import { getDb } from '../../data/connection';
import type { ReceivedDocumentsTabProps } from '../app/slots/project_panel_types';
import { useToast } from '../ui/Toast';
import { ReceivedDocumentsWizard } from './ReceivedDocumentsWizard';
import { ui } from '../../core/terminology';

async function loadAssignedNames(projectId: number): Promise<number> {
  const db = await getDb();
  const rows = await db.select<{ n: number }>(
    'SELECT COUNT(*) AS n FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1',
    [projectId],
  );
  return Number(rows[0]?.n ?? 0);
}

export function ReceivedDocumentsTab({ project, active, refreshKey, onChanged, onOpenDocuments }: ReceivedDocumentsTabProps) {
  const { toast } = useToast();
  const [ready, setReady] = useState(false);
  useEffect(() => {
    if (!active) return;
    let live = true;
    loadAssignedNames(project.id)
      .then(() => {
        if (live) setReady(true);
      })
      .catch((e: unknown) => {
        if (live) toast(ui`施工体制を読み込めません: ${describeError(e)}`, 'error');
      });
    return () => {
      live = false;
    };
  }, [active, project.id, refreshKey, toast]);
  if (!ready) return null;
  return (
    <div hidden={!active} className="space-y-3">
      <h2 className="text-lg font-semibold text-gray-900">受け取った書類</h2>
      <ReceivedDocumentsWizard project={project} mode="receipt" onImported={onChanged} onOpenDocuments={onOpenDocuments} />
    </div>
  );
}
