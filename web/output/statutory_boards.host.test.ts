// The three A3 boards from a real project on the test host, read back by poppler and qpdf.
import { beforeAll, describe, expect, it } from 'vitest';
import { getDb } from '../data/connection';
import { createQualification } from '../data/db_companies';
import { assignCompanyToProject, assignWorkerToProject, updateProjectCompany } from '../data/db_projects';
import type { ProjectRecord } from '../data/records';
import { row, seedCompany, seedProject, seedWorker, uniqueName } from '../data/testing/seed';
import { documentGenerator } from './document_generators';
import { formatJapaneseDate } from './sign_templates';
import { NO_PRIME_TEXT } from './readiness';
import {
  BOARD_MARGIN,
  CHIEF_COLUMNS,
  CHIEF_TABLE_WIDTH,
  NO_WORK_CHIEF_WARNING,
  loadWorkChiefSign,
  permitSignRows,
  primeCompanyRow,
  renderPermitSignPdf,
  type PermitSignInput,
} from './statutory_boards';
import { useOwnHostForFile } from '../data/testing/hosts';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfText, pdfWords, qpdfCheck, writeTemp, type Word } from './testing/pdf_tools';
import { FIXTURE_TODAY, seedSiteFixture } from './testing/site_fixture';

// Its own host: the site fixture plants a worker without a company, which
// the deletion tests of a shared database would find.
useOwnHostForFile();

let site: { projectId: number; project: ProjectRecord };

beforeAll(async () => {
  useNodeFonts();
  const seeded = await seedSiteFixture({ suffix: `-boards-${Date.now().toString(36)}`, machines: [] });
  site = { projectId: seeded.projectId, project: await row<ProjectRecord>('projects', seeded.projectId) };
});

async function generate(project: ProjectRecord, type: string): Promise<{ path: string; warnings: string[] }> {
  const warnings: string[] = [];
  const db = await getDb();
  const bytes = await documentGenerator(db, project, { today: FIXTURE_TODAY, warn: (w) => warnings.push(w) })(type, undefined as never);
  return { path: writeTemp(bytes, `${type}.pdf`), warnings };
}

function expectA3Landscape(path: string, pages = 1): void {
  const info = pdfInfo(path);
  expect(info.pages).toBe(pages);
  for (const [w, h] of info.sizes) {
    expect(w).toBeCloseTo(1190.55, 1);
    expect(h).toBeCloseTo(841.89, 1);
  }
  expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
  const fonts = pdfFonts(path);
  expect(fonts.length).toBeGreaterThan(0);
  expect(fonts.every((f) => f.emb === 'yes' && f.uni === 'yes')).toBe(true);
}

/** Words below the title and above the footer lie inside the label or the value column of the board. */
function expectInsideBoard(words: readonly Word[], labelWidth: number): void {
  const divider = BOARD_MARGIN + labelWidth;
  for (const w of words.filter((w) => w.yMin > 60 && w.yMax < 714)) {
    const inLabel = w.xMin >= BOARD_MARGIN && w.xMax <= divider;
    const inValue = w.xMin >= divider && w.xMax <= 1190.55 - BOARD_MARGIN;
    expect(inLabel || inValue, `${w.text} at ${w.xMin}–${w.xMax}`).toBe(true);
  }
}

