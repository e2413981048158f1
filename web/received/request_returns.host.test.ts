// Requests from building to return: the workflow data, the request file the
// subcontractor picks, matching and importing returns, rechecks, item states,
// received files and reminders, on a real test host.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { listBackups } from '../data/backup';
import { queueDialogAnswers, startFreshHost, type FreshHost } from '../data/backup/testing/host';
import { getDb } from '../data/connection';
import { pickReceivedFiles } from '../data/project_folders';
import { getProjectRequests, getReminders, saveRequest } from '../data/db_requests';
import type { SubmissionRequestRecord } from '../data/records';
import type { PickedReturn } from '../exchange/intake_files';
import { parsePackageText } from '../exchange/package';
import { requestFileText, type SubmissionRequest } from '../exchange/submission_request';
import {
  buildCompanyRequest,
  ensureProjectFolder,
  loadCompanyPackageData,
  loadCustomDocChoices,
  loadRequestProjectData,
  pickRequestFile,
  requesterFor,
  type RequestProjectData,
} from '../exchange/request_workflow';
import { importReturn, matchReturnToRequest, recheckReturn, requestScope, type CheckIssue } from './request_returns';
import { reviewKeyOf, type ReviewableFinding } from '../exchange/value_reviews';
import {
  loadItemStates,
  placeReceivedFiles,
  prepareReminder,
  primeAttachmentStates,
  recordReminder,
  saveReminderPdf,
  setPrimeItemExpiry,
  setPrimeItemStatus,
  setRequestItemExpiry,
  setRequestItemStatus,
} from './request_item_states';
import { useNodeFonts } from '../output/testing/node_fonts';
import { seedRequestProject, type RequestProject } from '../exchange/testing/request_project';
import type { ReturnRounds } from './foreign_rounds';
import { CHIEF_ENGINEERS_SCRIPT, chiefEngineerRounds, LEDGER_CHIEF } from './testing/chief_engineers';

let h: FreshHost;
let p: RequestProject;
let data: RequestProjectData;
const TODAY = '2026-12-01';

beforeAll(async () => {
  useNodeFonts();
  h = await startFreshHost();
  p = await seedRequestProject();
  data = await loadRequestProjectData(p.projectId);
});

afterAll(async () => {
  await h?.stop();
});

function companyOf(id: number) {
  const c = data.determination.companies.find((x) => x.companyId === id);
  if (!c) throw new Error(`no company ${id}`);
  return c;
}

async function storedRequest(companyId: number, request: SubmissionRequest): Promise<SubmissionRequestRecord> {
  await saveRequest({ requestId: request.request_id, projectId: p.projectId, companyId, dueDate: request.due_date, requestJson: JSON.stringify(request) });
  const rows = await getProjectRequests(p.projectId);
  return rows.find((r) => r.company_id === companyId)!;
}

function packageReturn(requestId: string, companyName: string, answers: Record<string, string> = {}, cleared?: string[]): PickedReturn {
  const read = parsePackageText(
    JSON.stringify({
      kind: 'Calverond-SubmissionPackage',
      version: '1.0.0',
      company: { company_name: companyName },
      workers: [],
      response: { request_id: requestId, answers, ...(cleared ? { cleared } : {}) },
    }),
  );
  if (!read.ok || !read.pkg || !read.summary) throw new Error(read.errors.join('\n'));
  return { pkg: read.pkg, summary: read.summary, filePath: '/tmp/x.json', source: 'package', warnings: [] };
}

