// CONNECTION POINT — the keeping tab's only link to the request workflow.
//
// The bundle buttons, the company choice and "いま選ぶ" need the workflow data
// of a project (its companies, request and receipt rows, ledger duty), the
// project folder that is created on first use, and the three bundle writers.
// Until they are joined here, `keepingWorkflow()` answers null: the tab reads the
// project row alone and keeps those controls disabled.
import type { ProjectRecord } from '../../data/records';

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

/** The joined workflow, or null while it is not joined. */
export function keepingWorkflow(): KeepingWorkflow | null {
  return null;
}

export function unboundCount(unbound: UnboundFiles): number {
  return typeof unbound === 'number' ? unbound : unbound.length;
}
