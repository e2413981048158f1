// Request kits on a real test host: the files read back by Python, openpyxl,
// poppler and qpdf; the stored requests; refusals that write nothing.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { queueDialogAnswers, startFreshHost, type FreshHost } from '../data/backup/testing/host';
import { getDb } from '../data/connection';
import { getProjectRequests } from '../data/db_requests';
import { buildCompanyRequest, loadCustomDocChoices, loadRequestProjectData, requesterFor, type RequestProjectData } from '../exchange/request_workflow';
import type { SubmissionRequest } from '../exchange/submission_request';
import { seedRequestProject, TEMPLATE_BYTES, type RequestProject } from '../exchange/testing/request_project';
import { useNodeFonts } from './testing/node_fonts';
import { RECEIPT_NOT_REQUESTABLE, savePostingNotice, saveRequestKits } from './request_kits';

const PYTHON = '/usr/bin/python3';
const TODAY = '2026-12-01';
let h: FreshHost;
let p: RequestProject;
let data: RequestProjectData;

beforeAll(async () => {
  useNodeFonts();
  h = await startFreshHost();
  p = await seedRequestProject();
  data = await loadRequestProjectData(p.projectId);
});

afterAll(async () => {
  await h?.stop();
});

async function requestFor(companyId: number, reqs: RequestProjectData = data, withTemplate = true): Promise<SubmissionRequest> {
  const company = reqs.determination.companies.find((c) => c.companyId === companyId)!;
  const custom = withTemplate ? (await loadCustomDocChoices()).filter((c) => c.id === p.customDocId) : [];
  return await buildCompanyRequest({ reqs, company, party: requesterFor(reqs), today: TODAY, dueDate: '2026-12-15', customDocs: custom, note: '期限厳守' });
}

function folder(name: string): string {
  const dir = join(h.host.home, name);
  mkdirSync(dir, { recursive: true });
  return dir;
}

function snapshot(dir: string): Record<string, string> {
  return Object.fromEntries(readdirSync(dir).map((n) => [n, readFileSync(join(dir, n)).toString('base64')]));
}

