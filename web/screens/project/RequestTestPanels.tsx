// Test-only: the request components that journeys mount by name (see the
// app's test_panels.tsx) until the requests tab holds them. Each probe loads
// what the tab would hand over and performs the callbacks as the tab would.
import { useCallback, useEffect, useState } from 'react';
import { describeError } from '../../core/errors';
import { todayIso } from '../../data/dates';
import { getProjectRequests, saveRequest } from '../../data/db_requests';
import { pickReceivedFiles } from '../../data/project_folders';
import type { ProjectRecord, SubmissionRequestRecord } from '../../data/records';
import { buildCompanyRequest, loadRequestProjectData, requesterFor, type RequestProjectData } from '../../exchange/request_workflow';
import { parseLastCheck } from '../../exchange/submission_request';
import { recheckReturn } from '../../received/request_returns';
import { placeReceivedFiles, setRequestItemExpiry, setRequestItemStatus } from '../../received/request_item_states';
import type { ItemWithState } from '../../rules/request_items';
import type { TestPanels } from '../app/test_panel_types';
import { useToast } from '../ui/Toast';
import { CustomDocsEditor } from './CustomDocsEditor';
import { ExternalChecklistPanel } from './ExternalChecklistPanel';
import { FormBasisPanel } from './FormBasisPanel';
import { PrimeAttachmentsPanel } from './PrimeAttachmentsPanel';
import { ReminderDialog } from './ReminderDialog';
import { RequestItemsTable } from './RequestItemsTable';
import type { ItemStatus, TableItem } from './request_items_view';
import { ui } from '../../core/terminology';

async function firstRequest(projectId: number): Promise<SubmissionRequestRecord> {
  const row = (await getProjectRequests(projectId))[0];
  if (!row) throw new Error('依頼がありません');
  return row;
}

function useFirstRequest(projectId: number) {
  const [row, setRow] = useState<SubmissionRequestRecord | null>(null);
  const reload = useCallback(async () => setRow(await firstRequest(projectId)), [projectId]);
  useEffect(() => {
    void reload();
  }, [reload]);
  return { row, reload };
}

/** The items of the project's first request, changed through the request's own setters. */
function RequestItemsProbe({ project, onSaved }: { project: ProjectRecord; onSaved: () => void }) {
  const { toast } = useToast();
  const { row, reload } = useFirstRequest(project.id);
  const [busy, setBusy] = useState(false);
  const [reloadKey, setReloadKey] = useState(0);
  if (!row) return null;
  const items = parseLastCheck<{ items?: ItemWithState[] }>(row)?.items ?? [];
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
      onSaved();
      return true;
    } catch (e) {
      toast(ui`記録できませんでした: ${describeError(e)}`, 'error');
      return false;
    } finally {
      setBusy(false);
      await reload();
      setReloadKey((n) => n + 1);
    }
  };
  return (
    <RequestItemsTable
      items={items}
      requestId={row.request_id}
      project={project}
      busy={busy}
      reloadKey={reloadKey}
      onReceiveFiles={(item: TableItem) =>
        run(async () => {
          const paths = await pickReceivedFiles();
          if (paths.length > 0) await placeReceivedFiles({ project, item, paths, row, companyName: row.company_name ?? '' });
        })
      }
      onStatus={(item: TableItem, status: ItemStatus, note: string) => run(() => setRequestItemStatus(project.id, row, item, status, note))}
      onExpiry={(item: TableItem, date: string) => run(() => setRequestItemExpiry(project.id, row, item, date))}
    />
  );
}

function ReminderProbe({ project, onSaved }: { project: ProjectRecord; onSaved: () => void }) {
  const { row, reload } = useFirstRequest(project.id);
  if (!row) return null;
  return (
    <ReminderDialog
      projectId={project.id}
      row={row}
      onChanged={async () => {
        onSaved();
        await reload();
      }}
    />
  );
}

function PrimeAttachmentsProbe({ project, onSaved }: { project: ProjectRecord; onSaved: () => void }) {
  const [reqs, setReqs] = useState<RequestProjectData | null>(null);
  useEffect(() => {
    void loadRequestProjectData(project.id).then(setReqs);
  }, [project.id]);
  if (!reqs) return null;
  return <PrimeAttachmentsPanel reqs={reqs} onChanged={onSaved} />;
}

/** Stores a request to the project's first subcontractor as the requests tab would, and checks it once. */
function SeedRequestProbe({ project }: { project: ProjectRecord }) {
  const [done, setDone] = useState('');
  useEffect(() => {
    void (async () => {
      const reqs = await loadRequestProjectData(project.id);
      const company = reqs.determination.companies.find((c) => c.role !== '元請');
      if (!company) throw new Error('依頼先の会社がありません');
      const request = await buildCompanyRequest({ reqs, company, party: requesterFor(reqs), today: todayIso() });
      await saveRequest({
        requestId: request.request_id,
        projectId: project.id,
        companyId: company.companyId,
        dueDate: request.due_date,
        requestJson: JSON.stringify(request),
      });
      await recheckReturn(project.id, await firstRequest(project.id));
      setDone(request.request_id);
    })();
  }, [project.id]);
  return done ? <p data-seeded-request={done}>{done}</p> : null;
}

/** 300 items of 30 documents with no stored records, for the table's timing. */
function benchItems(count = 300): TableItem[] {
  const statuses: ItemStatus[] = ['pending', 'received', 'rejected', 'waived', 'pending'];
  return Array.from({ length: count }, (_, i) => ({
    key: `bench:${i}`,
    docKey: 'qualification',
    docTitle: `資格者証の写し ${Math.floor(i / 10) + 1}`,
    target: `作業員 ${i + 1}`,
    title: '技能講習修了証の写し',
    detail: '玉掛け技能講習',
    expiry: '',
    status: statuses[i % statuses.length],
    note: i % 5 === 2 ? '写しが読めません' : '',
    expiryDate: i % 3 === 0 ? '2026-07-01' : '',
    receivedAt: i % 5 === 1 ? '2026-06-01 10:00:00' : '',
    fileCount: 0,
  }));
}

function ItemsBenchProbe({ project }: { project: ProjectRecord }) {
  const [items] = useState(benchItems);
  return (
    <RequestItemsTable
      items={items}
      requestId={`bench-${project.id}`}
      project={project}
      busy={false}
      reloadKey={0}
      onReceiveFiles={() => {}}
      onStatus={() => {}}
      onExpiry={() => {}}
    />
  );
}

export const testPanels: TestPanels = {
  'request-items': ({ project, onSaved }) => <RequestItemsProbe project={project} onSaved={onSaved} />,
  reminder: ({ project, onSaved }) => <ReminderProbe project={project} onSaved={onSaved} />,
  'prime-attachments': ({ project, onSaved }) => <PrimeAttachmentsProbe project={project} onSaved={onSaved} />,
  'custom-docs': ({ onSaved }) => <CustomDocsEditor onChanged={onSaved} />,
  'external-checklist': ({ project, onSaved }) => <ExternalChecklistPanel projectId={project.id} onChanged={onSaved} />,
  'form-bases': ({ project, onSaved }) => <FormBasisPanel projectId={project.id} onChanged={onSaved} />,
  'seed-request': ({ project }) => <SeedRequestProbe project={project} />,
  'request-items-bench': ({ project }) => <ItemsBenchProbe project={project} />,
};
