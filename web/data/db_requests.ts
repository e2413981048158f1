// Submission requests, their items, reminders and attachments; the prime
// contractor's own documents, generated-document history, settings and
// spreadsheet templates.
import { getDb, runBatch } from './connection';
import type {
  AttachmentInput,
  CustomDocInput,
  CustomDocSummary,
  DocumentRecord,
  ExcelTemplateSummary,
  ReminderInput,
  RequestAttachmentRecord,
  RequestCheckUpdate,
  RequestItemExpiryInput,
  RequestItemState,
  RequestItemStatusInput,
  RequestReminderRecord,
  RequestSaveInput,
  SubmissionRequestRecord,
} from './records';
import { text, wholeNonNegative } from './sql_values';

const NOW = "datetime('now','localtime')";

/** A request record proper (not a receipt recorded without a request). */
const IS_REQUEST = "(record_kind = 'request' OR record_kind IS NULL)";

export const REQUEST_NOT_FOUND = '依頼が見つかりません（削除された可能性があります）。画面を開き直してください';

export async function getProjectRequests(projectId: number): Promise<SubmissionRequestRecord[]> {
  const db = await getDb();
  return await db.select<SubmissionRequestRecord>(
    'SELECT r.*, c.company_name AS company_name FROM submission_requests r LEFT JOIN companies c ON c.id = r.company_id WHERE r.project_id = $1 ORDER BY r.id',
    [projectId],
  );
}

export async function getRequestByRequestId(requestId: string): Promise<SubmissionRequestRecord | null> {
  const db = await getDb();
  const rows = await db.select<SubmissionRequestRecord>(
    'SELECT r.*, c.company_name AS company_name FROM submission_requests r LEFT JOIN companies c ON c.id = r.company_id WHERE r.request_id = $1',
    [requestId],
  );
  return rows[0] ?? null;
}

/**
 * Records a request sent to a company of a project. A project and company
 * that already have one keep its id and status; only the due date, the
 * request and the sending time change. A receipt recorded without a request
 * is never turned into a request.
 */
export async function saveRequest(input: RequestSaveInput): Promise<void> {
  const db = await getDb();
  const existing = await db.select<{ record_kind: string | null }>('SELECT record_kind FROM submission_requests WHERE project_id = $1 AND company_id = $2', [
    input.projectId,
    input.companyId,
  ]);
  if (existing[0]?.record_kind === 'receipt') throw new Error('依頼なしで受領した記録は、依頼の送付対象ではありません');
  await db.execute(
    'INSERT INTO submission_requests (request_id, project_id, company_id, status, due_date, request_json) ' +
      "VALUES ($1, $2, $3, 'sent', $4, $5) " +
      `ON CONFLICT(project_id, company_id) DO UPDATE SET due_date = excluded.due_date, request_json = excluded.request_json, sent_at = ${NOW}, updated_at = ${NOW} ` +
      "WHERE submission_requests.record_kind IS NOT 'receipt'",
    [text(input.requestId), input.projectId, input.companyId, text(input.dueDate), text(input.requestJson)],
  );
}

export async function saveRequestCheck(id: number, update: RequestCheckUpdate): Promise<void> {
  const db = await getDb();
  await db.execute(
    'UPDATE submission_requests SET status = $1, received_paper = $2, answers_json = $3, last_check_json = $4, ' +
      `received_at = CASE WHEN $5 = 1 THEN ${NOW} ELSE received_at END, updated_at = ${NOW} WHERE id = $6`,
    [text(update.status), text(update.receivedPaperJson), text(update.answersJson), text(update.lastCheckJson), update.markReceived ? 1 : 0, id],
  );
}

export async function getItemStates(requestId: string): Promise<RequestItemState[]> {
  const db = await getDb();
  return await db.select<RequestItemState>(
    'SELECT i.*, (SELECT COUNT(*) FROM request_attachments a WHERE a.request_id = i.request_id AND a.item_key = i.item_key) AS file_count ' +
      'FROM request_items i WHERE i.request_id = $1 ORDER BY i.id',
    [requestId],
  );
}

/**
 * One upsert per request and item key. `received_at` records when the item
 * first turned "received", stays while it remains so and is cleared by any
 * other status. The expiry date and subject change only when given.
 */
export async function setItemStatus(input: RequestItemStatusInput): Promise<void> {
  const db = await getDb();
  const hasExpiry = input.expiryDate !== undefined && input.expiryDate !== null;
  const hasSubject = input.subject !== undefined && input.subject !== null;
  await db.execute(
    'INSERT INTO request_items (request_id, item_key, doc_key, label, status, note, expiry_date, subject, received_at, updated_at) ' +
      `VALUES ($1, $2, $3, $4, $5, $6, $7, $8, CASE WHEN $5 = 'received' THEN ${NOW} ELSE '' END, ${NOW}) ` +
      'ON CONFLICT(request_id, item_key) DO UPDATE SET doc_key = excluded.doc_key, label = excluded.label, ' +
      'status = excluded.status, note = excluded.note, ' +
      'expiry_date = CASE WHEN $9 = 1 THEN excluded.expiry_date ELSE request_items.expiry_date END, ' +
      'subject = CASE WHEN $10 = 1 THEN excluded.subject ELSE request_items.subject END, ' +
      "received_at = CASE WHEN excluded.status != 'received' THEN '' " +
      "WHEN request_items.status = 'received' THEN request_items.received_at ELSE excluded.received_at END, " +
      `updated_at = ${NOW}`,
    [
      text(input.requestId),
      text(input.itemKey),
      text(input.docKey),
      text(input.label),
      text(input.status),
      text(input.note),
      text(input.expiryDate),
      text(input.subject),
      hasExpiry ? 1 : 0,
      hasSubject ? 1 : 0,
    ],
  );
}

