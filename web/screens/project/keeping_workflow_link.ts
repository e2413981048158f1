// The keeping tab's only link to the request workflow: the workflow data of a
// project (its companies, request and receipt rows, ledger duty), the project
// folder that is created on first use, and the three bundle writers. The tab
// itself reads the project row alone; `keepingWorkflow()` answering null keeps
// those controls disabled.
import type { ProjectRecord, SubmissionRequestRecord } from '../../data/records';
import { ensureProjectFolder, loadRequestProjectData, type RequestProjectData } from '../../exchange/request_workflow';
import { buildAllCompanyBundles, buildCompanyBundlePdf, buildLedgerBundlePdf, type BundleAnswer } from '../../received/request_bundles';

/** A company with a request or receipt row, as the company choice offers it. */
export interface KeepingCompanyChoice {
  key: string;
  /** From the project's companies, else from the row. */
  name: string;
  /** The request row handed back to the company bundle. */
  row: unknown;
}

export interface KeepingWorkflowData {
  hasCompanies: boolean;
  /** The project must keep a construction-system ledger. */
  ledgerDuty: boolean;
  companyChoices: readonly KeepingCompanyChoice[];
  /** The workflow's own data, handed back to the bundle writers. */
  raw: unknown;
}

/** Files left out: the count, or the messages themselves. */
export type UnboundFiles = number | readonly string[];

export interface BundleSaved {
  result: { open: number; unbound: UnboundFiles };
  path: string;
}

export interface KeepingWorkflow {
  load: (project: ProjectRecord) => Promise<KeepingWorkflowData>;
  /** The stored folder, or a new one chosen now; null when the dialog was cancelled. */
  ensureProjectFolder: (project: ProjectRecord) => Promise<string | null>;
  buildLedgerBundlePdf: (data: KeepingWorkflowData, today: string, includePhotos: boolean) => Promise<BundleSaved | null>;
  buildCompanyBundlePdf: (project: ProjectRecord, choice: KeepingCompanyChoice) => Promise<BundleSaved | null>;
  buildAllCompanyBundles: (data: KeepingWorkflowData) => Promise<{ count: number; open: number; unbound: UnboundFiles; folder: string } | null>;
}

async function load(project: ProjectRecord): Promise<KeepingWorkflowData> {
  const data = await loadRequestProjectData(project.id);
  const names = new Map(data.assigned.map((a) => [a.company_id, a.company_name]));
  const companyChoices = [...data.requests.values()].map((row) => ({
    key: String(row.company_id),
    name: names.get(row.company_id) || row.company_name || '',
    row,
  }));
  // Only a project known to need no ledger gets the note that it has none.
  return { hasCompanies: data.assigned.length > 0, ledgerDuty: data.determination.ledger !== 'no', companyChoices, raw: data };
}

/** Files recorded without an item are left out of the bundle too: they count as not bound. */
function saved(answer: BundleAnswer | null): BundleSaved | null {
  if (answer === null) return null;
  return { path: answer.path, result: { open: answer.result.open, unbound: answer.result.unbound.length + answer.withoutItem } };
}

const workflow: KeepingWorkflow = {
  load,
  ensureProjectFolder: (project) => ensureProjectFolder(project),
  buildLedgerBundlePdf: async (data, today, includePhotos) => saved(await buildLedgerBundlePdf(data.raw as RequestProjectData, today, includePhotos)),
  buildCompanyBundlePdf: async (project, choice) => saved(await buildCompanyBundlePdf(project, choice.row as SubmissionRequestRecord, choice.name)),
  buildAllCompanyBundles: (data) => buildAllCompanyBundles(data.raw as RequestProjectData),
};

/** The joined workflow. */
export function keepingWorkflow(): KeepingWorkflow | null {
  return workflow;
}

export function unboundCount(unbound: UnboundFiles): number {
  return typeof unbound === 'number' ? unbound : unbound.length;
}