describe('licence board', () => {
  it('prints the prime with its manager engineer, licence type and date, every word in its cell', async () => {
    const { path } = await generate(site.project, 'permit_sign');
    expectA3Landscape(path);
    const text = pdfText(path).replace(/\s+/g, '');
    expect(text).toContain('建設業の許可票'.split('').join(''));
    expect(text).toContain('監理技術者の氏名');
    expect(text).toContain('監理一郎');
    expect(text).toContain('1級建築施工管理技士');
    expect(text).toContain('東京都知事許可（般-5）建設業');
    // Dates as every other board prints them.
    expect(text).toContain('許可年月日2024年4月1日');
    expect(text).not.toContain('2024-04-01');
    expect(text).not.toContain('主任技術者の氏名');
    expectInsideBoard(pdfWords(path), 380);
  });

  it('a chief engineer without a manager: 主任技術者 and the chief qualification; no licence type leaves the row blank', async () => {
    const projectId = await seedProject();
    const prime = await seedCompany({ license_type: '' });
    await assignCompanyToProject(projectId, prime, '元請');
    await updateProjectCompany(projectId, prime, { chiefEngineer: '主任 花子', chiefEngineerQual: '2級土木施工管理技士' });
    const { path } = await generate(await row<ProjectRecord>('projects', projectId), 'permit_sign');
    const text = pdfText(path).replace(/\s+/g, '');
    expect(text).toContain('主任技術者の氏名主任花子');
    expect(text).toContain('2級土木施工管理技士');
    expect(text).not.toContain('建設業許可を受けた');
  });

  it('a label wider than its column at 22 pt brings every label down, to 12 pt at the least', async () => {
    const input: PermitSignInput = {
      companyName: '甲',
      representative: '',
      engineerTitle: '非常に長い技術者の肩書きが入った場合の表示確認用の文字列',
      engineerName: '',
      engineerExclusive: '',
      engineerQual: '',
      certificateNumber: '',
      licenseType: '',
      licenseTrades: '',
      licenseNumber: '',
      licenseDate: '',
      projectName: 'x',
    };
    const path = writeTemp(await renderPermitSignPdf(input), 'permit-long-label.pdf');
    const words = pdfWords(path);
    const label = words.find((w) => w.text.startsWith('商号'));
    expect(label).toBeDefined();
    // poppler's word boxes are about 1.45 × the size high in Noto Sans JP: 12 pt gives 17.4, 22 pt would give 31.9.
    expect(label!.yMax - label!.yMin).toBeLessThan(12.5 * 1.45);
    expect(label!.yMax - label!.yMin).toBeGreaterThan(11.5 * 1.45);
    expect(permitSignRows(input)[2].label).toContain('の氏名');
    expectInsideBoard(words, 380);
  });
});

describe('insurance-relations board', () => {
  it('employer address and name on two lines, period and client from the project', async () => {
    const { path } = await generate(site.project, 'rousai_sign');
    expectA3Landscape(path);
    const text = pdfText(path);
    expect(text).toContain('2026年4月1日 〜 2027年3月31日');
    expect(text.replace(/\s+/g, '')).toContain('13-1-01-123456-000');
    expect(text).toContain('𡈽屋不動産株式会社');
    const words = pdfWords(path);
    const address = words.find((w) => w.text.startsWith('東京都墨田区'));
    const name = words.find((w) => w.text.startsWith('葛󠄀西建設株式会社') || w.text.startsWith('葛西建設株式会社'));
    expect(address && name).toBeTruthy();
    expect(address!.yMin).toBeGreaterThan(name!.yMin + 20);
    expect(Math.abs(address!.xMin - name!.xMin)).toBeLessThan(0.6);
    expectInsideBoard(words, 300);
  });
});

describe('primeCompanyRow', () => {
  type Setup = { role: string; parent: boolean }[];
  it.each<[string, Setup, number | 'none']>([
    [
      'the 元請 row even when listed later',
      [
        { role: '1次', parent: false },
        { role: '元請', parent: false },
      ],
      1,
    ],
    [
      'no 元請: the first company without a parent',
      [
        { role: '1次', parent: true },
        { role: '', parent: false },
      ],
      1,
    ],
    ['only a first tier without a parent: refused', [{ role: '1次', parent: false }], 'none'],
    ['a "sub" company is never the prime', [{ role: 'sub', parent: false }], 'none'],
    ['no companies', [], 'none'],
  ])('%s', async (_, setup, expected) => {
    const projectId = await seedProject();
    const ids: number[] = [];
    const parentId = await seedCompany();
    for (const s of setup) {
      const id = await seedCompany();
      ids.push(id);
      await assignCompanyToProject(projectId, id, s.role, s.parent ? parentId : null);
    }
    const db = await getDb();
    if (expected === 'none') {
      await expect(primeCompanyRow(db, projectId)).rejects.toThrow(NO_PRIME_TEXT);
    } else {
      const prime = await primeCompanyRow(db, projectId);
      const company = await row<{ company_name: string }>('companies', ids[expected]);
      expect(prime.company_name).toBe(company.company_name);
    }
  });
});