describe('workflow data', () => {
  test('the project data: companies in assignment order, requests, the requester', () => {
    expect(data.assigned.map((a) => a.company_id)).toEqual([p.primeId, p.firstA, p.firstB, p.child, p.receipt]);
    expect(data.requests.get(p.receipt)?.record_kind).toBe('receipt');
    expect(data.determination.ledger).toBe('yes');
    expect(companyOf(p.firstA).tier).toBe(1);
    const requester = requesterFor(data);
    expect(requester.company_name).toBe(data.assigned[0].company_name);
    expect(requester.person).toBe('現場 太郎');
    expect(requester.phone).toBe('03-0000-0000');
    expect(requester.submit_to).toBe('現場事務所');
  });

  test('the company data: assigned, not retired workers by name, qualifications, the foreign row', async () => {
    const d = await loadCompanyPackageData(p.projectId, p.firstA, { planned_works: 'x' });
    expect(d.workers.map((w) => String(w.worker.last_name) + String(w.worker.first_name))).toEqual(['NGUYENAN', '安藤花子', '山田太郎']);
    expect(d.workers[1].qualifications).toHaveLength(1);
    expect(d.workers[0].foreign?.residence_status).toBe('特定技能1号');
    expect(d.assignment?.work_content).toBe('鉄筋工事');
    expect(d.answers).toEqual({ planned_works: 'x' });
    expect(Object.keys(d.siteRecords)).toEqual(['vehicles', 'chemicals', 'fire_permits']);
  });

  test('custom documents as choices: the template name only when one is stored', async () => {
    const choices = await loadCustomDocChoices();
    expect(choices.find((c) => c.id === p.customDocId)).toEqual({
      id: p.customDocId,
      title: '新規入場者アンケート',
      what: '全員分',
      target: 'worker',
      template_name: 'アンケート様式.xlsx',
      default_on: true,
    });
  });

  test('a company request: project flags, target from the assignment, the checklist applied; a re-issue keeps its id', async () => {
    const first = await buildCompanyRequest({ reqs: data, company: companyOf(p.firstA), party: requesterFor(data), today: TODAY, dueDate: '2026-12-15' });
    expect(first.request_id).toMatch(/^REQ-20261201-[0-9A-Z]{6}$/);
    expect(first.project).toMatchObject({ public_works: true, building_ichishiki: false, name: p.projectName });
    expect(first.target).toMatchObject({ company_name: p.firstName, role: '1次', contract_amount: 50000000, work_content: '鉄筋工事' });
    expect(first.prime.license_number).toBe('大臣（特-1）第1号');
    expect(first.foreign_bases).toEqual([]);
    expect('foreign_checklist' in first).toBe(false);
    const row = await storedRequest(p.firstA, first);
    const again = await buildCompanyRequest({
      reqs: await loadRequestProjectData(p.projectId),
      company: companyOf(p.firstA),
      party: requesterFor(data),
      today: '2026-12-05',
    });
    expect(again.request_id).toBe(row.request_id);
    expect(again.created_at).toBe('2026-12-05');
  });

  test('the scope walk takes each company once even when parents form a loop', () => {
    const scope = requestScope(1, [
      { companyId: 1, companyName: 'A', role: '1次', parentId: 3 },
      { companyId: 2, companyName: 'B', role: '2次', parentId: 1 },
      { companyId: 3, companyName: 'C', role: '3次', parentId: 2 },
      { companyId: 4, companyName: 'D', role: '1次', parentId: null },
    ]);
    expect(scope.map((c) => c.companyId)).toEqual([1, 2, 3]);
  });
});

describe('picking a request file', () => {
  const dir = () => join(h.host.home, 'picked');
  const file = (name: string, content: string | Uint8Array) => {
    mkdirSync(dir(), { recursive: true });
    const path = join(dir(), name);
    writeFileSync(path, content);
    return path;
  };
  let stored: SubmissionRequest;
  const request = () => stored;
  beforeAll(async () => {
    const rows = await getProjectRequests(p.projectId);
    stored = JSON.parse(rows.find((r) => r.company_id === p.firstA)!.request_json) as SubmissionRequest;
  });

  test('a good file with a byte-order mark reads; cancelling answers null', async () => {
    const path = file('ok.json', '\uFEFF' + requestFileText(request()));
    await queueDialogAnswers(h.host, [path, null]);
    const picked = await pickRequestFile();
    expect(picked?.filePath).toBe(path);
    expect(picked?.request.target.company_name).toBe(p.firstName);
    expect(await pickRequestFile()).toBeNull();
  });

  test.each<[string, () => string | Uint8Array, RegExp]>([
    ['not JSON', () => 'not json', /JSONとして解析できません/],
    ['not UTF-8', () => new Uint8Array([0x7b, 0xff, 0xfe, 0x7d]), /JSONとして解析できません/],
    ['a package', () => JSON.stringify({ kind: 'Calverond-SubmissionPackage' }), /これは提出ファイルです/],
    [
      'objects in texts',
      () => JSON.stringify({ ...request(), note: { x: 1 }, target: { company_name: ['a'] } }),
      /依頼先の会社名がありません\n提出依頼の「note」が文字・数値ではありません/,
    ],
    ['40 MB', () => new Uint8Array(40 * 1024 * 1024).fill(0x20), /MB/],
  ])("%s is refused with the reader's text", async (name, content, message) => {
    await queueDialogAnswers(h.host, [file(`${name}.json`, content())]);
    await expect(pickRequestFile()).rejects.toThrow(message);
  });
});

