// The wizard in request mode for the request of one company of a project,
// for places that know the company rather than the request.
import { useEffect, useState } from 'react';
import { describeError } from '../../core/errors';
import { getDb } from '../../data/connection';
import type { ProjectRecord } from '../../data/records';
import { useToast } from '../ui/Toast';
import { ReceivedDocumentsWizard } from './ReceivedDocumentsWizard';

export interface CompanyRequestWizardProps {
  project: ProjectRecord;
  companyId: number;
  onChanged: () => void;
}

export function CompanyRequestWizard({ project, companyId, onChanged }: CompanyRequestWizardProps) {
  const { toast } = useToast();
  const [requestId, setRequestId] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    getDb()
      .then((db) =>
        db.select<{ request_id: string }>(
          "SELECT request_id FROM submission_requests WHERE project_id = $1 AND company_id = $2 AND (record_kind = 'request' OR record_kind IS NULL)",
          [project.id, companyId],
        ),
      )
      .then((rows) => {
        if (live) setRequestId(rows[0]?.request_id ?? null);
      })
      .catch((e: unknown) => {
        if (live) toast(describeError(e), 'error');
      });
    return () => {
      live = false;
    };
  }, [project.id, companyId, toast]);
  if (requestId === null) return null;
  return <ReceivedDocumentsWizard project={project} mode="request" requestId={requestId} companyId={companyId} onImported={onChanged} />;
}
