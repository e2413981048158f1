import { beforeAll, describe, expect, it } from 'vitest';
import { buildCompanyTree, layoutCompanyTree, planDiagramFor, type DiagramNode } from './diagram_layout';
import { NO_COMPANIES_TEXT, renderSystemDiagramPdf } from './system_diagram';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';

beforeAll(() => useNodeFonts());

function node(companyName: string, depth: number): DiagramNode {
  return {
    companyName,
    role: depth === 0 ? '元請' : `${depth}次`,
    engineer: '山田',
    engineerTitle: depth === 0 ? '監理技術者' : '主任技術者',
    depth,
    isPrime: depth === 0,
    representative: '代表 太郎',
    licenseType: '一般',
    licenseNumber: '第123号',
    workContent: '内装',
    period: '2026-04-01 〜 2026-09-30',
    specificSpecialty: '非該当',
    specialistEngineer: '',
    specialistWork: '',
    assistantEngineer: '',
  };
}

const FIXTURE_TREE = [node('元請建設', 0), node('一次工業', 1), node('二次設備', 2), node('三次電工', 3), node('一次塗装', 1), node('一次内装', 1)];

/** Prime, three first tiers, nine second tiers and seventeen third tiers: 30 companies, most of them leaves. */
function thirtyCompanies(): DiagramNode[] {
  const out = [node('会社00', 0)];
  let third = 0;
  for (let i = 0; i < 3; i++) {
    out.push(node(`会社1${i}`, 1));
    for (let j = 0; j < 3; j++) {
      out.push(node(`会社2${i}${j}`, 2));
      const kids = i * 3 + j < 8 ? 2 : 1;
      for (let k = 0; k < kids; k++) out.push(node(`会社3${String(third++).padStart(2, '0')}`, 3));
    }
  }
  return out;
}

const header = { period: '2026-04-01 〜 2027-03-31', clientName: '発注 株式会社' };

async function render(nodes: DiagramNode[], paper: 'auto' | 'A4' | 'A3', allowSplit: boolean, name: string) {
  const path = writeTemp(await renderSystemDiagramPdf('工事', nodes, { paper, allowSplit, header, today: '2026-06-01' }), `${name}.pdf`);
  expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
  for (const f of pdfFonts(path)) expect([f.emb, f.sub, f.uni]).toEqual(['yes', 'no', 'yes']);
  renderPages(path, `diagram-${name}`);
  return path;
}

/** Every company name appears whole between the white bands of at least one page. */
function expectNamesWhole(path: string, nodes: DiagramNode[]): void {
  const words = pdfWords(path);
  for (const n of nodes) {
    const hit = words.some((w) => w.text === n.companyName && w.yMin >= 58 - 0.5 && w.yMax <= w.pageHeight - 96 + 0.5 && w.xMin >= 0);
    expect(hit, n.companyName).toBe(true);
  }
}

describe('renderSystemDiagramPdf', () => {
  it('fixture tree: one A3 landscape page on auto', async () => {
    expect(layoutCompanyTree(buildCompanyTree(FIXTURE_TREE))).toMatchObject({ width: 636, height: 458 });
    const path = await render(FIXTURE_TREE, 'auto', true, 'fixture-auto');
    expect(pdfInfo(path)).toEqual({ pages: 1, sizes: [[1190.55, 841.89]] });
    expect(pdfText(path)).not.toContain('分割');
    expectNamesWhole(path, FIXTURE_TREE);
  });

  it('fixture tree on A4 with split: 2 tiles (2段 × 1列) with captions', async () => {
    const path = await render(FIXTURE_TREE, 'A4', true, 'fixture-a4');
    expect(pdfInfo(path)).toEqual({
      pages: 2,
      sizes: [
        [841.89, 595.28],
        [841.89, 595.28],
      ],
    });
    const text = pdfText(path);
    expect(text).toContain('分割 1 / 2（2段 × 1列 の 1段目 1列目）｜のりしろで重ねて貼り合わせてください');
    expect(text).toContain('分割 2 / 2（2段 × 1列 の 2段目 1列目）');
    expectNamesWhole(path, FIXTURE_TREE);
  });

  it.each(['A3', 'A4'] as const)('30 companies on %s with split: tile count as planned, every name whole somewhere', async (paper) => {
    const nodes = thirtyCompanies();
    expect(nodes).toHaveLength(30);
    const plan = planDiagramFor(layoutCompanyTree(buildCompanyTree(nodes)), paper, true);
    const path = await render(nodes, paper, true, `thirty-${paper}`);
    expect(pdfInfo(path).pages).toBe(plan.cols * plan.rows);
    expect(plan.tiles.length).toBeGreaterThan(1);
    expectNamesWhole(path, nodes);
  });

  it('no boxes: one A4 page with the red text', async () => {
    const path = await render([], 'auto', true, 'empty');
    expect(pdfInfo(path)).toEqual({ pages: 1, sizes: [[841.89, 595.28]] });
    expect(pdfText(path)).toContain(NO_COMPANIES_TEXT);
  });
});
