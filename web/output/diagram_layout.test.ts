import { describe, expect, it } from 'vitest';
import {
  buildCompanyTree,
  diagramBoxText,
  diagramEngineer,
  layoutCompanyTree,
  paperSize,
  planDiagramFor,
  planDiagramPages,
  tileCaption,
  walkCompanyOrder,
  type DiagramNode,
} from './diagram_layout';

function node(companyName: string, depth: number, extra: Partial<DiagramNode> = {}): DiagramNode {
  return {
    companyName,
    role: depth === 0 ? '元請' : '1次',
    engineer: '',
    engineerTitle: '',
    depth,
    isPrime: depth === 0,
    representative: '',
    licenseType: '',
    licenseNumber: '',
    workContent: '',
    period: '',
    specificSpecialty: '',
    specialistEngineer: '',
    specialistWork: '',
    assistantEngineer: '',
    ...extra,
  };
}

const layoutOf = (nodes: DiagramNode[]) => layoutCompanyTree(buildCompanyTree(nodes));

describe('layoutCompanyTree', () => {
  it('centres the prime over three children at 0, 216 and 432', () => {
    const layout = layoutOf([node('P', 0), node('A', 1), node('B', 1), node('C', 1)]);
    const x = Object.fromEntries(layout.boxes.map((b) => [b.node.companyName, [b.x, b.y]]));
    expect(x).toEqual({ P: [216, 0], A: [0, 122], B: [216, 122], C: [432, 122] });
    expect([layout.width, layout.height, layout.depth]).toEqual([636, 214, 2]);
    expect(layout.connectors).toEqual([102, 318, 534].map((toX) => ({ fromX: 318, fromY: 92, toX, toY: 122, busY: 107 })));
    expect(planDiagramFor(layout, 'auto', true)).toMatchObject({ paper: 'A4', single: true, tiles: [{ index: 1, total: 1 }] });
  });

  it('gives nothing for no boxes, and a gap between separate roots', () => {
    expect(layoutOf([])).toEqual({ boxes: [], connectors: [], width: 0, height: 0, depth: 0 });
    const two = layoutOf([node('R1', 0), node('R2', 0)]);
    expect(two.boxes.map((b) => b.x)).toEqual([0, 228]);
    expect(two.width).toBe(432);
  });

  it('fixture tree: three leaves over four levels is 636 × 458, one A3 page on auto, 2段 × 1列 on A4', () => {
    const layout = layoutOf([node('P', 0), node('A', 1), node('A1', 2), node('A11', 3), node('B', 1), node('C', 1)]);
    expect([layout.width, layout.height, layout.depth]).toEqual([636, 458, 4]);
    expect(planDiagramFor(layout, 'auto', true)).toMatchObject({ paper: 'A3', single: true, cols: 1, rows: 1 });
    const a4 = planDiagramFor(layout, 'A4', true);
    expect(a4).toMatchObject({ paper: 'A4', cols: 1, rows: 2, single: false });
    expect(a4.tiles.map((t) => [t.originX, t.originY, t.index, t.total])).toEqual(
      [
        [0, 0, 1, 2],
        [0, 319.28, 2, 2],
      ].map(([a, b, c, d]) => [a, expect.closeTo(b, 6), c, d]),
    );
    expect(tileCaption(a4, a4.tiles[1])).toBe('分割 2 / 2（2段 × 1列 の 2段目 1列目）｜のりしろで重ねて貼り合わせてください');
  });
});

describe('planDiagramPages', () => {
  const eightLeaves = layoutOf([node('P', 0), ...Array.from({ length: 8 }, (_, i) => node(`L${i}`, 1))]);

  it('eight leaves (1716 wide) tile A3 in 2 columns of step 894.55 with split on', () => {
    expect(eightLeaves.width).toBe(1716);
    const plan = planDiagramFor(eightLeaves, 'auto', true);
    expect(plan).toMatchObject({ paper: 'A3', orientation: 'landscape', cols: 2, rows: 1, single: false });
    expect(plan.pageWidth).toBeCloseTo(1110.55, 6);
    expect(plan.pageHeight).toBeCloseTo(687.89, 6);
    expect(plan.tiles[1].originX).toBeCloseTo(894.55, 6);
  });

  it('with split off gives one cut A3 page', () => {
    expect(planDiagramFor(eightLeaves, 'auto', false)).toMatchObject({ paper: 'A3', cols: 1, rows: 1, single: true, tiles: [{ originX: 0, originY: 0 }] });
  });

  it.each([
    ['A4', 761.89, 441.28],
    ['A3', 1110.55, 687.89],
  ] as const)('%s usable area is %f × %f, and a forced paper is kept', (paper, w, h) => {
    const plan = planDiagramPages(10, 10, 40, paper, true, 56, 18);
    expect(plan.paper).toBe(paper);
    expect(plan.pageWidth).toBeCloseTo(w, 6);
    expect(plan.pageHeight).toBeCloseTo(h, 6);
  });

  it('tiles row by row and uses the 24 pt overlap only when none is given', () => {
    const plan = planDiagramPages(2000, 1000, 40, 'A4', true, 56, 18);
    const stepX = 761.89 - 24;
    expect(plan.cols).toBe(Math.ceil((2000 - 24) / stepX));
    expect(plan.rows).toBe(Math.ceil((1000 - 24) / (441.28 - 24)));
    expect(plan.tiles.slice(0, 4).map((t) => [t.row, t.col])).toEqual([
      [0, 0],
      [0, 1],
      [0, 2],
      [1, 0],
    ]);
    expect(plan.tiles.map((t) => t.index)).toEqual(plan.tiles.map((_, i) => i + 1));
  });

  it('paperSize turns the long side across in landscape', () => {
    expect(paperSize('A3', 'landscape')).toEqual([1190.55, 841.89]);
    expect(paperSize('A4', 'portrait')).toEqual([595.28, 841.89]);
  });
});