describe('request kits', () => {
  let out: string;
  let names: string[];

  beforeAll(async () => {
    out = folder('kits');
    await queueDialogAnswers(h.host, [out]);
    const progress: string[] = [];
    const result = await saveRequestKits(
      p.projectId,
      [
        { companyId: p.firstA, request: await requestFor(p.firstA) },
        { companyId: p.firstB, request: await requestFor(p.firstB) },
      ],
      { onProgress: (done, total, company) => progress.push(`${done}/${total} ${company}`) },
    );
    expect(result?.folder).toBe(out);
    expect(result?.files).toHaveLength(10);
    expect(progress).toEqual([`1/2 ${p.firstName}`, `2/2 ${p.firstName}`]);
    names = readdirSync(out).sort();
  });

  test('both companies of one name get a kit, the second stem with "_2"', () => {
    const stem = `提出依頼_${data.project.project_name}_${p.firstName}_${TODAY}`;
    const kit = (s: string) => [
      `${s}_依頼書.pdf`,
      `${s}_提出書類チェックリスト.pdf`,
      `${s}_入力用シート.xlsx`,
      `${s}_Calverond用.json`,
      `${s}_様式_アンケート様式.xlsx`,
    ];
    expect(names).toEqual([...kit(stem), ...kit(`${stem}_2`)].sort());
    expect(readFileSync(join(out, `${stem}_様式_アンケート様式.xlsx`))).toEqual(Buffer.from(TEMPLATE_BYTES));
  });

  test('the request file is indented UTF-8 JSON that Python reads; the row is stored "sent" with the compact JSON', async () => {
    const stem = `提出依頼_${data.project.project_name}_${p.firstName}_${TODAY}`;
    const path = join(out, `${stem}_Calverond用.json`);
    const read = JSON.parse(
      execFileSync(
        PYTHON,
        [
          '-c',
          'import json,sys\nb=open(sys.argv[1],"rb").read()\nassert b[:1]==b"{"\nd=json.loads(b.decode("utf-8"))\nprint(json.dumps({"id":d["request_id"],"target":d["target"]["company_name"],"custom":d["custom_docs"][0]["template_name"]}))',
          path,
        ],
        {
          encoding: 'utf8',
        },
      ),
    ) as { id: string; target: string; custom: string };
    expect(readFileSync(path, 'utf8').split('\n')[1]).toMatch(/^ {2}"kind"/);
    const rows = await getProjectRequests(p.projectId);
    const row = rows.find((r) => r.company_id === p.firstA)!;
    expect(row.request_id).toBe(read.id);
    expect(row.status).toBe('sent');
    expect(row.request_json.includes('\n')).toBe(false);
    expect(read.custom).toBe('アンケート様式.xlsx');
    expect(rows.find((r) => r.company_id === p.firstB)!.request_id).not.toBe(read.id);
  });

  test('the intake sheet carries the request id for openpyxl; the PDFs pass qpdf and read in poppler', () => {
    const stem = `提出依頼_${data.project.project_name}_${p.firstName}_${TODAY}`;
    const id = execFileSync(
      PYTHON,
      [
        '-c',
        'import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\nws=wb["_calverond"]\nprint(dict((r[0],r[1]) for r in ws.iter_rows(values_only=True))["request_id"])',
        join(out, `${stem}_入力用シート.xlsx`),
      ],
      { encoding: 'utf8' },
    ).trim();
    expect(id).toMatch(/^REQ-20261201-[0-9A-Z]{6}$/);
    for (const name of [`${stem}_依頼書.pdf`, `${stem}_提出書類チェックリスト.pdf`]) execFileSync('qpdf', ['--check', join(out, name)]);
    const letter = execFileSync('pdftotext', [join(out, `${stem}_依頼書.pdf`), '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
    expect(letter).toContain('安全書類の提出依頼書');
    expect(letter).toContain(`依頼番号${id}`);
    expect(letter).toContain(`${p.firstName}御中`);
    const checklist = execFileSync('pdftotext', [join(out, `${stem}_提出書類チェックリスト.pdf`), '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
    expect(checklist).toContain('提出書類チェックリスト');
    expect(checklist).toContain('山田太郎');
  });

  test('a same-day re-issue into the same folder keeps the first files byte for byte, the ids and the status', async () => {
    const before = snapshot(out);
    const rowsBefore = await getProjectRequests(p.projectId);
    const db = await getDb();
    await db.execute("UPDATE submission_requests SET status = 'incomplete' WHERE project_id = $1 AND company_id = $2", [p.projectId, p.firstA]);
    await queueDialogAnswers(h.host, [out]);
    const reqs = await loadRequestProjectData(p.projectId);
    const result = await saveRequestKits(p.projectId, [{ companyId: p.firstA, request: await requestFor(p.firstA, reqs) }]);
    const after = snapshot(out);
    for (const [n, content] of Object.entries(before)) expect(after[n]).toBe(content);
    expect(Object.keys(after)).toHaveLength(Object.keys(before).length + 5);
    expect(result!.files.every((f) => f.includes(`_${TODAY}_3_`))).toBe(true);
    const row = (await getProjectRequests(p.projectId)).find((r) => r.company_id === p.firstA)!;
    expect(row.request_id).toBe(rowsBefore.find((r) => r.company_id === p.firstA)!.request_id);
    expect(row.status).toBe('incomplete');
  });
});

describe('refusals', () => {
  test('a receipt company is refused before any dialog', async () => {
    const request = { ...(await requestFor(p.firstB)), target: { ...(await requestFor(p.firstB)).target } };
    await expect(saveRequestKits(p.projectId, [{ companyId: p.receipt, request }])).rejects.toThrow(RECEIPT_NOT_REQUESTABLE);
  });

  test('an empty list answers null; a cancelled folder dialog answers null', async () => {
    expect(await saveRequestKits(p.projectId, [])).toBeNull();
    await queueDialogAnswers(h.host, [null]);
    expect(await saveRequestKits(p.projectId, [{ companyId: p.child, request: await requestFor(p.child) }])).toBeNull();
  });

  test('a folder where only the spreadsheet path passes 218 characters writes nothing and stores nothing', async () => {
    const base = join(h.host.home, 'deep');
    const request = await requestFor(p.child, data, false);
    const stemLength = `提出依頼_${request.project.name}_${request.target.company_name}_${TODAY}`.length;
    // The intake sheet's path is the longest spreadsheet path: put it just over 218, the PDFs stay within 250.
    const room = 219 - (base.length + 1 + stemLength + '_入力用シート.xlsx'.length + 1);
    const deep = folder(join('deep', 'd'.repeat(room)));
    await queueDialogAnswers(h.host, [deep]);
    await expect(saveRequestKits(p.projectId, [{ companyId: p.child, request }])).rejects.toThrow(
      /^保存先のフォルダの場所が深すぎるため、依頼書一式を書き出すと Windows のパスの長さの上限を超えます（.*_入力用シート\.xlsx）。浅い場所（例: ~\/工事書類）を選んでください$/,
    );
    expect(readdirSync(deep)).toEqual([]);
    expect((await getProjectRequests(p.projectId)).some((r) => r.company_id === p.child)).toBe(false);
  });
});

test('the posting notice is written where the user saves it; cancelling answers null', async () => {
  const path = join(folder('notice'), 'notice.pdf');
  await queueDialogAnswers(h.host, [path, null]);
  const input = {
    projectName: data.project.project_name,
    primeName: '元請建設',
    primeLicenseNumber: '大臣（特-1）第1号',
    submitTo: '現場事務所',
    postedOn: TODAY,
  };
  expect(await savePostingNotice(input)).toBe(path);
  execFileSync('qpdf', ['--check', path]);
  expect(execFileSync('pdftotext', [path, '-'], { encoding: 'utf8' }).replace(/\s+/g, '')).toContain('施工体制台帳作成建設工事の通知');
  expect(await savePostingNotice(input)).toBeNull();
});
