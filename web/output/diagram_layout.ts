// Pure geometry of the system diagram: company order, tree, box layout, page plan and tile captions.
// No PDF here, so every rule can be checked with plain numbers.

export interface DiagramNode {
  companyName: string;
  role: string;
  engineer: string;
  engineerTitle: string;
  depth: number;
  isPrime: boolean;
  representative: string;
  licenseType: string;
  licenseNumber: string;
  workContent: string;
  period: string;
  specificSpecialty: string;
  specialistEngineer: string;
  specialistWork: string;
  assistantEngineer: string;
}

export interface DiagramTreeNode extends DiagramNode {
  children: DiagramTreeNode[];
}

export interface DiagramBoxSettings {
  width: number;
  height: number;
  gapX: number;
  gapY: number;
}

export const DIAGRAM_BOX: Readonly<DiagramBoxSettings> = { width: 204, height: 92, gapX: 12, gapY: 30 };

export interface LayoutBox {
  node: DiagramTreeNode;
  x: number;
  y: number;
  width: number;
  height: number;
}

interface LayoutConnector {
  fromX: number;
  fromY: number;
  toX: number;
  toY: number;
  busY: number;
}

export interface DiagramLayout {
  boxes: LayoutBox[];
  connectors: LayoutConnector[];
  width: number;
  height: number;
  depth: number;
}

export type DiagramPaperName = 'A4' | 'A3';
export type Orientation = 'portrait' | 'landscape';

/** Short and long side of each paper, in points. */
const PAPER_SIZES: Readonly<Record<DiagramPaperName, readonly [number, number]>> = {
  A4: [595.28, 841.89],
  A3: [841.89, 1190.55],
};

export function paperSize(paper: DiagramPaperName, orientation: Orientation): [number, number] {
  const [short, long] = PAPER_SIZES[paper];
  return orientation === 'landscape' ? [long, short] : [short, long];
}

export interface DiagramTile {
  col: number;
  row: number;
  originX: number;
  originY: number;
  index: number;
  total: number;
}

export interface DiagramPagePlan {
  paper: DiagramPaperName;
  orientation: Orientation;
  /** Usable drawing width and height of one page. */
  pageWidth: number;
  pageHeight: number;
  cols: number;
  rows: number;
  single: boolean;
  tiles: DiagramTile[];
}

export const PRIME_ROLE = '元請';
const MANAGER_ENGINEER_TITLE = '監理技術者';
const CHIEF_ENGINEER_TITLE = '主任技術者';

const blank = (value: string | null | undefined): boolean => (value ?? '').trim() === '';

/**
 * Engineer title and name of a company in the diagram. The prime names its manager engineer when it
 * has one; a subcontractor names its chief engineer unless only a manager engineer is given.
 */
export function diagramEngineer(
  role: string,
  managerEngineer: string | null | undefined,
  chiefEngineer: string | null | undefined,
): { title: string; name: string } {
  const manager = (managerEngineer ?? '').trim();
  const chief = (chiefEngineer ?? '').trim();
  const title =
    role === PRIME_ROLE
      ? manager !== ''
        ? MANAGER_ENGINEER_TITLE
        : CHIEF_ENGINEER_TITLE
      : chief !== '' || manager === ''
        ? CHIEF_ENGINEER_TITLE
        : MANAGER_ENGINEER_TITLE;
  return { title, name: title === MANAGER_ENGINEER_TITLE ? manager : chief };
}

/**
 * Depth-first order of a project's companies, given in assignment order. A company whose parent is
 * another company of the list hangs under it; every other one is a root. Companies caught in a
 * parent cycle are never reached from a root, so afterwards each unreached one is walked as a root
 * of its own. A visited set makes the walk end and emits every company exactly once.
 */
export function walkCompanyOrder<T>(
  items: readonly T[],
  idOf: (item: T) => number,
  parentOf: (item: T) => number | null | undefined,
): { item: T; depth: number }[] {
  const indexById = new Map<number, number>();
  items.forEach((item, i) => {
    if (!indexById.has(idOf(item))) indexById.set(idOf(item), i);
  });
  const children: number[][] = items.map(() => []);
  const isChild: boolean[] = items.map(() => false);
  items.forEach((item, i) => {
    const parent = parentOf(item);
    if (parent === null || parent === undefined) return;
    const p = indexById.get(parent);
    if (p === undefined || p === i || idOf(items[p]) === idOf(item)) return;
    children[p].push(i);
    isChild[i] = true;
  });
  const visited = new Set<number>();
  const out: { item: T; depth: number }[] = [];
  const walk = (root: number): void => {
    const stack: [number, number][] = [[root, 0]];
    while (stack.length > 0) {
      const [i, depth] = stack.pop()!;
      if (visited.has(i)) continue;
      visited.add(i);
      out.push({ item: items[i]!, depth });
      const kids = children[i];
      for (let k = kids.length - 1; k >= 0; k--) if (!visited.has(kids[k])) stack.push([kids[k], depth + 1]);
    }
  };
  items.forEach((_, i) => {
    if (!isChild[i]) walk(i);
  });
  items.forEach((_, i) => {
    if (!visited.has(i)) walk(i);
  });
  return out;
}

