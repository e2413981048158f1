// The roster, the re-subcontracting notice and the ledger made from the site
// fixture on the real test host, read back with poppler and qpdf.
import { beforeAll, describe, expect, it } from 'vitest';
import { getDb } from '../data/connection';
import { updateCompany } from '../data/db_companies';
import { useOwnHostForFile } from '../data/testing/hosts';
import { row, seedProject } from '../data/testing/seed';
import { assignCompanyToProject } from '../data/db_projects';
import type { ProjectRecord } from '../data/records';
import { setFormOption } from './form_options';
import { loadLedgerCompanies } from './ledger';
import { SAME_NOTICE_COMPANY_TEXT, loadNoticeCompanies } from './notice';
import { REQUIREMENT_MESSAGES, readinessCounts, readinessWarnings, unmetRequirements } from './readiness';
import { ROSTER_COLUMNS, loadRosterWorkers } from './roster';
import { FIXTURE_COMPANIES, FIXTURE_TODAY, seedSiteFixture, type SeededSite } from './testing/site_fixture';
import { expectNoOverlappingWords } from './testing/layout_checks';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp, type Word } from './testing/pdf_tools';

let site: SeededSite;
let projectRow: ProjectRecord;
const project = () => projectRow;
const SUFFIX = `-${Date.now().toString(36)}`;

// The site fixture plants a worker of a deleted company: it stays out of the shared database.
useOwnHostForFile();

beforeAll(async () => {
  useNodeFonts();
  site = await seedSiteFixture({ suffix: SUFFIX });
  projectRow = await row<ProjectRecord>('projects', site.projectId);
  // Renamed after assignment: the documents keep the name as assigned.
  const db = await getDb();
  const b = FIXTURE_COMPANIES.find((c) => c.key === 'B')!;
  await updateCompany(site.companyIds.B, { ...b.values, company_name: `改名後の会社${SUFFIX}` });
  await db.execute('SELECT 1');
});

function checkFile(path: string): void {
  expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors found/);
  const fonts = pdfFonts(path);
  expect(fonts.length).toBeGreaterThan(0);
  for (const f of fonts) {
    expect(f).toMatchObject({ type: 'CID TrueType', encoding: 'Identity-H', emb: 'yes', sub: 'no', uni: 'yes' });
  }
}

function onPage(words: readonly Word[], page: number): Word[] {
  return words.filter((w) => w.page === page);
}

/** No two words of one line overlap, and every word lies inside the page's margins. */
function checkNoOverlap(words: readonly Word[], right: number): void {
  for (const w of words) {
    expect(w.xMin, w.text).toBeGreaterThanOrEqual(39.5);
    expect(w.xMax, w.text).toBeLessThanOrEqual(right + 0.5);
  }
  const lines = new Map<string, Word[]>();
  for (const w of words) {
    const key = `${w.page}:${Math.round(w.yMin)}`;
    lines.set(key, [...(lines.get(key) ?? []), w]);
  }
  for (const line of lines.values()) {
    line.sort((a, b) => a.xMin - b.xMin);
    for (let i = 1; i < line.length; i++) expect(line[i].xMin + 0.5, `${line[i - 1].text} / ${line[i].text}`).toBeGreaterThanOrEqual(line[i - 1].xMax);
  }
}