describe('work-chief posting', () => {
  it('twelve chiefs: two pages, four rows on the second, 1/2 and 2/2 after the date, words inside the columns', async () => {
    const projectId = await seedProject({ project_name: uniqueName('主任掲示') });
    const prime = await seedCompany({ company_name: uniqueName('元請建設') });
    await assignCompanyToProject(projectId, prime, '元請');
    for (let i = 1; i <= 12; i++) {
      const w = await seedWorker(prime, { last_name: '主任', first_name: `${i}号` });
      await createQualification({ worker_id: w, qualification_name: '地山の掘削及び土止め支保工作業主任者技能講習' });
      await assignWorkerToProject(projectId, w, '作業主任者');
    }
    const other = await seedWorker(prime, { last_name: '作業', first_name: '員' });
    await assignWorkerToProject(projectId, other, '作業員');
    const { path, warnings } = await generate(await row<ProjectRecord>('projects', projectId), 'work_chief_sign');
    expect(warnings).toEqual([]);
    expectA3Landscape(path, 2);
    const text = pdfText(path);
    const posted = formatJapaneseDate(FIXTURE_TODAY);
    expect(posted).toBe('2026年6月1日');
    expect(text).toMatch(new RegExp(`掲示日: ${posted}\\s*（1/2）`));
    expect(text).toMatch(new RegExp(`掲示日: ${posted}\\s*（2/2）`));
    expect(text).not.toContain('作業員');
    const words = pdfWords(path);
    const names = (page: number) => words.filter((w) => w.page === page && w.text === '主任').length;
    expect(names(1)).toBe(8);
    expect(names(2)).toBe(4);
    // Only the planned-works filter is absent, so the qualification names both works it covers.
    expect(text.replace(/\s+/g, '')).toContain('地山の掘削（掘削面の高さ2m以上）／');
    const edges = [BOARD_MARGIN];
    for (const c of CHIEF_COLUMNS) edges.push(edges[edges.length - 1] + c.share * CHIEF_TABLE_WIDTH);
    for (const w of words.filter((w) => w.yMax <= 693.89 && w.yMin >= 118)) {
      const i = edges.findIndex((e, k) => k < CHIEF_COLUMNS.length && w.xMin >= e - 0.6 && w.xMin < edges[k + 1]);
      expect(i, w.text).toBeGreaterThanOrEqual(0);
      expect(w.xMax, w.text).toBeLessThanOrEqual(edges[i + 1] + 0.6);
    }
  });

  it('no work chief: one page of blank rows, the warning told to the caller, the prime text when no prime company', async () => {
    const projectId = await seedProject({ prime_contractor: '手書き元請株式会社' });
    const sub = await seedCompany();
    await assignCompanyToProject(projectId, sub, '1次');
    const db = await getDb();
    const result = await loadWorkChiefSign(db, await row<ProjectRecord>('projects', projectId), FIXTURE_TODAY);
    expect(result.warning).toBe(NO_WORK_CHIEF_WARNING);
    const path = writeTemp(result.bytes, 'chief-empty.pdf');
    expectA3Landscape(path, 1);
    expect(pdfText(path)).toContain('元請: 手書き元請株式会社');
  });

  it('planned works of the submissions narrow the works; an unreadable answer is skipped', async () => {
    const projectId = await seedProject();
    const prime = await seedCompany();
    await assignCompanyToProject(projectId, prime, '元請');
    const w = await seedWorker(prime, { last_name: '掘削', first_name: '主任' });
    await createQualification({ worker_id: w, qualification_name: '地山の掘削及び土止め支保工作業主任者技能講習' });
    await assignWorkerToProject(projectId, w, '職長・作業主任者');
    const db = await getDb();
    const other = await seedCompany();
    await db.execute("INSERT INTO submission_requests (request_id, project_id, company_id, request_json, answers_json) VALUES ($1, $2, $3, '{}', $4)", [
      uniqueName('r'),
      projectId,
      prime,
      JSON.stringify({ planned_works: 'excavation' }),
    ]);
    await db.execute("INSERT INTO submission_requests (request_id, project_id, company_id, request_json, answers_json) VALUES ($1, $2, $3, '{}', 'not json')", [
      uniqueName('r'),
      projectId,
      other,
    ]);
    const result = await loadWorkChiefSign(db, await row<ProjectRecord>('projects', projectId), FIXTURE_TODAY);
    expect(result.warning).toBeUndefined();
    const text = pdfText(writeTemp(result.bytes, 'chief-planned.pdf')).replace(/\s+/g, '');
    expect(text).toContain('地山の掘削（掘削面の高さ2m以上）');
    expect(text).not.toContain('土止め支保工の切りばり');
  });
});
