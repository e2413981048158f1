// Bundles on a real test host, read back with poppler and qpdf.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PDFDocument } from 'pdf-lib';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { queueDialogAnswers, startFreshHost, type FreshHost } from '../data/backup/testing/host';
import { getDb } from '../data/connection';
import { getProjectRequests, saveRequest } from '../data/db_requests';
import { pickReceivedFiles } from '../data/project_folders';
import type { SubmissionRequestRecord } from '../data/records';
import { useNodeFonts } from '../output/testing/node_fonts';
import { buildCompanyRequest, loadRequestProjectData, requesterFor } from '../exchange/request_workflow';
import { bundleFileName, buildAllCompanyBundles, buildCompanyBundlePdf, buildLedgerBundlePdf, ledgerChainOrder } from './request_bundles';
import { placeReceivedFiles, setRequestItemStatus } from './request_item_states';
import { recheckReturn } from './request_returns';
import { seedRequestProject, type RequestProject } from '../exchange/testing/request_project';

let h: FreshHost;
let p: RequestProject;
let rowA: SubmissionRequestRecord;
const DATE = '2026-12-10';

/** Page images kept for a look after the run. */
function shots(): string {
  const dir = join(process.cwd(), 'build', 'test-output', 'bundles');
  mkdirSync(dir, { recursive: true });
  return dir;
}

function pdfText(path: string): string {
  return execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
}

function pages(path: string): number {
  return Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [path], { encoding: 'utf8' }))![1]);
}

function qpdfOk(path: string): void {
  execFileSync('qpdf', ['--check', path], { encoding: 'utf8' });
}

async function threePagePdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  for (let i = 0; i < 3; i++) doc.addPage([300, 400]);
  return await doc.save();
}

beforeAll(async () => {
  useNodeFonts();
  h = await startFreshHost();
  p = await seedRequestProject();
  const data = await loadRequestProjectData(p.projectId);
  for (const id of [p.firstA, p.firstB]) {
    const company = data.determination.companies.find((c) => c.companyId === id)!;
    const request = await buildCompanyRequest({ reqs: data, company, party: requesterFor(data), today: '2026-12-01', dueDate: '2026-12-15' });
    await saveRequest({
      requestId: request.request_id,
      projectId: p.projectId,
      companyId: id,
      dueDate: request.due_date,
      requestJson: JSON.stringify(request),
    });
  }
  rowA = (await getProjectRequests(p.projectId)).find((r) => r.company_id === p.firstA)!;
});

afterAll(async () => {
  await h?.stop();
});

test('bundle names: project cut to 40, company to 30, and four-byte names fitted to 255 bytes', () => {
  expect(bundleFileName('工'.repeat(50), '社'.repeat(40), `提出書類一式_${DATE}.pdf`)).toBe(`${'工'.repeat(40)}_${'社'.repeat(30)}_提出書類一式_${DATE}.pdf`);
  const long = bundleFileName('𠮷'.repeat(40), '𠮷'.repeat(30), `提出書類一式_${DATE}.pdf`);
  expect(Buffer.byteLength(long.replace('.pdf', '_2.pdf'))).toBeLessThanOrEqual(255);
  expect(long).not.toMatch(/[\ud800-\udbff](?![\udc00-\udfff])/u);
});

test('chain order: depth first from the prime, then companies not reached', () => {
  const order = ledgerChainOrder([
    { company_id: 5, parent_company_id: null, role: '1次' },
    { company_id: 1, parent_company_id: null, role: '元請' },
    { company_id: 2, parent_company_id: 1, role: '1次' },
    { company_id: 3, parent_company_id: 1, role: '1次' },
    { company_id: 4, parent_company_id: 2, role: '2次' },
    { company_id: 6, parent_company_id: 5, role: '2次' },
  ]);
  expect(order.map((c) => c.company_id)).toEqual([1, 2, 4, 3, 5, 6]);
});