describe('worker roster from the fixture', () => {
  let path: string;
  let words: Word[];
  let fullText: string;
  beforeAll(async () => {
    const db = await getDb();
    const bytes = await loadRosterWorkers(db, project(), { today: FIXTURE_TODAY });
    path = writeTemp(bytes, 'roster.pdf');
    words = pdfWords(path);
    fullText = pdfText(path);
    renderPages(path, 'roster');
  });

  it('has a landscape A4 page per twelve workers of each company: 3 for the 25, one for each other group', () => {
    const info = pdfInfo(path);
    // P, A (3), B, C, D, E, F, then the worker without a company and the one of an unassigned company.
    expect(info.pages).toBe(11);
    for (const [w, h] of info.sizes) expect([Math.round(w), Math.round(h)]).toEqual([842, 595]);
    checkFile(path);
  });

  it('orders the groups by assignment, with the snapshot names, unassigned ones last', () => {
    const text = fullText;
    const pages = text.split('\f');
    const office = (p: string) => /事業所名:\s*(.*)/.exec(p)?.[1].trim() ?? '';
    expect(office(pages[0])).toContain('葛󠄀西建設株式会社');
    expect(office(pages[1])).toContain('株式会社𠮷野𩸽川𡈽木');
    expect(office(pages[4])).toContain(`𩸽設備工業株式会社${SUFFIX}`);
    expect(text).not.toContain('改名後の会社');
    expect(office(pages[9])).toBe('（所属会社なし）');
    expect(office(pages[10])).toContain('未アサイン塗装店');
  });

  it('numbers the 25 across their pages and prints "n / 3 ページ" only there', () => {
    const text = fullText;
    const pages = text.split('\f');
    for (let p = 1; p <= 3; p++) expect(pages[p].replace(/\s+/g, ' ')).toContain(`${p} / 3 ページ`);
    expect(pages[0]).not.toContain('ページ');
    const numbers = [1, 2, 3].flatMap((p) =>
      onPage(words, p + 1)
        .filter((w) => w.xMin >= 40 && w.xMax <= 60 && /^\d+$/.test(w.text) && w.yMax < 500)
        .map((w) => Number(w.text)),
    );
    expect(numbers).toEqual(Array.from({ length: 25 }, (_, i) => i + 1));
  });

  it('gives the five-mark worker 退現女未習 in order and extracts 𠮷 names intact', () => {
    const markCol = { x: 40 + 20, w: 22 };
    const name = words.find((w) => w.text === '阿部' && w.page >= 2 && w.page <= 4)!;
    expect(name).toBeDefined();
    const marks = words
      .filter((w) => w.page === name.page && w.xMin >= markCol.x && w.xMax <= markCol.x + markCol.w + 0.5)
      .filter((w) => w.yMax <= name.yMax + 1 && w.yMin >= name.yMax - 34)
      .sort((a, b) => b.yMax - a.yMax || a.xMin - b.xMin)
      .map((w) => w.text)
      .join('');
    expect(marks).toBe('退現女未習');
    const text = fullText;
    expect(text).toContain('𠮷野𩸽川𡈽');
    expect(text).toContain('1特');
  });

  it('keeps every word of the table inside its column and row', () => {
    const left = 40;
    const edges: [number, number][] = [];
    let x = left;
    for (const c of ROSTER_COLUMNS) {
      edges.push([x, x + c.width]);
      x += c.width;
    }
    const tableTop = 595.28 - 40 - 40 - 20;
    for (const w of words.filter((w) => w.yMax <= tableTop && w.yMin >= 67)) {
      const inside = edges.some(([a, b]) => w.xMin >= a - 0.5 && w.xMax <= b + 0.5);
      expect(inside, `${w.page}: ${w.text} ${w.xMin}-${w.xMax}`).toBe(true);
    }
    // Rows grow with what they hold (thirty qualifications take several rows' room), so a
    // row's bottom is not a fixed step: a value spilling out would print across the next row's.
    expectNoOverlappingWords(words);
    checkNoOverlap(words, 841.89 - 40);
  });
});

describe('re-subcontracting notice from the fixture', () => {
  it('prints the pair below a sub-contractor, with the foreign-worker line on and off', async () => {
    const db = await getDb();
    setFormOption('subNoticeIncludeForeign', true);
    const on = writeTemp(await loadNoticeCompanies(db, project(), { today: FIXTURE_TODAY }), 'notice-on.pdf');
    setFormOption('subNoticeIncludeForeign', false);
    const off = writeTemp(await loadNoticeCompanies(db, project(), { today: FIXTURE_TODAY }), 'notice-off.pdf');
    setFormOption('subNoticeIncludeForeign', true);
    renderPages(on, 'notice-foreign-on');
    renderPages(off, 'notice-foreign-off');
    for (const path of [on, off]) {
      const info = pdfInfo(path);
      expect(info.pages).toBe(1);
      expect(info.sizes[0].map(Math.round)).toEqual([595, 842]);
      checkFile(path);
      checkNoOverlap(pdfWords(path), 555.28);
    }
    const textOn = pdfText(on);
    // A (tier 1, own company) hands work to C below it; the parent of A is the prime, so the pair is A → C... unless a deeper pair exists.
    expect(textOn).toContain('外国人技能実習生/1号特定技能の従事');
    expect(pdfText(off)).not.toContain('外国人技能実習生/1号特定技能の従事');
    expect(textOn).toContain('葛󠄀西建設株式会社');
    expect(textOn).toContain('殿');
  });
});

