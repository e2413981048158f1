// The fill-in postings hung at the site on portrait A4: the person
// responsible for a distribution board, the person responsible for fire and
// the emergency contacts. A posting can be printed twice on one sheet
// (two identical faces, scaled, with a cut line between them).
import { rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import { POSTING_KIND_LABELS, POSTING_KINDS, type PostingKind } from '../rules/checklist_titles';
import { drawBoldText, drawTextAt, grey } from './draw';
import { A4_HEIGHT, A4_PORTRAIT, A4_WIDTH, loadPdfBase } from './pdf_base';
import { textWidth, wrapText, type MeasuringFont } from './text_fit';

export type PostingPower = '' | 'single100' | 'three200';

export interface PostingInput {
  kind: PostingKind;
  projectName: string;
  companyName: string;
  target: string;
  primaryName: string;
  primaryContact: string;
  deputyName: string;
  deputyContact: string;
  power: PostingPower;
  faces: 1 | 2;
  siteAddress: string;
  primeName: string;
  siteAgent: string;
}

export const POSTING_TITLE = '記入式の掲示物';
export const POSTING_TOO_LONG_TEXT = '記入内容が長すぎます。短くしてから出力してください。';

export function isPostingKind(value: unknown): value is PostingKind {
  return typeof value === 'string' && (POSTING_KINDS as readonly string[]).includes(value);
}

const MARGIN = 40;
const CONTENT_WIDTH = A4_WIDTH - 2 * MARGIN;
export const FACE_HEIGHT = A4_HEIGHT - 2 * MARGIN;
export const TWO_FACE_SCALE = (FACE_HEIGHT - 20) / 2 / FACE_HEIGHT;
const TWO_FACE_TEXT = 0.64;
const FRAME = grey(0.2);
const DIVIDER = 115;

export interface FittedPosting {
  size: number;
  lines: string[];
}

/**
 * The text wrapped and made smaller from `size` down to 5 pt (0.5 steps)
 * until its lines fit the height; refused when even 5 pt does not fit.
 */
export function fitPostingText(text: string, font: MeasuringFont, width: number, height: number, size: number): FittedPosting {
  for (let s = size; s >= 5; s -= 0.5) {
    const lines = wrapText(text, font, s, width, Number.POSITIVE_INFINITY);
    if (lines.length * (s + 2) <= height - 6) return { size: s, lines };
  }
  throw new Error(POSTING_TOO_LONG_TEXT);
}

/** One face: positions in points from its top, scaled vertically by `f`; text sizes by `t`. */
interface Face {
  page: PDFPage;
  font: PDFFont;
  bold: PDFFont;
  top: number;
  f: number;
  t: number;
}

const y = (face: Face, fromTop: number) => face.top - fromTop * face.f;

function drawFitted(face: Face, text: string, x: number, top: number, width: number, height: number, size: number): void {
  if (text.trim() === '') return;
  const fit = fitPostingText(text, face.font, width, height, size);
  const block = fit.lines.length * (fit.size + 2) - 2;
  const first = top - (height - block) / 2 - fit.size * 0.88;
  fit.lines.forEach((line, n) => drawTextAt(face.page, line, x, first - n * (fit.size + 2), face.font, fit.size));
}

function row(face: Face, label: string, value: string, fromTop: number, height: number, valueSize = 15): void {
  const top = y(face, fromTop);
  const h = height * face.f;
  face.page.drawRectangle({ x: MARGIN, y: top - h, width: CONTENT_WIDTH, height: h, borderColor: FRAME, borderWidth: 0.7 });
  face.page.drawLine({ start: { x: MARGIN + DIVIDER, y: top }, end: { x: MARGIN + DIVIDER, y: top - h }, thickness: 0.7, color: FRAME });
  drawFitted(face, label, MARGIN + 7, top, 101, h, 12 * face.t);
  drawFitted(face, value, MARGIN + DIVIDER + 9, top, CONTENT_WIDTH - DIVIDER - 18, h, valueSize * face.t);
}

function boldLine(face: Face, text: string, fromTop: number, size: number, x = MARGIN): void {
  drawBoldText(face.page, text, x, y(face, fromTop), face.bold, size * face.t);
}

function centredBold(face: Face, text: string, fromTop: number, size: number): void {
  const s = size * face.t;
  drawBoldText(face.page, text, (A4_WIDTH - textWidth(face.bold, text, s)) / 2, y(face, fromTop), face.bold, s);
}

/** "□" before each power, with a tick drawn over the chosen one (no font has a ticked box glyph). */
function powerChoice(face: Face, power: PostingPower, fromTop: number): void {
  const size = 16 * face.t;
  const base = y(face, fromTop);
  let x = MARGIN;
  const options: [PostingPower, string][] = [
    ['single100', '単相100V'],
    ['three200', '三相200V'],
  ];
  options.forEach(([value, label], i) => {
    const box = '□';
    drawTextAt(face.page, box, x, base, face.font, size);
    if (value === power) drawBoldText(face.page, '✓', x + size * 0.12, base + size * 0.05, face.bold, size);
    x += textWidth(face.font, box, size);
    drawTextAt(face.page, label, x, base, face.font, size);
    x += textWidth(face.font, label, size);
    if (i === 0) x += textWidth(face.font, '　', size);
  });
}

function managerFace(face: Face, input: PostingInput): void {
  const board = input.kind === 'board_manager';
  row(face, '工事名', input.projectName, 52, 39, 13);
  row(face, board ? '盤の番号／名称' : '場所', input.target, 91, 43);
  row(face, '会社名', input.companyName, 134, 43);
  if (board) powerChoice(face, input.power, 201);
  row(face, '正　氏名', input.primaryName, 219, 55, 24);
  row(face, '正　連絡先', input.primaryContact, 274, 45, 18);
  row(face, '副　氏名', input.deputyName, 319, 55, 24);
  row(face, '副　連絡先', input.deputyContact, 374, 45, 18);
  if (board) {
    boldLine(face, '無断で操作しない', 454, 22);
    boldLine(face, 'ぬれた手で触れない', 486, 22);
    boldLine(face, '異常を見つけたら責任者へ', 518, 22);
    boldLine(face, '漏電遮断器の作動確認（テストボタン）', 552, 16);
    const top = y(face, 566);
    const rowHeight = 16 * face.f;
    for (let r = 0; r < 11; r++) {
      const rt = top - r * rowHeight;
      face.page.drawRectangle({ x: MARGIN, y: rt - rowHeight, width: CONTENT_WIDTH, height: rowHeight, borderColor: FRAME, borderWidth: 0.7 });
    }
    face.page.drawLine({ start: { x: MARGIN + 140, y: top }, end: { x: MARGIN + 140, y: top - 11 * rowHeight }, thickness: 0.7, color: FRAME });
    const headSize = 11 * face.t;
    const headBase = top - rowHeight + (rowHeight - headSize) / 2 + headSize * 0.12;
    drawTextAt(face.page, '日付', MARGIN + 6, headBase, face.font, headSize);
    drawTextAt(face.page, '確認者', MARGIN + 146, headBase, face.font, headSize);
  } else {
    boldLine(face, '火気使用後は 30 分以上の残火確認', 471, 22);
    row(face, '消火器の位置', '', 511, 125, 18);
  }
}

function emergencyFace(face: Face, input: PostingInput): void {
  row(face, '工事名', input.projectName, 55, 53);
  row(face, '現場住所', input.siteAddress, 108, 65);
  row(face, '元請', input.primeName, 173, 48);
  row(face, '現場代理人', input.siteAgent, 221, 48);
  boldLine(face, '救急 119', 325, 32, 70);
  boldLine(face, '警察 110', 325, 32, 325);
  boldLine(face, '最寄りの病院', 367, 20);
  row(face, '名称', '', 383, 47);
  row(face, '住所', '', 430, 55);
  row(face, '電話', '', 485, 47);
  row(face, '労働基準監督署', '', 550, 75);
  row(face, '元請の連絡先', '', 642, 75);
}

function drawFace(face: Face, input: PostingInput): void {
  centredBold(face, POSTING_KIND_LABELS[input.kind], 30, 30);
  if (input.kind === 'emergency_contacts') emergencyFace(face, input);
  else managerFace(face, input);
}

export async function renderPostingPdf(input: PostingInput): Promise<Uint8Array> {
  // One face, bold by overprinting: a second embedded face would double the time of every preview.
  const { doc, font } = await loadPdfBase();
  const bold = font;
  const page = doc.addPage(A4_PORTRAIT);
  const faces = input.kind === 'emergency_contacts' ? 1 : input.faces === 2 ? 2 : 1;
  const top = A4_HEIGHT - MARGIN;
  if (faces === 1) {
    drawFace({ page, font, bold, top, f: 1, t: 1 }, input);
  } else {
    const middle = A4_HEIGHT / 2;
    drawFace({ page, font, bold, top, f: TWO_FACE_SCALE, t: TWO_FACE_TEXT }, input);
    drawFace({ page, font, bold, top: middle - 10, f: TWO_FACE_SCALE, t: TWO_FACE_TEXT }, input);
    page.drawLine({ start: { x: 0, y: middle }, end: { x: A4_WIDTH, y: middle }, thickness: 0.6, color: rgb(0, 0, 0), dashArray: [4, 4] });
  }
  drawTextAt(page, 'Calverond - 記入式の掲示物（A4）', MARGIN, 20, font, 7);
  return await doc.save();
}
