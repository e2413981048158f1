// Requests, items, reminders, attachments, documents, settings and templates through the real host.
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { getDb } from './connection';
import {
  REQUEST_NOT_FOUND,
  addDocumentRecord,
  addReminder,
  addRequestAttachment,
  createCustomDoc,
  createExcelTemplate,
  deleteCustomDoc,
  deleteDocument,
  deleteExcelTemplate,
  deleteRequestAttachment,
  deleteSetting,
  getCustomDocTemplate,
  getCustomDocs,
  getExcelTemplateData,
  getExcelTemplates,
  getItemStates,
  getProjectDocuments,
  getProjectRequests,
  getReminders,
  getRequestAttachments,
  getRequestByRequestId,
  getSetting,
  saveRequest,
  saveRequestCheck,
  setItemExpiry,
  setItemStatus,
  setSetting,
  updateAttachmentExpiry,
  updateCustomDoc,
  updateDocumentResult,
} from './db_requests';
import type { RequestItemRow, SubmissionRequestRecord } from './records';
import { count, row, seedCompany, seedProject, uniqueName } from './testing/seed';
import { useSharedHost } from './testing/hosts';

beforeAll(() => useSharedHost());
afterEach(() => vi.restoreAllMocks());

const SENTINEL = '2000-01-01 00:00:00';

async function newRequest(dueDate = '2026-06-30') {
  const projectId = await seedProject();
  const companyId = await seedCompany();
  const requestId = uniqueName('REQ-');
  await saveRequest({ requestId, projectId, companyId, dueDate, requestJson: '{"v":1}' });
  const request = (await getRequestByRequestId(requestId))!;
  return { projectId, companyId, requestId, request };
}

async function receiptFor(projectId: number, companyId: number): Promise<string> {
  const db = await getDb();
  const requestId = `REC-${uniqueName('')}`;
  await db.execute("INSERT INTO submission_requests (request_id, record_kind, project_id, company_id, request_json) VALUES ($1, 'receipt', $2, $3, '{}')", [
    requestId,
    projectId,
    companyId,
  ]);
  return requestId;
}

describe('requests', () => {
  test('saving again for the same project and company keeps the id and status and renews the sending time', async () => {
    const db = await getDb();
    const { projectId, companyId, requestId, request } = await newRequest();
    expect(request).toMatchObject({ status: 'sent', record_kind: 'request', due_date: '2026-06-30', request_json: '{"v":1}' });
    expect(request.company_name).toBeTruthy();
    await db.execute("UPDATE submission_requests SET status = 'incomplete', sent_at = $1 WHERE id = $2", [SENTINEL, request.id]);

    await saveRequest({ requestId: uniqueName('REQ-'), projectId, companyId, dueDate: '2026-07-15', requestJson: '{"v":2}' });
    const rows = await getProjectRequests(projectId);
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ request_id: requestId, status: 'incomplete', due_date: '2026-07-15', request_json: '{"v":2}' });
    expect(rows[0].sent_at).not.toBe(SENTINEL);
  });

  test('a receipt recorded without a request is not a target for sending', async () => {
    const projectId = await seedProject();
    const companyId = await seedCompany();
    const receipt = await receiptFor(projectId, companyId);
    await expect(saveRequest({ requestId: uniqueName('REQ-'), projectId, companyId, requestJson: '{}' })).rejects.toThrow(
      '依頼なしで受領した記録は、依頼の送付対象ではありません',
    );
    expect((await getRequestByRequestId(receipt))!.record_kind).toBe('receipt');
    expect(await getReminders(receipt)).toEqual([]);
  });

  test('the check result is stored; the receiving time only when asked', async () => {
    const { request } = await newRequest();
    await saveRequestCheck(request.id, { status: 'incomplete', receivedPaperJson: '["roster"]', answersJson: '{"a":"b"}', lastCheckJson: '{}' });
    expect(await row<SubmissionRequestRecord>('submission_requests', request.id)).toMatchObject({
      status: 'incomplete',
      received_paper: '["roster"]',
      answers_json: '{"a":"b"}',
      received_at: '',
    });
    await saveRequestCheck(request.id, { status: 'complete', receivedPaperJson: '[]', answersJson: '{}', lastCheckJson: '', markReceived: true });
    expect((await row<SubmissionRequestRecord>('submission_requests', request.id)).received_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
  });
});

