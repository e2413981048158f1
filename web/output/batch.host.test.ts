// The five-document batch on the real test host: the save dialog answered
// through the host's test queue, files read back with poppler.
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { replaceTerms } from '../core/terminology';
import { getDb } from '../data/connection';
import { createCompany } from '../data/db_companies';
import { assignCompanyToProject, assignWorkerToProject } from '../data/db_projects';
import type { ProjectRecord } from '../data/records';
import { useOwnHostForFile } from '../data/testing/hosts';
import { count, row, seedProject, seedWorker, withTrigger } from '../data/testing/seed';
import { BATCH_BUSY_TEXT, beginSharedBatch, endSharedBatch, loadPdfBase, type SharedBatch } from './pdf_base';
import { batchDocuments, type BatchGenerator } from './batch';
import { loadLedgerCompanies } from './ledger';
import { loadNoticeCompanies } from './notice';
import { DocNotReadyError, REQUIREMENT_MESSAGES, assertReady } from './readiness';
import { loadRosterWorkers } from './roster';
import { noisePng } from './testing/noise_png';
import { useNodeFonts } from './testing/node_fonts';
import { pdfInfo, qpdfCheck } from './testing/pdf_tools';
import { FIXTURE_TODAY, seedSiteFixture } from './testing/site_fixture';

let serial = 0;