/** Rebuild the tree from nodes in depth-first order; a depth jump hangs the node under the last open one. */
export function buildCompanyTree(nodes: readonly DiagramNode[]): DiagramTreeNode[] {
  const roots: DiagramTreeNode[] = [];
  const stack: DiagramTreeNode[] = [];
  for (const node of nodes) {
    const d = Math.max(0, Number.isFinite(node.depth) ? Math.floor(node.depth) : 0);
    while (stack.length > d) stack.pop();
    const treeNode: DiagramTreeNode = { ...node, children: [] };
    if (stack.length === 0) roots.push(treeNode);
    else stack[stack.length - 1].children.push(treeNode);
    stack.push(treeNode);
  }
  return roots;
}

/** Leaves side by side, each parent centred over its first and last child, one level per row. */
export function layoutCompanyTree(roots: readonly DiagramTreeNode[], box: DiagramBoxSettings = DIAGRAM_BOX): DiagramLayout {
  const boxes: LayoutBox[] = [];
  const connectors: LayoutConnector[] = [];
  const level = box.height + box.gapY;
  let cursor = 0;
  let deepest = -1;
  // Iterative post-order so that very deep chains cannot overflow the call stack.
  const place = (root: DiagramTreeNode): void => {
    const centres = new Map<DiagramTreeNode, number>();
    const stack: { node: DiagramTreeNode; depth: number; done: boolean }[] = [{ node: root, depth: 0, done: false }];
    while (stack.length > 0) {
      const top = stack.pop()!;
      const { node, depth } = top;
      const y = depth * level;
      if (!top.done && node.children.length > 0) {
        stack.push({ node, depth, done: true });
        for (let k = node.children.length - 1; k >= 0; k--) stack.push({ node: node.children[k], depth: depth + 1, done: false });
        continue;
      }
      deepest = Math.max(deepest, depth);
      let centre: number;
      if (node.children.length === 0) {
        centre = cursor + box.width / 2;
        cursor += box.width + box.gapX;
      } else {
        centre = (centres.get(node.children[0])! + centres.get(node.children[node.children.length - 1])!) / 2;
        for (const child of node.children) {
          connectors.push({ fromX: centre, fromY: y + box.height, toX: centres.get(child)!, toY: (depth + 1) * level, busY: y + box.height + 15 });
        }
      }
      centres.set(node, centre);
      boxes.push({ node, x: centre - box.width / 2, y, width: box.width, height: box.height });
    }
  };
  for (const root of roots) {
    place(root);
    cursor += box.gapX;
  }
  if (boxes.length === 0) return { boxes, connectors, width: 0, height: 0, depth: 0 };
  const minX = Math.min(...boxes.map((b) => b.x));
  for (const b of boxes) b.x -= minX;
  for (const c of connectors) {
    c.fromX -= minX;
    c.toX -= minX;
  }
  return {
    boxes,
    connectors,
    width: Math.max(...boxes.map((b) => b.x)) + box.width,
    height: Math.max(...boxes.map((b) => b.y)) + box.height,
    depth: deepest + 1,
  };
}

export type PaperChoice = 'auto' | DiagramPaperName;

const DEFAULT_OVERLAP = 24;

/**
 * Pages for a drawing of the given canvas: the first paper it fits on whole, else one cut page of the
 * last paper, or with split on, tiles of the last paper that overlap by the given amounts so that
 * no box is cut at every seam.
 */
