// The review actions on a request whose returned forms and copies are
// stored as an import leaves them: a roster workbook kept in the project
// folder and a permit copy, on a host of this file's own.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { listBackups } from '../data/backup';
import { queueDialogAnswers, startFreshHost, type FreshHost } from '../data/backup/testing/host';
import { getDb } from '../data/connection';
import { getProjectRequests, saveRequest } from '../data/db_requests';
import type { SubmissionRequestRecord } from '../data/records';
import { analyzeExternalWorkbook } from '../exchange/external_workbook';
import { buildCompanyRequest, loadRequestProjectData, requesterFor } from '../exchange/request_workflow';
import { seedRequestProject, type RequestProject } from '../exchange/testing/request_project';
import { foreignFixture } from '../exchange/testing/foreign_fixtures';
import { useNodeFonts } from '../output/testing/node_fonts';
import { REVIEW_INCOMPLETE, REVIEW_STALE, reviewKeyOf } from '../exchange/value_reviews';
import { sanitizeCopyFields, type CopyFieldSet } from './copy_fields';
import {
  buildReturnWorkbooks,
  NO_RETURNED_WORKBOOKS,
  REQUEST_NOT_FOUND,
  RETURN_FOLDER_TOO_DEEP,
  ROUND_CHANGED,
  runReviewAction,
  saveCopyCorrection,
  saveValueReview,
  setMissingOverride,
  STORED_WORKBOOK_UNREADABLE,
} from './external_review';
import { parseForeignRounds, type ReturnRounds } from './foreign_rounds';
import { keptWorkbookReads, recheckReturn, type CheckIssue } from './request_returns';
import { CHIEF_ENGINEERS_SCRIPT, chiefEngineerRounds, LEDGER_CHIEF, NOTICE_CHIEF } from './testing/chief_engineers';
import { todayIso } from '../data/dates';
import type { ReviewableFinding } from '../exchange/value_reviews';
import type { ValueReview } from '../exchange/external_types';

let h: FreshHost;
let p: RequestProject;
let row: SubmissionRequestRecord;
let stored: string;
const TODAY = '2026-12-01';

const permit: CopyFieldSet = {
  kind: 'construction_license',
  fields: {
    licenseNumber: { value: '第12345号', evidence: [{ page: 1, line: 3, term: '許可番号', source: 'ocr' }] },
    licenseAuthority: { value: '東京都知事', evidence: [] },
  },
};

async function rounds(): Promise<ReturnRounds> {
  const current = (await getProjectRequests(p.projectId)).find((r) => r.id === row.id)!;
  return parseForeignRounds(current.foreign_json);
}

async function plantRounds(storedPath: string): Promise<void> {
  const analysis = await analyzeExternalWorkbook(foreignFixture('recognition.xlsx'), 'recognition.xlsx', [], null, { skipHidden: true, today: TODAY });
  const roster = analysis.sheets.find((s) => s.sheet === '作業員名簿')!;
  const record: ReturnRounds = {
    rounds: [
      {
        number: 1,
        receivedAt: '2026-11-20T00:00:00Z',
        state: 'complete',
        entries: [
          { id: '1', type: 'excel', filename: '元請様式.xlsx', storedPath, companyId: p.firstA, companyName: '一次A', outcome: 'imported', sheets: [roster] },
          {
            id: '2',
            type: 'copy',
            filename: '許可証.pdf',
            storedPath: join(h.host.home, 'copy.pdf'),
            companyId: p.firstA,
            companyName: '一次A',
            docKey: 'license_copy',
            outcome: 'imported',
            copyFields: permit,
            copyInference: { fields: [permit, { kind: 'contract', fields: {} }] },
          },
        ],
      },
    ],
  };
  const db = await getDb();
  await db.execute('UPDATE submission_requests SET foreign_json = $1 WHERE id = $2', [JSON.stringify(record), row.id]);
}

beforeAll(async () => {
  useNodeFonts();
  h = await startFreshHost();
  p = await seedRequestProject();
  const data = await loadRequestProjectData(p.projectId);
  const company = data.determination.companies.find((c) => c.companyId === p.firstA)!;
  const request = await buildCompanyRequest({ reqs: data, company, party: requesterFor(data), today: TODAY, dueDate: '2026-12-15' });
  await saveRequest({
    requestId: request.request_id,
    projectId: p.projectId,
    companyId: p.firstA,
    dueDate: request.due_date,
    requestJson: JSON.stringify(request),
  });
  row = (await getProjectRequests(p.projectId)).find((r) => r.company_id === p.firstA)!;
  // Where the import placed it: inside the project folder, which the folder pick opens to the host.
  const kept = join(h.host.home, 'Documents', 'projects', '見本工事_安全書類', '一次A', '作業員名簿');
  mkdirSync(kept, { recursive: true });
  stored = join(kept, 'roster.xlsx');
  writeFileSync(stored, foreignFixture('recognition.xlsx'));
  await plantRounds(stored);
  await recheckReturn(p.projectId, row);
});

