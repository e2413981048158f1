// Slot: the panels the requests tab holds that are built beside it. Each
// name answers a component rendering nothing until its real panel lands;
// filling a slot means re-exporting the real component here with these props.
import type { ComponentType } from 'react';
import type { ProjectRecord, SubmissionRequestRecord } from '../../data/records';
import type { AssignedRow, RequestProjectData } from '../../exchange/request_workflow';
import type { ReturnCheck } from '../../received/request_returns';
import type { ItemWithState } from '../../rules/request_items';
import { pendingPart } from '../app/slots/Pending';

type Changed = () => void | Promise<void>;
/** A callback that answers false (or throws) when the change failed. */
type Outcome = Promise<boolean | void> | boolean | void;

export interface RequestItemsTableProps {
  items: readonly ItemWithState[];
  requestId: string;
  project: Pick<ProjectRecord, 'id' | 'project_name' | 'doc_folder'>;
  busy: boolean;
  reloadKey: number;
  onReceiveFiles: (item: ItemWithState) => Outcome;
  onStatus: (item: ItemWithState, status: ItemWithState['status'], note: string) => Outcome;
  onExpiry: (item: ItemWithState, date: string) => Outcome;
}

export interface ReminderDialogProps {
  projectId: number;
  row: SubmissionRequestRecord;
  onChanged: Changed;
}

export interface ReceivedDocumentsWizardProps {
  project: ProjectRecord;
  row: SubmissionRequestRecord;
  assigned: readonly AssignedRow[];
  receipt: boolean;
  onChanged: Changed;
  onOpenDocuments?: () => void;
}

export interface ExternalReviewPanelProps {
  project: ProjectRecord;
  row: SubmissionRequestRecord;
  check: ReturnCheck;
  onChanged: Changed;
}

export interface PrimeFormPreparationProps {
  project: ProjectRecord;
  onChanged: Changed;
}

export const RequestItemsTable: ComponentType<RequestItemsTableProps> = pendingPart<RequestItemsTableProps>();
export const ReminderDialog: ComponentType<ReminderDialogProps> = pendingPart<ReminderDialogProps>();
export const ReceivedDocumentsWizard: ComponentType<ReceivedDocumentsWizardProps> = pendingPart<ReceivedDocumentsWizardProps>();
export const ExternalReviewPanel: ComponentType<ExternalReviewPanelProps> = pendingPart<ExternalReviewPanelProps>();
export const PrimeFormPreparation: ComponentType<PrimeFormPreparationProps> = pendingPart<PrimeFormPreparationProps>();
export const PrimeAttachmentsPanel: ComponentType<{ reqs: RequestProjectData; onChanged: Changed }> = pendingPart();
export const ExternalChecklistPanel: ComponentType<{ projectId: number; onChanged: Changed }> = pendingPart();
export const FormBasisPanel: ComponentType<{ projectId: number; onChanged: Changed }> = pendingPart();
export const CustomDocsEditor: ComponentType<{ onChanged: Changed }> = pendingPart();