async function answerSave(answer: string | null): Promise<void> {
  const res = await fetch(`${host.base.replace(/\/ipc$/, '')}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers: [answer] }),
  });
  if (!res.ok) throw new Error(`dialog queue refused: ${res.status}`);
}

function target(): string {
  serial += 1;
  return join(host.home, `batch-${Date.now().toString(36)}-${serial}.pdf`);
}

/** Stand-in for the two documents built elsewhere: checks readiness, draws one page. */
async function oneCompanyForm(type: string, project: ProjectRecord, batch: SharedBatch): Promise<Uint8Array> {
  await assertReady(await getDb(), project.id, type);
  const { doc, font } = await loadPdfBase(batch);
  doc.addPage().drawText(type, { x: 40, y: 800, size: 9, font });
  return await doc.save();
}

function generatorFor(project: ProjectRecord, overrides: Partial<Record<string, BatchGenerator>> = {}): BatchGenerator {
  return async (type, batch) => {
    const db = await getDb();
    const own = overrides[type];
    if (own) return await own(type, batch);
    if (type === 'worker_roster') return await loadRosterWorkers(db, project, { today: FIXTURE_TODAY }, batch);
    if (type === 'subcontract_notice') return await loadNoticeCompanies(db, project, { today: FIXTURE_TODAY }, batch);
    if (type === 'construction_ledger') return await loadLedgerCompanies(db, project, { today: FIXTURE_TODAY }, batch);
    return await oneCompanyForm(type, project, batch);
  };
}

interface Run {
  toasts: [string, string | undefined][];
}

function toasts(): Run & { toast: (m: string, k?: string) => void } {
  const list: [string, string | undefined][] = [];
  return { toasts: list, toast: (m, k) => list.push([m, k]) };
}

async function documentRows(projectId: number): Promise<number> {
  return await count('SELECT id FROM documents WHERE project_id = $1', [projectId]);
}

let site: ProjectRecord;
let small: ProjectRecord;

// The site fixture plants a worker of a deleted company: it stays out of the shared database.
const host = useOwnHostForFile();

beforeAll(async () => {
  useNodeFonts();
  const seeded = await seedSiteFixture({ suffix: `-batch-${Date.now().toString(36)}` });
  site = await row<ProjectRecord>('projects', seeded.projectId);
  // One company and one worker: everything but the notice is ready.
  const smallId = await seedProject();
  const companyId = await createCompany({ company_name: '単独工業', representative: '代表' });
  await assignCompanyToProject(smallId, companyId, '元請');
  const workerId = await seedWorker(companyId);
  await assignWorkerToProject(smallId, workerId, '作業員', FIXTURE_TODAY);
  small = await row<ProjectRecord>('projects', smallId);
});

describe('batchDocuments', () => {
  it('joins all five documents in batch order and records one row each', async () => {
    const path = target();
    await answerSave(path);
    const run = toasts();
    const result = await batchDocuments({
      projectId: site.id,
      projectName: site.project_name,
      generate: generatorFor(site),
      toast: run.toast,
      today: FIXTURE_TODAY,
    });
    expect(result.kind).toBe('saved');
    expect(run.toasts).toEqual([[`まとめてPDFにするが完了しました（5書類を結合・出力履歴に記録）: ${path}`, 'success']]);
    // Roster 11 pages, notice 1, ledger 7, and one page of each stand-in.
    expect(pdfInfo(path).pages).toBe(21);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors found/);
    const db = await getDb();
    const rows = await db.select<{ document_type: string; pdf_path: string; status: string }>(
      'SELECT document_type, pdf_path, status FROM documents WHERE project_id = $1 ORDER BY id',
      [site.id],
    );
    expect(rows.map((r) => r.document_type)).toEqual([
      'worker_roster',
      'subcontract_notice',
      'construction_ledger',
      'safety_health_plan',
      'new_entrant_record',
    ]);
    expect(new Set(rows.map((r) => r.pdf_path))).toEqual(new Set([path]));
    expect(rows.every((r) => r.status === 'final')).toBe(true);
  });

  it('leaves the notice out when only it is not ready, and says why', async () => {
    const path = target();
    await answerSave(path);
    const run = toasts();
    const result = await batchDocuments({
      projectId: small.id,
      projectName: small.project_name,
      generate: generatorFor(small),
      toast: run.toast,
      today: FIXTURE_TODAY,
    });
    expect(result).toMatchObject({ kind: 'saved', included: ['worker_roster', 'construction_ledger', 'safety_health_plan', 'new_entrant_record'] });
    expect(run.toasts).toEqual([
      [`まとめてPDFにする: 4書類を結合しました。\n再下請負通知書 は出せる状態でないため含めていません:\n${REQUIREMENT_MESSAGES.companies2}`, 'warning'],
    ]);
    expect(pdfInfo(path).pages).toBe(4);
    expect(await documentRows(small.id)).toBe(4);
  });

  it('saves nothing and opens no dialog when no document is ready', async () => {
    const empty = await row<ProjectRecord>('projects', await seedProject());
    const notReady: BatchGenerator = async () => {
      throw new DocNotReadyError(REQUIREMENT_MESSAGES.own);
    };
    const run = toasts();
    const result = await batchDocuments({
      projectId: empty.id,
      projectName: empty.project_name,
      generate: generatorFor(empty, { safety_health_plan: notReady, new_entrant_record: notReady }),
      toast: run.toast,
    });
    expect(result.kind).toBe('nothing');
    expect(run.toasts).toHaveLength(1);
    const [message, kind] = run.toasts[0];
    expect(kind).toBe('warning');
    expect(
      message.startsWith(
        'まとめてPDFにする: 出力できる書類がありませんでした。\n作業員名簿・再下請負通知書・施工体制台帳・安全衛生計画書・新規入場者教育記録 は出せる状態でないため含めていません:\n',
      ),
    ).toBe(true);
    // The clerk reads the requirement in the wording of the day.
    expect(message).toContain(replaceTerms(REQUIREMENT_MESSAGES.workers));
    expect(await documentRows(empty.id)).toBe(0);
  });

  it('drops a failed document with its 2 MB photo from the file', async () => {
    const photo = noisePng(820, 820);
    expect(photo.byteLength).toBeGreaterThan(2_000_000);
    const failing: BatchGenerator = async (_type, batch) => {
      const { doc } = await loadPdfBase(batch);
      const image = await doc.embedPng(photo);
      doc.addPage().drawImage(image, { x: 0, y: 0, width: 500, height: 500 });
      throw new Error('写真の後で失敗しました');
    };
    const skipped: BatchGenerator = async () => {
      throw new Error('生成なし');
    };
    const withPhoto = target();
    await answerSave(withPhoto);
    const run = toasts();
    await batchDocuments({
      projectId: small.id,
      projectName: small.project_name,
      generate: generatorFor(small, { safety_health_plan: failing }),
      toast: run.toast,
      today: FIXTURE_TODAY,
    });
    expect(run.toasts[0][1]).toBe('warning');
    expect(run.toasts[0][0]).toContain('安全衛生計画書 は作成に失敗し含まれていません。');
    const without = target();
    await answerSave(without);
    await batchDocuments({
      projectId: small.id,
      projectName: small.project_name,
      generate: generatorFor(small, { safety_health_plan: skipped }),
      toast: () => {},
      today: FIXTURE_TODAY,
    });
    expect(pdfInfo(withPhoto).pages).toBe(3);
    expect(Math.abs(statSync(withPhoto).size - statSync(without).size)).toBeLessThan(64 * 1024);
  });

  it('keeps the file but records nothing when recording fails, and warns', async () => {
    const path = target();
    await answerSave(path);
    const run = toasts();
    const before = await documentRows(small.id);
    await withTrigger(
      'test_refuse_documents',
      "CREATE TRIGGER test_refuse_documents BEFORE INSERT ON documents WHEN NEW.document_type = 'construction_ledger' BEGIN SELECT RAISE(ABORT, '記録を止めました'); END",
      async () => {
        await batchDocuments({ projectId: small.id, projectName: small.project_name, generate: generatorFor(small), toast: run.toast, today: FIXTURE_TODAY });
      },
    );
    expect(existsSync(path)).toBe(true);
    expect(await documentRows(small.id)).toBe(before);
    expect(run.toasts).toHaveLength(1);
    expect(run.toasts[0][1]).toBe('warning');
    expect(run.toasts[0][0]).toMatch(
      new RegExp(
        `^まとめてPDFにする: 4書類を結合し保存しました（${path.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}）が、出力履歴に記録できませんでした: .*記録を止めました`,
      ),
    );
  });

  it('writes nothing when the dialog is cancelled', async () => {
    await answerSave(null);
    const run = toasts();
    const before = await documentRows(small.id);
    const result = await batchDocuments({
      projectId: small.id,
      projectName: small.project_name,
      generate: generatorFor(small),
      toast: run.toast,
      today: FIXTURE_TODAY,
    });
    expect(result.kind).toBe('cancelled');
    expect(run.toasts).toEqual([]);
    expect(await documentRows(small.id)).toBe(before);
  });

  it('refuses a second batch while one is open', async () => {
    const first = await beginSharedBatch();
    try {
      await expect(beginSharedBatch()).rejects.toThrow(BATCH_BUSY_TEXT);
      const run = toasts();
      const result = await batchDocuments({ projectId: small.id, projectName: small.project_name, generate: generatorFor(small), toast: run.toast });
      expect(result.kind).toBe('failed');
      expect(run.toasts[0]).toEqual([`まとめてPDFにできませんでした: ${BATCH_BUSY_TEXT}`, 'error']);
    } finally {
      endSharedBatch(first);
    }
    // Outside the batch a generator makes a complete file of its own.
    const bytes = await loadRosterWorkers(await getDb(), small, { today: FIXTURE_TODAY });
    expect(bytes.byteLength).toBeGreaterThan(1000);
  });
});