/** A new item starts "pending" with the expiry date; an existing item gets only the new date. */
export async function setItemExpiry(input: RequestItemExpiryInput): Promise<void> {
  const db = await getDb();
  await db.execute(
    "INSERT INTO request_items (request_id, item_key, doc_key, label, status, expiry_date) VALUES ($1, $2, $3, $4, 'pending', $5) " +
      `ON CONFLICT(request_id, item_key) DO UPDATE SET expiry_date = excluded.expiry_date, updated_at = ${NOW}`,
    [text(input.requestId), text(input.itemKey), text(input.docKey), text(input.label), text(input.expiryDate)],
  );
}

/** The reminders of a request record; none for a receipt or an unknown id. */
export async function getReminders(requestId: string): Promise<RequestReminderRecord[]> {
  const db = await getDb();
  return await db.select<RequestReminderRecord>(
    'SELECT r.* FROM request_reminders r WHERE r.request_id = $1 ' +
      `AND EXISTS (SELECT 1 FROM submission_requests s WHERE s.request_id = $1 AND ${IS_REQUEST.replace(/record_kind/g, 's.record_kind')}) ` +
      'ORDER BY r.sent_on, r.id',
    [requestId],
  );
}

async function requestExists(requestId: string): Promise<boolean> {
  const db = await getDb();
  const rows = await db.select('SELECT 1 AS found FROM submission_requests WHERE request_id = $1 AND ' + IS_REQUEST, [requestId]);
  return rows.length > 0;
}

/**
 * Records a reminder and, with a new due date, moves the request's due date,
 * all or nothing. The reminder takes its request id from the request row
 * itself, so when that row vanished meanwhile the insert violates NOT NULL,
 * the batch rolls back and the caller hears that the request is gone.
 */
export async function addReminder(input: ReminderInput): Promise<void> {
  const db = await getDb();
  if (!(await requestExists(text(input.requestId)))) throw new Error(REQUEST_NOT_FOUND);
  const statements = [
    'INSERT OR ROLLBACK INTO request_reminders (request_id, sent_on, method, new_due_date, item_count, summary) ' +
      `VALUES ((SELECT request_id FROM submission_requests WHERE request_id = $1 AND ${IS_REQUEST}), $2, $3, $4, $5, $6)`,
  ];
  if (text(input.newDueDate) !== '') {
    statements.push(`UPDATE OR ROLLBACK submission_requests SET due_date = $4, updated_at = ${NOW} WHERE request_id = $1 AND ${IS_REQUEST}`);
  }
  const values = [
    text(input.requestId),
    text(input.sentOn),
    text(input.method),
    text(input.newDueDate),
    wholeNonNegative(input.itemCount),
    text(input.summary),
  ];
  try {
    await runBatch(db, statements, values);
  } catch (e) {
    let gone = false;
    try {
      gone = !(await requestExists(text(input.requestId)));
    } catch {
      // The original failure says more than this check.
    }
    if (gone) throw new Error(REQUEST_NOT_FOUND);
    throw e;
  }
}

export async function getRequestAttachments(requestId: string): Promise<RequestAttachmentRecord[]> {
  const db = await getDb();
  return await db.select<RequestAttachmentRecord>('SELECT * FROM request_attachments WHERE request_id = $1 ORDER BY doc_key, id', [requestId]);
}

export async function addRequestAttachment(input: AttachmentInput): Promise<number> {
  const db = await getDb();
  const result = await db.execute(
    'INSERT INTO request_attachments (request_id, doc_key, file_name, file_path, file_size, sha256, expiry_date, item_key) ' +
      'VALUES ($1, $2, $3, $4, $5, $6, $7, $8)',
    [
      text(input.requestId),
      text(input.docKey),
      text(input.fileName),
      text(input.filePath),
      wholeNonNegative(input.fileSize),
      text(input.sha256),
      text(input.expiryDate),
      text(input.itemKey),
    ],
  );
  return result.lastInsertId;
}

export async function updateAttachmentExpiry(id: number, expiryDate: string): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE request_attachments SET expiry_date = $1 WHERE id = $2', [text(expiryDate), id]);
}

/** Deletes the row only; the placed file stays. */
export async function deleteRequestAttachment(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM request_attachments WHERE id = $1', [id]);
}

// The prime contractor's own documents.