describe('buildCompanyTree', () => {
  it('hangs a node with a depth jump under the last open node and treats negative depths as roots', () => {
    const roots = buildCompanyTree([node('P', 0), node('X', 3), node('Y', 1), node('Q', -2), node('Z', 2)]);
    expect(roots.map((r) => r.companyName)).toEqual(['P', 'Q']);
    expect(roots[0].children.map((c) => c.companyName)).toEqual(['X', 'Y']);
    expect(roots[1].children.map((c) => c.companyName)).toEqual(['Z']);
  });
});

describe('walkCompanyOrder', () => {
  type Row = { id: number; parent: number | null };
  const walk = (rows: Row[]) =>
    walkCompanyOrder(
      rows,
      (r) => r.id,
      (r) => r.parent,
    ).map(({ item, depth }) => [item.id, depth]);

  it.each<[string, Row[], number[][]]>([
    [
      'normal tree, children in assignment order',
      [
        { id: 1, parent: null },
        { id: 3, parent: 2 },
        { id: 2, parent: 1 },
        { id: 4, parent: 1 },
      ],
      [
        [1, 0],
        [2, 1],
        [3, 2],
        [4, 1],
      ],
    ],
    [
      'self parent is a root',
      [
        { id: 1, parent: null },
        { id: 2, parent: 2 },
      ],
      [
        [1, 0],
        [2, 0],
      ],
    ],
    [
      'two in a cycle: the first under nothing, the other under it',
      [
        { id: 1, parent: null },
        { id: 2, parent: 3 },
        { id: 3, parent: 2 },
      ],
      [
        [1, 0],
        [2, 0],
        [3, 1],
      ],
    ],
    [
      'three in a cycle',
      [
        { id: 5, parent: 7 },
        { id: 6, parent: 5 },
        { id: 7, parent: 6 },
      ],
      [
        [5, 0],
        [6, 1],
        [7, 2],
      ],
    ],
    [
      'parent not assigned or deleted is a root',
      [
        { id: 1, parent: null },
        { id: 2, parent: 99 },
        { id: 3, parent: 2 },
      ],
      [
        [1, 0],
        [2, 0],
        [3, 1],
      ],
    ],
  ])('%s', (_, rows, expected) => {
    const out = walk(rows);
    expect(out).toEqual(expected);
    expect(new Set(out.map(([id]) => id)).size).toBe(rows.length);
  });
});

describe('engineer and box text', () => {
  it.each([
    ['元請', '監理', '主任', '監理技術者', '監理'],
    ['元請', '', '主任', '主任技術者', '主任'],
    ['1次', '監理', '主任', '主任技術者', '主任'],
    ['1次', '監理', '', '監理技術者', '監理'],
    ['1次', '', '', '主任技術者', ''],
  ])('role %s manager %s chief %s → %s %s', (role, manager, chief, title, name) => {
    expect(diagramEngineer(role, manager, chief)).toEqual({ title, name });
  });

  it('a subcontractor without licence and engineer shows no engineer line', () => {
    const text = diagramBoxText(node('下請', 1, { workContent: '内装', period: '2026-01-01 〜 2026-03-31' }));
    expect(text).toEqual({ roleLine: '[1次]', name: '下請', details: ['代表者: —', '許可: なし', '工事内容: 内装', '工期: 2026-01-01 〜 2026-03-31'] });
  });

  it('prime and licensed subcontractor lines', () => {
    const prime = diagramBoxText(
      node('元請社', 0, {
        licenseType: '特定',
        licenseNumber: '第1号',
        engineerTitle: '監理技術者',
        engineer: '山田',
        assistantEngineer: '佐藤',
        specialistEngineer: '鈴木',
      }),
    );
    expect(prime.details).toEqual(['代表者: —', '許可: 特定 第1号', '監理技術者: 山田', '監理技術者補佐: 佐藤', '専門技術者: 鈴木（—）']);
    const sub = diagramBoxText(node('下請', 2, { role: '2次', licenseNumber: '第2号', specificSpecialty: '鉄筋' }));
    expect(sub.roleLine).toBe('[2次]　特定専門工事: 鉄筋');
    expect(sub.details).toContain('主任技術者: —');
  });
});
