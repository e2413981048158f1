// Test host only: lets journeys and benchmarks make documents in the real
// page (fonts fetched from the page's assets under its content-security
// policy) without going through screens. Nothing here is reachable from the
// application window.
import { describeError } from '../core/errors';
import { PDFDocument } from 'pdf-lib';
import { renderLedgerPdf, type LedgerCompany } from './ledger';
import { renderWorkerRosterPdf, type RosterRow } from './roster';
import { getDb } from '../data/connection';
import type { SqlHandle, SqlInput } from '../host/sql';
import type { ProjectRecord } from '../data/records';
import { BATCH_DOCUMENT_TYPES } from './batch';
import type { DiagramNode } from './diagram_layout';
import { documentGenerator } from './document_generators';
import { batchPageCount, beginSharedBatch, endSharedBatch, finishSharedBatch } from './pdf_base';
import { renderSystemDiagramPdf } from './system_diagram';
import { installSignTestHooks } from './sign_test_hooks';
import { FIXTURE_TODAY, largeSiteCompanies, largeSiteWorkers, seedSiteFixture } from './testing/site_fixture';
import { fullRequest } from '../exchange/testing/request_fixture';
import { renderRequestChecklistPdf, renderRequestLetterPdf, type ChecklistItem } from './request_letter';
import { renderSpecifiedSkilledEntryPdf, type EntryNoticeWorker } from './specified_skilled_entry';
import { renderWeeklySummaryPdf } from './weekly_summary';

interface OutputRun {
  ok: boolean;
  pages: number;
  bytes: number;
  error?: string;
}

export interface OutputTestHooks {
  /** A roster of one company with `workers` rows. */
  makeRoster(workers: number): Promise<OutputRun>;
  /** A ledger of `companies` companies. */
  makeLedger(companies: number): Promise<OutputRun>;
  /** Writes the large site variant (prime and three tiers) through the data layer; answers the project id. */
  seedLargeSite(workers: number, companies: number): Promise<number>;
  /** The five-document batch of a project joined in memory (no save dialog), with the pages of each document. */
  makeSiteBatch(projectId: number): Promise<OutputRun & { perDocument?: Record<string, number> }>;
  /**
   * Where the batch's time goes: the batch run once with every read recorded
   * (the statements and their values, and the time spent waiting for the
   * host), then again with each read answered from memory, which leaves the
   * PDF writes alone.
   */
  profileSiteBatch(projectId: number): Promise<SiteBatchProfile>;
  /** A system diagram of `companies` companies (a prime, 20 first tiers, the rest second tiers) on A3 with split. */
  makeDiagram(companies: number): Promise<OutputRun>;
  /**
   * The request letter of the test request with `docs` documents (the 24 keys repeated) and `custom` custom ones;
   * `docs` 0 gives the test request as it is. `withBytes` adds the file as base64.
   */
  makeRequestLetter(docs: number, custom: number, withBytes?: boolean): Promise<OutputRun & { base64?: string }>;
  /** The checklist of the test request with `items` items, in request or reminder mode. */
  makeRequestChecklist(items: number, mode: 'request' | 'reminder', withBytes?: boolean): Promise<OutputRun & { base64?: string }>;
  /** The weekly summary with the given numbers of red and yellow alerts and projects. */
  makeWeeklySummary(red: number, yellow: number, projects: number): Promise<OutputRun>;
  /** The specified-skilled entry notice with `workers` workers of two companies. */
  makeEntryNotice(workers: number): Promise<OutputRun>;
  /** Opens the fixed-items editor (the documents tab's button is not there yet). */
  openFixedItemsEditor(): Promise<void>;
}

function rosterRow(i: number): RosterRow {
  return {
    marker: i % 7 === 0 ? '職' : '',
    furigana: 'ヤマダ タロウ',
    name: `𠮷田 太郎${i}`,
    ccusId: '12345678901234',
    ccusLevel: String((i % 4) + 1),
    occupation: 'とび工',
    birthDate: '1980-05-05',
    age: 46,
    healthInsurance: '協会けんぽ',
    pension: '厚生年金',
    employmentInsurance: '有',
    kentaikyo: '有',
    chutaikyo: '無',
    qualifications: '玉掛け技能講習 <No.1234>, 足場の組立て等作業主任者技能講習, フルハーネス型墜落制止用器具特別教育',
    healthCheckDate: '2026-01-10',
    emergencyContact: '山田 花子',
    emergencyPhone: '090-1111-2222',
  };
}

