// Test host only: lets journeys and benchmarks make documents in the real
// page (fonts fetched from the page's assets under its content-security
// policy) without going through screens. Nothing here is reachable from the
// application window.
import { describeError } from '../core/errors';
import { PDFDocument } from 'pdf-lib';
import { renderLedgerPdf, type LedgerCompany } from './ledger';
import { renderWorkerRosterPdf, type RosterRow } from './roster';
import { getDb } from '../data/connection';
import type { ProjectRecord } from '../data/records';
import { BATCH_DOCUMENT_TYPES } from './batch';
import type { DiagramNode } from './diagram_layout';
import { documentGenerator } from './document_generators';
import { batchPageCount, beginSharedBatch, endSharedBatch, finishSharedBatch } from './pdf_base';
import { renderSystemDiagramPdf } from './system_diagram';
import { installSignTestHooks } from './sign_test_hooks';
import { FIXTURE_TODAY, largeSiteCompanies, largeSiteWorkers, seedSiteFixture } from './testing/site_fixture';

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
  /** A system diagram of `companies` companies (a prime, 20 first tiers, the rest second tiers) on A3 with split. */
  makeDiagram(companies: number): Promise<OutputRun>;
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

async function measured(make: () => Promise<Uint8Array>): Promise<OutputRun> {
  try {
    const bytes = await make();
    const doc = await PDFDocument.load(bytes, { updateMetadata: false });
    return { ok: true, pages: doc.getPageCount(), bytes: bytes.byteLength };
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
