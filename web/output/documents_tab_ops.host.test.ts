// The documents tab's own reads and generation on the site fixture, on the
// real test host: every listed type made as a file of its own and read back
// by poppler and qpdf, readiness checked afresh, the notice's chosen pair,
// and the two checks on awkward data.
import { beforeAll, describe, expect, it } from 'vitest';
import { replaceTerms } from '../core/terminology';
import { getDb } from '../data/connection';
import type { ProjectRecord } from '../data/records';
import { row, seedCompany, seedWorker } from '../data/testing/seed';
import { useOwnHostForFile } from '../data/testing/hosts';
import { GENERATED_DOCUMENTS } from './documents_tab_model';
import { boardOperations, generateDocument, loadCcusReport, loadLegalGaps, loadNoticeChoices } from './documents_tab_ops';
import { defaultNoticePair } from './notice';
import { isDocNotReady, REQUIREMENT_MESSAGES } from './readiness';
import { useNodeFonts } from './testing/node_fonts';
import { pdfInfo, pdfText, qpdfCheck, writeTemp } from './testing/pdf_tools';
import { FIXTURE_TODAY, seedSiteFixture, type SeededSite } from './testing/site_fixture';

// The site fixture plants a worker without a company.
useOwnHostForFile();

let seeded: SeededSite;
let project: ProjectRecord;

beforeAll(async () => {
  useNodeFonts();
  seeded = await seedSiteFixture({ suffix: `-tab-${Date.now().toString(36)}` });
  project = await row<ProjectRecord>('projects', seeded.projectId);
});

describe('generateDocument', () => {
  it.each(GENERATED_DOCUMENTS.map((d) => [d.type, d.title]))('%s comes out as a sound PDF of its own', async (type, title) => {
    const bytes = await generateDocument(project, type, { today: FIXTURE_TODAY });
    const path = writeTemp(bytes, `tab-${type}.pdf`);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    expect(pdfInfo(path).pages).toBeGreaterThan(0);
    // Titles are drawn with spacing on some forms; compare without blanks.
    const text = pdfText(path).replace(/\s/g, '');
    expect(text).toContain(title.replace(/[／\s]/g, '').slice(0, 4));
  });

  it('an age report names, before it is drawn, the workers it leaves out for an unreadable birth date', async () => {
    const db = await getDb();
    const cid = await seedCompany({ company_name: '年齢確認建設' });
    const wid = await seedWorker(cid, { last_name: '生年', first_name: '不明', birth_date: '' });
    await db.execute('INSERT INTO project_workers (project_id, worker_id) VALUES ($1, $2)', [project.id, wid]);
    const told: string[] = [];
    try {
      for (const type of ['elderly_report', 'minor_report']) {
        told.length = 0;
        const bytes = await generateDocument(project, type, { today: FIXTURE_TODAY, warn: (m) => told.push(m) });
        expect(bytes.length).toBeGreaterThan(0);
        expect(told).toHaveLength(1);
        expect(told[0]).toMatch(/^生年月日を確認：\d+名（.*生年 不明.*）。空欄か日付として読めないため、報告書に入っていません。作業員の編集で直してください$/);
      }
      told.length = 0;
      await generateDocument(project, 'worker_roster', { today: FIXTURE_TODAY, warn: (m) => told.push(m) });
      expect(told.some((m) => m.startsWith('生年月日を確認'))).toBe(false);
    } finally {
      await db.execute('DELETE FROM project_workers WHERE worker_id = $1', [wid]);
    }
  });

  it('checks readiness afresh and refuses with the requirement text', async () => {
    const db = await getDb();
    const { lastInsertId: empty } = await db.execute("INSERT INTO projects (project_name) VALUES ('空の工事')");
    const bare = await row<ProjectRecord>('projects', empty);
    const err = await generateDocument(bare, 'worker_roster').catch((e: unknown) => e);
    expect(isDocNotReady(err)).toBe(true);
    // The clerk reads the requirement in the wording of the day.
    expect((err as Error).message).toContain(replaceTerms(REQUIREMENT_MESSAGES.workers));
  });

  it('prints the chosen notice pair, and refuses the same company twice', async () => {
    const choices = await loadNoticeChoices(project.id);
    const db = await getDb();
    const order = await db.select<{ company_id: number }>('SELECT company_id FROM project_companies WHERE project_id = $1 ORDER BY id', [project.id]);
    expect(choices.map((c) => c.id)).toEqual(order.map((o) => Number(o.company_id)));
    const pair = defaultNoticePair(choices)!;
    const other = choices.find((c) => c.id !== pair.notifierId && c.id !== pair.resubId && c.name.trim() !== '')!;
    const path = writeTemp(
      await generateDocument(project, 'subcontract_notice', { notifierId: pair.notifierId, resubId: other.id, today: FIXTURE_TODAY }),
      'pair.pdf',
    );
    expect(pdfText(path).replace(/\s/g, '')).toContain(other.name.replace(/\s/g, '').slice(0, 6));
    const same = await generateDocument(project, 'subcontract_notice', { notifierId: other.id, resubId: other.id }).catch((e: unknown) => e);
    expect(isDocNotReady(same)).toBe(true);
  });

  it('tells the no-chief warning of the boards once per set of operations', async () => {
    const db = await getDb();
    const { lastInsertId: pid } = await db.execute("INSERT INTO projects (project_name) VALUES ('看板だけの工事')");
    const cid = await seedCompany({ company_name: '元請だけ建設' });
    await db.execute("INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [pid, cid]);
    const told: string[] = [];
    const ops = boardOperations(
      await row<ProjectRecord>('projects', pid),
      () => {},
      (m) => told.push(m),
    );
    await ops.generate('work_chief_sign');
    await ops.generate('work_chief_sign');
    expect(told).toHaveLength(1);
  });
});

describe('the checks', () => {
  it('reads CCUS ids through the snapshot, full-width digits counted, nameless rows shown by a stand-in', async () => {
    const db = await getDb();
    const { lastInsertId: pid } = await db.execute("INSERT INTO projects (project_name, ccus_site_id) VALUES ('CCUSの工事', '１２３４５６７８９０１２３４')");
    const cid = await seedCompany({ company_name: '', ccus_jigyousha_id: '123' });
    await db.execute("INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [pid, cid]);
    const wid = await seedWorker(cid, { last_name: '山田', first_name: '太郎', ccus_id: '' });
    await db.execute('INSERT INTO project_workers (project_id, worker_id) VALUES ($1, $2)', [pid, wid]);
    const report = await loadCcusReport(await row<ProjectRecord>('projects', pid));
    expect(report.issues.map((i) => [i.kind, i.target, i.missing])).toEqual([
      ['company', '（会社名なし）', false],
      ['worker', '山田 太郎', true],
    ]);
    expect([report.companiesRegistered, report.companiesTotal, report.workersRegistered, report.workersTotal]).toEqual([1, 1, 0, 1]);
  });

  it('finds the statutory gaps of the fixture, and none of the project fields it fills', async () => {
    const result = await loadLegalGaps(project);
    expect(result.companiesTotal).toBeGreaterThan(1);
    expect(result.issues.some((g) => g.target === '工事' && g.item === '発注者')).toBe(false);
    const db = await getDb();
    const { lastInsertId: pid } = await db.execute("INSERT INTO projects (project_name) VALUES ('体制なし')");
    const bare = await loadLegalGaps(await row<ProjectRecord>('projects', pid));
    expect(bare.issues.map((g) => g.item)).toContain('会社の現場への登録（元請・下請）');
  });
});