afterAll(async () => {
  await h?.stop();
});

describe('review actions', () => {
  test('a request of another project, or one that is gone, is refused', async () => {
    await expect(setMissingOverride(p.projectId + 999, row.request_id, p.firstA, 'roster', true)).rejects.toThrow(REQUEST_NOT_FOUND);
    await expect(saveCopyCorrection(p.projectId, 'REQ-19990101-XXXXXX', '1:2', permit)).rejects.toThrow(REQUEST_NOT_FOUND);
  });

  test('a copy correction sets the changed fields by hand, keeps the rest, stores the reviewed flag and checks again', async () => {
    const edited: CopyFieldSet = {
      kind: 'construction_license',
      fields: { ...permit.fields, licenseNumber: { value: '第54321号', evidence: [] }, trades: { value: '土木一式', evidence: [] } },
      reviewed: true,
    };
    const before = (await listBackups()).filter((b) => b.kind === 'before-import').length;
    const result = await runReviewAction(true, () => saveCopyCorrection(p.projectId, row.request_id, '1:2', edited));
    expect((await listBackups()).filter((b) => b.kind === 'before-import').length).toBe(before + 1);
    const entry = (await rounds()).rounds[0].entries[1];
    const fields = sanitizeCopyFields(entry.copyFields)!;
    expect(fields.reviewed).toBe(true);
    expect(fields.fields.licenseNumber).toMatchObject({ value: '第54321号', corrected: true });
    // The evidence of the read value stays with it; an unchanged field is not marked.
    expect(fields.fields.licenseNumber?.evidence).toHaveLength(1);
    expect(fields.fields.licenseAuthority).toEqual({ value: '東京都知事', evidence: [] });
    expect(fields.fields.trades).toMatchObject({ value: '土木一式', corrected: true });
    expect(result.check.foreignCopies[0].copyFields).toMatchObject({ reviewed: true });
  });

  test('another kind starts from what was read of that kind; an entry not in the current rounds is refused', async () => {
    await saveCopyCorrection(p.projectId, row.request_id, '1:2', { kind: 'contract', fields: {}, reviewed: false });
    const stored = (await rounds()).rounds[0].entries[1].copyFields as CopyFieldSet;
    expect(stored.kind).toBe('contract');
    expect(stored.reviewed).not.toBe(true);
    for (const id of ['1:9', '2:2', '1:1']) {
      await expect(saveCopyCorrection(p.projectId, row.request_id, id, permit)).rejects.toThrow(ROUND_CHANGED);
    }
  });

  test('switching a form to missing twice keeps one entry, and switching back removes it', async () => {
    await setMissingOverride(p.projectId, row.request_id, p.firstA, 'roster', true);
    const result = await setMissingOverride(p.projectId, row.request_id, p.firstA, 'roster', true);
    expect((await rounds()).missingOverrides).toEqual([`${p.firstA}:roster`]);
    expect(result.check.foreignDocuments.find((d) => d.form === 'roster')?.state).toBe('missing');
    expect(result.check.issues.some((i) => i.item === '元請が不足に切り替えました')).toBe(true);
    await setMissingOverride(p.projectId, row.request_id, p.firstA, 'roster', false);
    expect((await rounds()).missingOverrides).toEqual([]);
  });

  test('a value review of a finding that moved, or that is no conflict, is refused and nothing is stored', async () => {
    const { check } = await recheckReturn(p.projectId, row);
    const review = { expected: 'x', reference: '健康保険証', period: 'R8', checkedBy: '確認 花子', decision: 'confirmed' as const, checkedAt: '' };
    await expect(saveValueReview(p.projectId, row.request_id, { ...review, key: '["gone"]' })).rejects.toThrow(REVIEW_STALE);
    const missing = check.issues.find((i) => i.kind === 'missing')!;
    await expect(saveValueReview(p.projectId, row.request_id, { ...review, key: reviewKeyOf(missing as never) })).rejects.toThrow(
      '位置・記入主体・読取値が確認済みの照合項目だけを確認できます',
    );
    expect((await rounds()).reviews).toBeUndefined();
  });
});