describe('bundles', () => {
  let folder: string;

  beforeAll(async () => {
    const src = join(h.host.home, 'src');
    mkdirSync(src, { recursive: true });
    const pdf = join(src, 'contract.pdf');
    writeFileSync(pdf, await threePagePdf());
    const png = join(src, 'photo.png');
    execFileSync('convert', ['-size', '60x40', 'xc:#3366cc', png]);
    const locked = join(src, 'locked.pdf');
    execFileSync('qpdf', ['--encrypt', 'u', 'o', '256', '--', pdf, locked]);
    await queueDialogAnswers(h.host, [[pdf, png, locked]]);
    await pickReceivedFiles();
    const base = join(h.host.home, 'docs');
    mkdirSync(base, { recursive: true });
    await queueDialogAnswers(h.host, [base]);
    const { check } = await recheckReturn(p.projectId, rowA);
    const own = check.items.filter((i) => !i.key.startsWith('company:'));
    const db = await getDb();
    const project = (
      await db.select<{ id: number; project_name: string; doc_folder: string }>('SELECT id, project_name, doc_folder FROM projects WHERE id = $1', [
        p.projectId,
      ])
    )[0];
    const first = await placeReceivedFiles({ project, row: rowA, item: own[0], companyName: p.firstName, paths: [pdf, png] });
    folder = first!.folder;
    const withFolder = { ...project, doc_folder: folder };
    await placeReceivedFiles({ project: withFolder, row: rowA, item: own[1], companyName: p.firstName, paths: [locked] });
    await placeReceivedFiles({ project: withFolder, row: rowA, item: own[2], companyName: p.firstName, paths: [pdf] });
    await setRequestItemStatus(p.projectId, rowA, own[2], 'rejected', '古い版');
    await placeReceivedFiles({ project: withFolder, row: rowA, item: own[3], companyName: p.firstName, paths: [png] });
    await setRequestItemStatus(p.projectId, rowA, own[3], 'waived');
  });

  test('a company bundle: received files bound, rejected and waived ones not, the encrypted one listed; notes', async () => {
    const db = await getDb();
    const project = (
      await db.select<{ id: number; project_name: string; doc_folder: string }>('SELECT id, project_name, doc_folder FROM projects WHERE id = $1', [
        p.projectId,
      ])
    )[0];
    const out = join(h.host.home, 'out');
    mkdirSync(out, { recursive: true });
    await queueDialogAnswers(h.host, [join(out, 'company.pdf')]);
    const done = await buildCompanyBundlePdf(project, rowA, p.firstName, DATE);
    expect(done?.path).toBe(join(out, 'company.pdf'));
    qpdfOk(done!.path);
    // PDF of 3 pages and the PNG bound; the rejected PDF and the waived PNG left out.
    expect(done!.result.bound).toBe(2);
    expect(done!.result.unbound).toHaveLength(1);
    const text = pdfText(done!.path);
    expect(text).toContain('提出書類一式');
    expect(text).toContain(`${p.firstName}（依頼番号 ${rowA.request_id}）`);
    expect(text.replace(/\s+/g, '')).toContain('データで保管する場合は');
    expect(pages(done!.path)).toBeGreaterThanOrEqual(5);
    execFileSync('pdftoppm', ['-r', '60', '-png', '-f', '1', '-l', '4', done!.path, join(shots(), 'company-page')]);
  });

  test('all company bundles: two companies of one name, the second "_2"', async () => {
    const data = await loadRequestProjectData(p.projectId);
    const all = await buildAllCompanyBundles(data, DATE);
    expect(all?.count).toBe(2);
    expect(all!.folder).toBe(join(folder, '綴り'));
    const names = readdirSync(all!.folder).sort();
    const stem = `${data.project.project_name}_${p.firstName}_提出書類一式_${DATE}`;
    expect(names).toEqual([`${stem}.pdf`, `${stem}_2.pdf`].sort());
    for (const n of names) qpdfOk(join(all!.folder, n));
    expect(all!.open).toBeGreaterThan(0);
  });

  test('the ledger bundle: the body first, companies in chain order, pending re-subcontracting papers and the missing request', async () => {
    const data = await loadRequestProjectData(p.projectId);
    const path = join(h.host.home, 'out', 'ledger.pdf');
    await queueDialogAnswers(h.host, [path]);
    const done = await buildLedgerBundlePdf(data, DATE);
    expect(done?.path).toBe(path);
    expect(existsSync(path)).toBe(true);
    qpdfOk(path);
    // Table cells wrap: compare the text without blanks and line breaks.
    const text = pdfText(path).replace(/\s+/g, '');
    expect(text).toContain('施工体制台帳（本体）');
    // The status column's word lands inside a long title wherever the title wraps, which
    // moves with the length of the generated names: compare the titles without it.
    const titles = text.replace(/未提出|受領/g, '');
    expect(titles).toContain(`再下請負通知書（${p.firstName}から。まだ受け取っていません）`);
    expect(titles).toContain(`再下請契約書の写し（${p.firstName}から。まだ受け取っていません）`);
    expect(text).toContain('提出依頼を作っていません（下請契約書などの');
    const a = text.indexOf(`1次${p.firstName}（上位：`);
    const child = text.indexOf('2次孫請設備');
    expect(a).toBeGreaterThanOrEqual(0);
    expect(child).toBeGreaterThan(a);
    // The ledger inside is dated like the bundle, not with the day it happened to be made.
    expect(text).toContain(`作成日${DATE}`);
    expect(text).toContain(`作成日:${DATE}`);
    execFileSync('pdftoppm', ['-r', '60', '-png', '-f', '1', '-l', '3', path, join(shots(), 'ledger-page')]);
  });
});