describe('construction-system ledger from the fixture', () => {
  it('has one portrait page per assigned company with parent names and the prime period', async () => {
    const db = await getDb();
    const path = writeTemp(await loadLedgerCompanies(db, project(), { today: FIXTURE_TODAY }), 'ledger.pdf');
    renderPages(path, 'ledger');
    const info = pdfInfo(path);
    expect(info.pages).toBe(7);
    checkFile(path);
    checkNoOverlap(pdfWords(path), 555.28);
    const pages = pdfText(path).split('\f');
    expect(pages[0]).toContain('(1/7)');
    expect(pages[0]).toContain('2026-04-01 〜 2027-03-31');
    expect(pages[0]).toMatch(/上位\(注文者\):\s*-/);
    expect(pages[1]).toContain('葛󠄀西建設株式会社');
    expect(pages[2]).toContain('𩸽設備工業株式会社');
    expect(pages[2]).not.toContain('改名後');
    expect(pages[4]).toMatch(/上位\(注文者\):\s*𩸽設備工業株式会社/);
    // D's amount was not a number: it prints as a dash.
    expect(pages[4]).toMatch(/請負金額:\s*—/);
  });
});

describe('not-ready texts of the notice', () => {
  it('refuses the same company as notifier and re-subcontractor, and a project with one company', async () => {
    const db = await getDb();
    await expect(loadNoticeCompanies(db, project(), { notifierId: site.companyIds.C, resubId: site.companyIds.C })).rejects.toThrow(SAME_NOTICE_COMPANY_TEXT);
    // Only the notifier chosen: the re-subcontractor is the second row (A), the same company.
    await expect(loadNoticeCompanies(db, project(), { notifierId: site.companyIds.A })).rejects.toMatchObject({
      name: 'DocNotReadyError',
      message: SAME_NOTICE_COMPANY_TEXT,
    });
    const lone = await row<ProjectRecord>('projects', await seedProject());
    await assignCompanyToProject(lone.id, site.companyIds.P, '元請');
    await expect(loadNoticeCompanies(db, lone)).rejects.toMatchObject({ name: 'DocNotReadyError', message: REQUIREMENT_MESSAGES.companies2 });
    const counts = await readinessCounts(db, lone.id, FIXTURE_TODAY);
    expect(unmetRequirements('subcontract_notice', counts)).toEqual(['companies2']);
    expect(unmetRequirements('worker_roster', counts)).toEqual(['workers']);
    expect(unmetRequirements('construction_ledger', counts)).toEqual([]);
  });
});

describe('readiness counts', () => {
  it('counts workers, companies, retired and outside workers of the fixture', async () => {
    const db = await getDb();
    const r = await readinessCounts(db, site.projectId, FIXTURE_TODAY);
    expect(r).toMatchObject({ workers: 40, companies: 7, hasOwnCompany: true, retiredWorkers: 1, outsideWorkers: 2, outsideRecords: 0 });
    expect(readinessWarnings(r, 'worker_roster')).toEqual([
      '退職日が入った作業員 1名が現場への登録に残っています。書類にはそのまま載ります（作業員名簿には「退」の印が付きます）。この現場に入らない人は、［体制］で外してください。',
      'この工事に入っていない会社の作業員 2名が現場への登録に残っています。作業員名簿には、その会社のページで載ります。［体制］で、その会社を工事に入れるか、作業員を外してください。',
    ]);
    expect(readinessWarnings(r, 'construction_ledger')).toEqual([]);
  });
});