function ledgerCompany(i: number): LedgerCompany {
  const text = (s: string) => `${s}${i}`;
  return {
    role: i === 0 ? '元請' : `${Math.min(3, 1 + (i % 3))}次`,
    parentCompany: i === 0 ? '' : '葛󠄀西建設株式会社',
    companyName: text('株式会社 協力会社'),
    representative: '代表取締役 山田 太郎',
    address: '東京都墨田区押上1-1-2',
    phone: '03-1234-5678',
    licenseNumber: '第012345号',
    licenseType: '東京都知事許可（般-5）',
    licenseTrades: 'とび・土工工事業',
    licenseRenewalDate: '2024-04-01',
    healthInsuranceStatus: '加入',
    pensionStatus: '加入',
    empInsuranceStatus: '加入',
    officeSymbol: '12-ｱｲｳ',
    laborInsuranceNumber: '13-1-01-123456-000',
    managerEngineer: '',
    managerEngineerQual: '',
    assistantEngineer: '',
    assistantEngineerQual: '',
    chiefEngineer: '主任 次郎',
    chiefEngineerQual: '1級とび技能士',
    specialistEngineer: '',
    specialistEngineerQual: '',
    specialistWork: '',
    siteAgentName: '現場 代理',
    siteAgentAuthority: '契約書のとおり',
    supervisorName: '',
    supervisorAuthority: '',
    engineerExclusive: '専任',
    contractAmount: 1000000 * (i + 1),
    contractDate: '2026-03-20',
    workPeriod: '2026-04-01 〜 2026-12-25',
    workContent: 'とび・土工工事',
    foreignWorkerStatus: '無',
    ccusJigyoushaId: '98765432109876',
  };
}

function diagramNode(i: number, depth: number): DiagramNode {
  return {
    companyName: `株式会社 協力会社${String(i).padStart(3, '0')}`,
    role: depth === 0 ? '元請' : `${depth}次`,
    engineer: '山田 太郎',
    engineerTitle: depth === 0 ? '監理技術者' : '主任技術者',
    depth,
    isPrime: depth === 0,
    representative: '代表取締役 山田 一郎',
    licenseType: '東京都知事許可（般-5）',
    licenseNumber: '第012345号',
    workContent: 'とび・土工工事',
    period: '2026-04-01 〜 2026-12-25',
    specificSpecialty: '非該当',
    specialistEngineer: '',
    specialistWork: '',
    assistantEngineer: '',
  };
}

/** Depth-first order: each first tier followed by its share of the second tiers. */
function wideTree(companies: number): DiagramNode[] {
  const firstTiers = Math.min(20, Math.max(0, companies - 1));
  const seconds = Math.max(0, companies - 1 - firstTiers);
  const nodes = [diagramNode(0, 0)];
  let n = 1;
  for (let t = 0; t < firstTiers; t++) {
    nodes.push(diagramNode(n++, 1));
    const share = Math.floor(seconds / firstTiers) + (t < seconds % firstTiers ? 1 : 0);
    for (let k = 0; k < share; k++) nodes.push(diagramNode(n++, 2));
  }
  return nodes;
}

async function siteBatch(projectId: number): Promise<OutputRun & { perDocument?: Record<string, number> }> {
  const perDocument: Record<string, number> = {};
  const run = await measured(async () => {
    const db = await getDb();
    const [project] = await db.select<ProjectRecord>('SELECT * FROM projects WHERE id = $1', [projectId]);
    if (!project) throw new Error(`工事がありません: ${projectId}`);
    const generate = documentGenerator(db, project, { today: FIXTURE_TODAY });
    const batch = await beginSharedBatch();
    try {
      for (const type of BATCH_DOCUMENT_TYPES) {
        const before = batchPageCount(batch);
        await generate(type, batch);
        perDocument[type] = batchPageCount(batch) - before;
      }
      return await finishSharedBatch(batch);
    } finally {
      endSharedBatch(batch);
    }
  });
  return { ...run, perDocument };
}

export interface SiteBatchProfile {
  ok: boolean;
  error?: string;
  reads: { query: string; values: SqlInput[] }[];
  /** The batch with its reads through the host. */
  batchMs: number;
  /** Time spent waiting for the host's answers to the reads (summed; reads that overlap count twice). */
  hostReadMs: number;
  /** The same batch with every read answered from memory, and the part of each document in it. */
  writesOnlyMs: number;
  writesPerDocumentMs: Record<string, number>;
}

const readKey = (query: string, values: readonly SqlInput[]) => JSON.stringify([query, values]);