describe('request items', () => {
  async function item(requestId: string, itemKey: string): Promise<RequestItemRow> {
    const db = await getDb();
    return (await db.select<RequestItemRow>('SELECT * FROM request_items WHERE request_id = $1 AND item_key = $2', [requestId, itemKey]))[0];
  }

  test('received twice keeps the first time; another status clears it; expiry and subject change only when given', async () => {
    const db = await getDb();
    const { requestId } = await newRequest();
    const base = { requestId, itemKey: 'roster', docKey: 'roster', label: '作業員名簿' };

    await setItemStatus({ ...base, status: 'received', expiryDate: '2027-01-31', subject: '山田 太郎' });
    const first = await item(requestId, 'roster');
    expect(first).toMatchObject({ status: 'received', expiry_date: '2027-01-31', subject: '山田 太郎', note: '' });
    expect(first.received_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    await db.execute('UPDATE request_items SET received_at = $1 WHERE id = $2', [SENTINEL, first.id]);

    await setItemStatus({ ...base, status: 'received', note: '再受領' });
    expect(await item(requestId, 'roster')).toMatchObject({ received_at: SENTINEL, expiry_date: '2027-01-31', subject: '山田 太郎', note: '再受領' });

    await setItemStatus({ ...base, status: 'pending' });
    expect(await item(requestId, 'roster')).toMatchObject({ received_at: '', note: '', expiry_date: '2027-01-31' });

    await setItemStatus({ ...base, status: 'received', expiryDate: '', subject: '' });
    const last = await item(requestId, 'roster');
    expect(last).toMatchObject({ expiry_date: '', subject: '' });
    expect(last.received_at).not.toBe('');
    expect(await count('SELECT * FROM request_items WHERE request_id = $1', [requestId])).toBe(1);
  });

  test('setting an expiry creates a pending item or changes only the date; states count the files of each item', async () => {
    const { requestId } = await newRequest();
    await setItemExpiry({ requestId, itemKey: 'insurance', docKey: 'insurance', label: '保険', expiryDate: '2026-12-31' });
    expect(await item(requestId, 'insurance')).toMatchObject({ status: 'pending', expiry_date: '2026-12-31', label: '保険' });
    await setItemStatus({ requestId, itemKey: 'insurance', docKey: 'insurance', label: '保険', status: 'waived', note: 'n' });
    await setItemExpiry({ requestId, itemKey: 'insurance', docKey: 'other', label: '別', expiryDate: '2027-12-31' });
    expect(await item(requestId, 'insurance')).toMatchObject({ status: 'waived', expiry_date: '2027-12-31', label: '保険', doc_key: 'insurance', note: 'n' });

    const file = { requestId, docKey: 'insurance', fileName: 'a.pdf', filePath: '/a.pdf', fileSize: 1, sha256: '' };
    await addRequestAttachment({ ...file, itemKey: 'insurance' });
    await addRequestAttachment({ ...file, itemKey: 'insurance' });
    await addRequestAttachment({ ...file, itemKey: 'other' });
    expect((await getItemStates(requestId)).map((s) => [s.item_key, s.file_count])).toEqual([['insurance', 2]]);
  });
});

describe('reminders', () => {
  test('a reminder is recorded and moves the due date, in one batch', async () => {
    const { requestId, request } = await newRequest('2026-06-30');
    await addReminder({ requestId, sentOn: '2026-06-01', method: 'メール', newDueDate: '2026-07-10', itemCount: 2.6, summary: '未提出 3件' });
    await addReminder({ requestId, sentOn: '2026-05-20', method: '電話', newDueDate: '', itemCount: -1, summary: '' });
    expect((await getReminders(requestId)).map((r) => [r.sent_on, r.method, r.item_count, r.new_due_date])).toEqual([
      ['2026-05-20', '電話', 0, ''],
      ['2026-06-01', 'メール', 3, '2026-07-10'],
    ]);
    expect((await row<SubmissionRequestRecord>('submission_requests', request.id)).due_date).toBe('2026-07-10');
  });

  test('no reminder for a request that is gone, or for a receipt', async () => {
    const projectId = await seedProject();
    const companyId = await seedCompany();
    const receipt = await receiptFor(projectId, companyId);
    for (const requestId of ['REQ-none', receipt]) {
      await expect(addReminder({ requestId, sentOn: '2026-06-01', method: 'FAX', itemCount: 1, summary: '' })).rejects.toThrow(REQUEST_NOT_FOUND);
      expect(await count('SELECT * FROM request_reminders WHERE request_id = $1', [requestId])).toBe(0);
    }
  });

  test('a request deleted between the check and the write: failure reported, nothing written, the next write succeeds', async () => {
    const db = await getDb();
    const { requestId, request } = await newRequest('2026-06-30');
    const realFetch = globalThis.fetch;
    vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
      // Another screen deletes the request just before the batch reaches the host.
      if (typeof init?.body === 'string' && init.body.includes('BEGIN IMMEDIATE')) {
        vi.mocked(globalThis.fetch).mockRestore();
        await db.execute('DELETE FROM submission_requests WHERE id = $1', [request.id]);
      }
      return realFetch(input, init);
    });
    await expect(addReminder({ requestId, sentOn: '2026-06-01', method: 'メール', newDueDate: '2026-07-10', itemCount: 1, summary: '' })).rejects.toThrow(
      REQUEST_NOT_FOUND,
    );
    expect(await count('SELECT * FROM request_reminders WHERE request_id = $1', [requestId])).toBe(0);

    const next = await newRequest();
    await addReminder({ requestId: next.requestId, sentOn: '2026-06-02', method: '郵送', itemCount: 0, summary: '' });
    expect(await getReminders(next.requestId)).toHaveLength(1);
  });
});

