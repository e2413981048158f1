/**
 * The recogniser answers boxes of text in no particular order; the page's
 * text is those boxes gathered into visual lines, read top to bottom and left
 * to right. Pure functions, shared by the page worker and its tests.
 */

/** A recognised box as the native recogniser answers it. */
export interface OcrLine {
  text: string;
  score: number;
  box: [number, number][];
}

interface LineBox {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

interface GroupedLine {
  text: string;
  bbox: LineBox;
}

export interface Recognition {
  /** The grouped lines' texts joined with line feeds. */
  text: string;
  /** Mean score × 100, 0 without lines. */
  confidence: number;
  layout: { height: number; lines: GroupedLine[] };
}

export const OCR_ANSWER_MESSAGE = 'OCRの応答が不正です';
const MAX_OCR_LINES = 1000;

function isPoint(p: unknown): p is [number, number] {
  return Array.isArray(p) && p.length === 2 && Number.isFinite(p[0]) && Number.isFinite(p[1]);
}

/**
 * The answer checked entry by entry: anything else than at most 1000 lines,
 * each with a text, a score 0–1 and four finite corners, is refused whole, so
 * a damaged answer can never turn into half a page.
 */
export function checkOcrLines(answer: unknown): OcrLine[] {
  if (!Array.isArray(answer) || answer.length > MAX_OCR_LINES) throw new Error(OCR_ANSWER_MESSAGE);
  return answer.map((entry: unknown): OcrLine => {
    if (typeof entry !== 'object' || entry === null) throw new Error(OCR_ANSWER_MESSAGE);
    const { text, score, box } = entry as Record<string, unknown>;
    if (typeof text !== 'string' || typeof score !== 'number' || !Number.isFinite(score) || score < 0 || score > 1) {
      throw new Error(OCR_ANSWER_MESSAGE);
    }
    if (!Array.isArray(box) || box.length !== 4 || !box.every(isPoint)) throw new Error(OCR_ANSWER_MESSAGE);
    return { text, score, box: box.map((p: [number, number]): [number, number] => [p[0], p[1]]) };
  });
}

function bounds(box: readonly [number, number][]): LineBox {
  const xs = box.map((p) => p[0]);
  const ys = box.map((p) => p[1]);
  return { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
}

interface Placed {
  text: string;
  bbox: LineBox;
}

/**
 * Boxes into lines: sorted by vertical centre (then left edge), each box joins
 * the first group whose first box overlaps it vertically by at least half of
 * the smaller height, else starts a group of its own.
 */
export function groupOcrLines(lines: readonly OcrLine[], imageHeight: number): Recognition {
  const placed: Placed[] = lines
    .map((l) => ({ text: l.text, bbox: bounds(l.box) }))
    .sort((a, b) => a.bbox.y0 + a.bbox.y1 - (b.bbox.y0 + b.bbox.y1) || a.bbox.x0 - b.bbox.x0);
  const groups: Placed[][] = [];
  for (const line of placed) {
    const group = groups.find((g) => {
      const first = g[0].bbox;
      const overlap = Math.min(first.y1, line.bbox.y1) - Math.max(first.y0, line.bbox.y0);
      return overlap >= Math.min(first.y1 - first.y0, line.bbox.y1 - line.bbox.y0) / 2;
    });
    if (group) group.push(line);
    else groups.push([line]);
  }
  const grouped = groups.map((g): GroupedLine => {
    const ordered = [...g].sort((a, b) => a.bbox.x0 - b.bbox.x0);
    return {
      text: ordered.map((l) => l.text).join(' '),
      bbox: {
        x0: Math.min(...g.map((l) => l.bbox.x0)),
        y0: Math.min(...g.map((l) => l.bbox.y0)),
        x1: Math.max(...g.map((l) => l.bbox.x1)),
        y1: Math.max(...g.map((l) => l.bbox.y1)),
      },
    };
  });
  const confidence = lines.length === 0 ? 0 : (lines.reduce((sum, l) => sum + l.score, 0) / lines.length) * 100;
  return { text: grouped.map((g) => g.text).join('\n'), confidence, layout: { height: imageHeight, lines: grouped } };
}