/** The five documents of the site made into one file with the given database handle. */
async function batchWith(db: SqlHandle, project: ProjectRecord, perDocumentMs: Record<string, number> = {}): Promise<Uint8Array> {
  const generate = documentGenerator(db, project, { today: FIXTURE_TODAY });
  const batch = await beginSharedBatch();
  try {
    for (const type of BATCH_DOCUMENT_TYPES) {
      const start = performance.now();
      await generate(type, batch);
      perDocumentMs[type] = performance.now() - start;
    }
    const start = performance.now();
    const bytes = await finishSharedBatch(batch);
    perDocumentMs['(saving the file)'] = performance.now() - start;
    return bytes;
  } finally {
    endSharedBatch(batch);
  }
}

async function profileSiteBatch(projectId: number): Promise<SiteBatchProfile> {
  const reads: SiteBatchProfile['reads'] = [];
  const answers = new Map<string, unknown[]>();
  let hostReadMs = 0;
  try {
    const db = await getDb();
    const [project] = await db.select<ProjectRecord>('SELECT * FROM projects WHERE id = $1', [projectId]);
    if (!project) throw new Error(`工事がありません: ${projectId}`);
    const recording: SqlHandle = {
      execute: (query, values) => db.execute(query, values),
      async select<T>(query: string, values: readonly SqlInput[] = []): Promise<T[]> {
        const start = performance.now();
        const rows = await db.select<T>(query, values);
        hostReadMs += performance.now() - start;
        reads.push({ query, values: [...values] });
        answers.set(readKey(query, values), rows);
        return rows;
      },
    };
    const fromMemory: SqlHandle = {
      execute: () => Promise.reject(new Error('書き込みはありません')),
      async select<T>(query: string, values: readonly SqlInput[] = []): Promise<T[]> {
        const rows = answers.get(readKey(query, values));
        if (!rows) throw new Error(`記録にない読み出し: ${query}`);
        return structuredClone(rows) as T[];
      },
    };
    let start = performance.now();
    await batchWith(recording, project);
    const batchMs = performance.now() - start;
    const writesPerDocumentMs: Record<string, number> = {};
    start = performance.now();
    await batchWith(fromMemory, project, writesPerDocumentMs);
    const writesOnlyMs = performance.now() - start;
    return { ok: true, reads, batchMs, hostReadMs, writesOnlyMs, writesPerDocumentMs };
  } catch (e) {
    return { ok: false, error: describeError(e), reads, batchMs: 0, hostReadMs, writesOnlyMs: 0, writesPerDocumentMs: {} };
  }
}

function requestWithDocs(docs: number, custom: number) {
  const base = fullRequest();
  if (docs <= 0) return base;
  return fullRequest({
    docs: Array.from({ length: docs }, (_, i) => ({
      ...base.docs[i % base.docs.length],
      key: `${base.docs[i % base.docs.length].key}#${i}`,
      title: `書類${i + 1}`,
    })),
    custom_docs: Array.from({ length: custom }, (_, i) => ({
      id: i + 1,
      title: `元請様式${i + 1}`,
      what: '記入して提出',
      target: i % 2 ? 'worker' : 'company',
      template_name: `様式${i + 1}.xlsx`,
    })),
  });
}

function checklistItem(i: number): ChecklistItem {
  return {
    docKey: i % 5 === 0 ? 'social_insurance_proof' : 'worker_qual_copies',
    docTitle: `書類の種類${Math.floor(i / 12) + 1}`,
    target: `𠮷田 太郎${i}`,
    title: '玉掛け技能講習（資格証の写し）',
    status: i % 7 === 0 ? 'rejected' : 'pending',
    note: '',
    expiryDate: i % 3 === 0 ? '2027-03-31' : '',
    detail: i % 4 === 0 ? '工事に必要：移動式クレーンの玉掛け' : '',
  };
}

function entryWorker(i: number): EntryNoticeWorker {
  return {
    name: `グエン ヴァン ${i}`,
    birthDate: '1995-01-01',
    gender: '男',
    nationality: 'ベトナム',
    residenceStatus: '特定技能1号',
    residencePeriod: '2024年4月1日〜2027年3月31日',
    residenceExpiry: '',
    workCategory: '鉄筋施工',
    entryPeriod: '2026-04-10 〜 2026-09-30',
    ccusCheckedDate: '2026-04-01',
    planPeriod: '2024-04-01〜2027-03-31',
    planManager: '見本 五郎',
    companyName: i % 2 ? '株式会社 見本工業' : '手本建設株式会社',
  };
}