describe('buildReturnWorkbooks', () => {
  const project = () => ({ id: p.projectId, project_name: '見本工事', doc_folder: '' });

  test('asks for the project folder and writes nothing when none is chosen', async () => {
    await queueDialogAnswers(h.host, [null]);
    expect(await buildReturnWorkbooks(project(), row.request_id)).toEqual([]);
  });

  test('writes the marked workbook under the company and round, with a name not yet on disk, and remembers it', async () => {
    const base = join(h.host.home, 'Documents', 'projects');
    mkdirSync(base, { recursive: true });
    await queueDialogAnswers(h.host, [base]);
    const first = await buildReturnWorkbooks(project(), row.request_id);
    expect(first).toHaveLength(1);
    expect(first[0]).toMatch(/見本工事_安全書類\/[^/]+\/差し戻し_第1回\/[^/]+_元請様式\.xlsx$/u);
    const folder = first[0].slice(0, first[0].lastIndexOf('/'));
    await queueDialogAnswers(h.host, [base]);
    const again = await buildReturnWorkbooks(project(), row.request_id);
    expect(again[0]).toMatch(/_元請様式_2\.xlsx$/u);
    expect(readdirSync(folder).sort()).toEqual([first[0], again[0]].map((x) => x.slice(x.lastIndexOf('/') + 1)).sort());
    expect((await rounds()).returnFiles).toEqual([again[0].slice(again[0].lastIndexOf('/') + 1)]);
    const read = execFileSync(
      '/usr/bin/python3',
      [
        '-c',
        'import sys, openpyxl; wb = openpyxl.load_workbook(sys.argv[1]); ws = wb.worksheets[0]; print(wb.sheetnames[0]); print(ws.max_row); print(ws["A1"].value, ws["E1"].value)',
        again[0],
      ],
      { encoding: 'utf8' },
    ).split('\n');
    expect(read[0]).toBe('不足一覧');
    const { check } = await recheckReturn(p.projectId, row);
    expect(Number(read[1])).toBe(1 + check.issues.length);
    expect(read[2]).toBe('会社 内容');
  });

  test('a project folder too deep for the names is refused before anything is written', async () => {
    // The project folder itself is accepted; the marked workbook's path would pass the spreadsheet limit.
    // A base whose project folder is 185 characters long, two short of the most a project folder may be.
    const base = join(h.host.home, 'Documents', 'e'.repeat(40));
    const deep = join(base, 'd'.repeat(185 - base.length - 1 - '/見本工事_安全書類'.length));
    mkdirSync(deep, { recursive: true });
    await queueDialogAnswers(h.host, [deep]);
    await expect(buildReturnWorkbooks(project(), row.request_id)).rejects.toThrow(RETURN_FOLDER_TOO_DEEP);
    const made = join(deep, '見本工事_安全書類');
    expect(existsSync(made) ? readdirSync(made) : []).toEqual([]);
  });

  test('a stored workbook gone since the import stops the run before anything is written', async () => {
    await plantRounds(join(h.host.home, 'Documents', 'kept', 'gone.xlsx'));
    const target = join(h.host.home, 'Documents', 'gone-case');
    mkdirSync(target, { recursive: true });
    await queueDialogAnswers(h.host, [target]);
    await expect(buildReturnWorkbooks(project(), row.request_id)).rejects.toThrow(STORED_WORKBOOK_UNREADABLE);
    expect(readdirSync(join(target, '見本工事_安全書類'))).toEqual([]);
    await plantRounds(stored);
  });

  test('a request without returned workbooks has nothing to mark', async () => {
    const db = await getDb();
    await db.execute('UPDATE submission_requests SET foreign_json = $1 WHERE id = $2', ['{"rounds":[]}', row.id]);
    await expect(buildReturnWorkbooks(project(), row.request_id)).rejects.toThrow(NO_RETURNED_WORKBOOKS);
    await plantRounds(stored);
  });
});