describe('returns', () => {
  let rowA: SubmissionRequestRecord;
  let requestA: SubmissionRequest;

  beforeAll(async () => {
    const fresh = await loadRequestProjectData(p.projectId);
    requestA = await buildCompanyRequest({ reqs: fresh, company: companyOf(p.firstA), party: requesterFor(fresh), today: TODAY, dueDate: '2026-12-15' });
    rowA = await storedRequest(p.firstA, requestA);
  });

  test("matching: no id, an unknown id, another project's id, a name that differs", async () => {
    expect((await matchReturnToRequest(p.projectId, packageReturn('', 'x'))).problem).toMatch(/^このファイルには依頼番号がありません/);
    expect((await matchReturnToRequest(p.projectId, packageReturn('REQ-20000101-AAAAAA', 'x'))).problem).toBe(
      '依頼番号 REQ-20000101-AAAAAA の依頼が見つかりません（この端末で作った依頼ではない可能性があります）。',
    );
    expect((await matchReturnToRequest(p.projectId + 999, packageReturn(rowA.request_id, 'x'))).problem).toBe(
      `依頼番号 ${rowA.request_id} は別の工事の依頼です。その工事の［提出］タブで取り込んでください。`,
    );
    const other = await matchReturnToRequest(p.projectId, packageReturn(rowA.request_id, '全然別の会社'));
    expect(other.problem).toBe('');
    expect(other.nameMismatch).toMatch(/別の会社名です/);
    expect(other.preview?.issues.length).toBeGreaterThan(0);
    const receipt = (await getProjectRequests(p.projectId)).find((r) => r.company_id === p.receipt)!;
    expect((await matchReturnToRequest(p.projectId, packageReturn(receipt.request_id, 'x'))).problem).toBe(
      '記録した依頼の内容を読み取れませんでした（依頼を出し直してください）',
    );
    const same = await matchReturnToRequest(p.projectId, packageReturn(rowA.request_id, p.firstName));
    expect(same.nameMismatch).toBe('');
  });

  test('a recheck of a request never returned keeps "sent"', async () => {
    const r = await recheckReturn(p.projectId, rowA);
    expect(r.check.complete).toBe(false);
    expect(r.status).toBe('sent');
    const stored = (await getProjectRequests(p.projectId)).find((x) => x.id === rowA.id)!;
    expect(stored.status).toBe('sent');
    expect(JSON.parse(stored.last_check_json).complete).toBe(false);
  });

  test('a return of another name is refused unless accepted; the import takes its own backup, stores answers, and cleared answers go', async () => {
    const db = await getDb();
    await db.execute('UPDATE submission_requests SET answers_json = $1 WHERE id = $2', [
      JSON.stringify({ planned_works: '01', resub_planned: 'あり' }),
      rowA.id,
    ]);
    const mismatch = await matchReturnToRequest(p.projectId, packageReturn(rowA.request_id, '全然別の会社', {}, []));
    await expect(importReturn(p.projectId, mismatch, { updateExistingCompany: false })).rejects.toThrow(/別の会社名です/);
    const before = (await listBackups()).length;
    const match = await matchReturnToRequest(p.projectId, packageReturn(rowA.request_id, p.firstName, { resub_planned: '' }, ['planned_works']));
    const result = await importReturn(p.projectId, match, { updateExistingCompany: false });
    expect((await listBackups()).length).toBeGreaterThan(before);
    expect(result.status).toBe(result.check.complete ? 'complete' : 'incomplete');
    expect(result.message).toContain(p.firstName);
    const stored = (await getProjectRequests(p.projectId)).find((x) => x.id === rowA.id)!;
    const answers = JSON.parse(stored.answers_json) as Record<string, string>;
    expect(answers.planned_works).toBeUndefined();
    expect(answers.resub_planned).toBe('あり');
    expect(stored.received_at).not.toBe('');
    // Once received, a recheck never goes back to "sent".
    expect((await recheckReturn(p.projectId, stored)).status).not.toBe('sent');
  });

  test("the child's findings carry the prefix naming the first-tier company and keys scoped to the child", async () => {
    const r = await recheckReturn(p.projectId, rowA);
    const childName = data.assigned.find((a) => a.company_id === p.child)!.company_name;
    const prefix = `一次 ${p.firstName} 経由：2次 ${childName}／`;
    const childIssues = r.check.issues.filter((i) => i.companyId === p.child);
    for (const i of childIssues) expect(i.target.startsWith(prefix)).toBe(true);
    for (const i of r.check.items.filter((x) => x.target.startsWith(prefix))) expect(i.key.startsWith(`company:${p.child}:`)).toBe(true);
  });

  test("without a checklist, choosing what the companies below must send is the prime's task: not a finding, not in the notice, never blocking", async () => {
    const r = await recheckReturn(p.projectId, rowA);
    const childName = data.assigned.find((a) => a.company_id === p.child)!.company_name;
    expect(r.check.primeTasks).toEqual([
      `${childName}：配下会社に求める書類を提出書類一覧で指定してください（「3. 依頼書に載せる内容」の「提出書類の選択・外部様式の基準・独自書類」で登録します）`,
    ]);
    expect(r.check.issues.some((i) => /提出書類一覧で指定/.test(i.item))).toBe(false);
    expect(r.message).not.toMatch(/提出書類一覧/);
    const reminder = await prepareReminder(p.projectId, rowA);
    expect(reminder.message).not.toMatch(/提出書類一覧/);
    // Stored with the check, for the tab to show.
    const stored = (await getProjectRequests(p.projectId)).find((x) => x.id === rowA.id)!;
    expect((JSON.parse(stored.last_check_json) as { primeTasks: string[] }).primeTasks).toEqual(r.check.primeTasks);
  });

  test('item states: a status with its label, files placed once by digest, the item received', async () => {
    const r = await recheckReturn(p.projectId, rowA);
    const item = r.check.items.find((i) => !i.key.startsWith('company:') && i.status === 'pending');
    expect(item).toBeDefined();
    const after = await setRequestItemStatus(p.projectId, rowA, item!, 'rejected', '印がない');
    expect(after.check.items.find((i) => i.key === item!.key)?.status).toBe('rejected');
    const db = await getDb();
    const label = await db.select<{ label: string }>('SELECT label FROM request_items WHERE request_id = $1 AND item_key = $2', [rowA.request_id, item!.key]);
    expect(label[0].label).toBe(`${item!.target}：${item!.title}（不備のため出し直し：印がない）`);

    const folderBase = join(h.host.home, 'docs');
    mkdirSync(folderBase, { recursive: true });
    const src = join(h.host.home, 'scan.pdf');
    writeFileSync(src, '%PDF-1.4 scan');
    // Received files reach the page through the pick, which opens them to it.
    await queueDialogAnswers(h.host, [[src]]);
    expect(await pickReceivedFiles()).toEqual([src]);
    await queueDialogAnswers(h.host, [folderBase]);
    const project = (
      await db.select<{ id: number; project_name: string; doc_folder: string }>('SELECT id, project_name, doc_folder FROM projects WHERE id = $1', [
        p.projectId,
      ])
    )[0];
    const placed = await placeReceivedFiles({ project, row: rowA, item: { ...item!, status: 'rejected' }, companyName: p.firstName, paths: [src, src] });
    expect(placed).toMatchObject({ added: 1, skipped: 1 });
    const stored = (await db.select<{ doc_folder: string }>('SELECT doc_folder FROM projects WHERE id = $1', [p.projectId]))[0].doc_folder;
    expect(stored).toBe(placed!.folder);
    expect(await ensureProjectFolder({ ...project, doc_folder: stored })).toBe(stored);
    const states = await loadItemStates(rowA.request_id);
    expect(states.find((s) => s.item_key === item!.key)).toMatchObject({ status: 'received', file_count: 1 });
    const again = await placeReceivedFiles({
      project: { ...project, doc_folder: stored },
      row: rowA,
      item: { ...item!, status: 'received' },
      companyName: p.firstName,
      paths: [src],
    });
    expect(again).toMatchObject({ added: 0, skipped: 1 });
  });

  test('reminders: numbered, the second names its number, a new due date is stored; receipts are refused', async () => {
    const first = await prepareReminder(p.projectId, rowA, '2026-12-24');
    expect(first.reminderNo).toBe(1);
    expect(first.request.due_date).toBe('2026-12-24');
    expect(first.message.startsWith('（')).toBe(false);
    expect(first.count).toBe(first.check.issues.length + first.check.paperPending.length);
    await recordReminder(rowA, { sentOn: '2026-12-10', method: 'mail', newDueDate: '2026-12-24', count: first.count, message: first.message });
    const second = await prepareReminder(p.projectId, rowA);
    expect(second.reminderNo).toBe(2);
    expect(second.message.startsWith('（2回目のご連絡です）\n')).toBe(true);
    // Without a new date the second reminder quotes the due date the first one set, not the kit's.
    expect(second.request.due_date).toBe('2026-12-24');
    expect(second.message).toContain('提出期限：2026-12-24');
    expect((await recheckReturn(p.projectId, rowA)).message).toContain('提出期限：2026-12-24');
    expect((await getReminders(rowA.request_id))[0].new_due_date).toBe('2026-12-24');
    const pdf = join(h.host.home, 'reminder.pdf');
    await queueDialogAnswers(h.host, [pdf]);
    expect(await saveReminderPdf(second, '2026-12-20')).toBe(pdf);
    execFileSync('qpdf', ['--check', pdf]);
    const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
    expect(text).toContain('不足書類の再提出のお願い');
    expect(text).toContain('（2回目のご連絡）');
    expect(text).toContain('発行日2026-12-20');
    const rows = await getProjectRequests(p.projectId);
    expect(rows.find((r) => r.id === rowA.id)!.due_date).toBe('2026-12-24');
    await expect(
      prepareReminder(
        p.projectId,
        rows.find((r) => r.company_id === p.receipt)!,
      ),
    ).rejects.toThrow('依頼なしで受領した書類は、催促の対象ではありません');
  });

  test('returned forms: a stored workbook gone leaves its sheets unresolved with a warning; a blank form switched to missing is missing', async () => {
    const sheet = (name: string, form: string, status: string) => ({
      sheet: name,
      form,
      title: name,
      status,
      records: [],
      cells: [],
      context: {},
      contextCells: [],
      warnings: [],
      choiceShape: '',
      score: 1,
      readDiagnostics: {},
    });
    const rounds = {
      rounds: [
        {
          number: 1,
          receivedAt: '2026-12-05T00:00:00Z',
          state: 'complete',
          entries: [
            {
              id: 'a',
              type: 'excel',
              filename: 'roster.xlsx',
              storedPath: join(h.host.home, 'gone', 'roster.xlsx'),
              companyId: p.firstA,
              outcome: 'imported',
              sheets: [sheet('作業員名簿', 'roster', 'received')],
            },
            {
              id: 'b',
              type: 'excel',
              filename: 'machine.xlsx',
              storedPath: '',
              companyId: p.firstA,
              outcome: 'imported',
              sheets: [sheet('持込機械', 'machine', 'blank')],
            },
          ],
        },
      ],
      missingOverrides: [`${p.firstA}:machine`],
    };
    const db = await getDb();
    await db.execute('UPDATE submission_requests SET foreign_json = $1 WHERE id = $2', [JSON.stringify(rounds), rowA.id]);
    const r = await recheckReturn(p.projectId, rowA);
    expect(r.check.foreignDocuments.map((d) => [d.form, d.state])).toEqual([
      ['roster', 'unresolved'],
      ['machine', 'missing'],
    ]);
    expect(r.check.notices).toContain('保存原本を再読取できません。工事フォルダと記入欄の基準を確認してください');
    expect(r.check.issues.some((i) => i.item === '元請が不足に切り替えました' && i.companyId === p.firstA)).toBe(true);
    expect(r.check.complete).toBe(false);

    // A broken rounds record fails the recheck and stores nothing.
    const before = (await getProjectRequests(p.projectId)).find((x) => x.id === rowA.id)!.last_check_json;
    await db.execute('UPDATE submission_requests SET foreign_json = $1 WHERE id = $2', ['{broken', rowA.id]);
    await expect(recheckReturn(p.projectId, rowA)).rejects.toThrow('外部様式の提出回の記録が壊れています。控えからの復元を確認してください');
    expect((await getProjectRequests(p.projectId)).find((x) => x.id === rowA.id)!.last_check_json).toBe(before);
    await db.execute("UPDATE submission_requests SET foreign_json = '' WHERE id = $1", [rowA.id]);
  });

  test('a value review on a returned workbook: a confirmed value drops its conflict, a correction turns the other into one, a rewritten cell undoes its decision', async () => {
    // Two forms of one returned workbook naming different chief engineers: a
    // pair of conflicts whose cells the reader located by their headings.
    const name = companyOf(p.firstA).companyName;
    // Kept where the page may read it, as an imported original is.
    const folder = join(h.host.appData, 'returned');
    mkdirSync(folder, { recursive: true });
    const book = join(folder, 'forms.xlsx');
    const writeBook = (ledgerChief: string) => execFileSync('/usr/bin/python3', [CHIEF_ENGINEERS_SCRIPT, book, name, ledgerChief]);
    writeBook(LEDGER_CHIEF);
    const rounds: ReturnRounds = chiefEngineerRounds(book, p.firstA, name);
    const db = await getDb();
    const store = () => db.execute('UPDATE submission_requests SET foreign_json = $1 WHERE id = $2', [JSON.stringify(rounds), rowA.id]);
    await store();
    // The check's findings are the rules' findings with the company they concern.
    const conflicts = (issues: readonly CheckIssue[]) => issues.filter((i) => i.item.includes('主任技術者が')) as unknown as ReviewableFinding[];
    const first = await recheckReturn(p.projectId, rowA);
    const before = conflicts(first.check.issues);
    expect(before.map((i) => [i.kind, i.source?.address, i.source?.value, i.source?.verified, i.item])).toEqual([
      ['conflict', 'B5', '見本 次郎', true, '主任技術者が施工体制台帳と一致しません'],
      ['conflict', 'B4', '見本 三郎', true, '主任技術者が再下請負通知書と一致しません'],
    ]);
    const [notice, ledger] = before;
    const evidence = { reference: '主任技術者の資格証（写し）', period: '2026年12月時点', checkedBy: '元請 確認者', checkedAt: '2026-12-06' };
    rounds.reviews = [
      { key: reviewKeyOf(notice), decision: 'confirmed', expected: '見本 次郎', ...evidence },
      { key: reviewKeyOf(ledger), decision: 'correction', expected: '見本 次郎', ...evidence },
    ];
    await store();
    const reviewed = await recheckReturn(p.projectId, rowA);
    expect(conflicts(reviewed.check.issues).map((i) => [i.kind, i.source?.address, i.item])).toEqual([
      ['correction', 'B4', '主任技術者が再下請負通知書と一致しません。確認した正しい値：見本 次郎'],
    ]);
    expect(reviewed.check.notices).toContain(
      `${name}／再下請負通知書／B5：記載値を確認済み（主任技術者の資格証（写し）／対象期間・時点：2026年12月時点／元請 確認者 2026-12-06）`,
    );
    const stored = JSON.parse((await getProjectRequests(p.projectId)).find((x) => x.id === rowA.id)!.last_check_json ?? '{}') as { issues: CheckIssue[] };
    expect(conflicts(stored.issues).map((i) => i.kind)).toEqual(['correction']);

    // The subcontractor rewrites the ledger's cell: the correction was about
    // the old value, so that finding is an open conflict again, while the
    // confirmed cell, unchanged, stays confirmed.
    writeBook('見本 四郎');
    const rewritten = await recheckReturn(p.projectId, rowA);
    expect(conflicts(rewritten.check.issues).map((i) => [i.kind, i.source?.address, i.source?.value])).toEqual([['conflict', 'B4', '見本 四郎']]);
    expect(rewritten.check.notices.filter((n) => n.includes('記載値を確認済み'))).toHaveLength(1);
    await db.execute("UPDATE submission_requests SET foreign_json = '' WHERE id = $1", [rowA.id]);
  });

  test("an expiry change is stored and rechecked; the prime's own attachments keep their states under their own id", async () => {
    const { check } = await recheckReturn(p.projectId, rowA);
    const item = check.items.find((i) => !i.key.startsWith('company:'))!;
    await setRequestItemExpiry(p.projectId, rowA, item, '2027-03-31');
    expect((await loadItemStates(rowA.request_id)).find((s) => s.item_key === item.key)?.expiry_date).toBe('2027-03-31');

    const fresh = await loadRequestProjectData(p.projectId);
    const prime = await primeAttachmentStates(fresh);
    expect(prime.map((i) => i.key)).toEqual(['prime:client_contract', 'prime:engineer']);
    expect(prime[0].target).toBe('見本不動産');
    await setPrimeItemStatus(p.projectId, prime[0], 'waived');
    await setPrimeItemExpiry(p.projectId, prime[1], '2028-01-31');
    const again = await primeAttachmentStates(fresh);
    expect(again[0].status).toBe('waived');
    expect(again[1]).toMatchObject({ status: 'pending', expiryDate: '2028-01-31' });
    expect((await loadItemStates(`prime-${p.projectId}`)).map((s) => s.item_key).sort()).toEqual(['prime:client_contract', 'prime:engineer']);
  });
});