function alert(i: number, days: number) {
  return {
    relatedName: `株式会社 協力会社${i}`,
    targetName: `𠮷田 太郎${i}：玉掛け技能講習`,
    daysRemaining: days,
    expiryDate: '2026-06-30',
    actionRequired: '更新後の資格証の写しを受け取ってください',
  };
}

function base64(bytes: Uint8Array): string {
  let out = '';
  for (let i = 0; i < bytes.length; i += 0x8000) out += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(out);
}

async function measured(make: () => Promise<Uint8Array>, withBytes = false): Promise<OutputRun & { base64?: string }> {
  try {
    const bytes = await make();
    const doc = await PDFDocument.load(bytes, { updateMetadata: false });
    return { ok: true, pages: doc.getPageCount(), bytes: bytes.byteLength, ...(withBytes ? { base64: base64(bytes) } : {}) };
  } catch (e) {
    return { ok: false, pages: 0, bytes: 0, error: describeError(e) };
  }
}

/** Adds the output hooks to the page's test hooks; the editor is a screen, so its opener is handed in. */
export function installOutputTestHooks(hooks: { output?: OutputTestHooks }, openFixedItemsEditor: () => Promise<void>): void {
  hooks.output = {
    openFixedItemsEditor,
    seedLargeSite: async (workers, companies) => {
      const list = largeSiteCompanies(companies);
      const seeded = await seedSiteFixture({ suffix: `-large-${Date.now().toString(36)}`, companies: list, workers: largeSiteWorkers(workers, list) });
      return seeded.projectId;
    },
    makeSiteBatch: siteBatch,
    profileSiteBatch,
    makeRequestLetter: (docs, custom, withBytes) => measured(() => renderRequestLetterPdf(requestWithDocs(docs, custom)), withBytes),
    makeRequestChecklist: (items, mode, withBytes) =>
      measured(
        () =>
          renderRequestChecklistPdf({
            request: fullRequest(),
            mode,
            items: Array.from({ length: items }, (_, i) => checklistItem(i)),
            sheetDocs: ['施工体制台帳', '作業員名簿'],
            reminderNo: 2,
            issuedOn: FIXTURE_TODAY,
          }),
        withBytes,
      ),
    makeWeeklySummary: (red, yellow, projects) =>
      measured(() =>
        renderWeeklySummaryPdf(
          { totalCompanies: 500, totalWorkers: 10000, activeProjects: projects, redAlerts: red, yellowAlerts: yellow },
          Array.from({ length: red }, (_, i) => alert(i, (i % 30) - 10)),
          Array.from({ length: yellow }, (_, i) => alert(i, 30 + (i % 60))),
          Array.from({ length: projects }, (_, i) => ({
            projectName: `（仮称）協力ビル新築工事${i + 1}`,
            clientName: '発注者株式会社',
            startDate: '2026-04-01',
            endDate: '2027-03-31',
            status: 'active',
          })),
          { today: FIXTURE_TODAY },
        ),
      ),
    makeEntryNotice: (workers) =>
      measured(() =>
        renderSpecifiedSkilledEntryPdf(
          'テスト工事',
          '自社建設株式会社',
          '東京都',
          Array.from({ length: workers }, (_, i) => entryWorker(i + 1)),
          { primeName: '元請建設', today: FIXTURE_TODAY },
        ),
      ),
    makeDiagram: (companies) =>
      measured(() =>
        renderSystemDiagramPdf('テスト工事', wideTree(companies), {
          paper: 'A3',
          allowSplit: true,
          header: { period: '2026-04-01 〜 2027-03-31', clientName: '発注者株式会社' },
          today: FIXTURE_TODAY,
        }),
      ),
    makeRoster: (workers) =>
      measured(() =>
        renderWorkerRosterPdf('テスト工事', [{ companyName: '𠮷野建設株式会社', rows: Array.from({ length: workers }, (_, i) => rosterRow(i + 1)) }]),
      ),
    makeLedger: (companies) =>
      measured(() =>
        renderLedgerPdf(
          'テスト工事',
          '発注者',
          '東京都',
          '2026-04-01',
          '2027-03-31',
          1e9,
          Array.from({ length: companies }, (_, i) => ledgerCompany(i)),
          '',
          {
            clientAddress: '',
            contractOffice: { name: '', address: '' },
            subcontractOffice: { name: '', address: '' },
          },
        ),
      ),
  };
  installSignTestHooks(hooks.output);
}
