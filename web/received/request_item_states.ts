// The state of each requested item and the files received for it, for the
// requests of subcontractors and for the prime's own ledger attachments, and
// the reminders of a request. Every change to a request's items ends in a
// fresh check of the request; the prime's own items have no request to check.
import { addReminder, getItemStates, getReminders, setItemExpiry, setItemStatus } from '../data/db_requests';
import { primeRequestId } from '../data/db_projects';
import { PRIME_ATTACHMENTS_FOLDER, placeReceivedFile, type PlaceResult } from '../data/project_folders';
import { isReceiptRecord } from '../data/record_kind';
import type { ProjectRecord, SubmissionRequestRecord } from '../data/records';
import { ensureProjectFolder, type RequestProjectData } from '../exchange/request_workflow';
import {
  itemLabel,
  openItems,
  primeAttachmentItems,
  reconcileItemStates,
  type ItemWithState,
  type PrimeAssignment,
  type RequestItem,
} from '../rules/request_items';
import { returnResultMessage } from '../rules/return_message';
import { defaultSavePath } from '../core/file_names';
import { todayIso } from '../data/dates';
import { save } from '../host/dialog';
import { writeFile } from '../host/fs';
import { requestKitStem } from '../exchange/request_values';
import { renderRequestChecklistPdf } from '../output/request_letter';
import { recheckReturn, type RecheckResult, type ReturnCheck } from './request_returns';
import { openCount } from './request_tab_model';
import type { SubmissionRequest } from '../exchange/submission_request';

type ItemStatus = ItemWithState['status'];

export interface ItemStateText {
  item_key: string;
  status: string;
  note: string;
  expiry_date: string;
  received_at: string;
  file_count: number;
  subject: string;
}