describe('a value review saved', () => {
  // The ledger and the notice of one returned workbook name different chief
  // engineers: two conflicts with verified sources, the ledger's B4 and the notice's B5.
  const book = () => join(h.host.appData, 'returned', 'forms.xlsx');
  const writeBook = (ledgerChief: string) => execFileSync('/usr/bin/python3', [CHIEF_ENGINEERS_SCRIPT, book(), p.firstName, ledgerChief]);
  const conflicts = (issues: readonly CheckIssue[]) => issues.filter((i) => i.item.includes('主任技術者が')) as unknown as ReviewableFinding[];
  const evidence = { reference: '主任技術者の資格証（写し）', period: '2026年12月時点', checkedBy: '元請 確認者', checkedAt: '' };
  const importBackups = async () => (await listBackups()).filter((b) => b.kind === 'before-import').length;
  // Read from the database file by another reader than ours.
  const storedRow = () =>
    JSON.parse(
      execFileSync(
        'sqlite3',
        ['-readonly', '-json', join(h.host.appData, 'calverond.db'), `SELECT foreign_json, last_check_json FROM submission_requests WHERE id = ${row.id}`],
        { encoding: 'utf8' },
      ),
    )[0] as { foreign_json: string; last_check_json: string };

  beforeAll(async () => {
    mkdirSync(join(h.host.appData, 'returned'), { recursive: true });
    writeBook(LEDGER_CHIEF);
    const db = await getDb();
    await db.execute('UPDATE submission_requests SET foreign_json = $1 WHERE id = $2', [
      JSON.stringify(chiefEngineerRounds(book(), p.firstA, p.firstName)),
      row.id,
    ]);
  });

  afterAll(async () => {
    await plantRounds(stored);
  });

  test('a confirmed value and a correction are stored after the import backup, and the re-check drops the one and turns the other', async () => {
    const first = conflicts((await recheckReturn(p.projectId, row)).check.issues);
    expect(first.map((i) => [i.kind, i.source?.address, i.source?.value, i.source?.verified])).toEqual([
      ['conflict', 'B5', NOTICE_CHIEF, true],
      ['conflict', 'B4', LEDGER_CHIEF, true],
    ]);
    const [notice, ledger] = first;

    // The clerk's texts come with stray spaces; the confirmed value still matches the written one.
    const backups = await importBackups();
    const confirmed = await runReviewAction(true, () =>
      saveValueReview(p.projectId, row.request_id, {
        ...evidence,
        expected: ` ${NOTICE_CHIEF} `,
        checkedBy: '元請 確認者 ',
        key: reviewKeyOf(notice),
        decision: 'confirmed',
      }),
    );
    expect(await importBackups()).toBe(backups + 1);
    expect(conflicts(confirmed.check.issues).map((i) => [i.kind, i.source?.address])).toEqual([['conflict', 'B4']]);
    expect(confirmed.check.notices).toContain(
      `${p.firstName}／再下請負通知書／B5：記載値を確認済み（主任技術者の資格証（写し）／対象期間・時点：2026年12月時点／元請 確認者 ${todayIso()}）`,
    );

    const corrected = await runReviewAction(true, () =>
      saveValueReview(p.projectId, row.request_id, { ...evidence, expected: NOTICE_CHIEF, key: reviewKeyOf(ledger), decision: 'correction' }),
    );
    expect(await importBackups()).toBe(backups + 2);
    expect(conflicts(corrected.check.issues).map((i) => [i.kind, i.source?.address, i.item])).toEqual([
      ['correction', 'B4', `主任技術者が再下請負通知書と一致しません。確認した正しい値：${NOTICE_CHIEF}`],
    ]);

    const saved = storedRow();
    expect((JSON.parse(saved.foreign_json) as { reviews: ValueReview[] }).reviews).toEqual([
      { ...evidence, expected: NOTICE_CHIEF, key: reviewKeyOf(notice), decision: 'confirmed', checkedAt: todayIso() },
      { ...evidence, expected: NOTICE_CHIEF, key: reviewKeyOf(ledger), decision: 'correction', checkedAt: todayIso() },
    ]);
    const check = JSON.parse(saved.last_check_json) as { issues: CheckIssue[] };
    expect(conflicts(check.issues).map((i) => i.kind)).toEqual(['correction']);
    // The run's shared analyses change nothing: a check of its own finds the same.
    expect((await recheckReturn(p.projectId, row)).check).toEqual(check);
  });

  test('a review refused by its rules stores nothing', async () => {
    const { check } = await recheckReturn(p.projectId, row);
    const [ledger] = conflicts(check.issues);
    const before = storedRow().foreign_json;
    await expect(
      runReviewAction(true, () =>
        saveValueReview(p.projectId, row.request_id, { ...evidence, expected: '', key: reviewKeyOf(ledger), decision: 'correction' }),
      ),
    ).rejects.toThrow(REVIEW_INCOMPLETE);
    expect(storedRow().foreign_json).toBe(before);
  });

  test('a workbook rewritten between two checks of one run is analysed again', async () => {
    const reads = keptWorkbookReads();
    expect(conflicts((await recheckReturn(p.projectId, row, reads)).check.issues).map((i) => i.kind)).toEqual(['correction']);
    writeBook('見本 四郎');
    const again = conflicts((await recheckReturn(p.projectId, row, reads)).check.issues);
    expect(again.map((i) => [i.kind, i.source?.address, i.source?.value])).toEqual([['conflict', 'B4', '見本 四郎']]);
  });
});