export async function getCustomDocs(): Promise<CustomDocSummary[]> {
  const db = await getDb();
  return await db.select<CustomDocSummary>(
    'SELECT id, title, what, target, default_on, template_name, ' +
      "CASE WHEN COALESCE(template_data, '') != '' THEN 1 ELSE 0 END AS has_template FROM custom_docs ORDER BY id",
  );
}

export async function getCustomDocTemplate(id: number): Promise<{ name: string; data: string } | null> {
  const db = await getDb();
  const rows = await db.select<{ template_name: string | null; template_data: string | null }>(
    'SELECT template_name, template_data FROM custom_docs WHERE id = $1',
    [id],
  );
  const row = rows[0];
  if (!row || !row.template_data) return null;
  return { name: text(row.template_name), data: row.template_data };
}

export async function createCustomDoc(input: CustomDocInput): Promise<number> {
  const db = await getDb();
  const result = await db.execute('INSERT INTO custom_docs (title, what, target, default_on, template_name, template_data) VALUES ($1, $2, $3, $4, $5, $6)', [
    text(input.title),
    text(input.what),
    text(input.target),
    input.defaultOn ? 1 : 0,
    text(input.templateName),
    text(input.templateData),
  ]);
  return result.lastInsertId;
}

/** The template changes only when `templateData` is given (empty text removes it). */
export async function updateCustomDoc(id: number, input: CustomDocInput): Promise<void> {
  const db = await getDb();
  const base = [text(input.title), text(input.what), text(input.target), input.defaultOn ? 1 : 0];
  if (input.templateData === undefined || input.templateData === null) {
    await db.execute(`UPDATE custom_docs SET title = $1, what = $2, target = $3, default_on = $4, updated_at = ${NOW} WHERE id = $5`, [...base, id]);
    return;
  }
  await db.execute(
    `UPDATE custom_docs SET title = $1, what = $2, target = $3, default_on = $4, template_name = $5, template_data = $6, updated_at = ${NOW} WHERE id = $7`,
    [...base, text(input.templateName), text(input.templateData), id],
  );
}

export async function deleteCustomDoc(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM custom_docs WHERE id = $1', [id]);
}

// Generated documents.

export async function getProjectDocuments(projectId: number): Promise<DocumentRecord[]> {
  const db = await getDb();
  return await db.select<DocumentRecord>('SELECT * FROM documents WHERE project_id = $1 ORDER BY generated_at DESC, id DESC', [projectId]);
}

export async function addDocumentRecord(projectId: number, documentType: string, pdfPath: string): Promise<number> {
  const db = await getDb();
  const result = await db.execute("INSERT INTO documents (project_id, document_type, pdf_path, status) VALUES ($1, $2, $3, 'final')", [
    projectId,
    text(documentType),
    text(pdfPath),
  ]);
  return result.lastInsertId;
}

/**
 * One history row per document type, all for the same file, in one
 * all-or-nothing batch: either every row is there afterwards or none is.
 */
export async function addDocumentRecords(projectId: number, documentTypes: readonly string[], pdfPath: string): Promise<void> {
  if (documentTypes.length === 0) return;
  const db = await getDb();
  const statements = documentTypes.map(
    (_t, i) => `INSERT OR ROLLBACK INTO documents (project_id, document_type, pdf_path, status) VALUES ($1, $${i + 3}, $2, 'final')`,
  );
  await runBatch(db, statements, [projectId, text(pdfPath), ...documentTypes.map((t) => text(t))]);
}

export async function updateDocumentResult(id: number, status: string, resultNote: string): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE documents SET status = $1, result_note = $2 WHERE id = $3', [text(status), text(resultNote), id]);
}

/** Deletes the history row only. */
export async function deleteDocument(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM documents WHERE id = $1', [id]);
}

// Settings.

export async function getSetting(key: string): Promise<string | null> {
  const db = await getDb();
  const rows = await db.select<{ value: string | null }>('SELECT value FROM app_settings WHERE key = $1', [key]);
  return rows.length === 0 ? null : text(rows[0].value);
}

export async function setSetting(key: string, value: string): Promise<void> {
  const db = await getDb();
  await db.execute(`INSERT INTO app_settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = ${NOW}`, [
    key,
    text(value),
  ]);
}

export async function deleteSetting(key: string): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM app_settings WHERE key = $1', [key]);
}

// Spreadsheet templates.

export async function getExcelTemplates(): Promise<ExcelTemplateSummary[]> {
  const db = await getDb();
  return await db.select<ExcelTemplateSummary>('SELECT id, name, filename, created_at FROM excel_templates ORDER BY id');
}

export async function getExcelTemplateData(id: number): Promise<string | null> {
  const db = await getDb();
  const rows = await db.select<{ data: string | null }>('SELECT data FROM excel_templates WHERE id = $1', [id]);
  return rows[0]?.data ? rows[0].data : null;
}

export async function createExcelTemplate(name: string, filename: string, data: string): Promise<number> {
  const db = await getDb();
  const result = await db.execute('INSERT INTO excel_templates (name, filename, data) VALUES ($1, $2, $3)', [text(name), text(filename), text(data)]);
  return result.lastInsertId;
}

export async function deleteExcelTemplate(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM excel_templates WHERE id = $1', [id]);
}