function str(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

export async function loadItemStates(requestId: string): Promise<ItemStateText[]> {
  const rows = await getItemStates(requestId);
  return rows.map((r) => ({
    item_key: str(r.item_key),
    status: str(r.status),
    note: str(r.note),
    expiry_date: str(r.expiry_date),
    received_at: str(r.received_at),
    file_count: Number((r as { file_count?: unknown }).file_count) || 0,
    subject: str(r.subject),
  }));
}

type StateItem = Pick<RequestItem, 'key' | 'docKey' | 'target' | 'title'> & { subject?: string };

async function storeStatus(requestId: string, item: StateItem, status: ItemStatus, note: string, expiryDate?: string | null): Promise<void> {
  await setItemStatus({
    requestId,
    itemKey: item.key,
    docKey: item.docKey,
    label: itemLabel({ target: item.target, title: item.title, status, note }),
    status,
    note,
    expiryDate: expiryDate ?? undefined,
    subject: item.subject ? item.subject : undefined,
  });
}

async function storeExpiry(requestId: string, item: StateItem, expiryDate: string): Promise<void> {
  await setItemExpiry({ requestId, itemKey: item.key, docKey: item.docKey, label: itemLabel({ target: item.target, title: item.title }), expiryDate });
}

export async function setRequestItemStatus(
  projectId: number,
  row: SubmissionRequestRecord,
  item: StateItem,
  status: ItemStatus,
  note = '',
  expiryDate?: string | null,
): Promise<RecheckResult> {
  await storeStatus(row.request_id, item, status, note, expiryDate);
  return await recheckReturn(projectId, row);
}

export async function setRequestItemExpiry(projectId: number, row: SubmissionRequestRecord, item: StateItem, expiryDate: string): Promise<RecheckResult> {
  await storeExpiry(row.request_id, item, expiryDate);
  return await recheckReturn(projectId, row);
}

interface PlaceInput {
  project: Pick<ProjectRecord, 'id' | 'project_name' | 'doc_folder'>;
  item: StateItem & { docTitle: string; status?: ItemStatus };
  paths: readonly string[];
  expiryDate?: string | null;
}

export interface PlacedFiles {
  added: number;
  skipped: number;
  folder: string;
}

async function place(requestId: string, input: PlaceInput & { companyName: string }): Promise<{ result: PlaceResult; folder: string } | null> {
  const folder = await ensureProjectFolder(input.project);
  if (folder === null) return null;
  const result = await placeReceivedFile({
    folder,
    companyName: input.companyName,
    item: { key: input.item.key, docKey: input.item.docKey, docTitle: input.item.docTitle, target: input.item.target, title: input.item.title },
    requestId,
    paths: input.paths,
    expiryDate: input.expiryDate ?? '',
  });
  return { result, folder };
}

/** Files into the project folder under the company and the document; the item becomes received. */
export async function placeReceivedFiles(input: PlaceInput & { row: SubmissionRequestRecord; companyName: string }): Promise<PlacedFiles | null> {
  if (input.paths.length === 0) return { added: 0, skipped: 0, folder: str(input.project.doc_folder) };
  const placed = await place(input.row.request_id, input);
  if (!placed) return null;
  if (placed.result.added > 0 || input.item.status !== 'received') {
    await setRequestItemStatus(input.project.id, input.row, input.item, 'received', '', input.expiryDate);
  }
  return { added: placed.result.added, skipped: placed.result.skipped, folder: placed.folder };
}

// Reminders.

export interface PreparedReminder {
  request: SubmissionRequest;
  check: ReturnCheck;
  reminderNo: number;
  message: string;
  count: number;
}

export async function prepareReminder(projectId: number, row: SubmissionRequestRecord, newDueDate = ''): Promise<PreparedReminder> {
  if (isReceiptRecord(row)) throw new Error('依頼なしで受領した書類は、催促の対象ではありません');
  const rechecked = await recheckReturn(projectId, row);
  const reminderNo = (await getReminders(row.request_id)).length + 1;
  // Without a new date the request keeps the due date it has now (the row's, read by the recheck).
  const request: SubmissionRequest = newDueDate !== '' ? { ...rechecked.request, due_date: newDueDate } : rechecked.request;
  const head = reminderNo >= 2 ? `（${reminderNo}回目のご連絡です）\n` : '';
  return {
    request,
    check: rechecked.check,
    reminderNo,
    message: head + returnResultMessage(request, rechecked.check),
    count: openCount(rechecked.check),
  };
}

const PDF_FILTER = { name: 'PDF', extensions: ['pdf'] };

/** The checklist in reminder mode: what is still open and what the sheet still lacks. */
export async function saveReminderPdf(
  reminder: Pick<PreparedReminder, 'request' | 'check' | 'reminderNo'>,
  issueDate: string = todayIso(),
): Promise<string | null> {
  const { request, check } = reminder;
  const bytes = await renderRequestChecklistPdf({
    request,
    mode: 'reminder',
    items: openItems(check.items),
    issues: check.issues,
    reminderNo: reminder.reminderNo,
    newDueDate: request.due_date,
    issuedOn: issueDate,
  });
  const suffix = '_再提出のお願い.pdf';
  const name = requestKitStem(request.project.name, request.target.company_name, issueDate, [suffix]) + suffix;
  const path = await save({ defaultPath: await defaultSavePath(name), filters: [PDF_FILTER] });
  if (path === null) return null;
  await writeFile(path, bytes);
  return path;
}

export async function recordReminder(
  row: Pick<SubmissionRequestRecord, 'request_id'>,
  reminder: { sentOn: string; method: string; newDueDate?: string; count: number; message: string },
): Promise<void> {
  await addReminder({
    requestId: row.request_id,
    sentOn: reminder.sentOn,
    method: reminder.method,
    newDueDate: reminder.newDueDate ?? '',
    itemCount: reminder.count,
    summary: reminder.message,
  });
}

// The prime's own ledger attachments.

export async function primeAttachmentStates(data: RequestProjectData): Promise<ItemWithState[]> {
  const prime = data.assigned.find((a) => a.role === '元請') ?? null;
  const items = primeAttachmentItems({ ledger: data.determination.ledger, clientName: data.project.client_name, prime: prime as PrimeAssignment | null });
  if (items.length === 0) return [];
  return reconcileItemStates(items, await getItemStates(primeRequestId(data.project.id)));
}

export async function setPrimeItemStatus(projectId: number, item: StateItem, status: ItemStatus, note = '', expiryDate?: string | null): Promise<void> {
  await storeStatus(primeRequestId(projectId), item, status, note, expiryDate);
}

export async function setPrimeItemExpiry(projectId: number, item: StateItem, expiryDate: string): Promise<void> {
  await storeExpiry(primeRequestId(projectId), item, expiryDate);
}

export async function placePrimeAttachmentFiles(input: PlaceInput): Promise<PlacedFiles | null> {
  if (input.paths.length === 0) return { added: 0, skipped: 0, folder: str(input.project.doc_folder) };
  const requestId = primeRequestId(input.project.id);
  const placed = await place(requestId, { ...input, companyName: PRIME_ATTACHMENTS_FOLDER });
  if (!placed) return null;
  if (placed.result.added > 0 || input.item.status !== 'received') await storeStatus(requestId, input.item, 'received', '', input.expiryDate);
  return { added: placed.result.added, skipped: placed.result.skipped, folder: placed.folder };
}
