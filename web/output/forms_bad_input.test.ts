// Hostile values on the machinery notice, the organisation table and the
// system diagram: blank names, blank periods, texts far too long for their
// cells, a tree hundreds of companies wide. Read back with poppler: every word
// stays inside its cell or box, cut texts end with "…", nothing is lost.
import { beforeAll, describe, expect, it } from 'vitest';
import {
  DIAGRAM_BOX,
  DIAGRAM_MARGIN,
  DIAGRAM_RESERVED_TOP,
  buildCompanyTree,
  layoutCompanyTree,
  paperSize,
  planDiagramFor,
  type DiagramNode,
} from './diagram_layout';
import { ENTRANT_COLUMNS, renderEntrantEducationPdf } from './entrant_record';
import { MACHINERY_COLUMNS, renderMachineryNoticePdf, type MachineRow } from './machinery_notice';
import { SAFETY_PLAN_COLUMNS, renderSafetyPlanPdf } from './safety_plan';
import { ORG_TABLE_COLUMNS, renderSubcontractorOrgPdf, type OrgTableRow } from './subcontractor_org';
import { renderSystemDiagramPdf } from './system_diagram';
import { expectWordsInBoxes, expectWordsInColumns } from './testing/layout_checks';
import { useNodeFonts } from './testing/node_fonts';
import { pdfInfo, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';

beforeAll(() => useNodeFonts());

const LONG = '株式会社𠮷野𩸽川𡈽木葛󠄀飾総合建設工業ホールディングスグループ関東甲信越支店第二工事部機械課'.repeat(3);
const ELLIPSIS = '…';

describe('machinery notice with bad rows', () => {
  const rows: MachineRow[] = [
    { machineName: '', specification: '', manufacturer: '', inspectionDate: '', operator: '', qualificationName: '', usePeriod: '' },
    {
      machineName: LONG,
      specification: LONG,
      manufacturer: LONG,
      inspectionDate: '2026-05-01',
      operator: LONG,
      qualificationName: LONG,
      usePeriod: `2026-04-01 〜 2027-03-31 ${LONG}`,
    },
    {
      machineName: '電動丸のこ\n改行入り',
      specification: '165mm',
      manufacturer: 'マキタ',
      inspectionDate: '',
      operator: '鈴木 一郎',
      qualificationName: '',
      usePeriod: '',
    },
  ];

  it('blank and over-long rows: one page, every word inside its column, long texts cut with "…"', async () => {
    const path = writeTemp(await renderMachineryNoticePdf(LONG, LONG, rows, { today: '2026-06-01' }), 'machinery-bad.pdf');
    expect(pdfInfo(path).pages).toBe(1);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    const words = pdfWords(path);
    const notesTop = words.find((w) => w.text.startsWith('注意事項'))!.yMax;
    expectWordsInColumns(words, MACHINERY_COLUMNS, 40, 555.28 - 64, notesTop + 4);
    const text = pdfText(path);
    expect(text).not.toContain(LONG);
    expect(words.filter((w) => w.text.endsWith(ELLIPSIS)).length).toBeGreaterThanOrEqual(6);
    // Three numbered rows, the blank one included.
    expect(['1', '2', '3'].every((n) => words.some((w) => w.text === n && w.xMin < 70))).toBe(true);
    // Nothing runs off the page.
    for (const w of words) expect(w.xMax, w.text).toBeLessThanOrEqual(841.89 - 40 + 0.6);
  });
});

describe('safety plan and entrant record with bad rows', () => {
  it('plan: blank and over-long rows stay inside their columns and the page', async () => {
    const rows = [
      { category: '', content: '', responsible: '', schedule: '' },
      { category: LONG, content: LONG, responsible: LONG, schedule: LONG },
      { category: '安全管理', content: '改行\n入りの内容', responsible: '職長', schedule: '毎日' },
    ];
    const path = writeTemp(
      await renderSafetyPlanPdf({
        projectName: LONG,
        companyName: LONG,
        siteAddress: `${LONG}\n${LONG}`,
        startDate: '',
        endDate: '',
        safetyManager: LONG,
        healthManager: '',
        rows,
        today: '2026-06-01',
      }),
      'plan-bad.pdf',
    );
    expect(pdfInfo(path).pages).toBe(1);
    const words = pdfWords(path);
    const rowsBottom = words.filter((w) => w.text.startsWith('安全管理者署名')).map((w) => w.yMax)[0];
    expectWordsInColumns(words, SAFETY_PLAN_COLUMNS, 40, 801.89 - 40 - 100, rowsBottom + 25);
    for (const w of words) expect([w.xMin >= 40 - 0.6, w.xMax <= 555.28 + 0.6], w.text).toEqual([true, true]);
    expect(words.filter((w) => w.text.includes(LONG))).toEqual([]);
  });

  it('record: over-long items, names and companies stay inside their columns and the page', async () => {
    const entrants = [
      { name: LONG, companyName: LONG, occupation: LONG, experienceYears: '99999999999999999999', hasHealthCheck: true, hasSpecialEducation: false },
      { name: '', companyName: '', occupation: '', experienceYears: '', hasHealthCheck: false, hasSpecialEducation: true },
    ];
    const items = [LONG, '', '朝礼'];
    const path = writeTemp(
      await renderEntrantEducationPdf({ projectName: LONG, companyName: LONG, educationDate: '2026-06-01', educator: LONG, items, entrants, language: '' }),
      'entrant-bad.pdf',
    );
    expect(pdfInfo(path).pages).toBe(1);
    const words = pdfWords(path);
    const header = words.find((w) => w.text === ENTRANT_COLUMNS[0].label)!;
    expectWordsInColumns(words, ENTRANT_COLUMNS, 40, header.yMax + 4, 40);
    for (const w of words) expect([w.xMin >= 40 - 0.6, w.xMax <= 555.28 + 0.6], w.text).toEqual([true, true]);
    expect(words.filter((w) => w.text.includes(LONG))).toEqual([]);
  });
});

describe('organisation table with bad rows', () => {
  const row = (companyName: string, extra: Partial<OrgTableRow> = {}): OrgTableRow => ({
    companyName,
    role: '1次',
    workContent: 'とび・土工',
    period: '2026-04-01 〜 2026-12-25',
    chiefEngineer: '主任 一郎',
    engineerExclusive: '専任',
    specialistEngineer: '',
    siteAgentName: '',
    ...extra,
  });

  it('blank and over-long company names: every word inside its column', async () => {
    const rows = [row(''), row(LONG, { workContent: LONG, chiefEngineer: LONG, siteAgentName: LONG, role: LONG }), row('  '), row('普通建設')];
    const path = writeTemp(await renderSubcontractorOrgPdf(LONG, '', rows, { today: '2026-06-01' }), 'org-bad.pdf');
    expect(pdfInfo(path).pages).toBe(1);
    const words = pdfWords(path);
    expectWordsInColumns(words, ORG_TABLE_COLUMNS, 40, 555.28 - 40, 40);
    expect(pdfText(path)).not.toContain(LONG);
    expect(words.some((w) => w.text === '普通建設')).toBe(true);
    expect(['1', '2', '3', '4'].every((n) => words.some((w) => w.text === n && w.xMin < 70))).toBe(true);
  });
});

describe('system diagram of a tree hundreds wide', () => {
  const node = (companyName: string, depth: number, extra: Partial<DiagramNode> = {}): DiagramNode => ({
    companyName,
    role: depth === 0 ? '元請' : `${depth}次`,
    engineer: '山田 太郎',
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
    ...extra,
  });

  it('200 first tiers with blank and over-long names on A3 tiles: pages as planned, every word inside a box or the page furniture', async () => {
    const nodes = [node(LONG, 0)];
    for (let i = 1; i < 200; i++) {
      const name = i % 50 === 0 ? '' : i % 7 === 0 ? `${LONG}${i}` : `協力${String(i).padStart(3, '0')}`;
      nodes.push(node(name, 1, i % 11 === 0 ? { representative: LONG, workContent: LONG, engineer: LONG, period: LONG } : {}));
    }
    const layout = layoutCompanyTree(buildCompanyTree(nodes));
    const plan = planDiagramFor(layout, 'A3', true);
    const path = writeTemp(
      await renderSystemDiagramPdf(LONG, nodes, { paper: 'A3', allowSplit: true, header: { period: LONG, clientName: LONG }, today: '2026-06-01' }),
      'diagram-wide.pdf',
    );
    const info = pdfInfo(path);
    expect(info.pages).toBe(plan.cols * plan.rows);
    expect(plan.cols).toBeGreaterThan(10);
    expect(plan.paper).toBe('A3');
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    const [width, height] = paperSize(plan.paper, plan.orientation);
    expect(info.sizes.every(([w, h]) => w === width && h === height)).toBe(true);
    const words = pdfWords(path);
    const drawingTop = height - DIAGRAM_MARGIN - DIAGRAM_RESERVED_TOP;
    plan.tiles.forEach((tile, i) => {
      const rects = layout.boxes.map((b) => ({
        x: DIAGRAM_MARGIN + b.x - tile.originX,
        y: drawingTop - (b.y - tile.originY) - DIAGRAM_BOX.height,
        width: DIAGRAM_BOX.width,
        height: DIAGRAM_BOX.height,
      }));
      // Header and caption live in the white bands, inside the side margins; every other word belongs to a box
      // (the bands cover box text that reaches under them, which poppler still reads).
      const bands = [
        { x: DIAGRAM_MARGIN, y: drawingTop, width: width - 2 * DIAGRAM_MARGIN, height: height - drawingTop },
        { x: DIAGRAM_MARGIN, y: 0, width: width - 2 * DIAGRAM_MARGIN, height: 58 },
      ];
      expectWordsInBoxes(
        words.filter((w) => w.page === i + 1),
        [...rects, ...bands],
      );
    });
    // Every short name whole on some tile; names too long for a box even at 5 pt cut there (the header may hold them whole, smaller).
    for (const n of nodes.filter((n) => n.companyName.startsWith('協力')))
      expect(
        words.some((w) => w.text === n.companyName),
        n.companyName,
      ).toBe(true);
    expect(words.filter((w) => w.text.includes(LONG) && w.yMin < drawingTop)).toEqual([]);
    expect(words.some((w) => w.text.endsWith(ELLIPSIS))).toBe(true);
    // Every tile looks alike: the first two are pictured.
    renderPages(path, 'diagram-wide', 30, [1, 2]);
  });
});