describe('attachments', () => {
  test.each([
    [-5, 0],
    [12.6, 13],
    [1024, 1024],
  ])('a file size of %d is stored as %d', async (size, stored) => {
    const id = await addRequestAttachment({ requestId: 'prime-0', docKey: 'k', fileName: 'f', filePath: '/f', fileSize: size, sha256: '' });
    expect(await row('request_attachments', id)).toMatchObject({ file_size: stored, expiry_date: '', item_key: '' });
    await deleteRequestAttachment(id);
  });

  test('listed by document key then id; expiry updated; deletion removes only the row', async () => {
    const requestId = uniqueName('REQ-');
    const base = { requestId, fileName: 'f', filePath: '/f', fileSize: 1, sha256: '' };
    const b = await addRequestAttachment({ ...base, docKey: 'b' });
    const a2 = await addRequestAttachment({ ...base, docKey: 'a', expiryDate: '2026-01-01' });
    const a1 = await addRequestAttachment({ ...base, docKey: 'a' });
    expect((await getRequestAttachments(requestId)).map((r) => r.id)).toEqual([a2, a1, b]);
    await updateAttachmentExpiry(a1, '2030-12-31');
    expect(await row('request_attachments', a1)).toMatchObject({ expiry_date: '2030-12-31' });
    await deleteRequestAttachment(b);
    expect((await getRequestAttachments(requestId)).map((r) => r.id)).toEqual([a2, a1]);
  });
});

describe('prime documents, history, settings and templates', () => {
  test('a custom document keeps its template unless new template data is given', async () => {
    const id = await createCustomDoc({ title: '誓約書', what: '署名', target: 'worker', defaultOn: false, templateName: 'a.xlsx', templateData: 'QUJD' });
    expect((await getCustomDocs()).find((d) => d.id === id)).toEqual({
      id,
      title: '誓約書',
      what: '署名',
      target: 'worker',
      default_on: 0,
      template_name: 'a.xlsx',
      has_template: 1,
    });
    await updateCustomDoc(id, { title: '誓約書（改）', what: '', target: 'company', defaultOn: true, templateName: 'ignored.xlsx' });
    expect(await getCustomDocTemplate(id)).toEqual({ name: 'a.xlsx', data: 'QUJD' });
    await updateCustomDoc(id, { title: '誓約書（改）', what: '', target: 'company', defaultOn: true, templateName: '', templateData: '' });
    expect(await getCustomDocTemplate(id)).toBeNull();
    expect((await getCustomDocs()).find((d) => d.id === id)).toMatchObject({ title: '誓約書（改）', default_on: 1, has_template: 0 });
    await deleteCustomDoc(id);
    expect(await getCustomDocTemplate(id)).toBeNull();
  });

  test('generated documents: newest first, written as final, result recorded', async () => {
    const project = await seedProject();
    const first = await addDocumentRecord(project, 'worker_roster', '/out/名簿.pdf');
    const second = await addDocumentRecord(project, 'safety_plan', '/out/計画.pdf');
    const listed = await getProjectDocuments(project);
    expect(listed.map((d) => d.id)).toEqual([second, first]);
    expect(listed[0]).toMatchObject({ status: 'final', pdf_path: '/out/計画.pdf' });
    await updateDocumentResult(first, 'rejected', '押印漏れ');
    expect(await row('documents', first)).toMatchObject({ status: 'rejected', result_note: '押印漏れ' });
    await deleteDocument(first);
    expect((await getProjectDocuments(project)).map((d) => d.id)).toEqual([second]);
  });

  test('settings: none, stored, replaced, removed', async () => {
    const key = uniqueName('test.');
    expect(await getSetting(key)).toBeNull();
    await setSetting(key, '{"a":1}');
    await setSetting(key, '');
    expect(await getSetting(key)).toBe('');
    await setSetting(key, "x'); DROP TABLE app_settings; --");
    expect(await getSetting(key)).toBe("x'); DROP TABLE app_settings; --");
    await deleteSetting(key);
    expect(await getSetting(key)).toBeNull();
  });

  test('spreadsheet templates: summaries without data, data by id', async () => {
    const id = await createExcelTemplate('様式A', 'a.xlsx', 'UEsDBA==');
    const summary = (await getExcelTemplates()).find((t) => t.id === id)!;
    expect(Object.keys(summary).sort()).toEqual(['created_at', 'filename', 'id', 'name']);
    expect(await getExcelTemplateData(id)).toBe('UEsDBA==');
    await deleteExcelTemplate(id);
    expect(await getExcelTemplateData(id)).toBeNull();
  });
});