export function planDiagramPages(
  canvasWidth: number,
  canvasHeight: number,
  margin: number,
  paper: PaperChoice,
  allowSplit: boolean,
  reservedTop: number,
  reservedBottom: number,
  overlapX: number = DEFAULT_OVERLAP,
  overlapY: number = DEFAULT_OVERLAP,
): DiagramPagePlan {
  const candidates: DiagramPaperName[] = paper === 'A4' || paper === 'A3' ? [paper] : ['A4', 'A3'];
  const usable = (name: DiagramPaperName): [number, number] => {
    const [w, h] = paperSize(name, 'landscape');
    return [w - 2 * margin, h - 2 * margin - reservedTop - reservedBottom];
  };
  const onePage = (name: DiagramPaperName): DiagramPagePlan => {
    const [pageWidth, pageHeight] = usable(name);
    return {
      paper: name,
      orientation: 'landscape',
      pageWidth,
      pageHeight,
      cols: 1,
      rows: 1,
      single: true,
      tiles: [{ col: 0, row: 0, originX: 0, originY: 0, index: 1, total: 1 }],
    };
  };
  for (const name of candidates) {
    const [w, h] = usable(name);
    if (canvasWidth <= w && canvasHeight <= h) return onePage(name);
  }
  const last = candidates[candidates.length - 1];
  if (!allowSplit) return onePage(last);
  const [pageWidth, pageHeight] = usable(last);
  const stepX = Math.max(1, pageWidth - overlapX);
  const stepY = Math.max(1, pageHeight - overlapY);
  const cols = Math.max(1, Math.ceil((canvasWidth - overlapX) / stepX));
  const rows = Math.max(1, Math.ceil((canvasHeight - overlapY) / stepY));
  const total = cols * rows;
  const tiles: DiagramTile[] = [];
  for (let row = 0; row < rows; row++) {
    for (let col = 0; col < cols; col++) tiles.push({ col, row, originX: col * stepX, originY: row * stepY, index: tiles.length + 1, total });
  }
  return { paper: last, orientation: 'landscape', pageWidth, pageHeight, cols, rows, single: total === 1, tiles };
}

export function tileCaption(plan: DiagramPagePlan, tile: DiagramTile): string {
  return `分割 ${tile.index} / ${tile.total}（${plan.rows}段 × ${plan.cols}列 の ${tile.row + 1}段目 ${tile.col + 1}列目）｜のりしろで重ねて貼り合わせてください`;
}

/** Page plan exactly as the diagram uses it. */
export const DIAGRAM_MARGIN = 40;
export const DIAGRAM_RESERVED_TOP = 56;
const DIAGRAM_RESERVED_BOTTOM = 18;
const DIAGRAM_MIN_CANVAS_WIDTH = 320;

export function planDiagramFor(layout: DiagramLayout, paper: PaperChoice, allowSplit: boolean): DiagramPagePlan {
  return planDiagramPages(
    Math.max(layout.width, DIAGRAM_MIN_CANVAS_WIDTH),
    layout.height,
    DIAGRAM_MARGIN,
    paper,
    allowSplit,
    DIAGRAM_RESERVED_TOP,
    DIAGRAM_RESERVED_BOTTOM,
    DIAGRAM_BOX.width + DIAGRAM_BOX.gapX,
    DIAGRAM_BOX.height + DIAGRAM_BOX.gapY,
  );
}

const dash = (value: string | null | undefined): string => (blank(value) ? '—' : (value ?? '').trim());

export interface DiagramBoxLines {
  roleLine: string;
  name: string;
  details: string[];
}

/** The texts of one box: role line, company name and the detail lines, blank values as "—". */
export function diagramBoxText(node: DiagramNode): DiagramBoxLines {
  const prime = node.isPrime || node.depth === 0;
  const hasLicense = !blank(node.licenseNumber);
  const license = hasLicense ? `許可: ${blank(node.licenseType) ? '' : `${node.licenseType.trim()} `}${node.licenseNumber.trim()}` : '許可: なし';
  const details = [`代表者: ${dash(node.representative)}`, license];
  const specialist = blank(node.specialistEngineer) ? [] : [`専門技術者: ${node.specialistEngineer.trim()}（${dash(node.specialistWork)}）`];
  if (prime) {
    details.push(`${blank(node.engineerTitle) ? MANAGER_ENGINEER_TITLE : node.engineerTitle.trim()}: ${dash(node.engineer)}`);
    if (!blank(node.assistantEngineer)) details.push(`監理技術者補佐: ${node.assistantEngineer.trim()}`);
    details.push(...specialist);
  } else {
    details.push(`工事内容: ${dash(node.workContent)}`, `工期: ${dash(node.period)}`);
    if (hasLicense || !blank(node.engineer))
      details.push(`${blank(node.engineerTitle) ? CHIEF_ENGINEER_TITLE : node.engineerTitle.trim()}: ${dash(node.engineer)}`);
    details.push(...specialist);
  }
  let roleLine = `[${dash(node.role)}]`;
  if (!prime && hasLicense) roleLine += `　特定専門工事: ${dash(node.specificSpecialty)}`;
  return { roleLine, name: dash(node.companyName), details };
}
