// The bundle (綴り): one PDF with a cover, a table of contents, an optional
// lead document, every received file of the listed entries stamped with what
// it is, and optionally the site photos. What cannot be bound is listed on the
// cover instead of being dropped in silence.
import {
  degrees,
  ParseSpeeds,
  PDFArray,
  PDFContentStream,
  PDFDocument,
  PDFNumber,
  popGraphicsState,
  pushGraphicsState,
  rgb,
  type PDFFont,
  type PDFImage,
  type PDFObject,
  type PDFPage,
} from 'pdf-lib';
import { runExclusive } from '../core/exclusive';
import { ui } from '../core/terminology';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { fileExtension } from '../data/file_name_rules';
import { formatBytes } from '../data/values';
import { jpegOrientation, pngDeclaredSize } from '../data/image_orientation';
import { drawBoldText, drawTableHeader, drawTableRow, drawTextAt, grey, type TableColumn } from './draw';
import { outputFiles } from './file_source';
import {
  A4_HEIGHT,
  A4_PORTRAIT,
  A4_WIDTH,
  batchPageCount,
  beginSharedBatch,
  dropBatchPagesFrom,
  endSharedBatch,
  finishSharedBatch,
  type SharedBatch,
} from './pdf_base';
import { displayedSize, drawOrientedImage } from './placed_image';
import { appendSitePhotoPages, type SitePhoto } from './site_photos';
import { fitText, textWidth, wrapText } from './text_fit';

export type BundleStatus = 'pending' | 'received' | 'rejected' | 'waived';

export const BUNDLE_STATUS_LABELS: Readonly<Record<BundleStatus, string>> = {
  pending: '未提出',
  received: '受領',
  rejected: '不備（出し直し）',
  waived: '対象外',
};

export interface BundleFile {
  path: string;
  name: string;
}

export interface BundleEntry {
  docTitle: string;
  target: string;
  title: string;
  status: BundleStatus;
  files: readonly BundleFile[];
}

export interface BundleSection {
  heading: string;
  entries: readonly BundleEntry[];
}

export interface BundleLead {
  label: string;
  /** Draws the lead document into the batch's base. */
  draw: (batch: SharedBatch) => Promise<unknown>;
}

export interface BundleInput {
  title: string;
  projectName: string;
  subtitle: string;
  issuedOn: string;
  lead?: BundleLead;
  sections: readonly BundleSection[];
  photos?: readonly SitePhoto[];
  notes?: readonly string[];
}

export interface BundleResult {
  bytes: Uint8Array;
  /** Files and photos bound. */
  bound: number;
  /** One message per file left out. */
  unbound: string[];
  /** Entries still pending or rejected. */
  open: number;
}

export interface ContentsRow {
  no: number;
  heading?: string;
  docTitle: string;
  target: string;
  title: string;
  status: string;
  /** First and last page in the document before the cover, "別ファイル", or "". */
  pages: [number, number] | string;
}

export const BUNDLE_CONTENTS_COLUMNS: readonly TableColumn[] = [
  { label: 'No.', width: 24 },
  { label: '書類の種類', width: 110 },
  { label: '誰の・どれの', width: 100 },
  { label: '書類', width: 181 },
  { label: '状態', width: 56 },
  { label: '頁', width: 44 },
];

/** Files over this size are never read into the page; a PNG declaring more pixels is not decoded. */
export const BUNDLE_MAX_FILE_BYTES = 100 * 1024 * 1024;
export const BUNDLE_MAX_PNG_PIXELS = 100_000_000;

export const CONTENTS_LINES_PER_PAGE = Math.floor((A4_HEIGHT - 80 - 90) / 22);

const unboundText = {
  kind: (name: string) => `${name}（綴じられない形式のため、工事フォルダのファイルをご覧ください）`,
  encrypted: (name: string) => `${name}（パスワード付き（暗号化）の PDF のため綴じていません。工事フォルダのファイルをご覧ください）`,
  unreadable: (name: string) => `${name}（読み取れないため綴じていません。パスワード付き・壊れたファイルの可能性があります）`,
  tooLarge: (name: string, measure: string) => ui`${name}（大きすぎるため綴じていません（${measure}）。工事フォルダのファイルをご覧ください）`,
};

/** The file's size against the byte limit, as the cover names it. */
export function tooManyBytesText(size: number): string {
  return `${formatBytes(size)}。綴じられるのは ${formatBytes(BUNDLE_MAX_FILE_BYTES)} まで`;
}

/** The picture's declared pixels against the pixel limit. */
export function tooManyPixelsText(width: number, height: number): string {
  return `${width}×${height} 画素。綴じられるのは ${BUNDLE_MAX_PNG_PIXELS / 100_000_000}億画素まで`;
}

const CONTENT_WIDTH = A4_WIDTH - 80;

// --- the visible frame of a page ------------------------------------------------

export interface VisibleFrame {
  /** The visible box in page coordinates, before rotation. */
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: 0 | 90 | 180 | 270;
  /** Sides as the reader sees them. */
  visibleWidth: number;
  visibleHeight: number;
}

interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

function numberOf(page: PDFPage, value: PDFObject | undefined): number {
  const found = value === undefined ? undefined : page.doc.context.lookup(value);
  return found instanceof PDFNumber ? found.asNumber() : NaN;
}

function rectOf(page: PDFPage, value: PDFObject | undefined): Rect | null {
  const found = value === undefined ? undefined : page.doc.context.lookup(value);
  if (!(found instanceof PDFArray) || found.size() !== 4) return null;
  const [x1, y1, x2, y2] = [0, 1, 2, 3].map((i) => numberOf(page, found.get(i)));
  if (![x1, y1, x2, y2].every(Number.isFinite)) return null;
  const rect = { x: Math.min(x1, x2), y: Math.min(y1, y2), width: Math.abs(x2 - x1), height: Math.abs(y2 - y1) };
  return rect.width > 0 && rect.height > 0 ? rect : null;
}

function safely<T>(read: () => T): T | undefined {
  try {
    return read();
  } catch {
    return undefined;
  }
}

/** The part of the page a reader sees, and how it is turned, whatever its boxes say. */
export function visiblePageFrame(page: PDFPage): VisibleFrame {
  let box = rectOf(
    page,
    safely(() => page.node.MediaBox()),
  );
  if (!box) {
    const size = safely(() => page.getSize());
    box = size && size.width > 0 && size.height > 0 ? { x: 0, y: 0, ...size } : { x: 0, y: 0, width: A4_WIDTH, height: A4_HEIGHT };
  }
  const crop = rectOf(
    page,
    safely(() => page.node.CropBox()),
  );
  if (crop) {
    const x = Math.max(box.x, crop.x);
    const y = Math.max(box.y, crop.y);
    const right = Math.min(box.x + box.width, crop.x + crop.width);
    const top = Math.min(box.y + box.height, crop.y + crop.height);
    if (right > x && top > y) box = { x, y, width: right - x, height: top - y };
  }
  const angle = numberOf(
    page,
    safely(() => page.node.Rotate()),
  );
  const rotation = (Number.isInteger(angle) && angle % 90 === 0 ? ((angle % 360) + 360) % 360 : 0) as VisibleFrame['rotation'];
  const turned = rotation === 90 || rotation === 270;
  return { ...box, rotation, visibleWidth: turned ? box.height : box.width, visibleHeight: turned ? box.width : box.height };
}

/** Page coordinates of a point measured from the visible bottom-left corner. */
export function visiblePoint(frame: VisibleFrame, u: number, v: number): { x: number; y: number } {
  const { x, y, width, height } = frame;
  switch (frame.rotation) {
    case 90:
      return { x: x + width - v, y: y + u };
    case 180:
      return { x: x + width - u, y: y + height - v };
    case 270:
      return { x: x + v, y: y + height - u };
    default:
      return { x: x + u, y: y + v };
  }
}

function drawVisibleText(page: PDFPage, frame: VisibleFrame, text: string, u: number, v: number, font: PDFFont, size: number): void {
  const at = visiblePoint(frame, u, v);
  page.drawText(text, { x: at.x, y: at.y, size, font, color: grey(0.4), rotate: degrees(frame.rotation) });
}

/** What an entry's file is, stamped at the visible top left on a white ground. */
export function stampPageLabel(page: PDFPage, label: string, font: PDFFont): void {
  const frame = visiblePageFrame(page);
  const text = fitText(label, font, 7, Math.max(60, frame.visibleWidth - 40));
  if (text === '') return;
  const at = visiblePoint(frame, 16, frame.visibleHeight - 18);
  page.drawRectangle({
    x: at.x,
    y: at.y,
    width: textWidth(font, text, 7) + 8,
    height: 11,
    color: rgb(1, 1, 1),
    opacity: 0.85,
    rotate: degrees(frame.rotation),
  });
  drawVisibleText(page, frame, text, 20, frame.visibleHeight - 15, font, 7);
}

function stampPageNumber(page: PDFPage, text: string, font: PDFFont): void {
  const frame = visiblePageFrame(page);
  drawVisibleText(page, frame, text, frame.visibleWidth - 20 - textWidth(font, text, 7), 10, font, 7);
}

/**
 * Shields our stamps from whatever graphics state a received page's content
 * leaves behind: the page's content is wrapped in q … Q, and the stamps are
 * drawn after the Q, into the closing stream itself. These streams hold a
 * few hundred bytes each, so they stay uncompressed: a fresh deflate state
 * for each of a thousand pages cost far more time than the bytes it saved.
 */
function isolateContent(doc: PDFDocument, page: PDFPage): void {
  page.node.normalize();
  const opening = PDFContentStream.of(doc.context.obj({}), [pushGraphicsState()], false);
  const closing = PDFContentStream.of(doc.context.obj({}), [popGraphicsState()], false);
  const closingRef = doc.context.register(closing);
  page.node.wrapContentStreams(doc.context.register(opening), closingRef);
  // pdf-lib draws into the page's own stream, made on its first drawing; handing it the closing
  // stream beforehand puts every stamp there instead of into a stream of its own.
  Object.assign(page, { contentStream: closing, contentStreamRef: closingRef });
}

/** A picture on its own portrait A4 page, upright, never enlarged, centred a little below the middle. */
export function fitImageOnPage(page: PDFPage, image: PDFImage, orientation: number): void {
  const shown = displayedSize(image.width, image.height, orientation);
  const scale = Math.min(CONTENT_WIDTH / shown.width, (A4_HEIGHT - 90) / shown.height, 1);
  const width = shown.width * scale;
  const height = shown.height * scale;
  drawOrientedImage(page, image, orientation, { x: (A4_WIDTH - width) / 2, y: A4_HEIGHT / 2 - 5 - height / 2, width, height });
}

// --- binding the files ---------------------------------------------------------------

type FileKind = 'pdf' | 'jpeg' | 'png';

function kindOf(file: BundleFile): FileKind | null {
  const ext = fileExtension(file.path) || fileExtension(file.name);
  if (ext === 'pdf') return 'pdf';
  if (ext === 'jpg' || ext === 'jpeg') return 'jpeg';
  if (ext === 'png') return 'png';
  return null;
}

class NotBound extends Error {}

async function bindFile(batch: SharedBatch, file: BundleFile, kind: FileKind, label: string): Promise<void> {
  const { doc, font } = batch.base;
  const size = await outputFiles().size(file.path);
  if (size > BUNDLE_MAX_FILE_BYTES) throw new NotBound(unboundText.tooLarge(file.name, tooManyBytesText(size)));
  const bytes = await outputFiles().readFile(file.path);
  if (kind === 'pdf') {
    const source = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false, parseSpeed: ParseSpeeds.Fastest });
    if (source.isEncrypted) throw new NotBound(unboundText.encrypted(file.name));
    const pages = await doc.copyPages(source, source.getPageIndices());
    for (const page of pages) {
      doc.addPage(page);
      isolateContent(doc, page);
      stampPageLabel(page, label, font);
    }
    return;
  }
  let image: PDFImage;
  let orientation = 1;
  if (kind === 'png') {
    const declared = pngDeclaredSize(bytes);
    if (declared && declared.width * declared.height > BUNDLE_MAX_PNG_PIXELS)
      throw new NotBound(unboundText.tooLarge(file.name, tooManyPixelsText(declared.width, declared.height)));
    image = await doc.embedPng(bytes);
  } else {
    image = await doc.embedJpg(bytes);
    orientation = jpegOrientation(bytes);
  }
  const page = doc.addPage(A4_PORTRAIT);
  fitImageOnPage(page, image, orientation);
  stampPageLabel(page, label, font);
}

// --- contents and cover ----------------------------------------------------------------

/** The rows placed on contents pages: a heading takes a line of its own and never stands alone on a page's last line. */
export function paginateContents(rows: readonly ContentsRow[], linesPerPage = CONTENTS_LINES_PER_PAGE): ContentsRow[][] {
  const pages: ContentsRow[][] = [[]];
  let used = 0;
  for (const row of rows) {
    const need = row.heading !== undefined ? 2 : 1;
    if (used + need > linesPerPage) {
      pages.push([]);
      used = 0;
    }
    pages[pages.length - 1].push(row);
    used += need;
  }
  return pages;
}

export function pageRangeText(pages: ContentsRow['pages'], shift: number): string {
  if (typeof pages === 'string') return pages;
  const [first, last] = pages;
  return first === last ? String(first + shift) : `${first + shift}〜${last + shift}`;
}

function drawCentred(page: PDFPage, text: string, y: number, font: PDFFont, size: number, color = grey(0)): void {
  const fitted = fitText(text, font, size, CONTENT_WIDTH);
  drawTextAt(page, fitted, (A4_WIDTH - textWidth(font, fitted, size)) / 2, y, font, size, color);
}

interface CoverFacts {
  entries: number;
  statusCounts: [string, number][];
  bound: number;
  leadLine: string | null;
  unbound: readonly string[];
}

function drawCover(page: PDFPage, font: PDFFont, input: BundleInput, facts: CoverFacts): void {
  let y = 681.89;
  const title = fitText(input.title, font, 22, CONTENT_WIDTH);
  drawBoldText(page, title, (A4_WIDTH - textWidth(font, title, 22)) / 2, y, font, 22);
  y -= 44;
  drawCentred(page, input.projectName, y, font, 14);
  y -= 14 + 14;
  drawCentred(page, input.subtitle, y, font, 12);
  y -= 12 + 14;
  y -= 20;
  const counts = facts.statusCounts.length === 0 ? '—' : facts.statusCounts.map(([label, n]) => `${label} ${n}件`).join('　／　');
  const lines = [`作成日 ${input.issuedOn}`, `書類 ${facts.entries}件（${counts}）　綴じたファイル ${facts.bound}件`];
  if (facts.leadLine) lines.push(facts.leadLine);
  for (const line of lines) {
    drawCentred(page, line, y, font, 10, grey(0.4));
    y -= 16;
  }
  y -= 20;
  for (const note of input.notes ?? []) {
    for (const line of wrapText(note, font, 8.5, 435.28, 6)) {
      drawTextAt(page, line, 60, y, font, 8.5);
      y -= 13;
    }
    y -= 4;
  }
  if (facts.unbound.length > 0) {
    y -= 8;
    drawBoldText(page, `綴じられなかったファイル（${facts.unbound.length}件）`, 60, y, font, 9);
    // Each reason is wrapped whole: the file's name and why it was left out are both what the reader needs.
    for (const message of facts.unbound.slice(0, 20)) {
      wrapText(`・${message}`, font, 8, A4_WIDTH - 120, Number.POSITIVE_INFINITY).forEach((line, i) => {
        y -= i === 0 ? 12 : 10;
        drawTextAt(page, line, i === 0 ? 60 : 68, y, font, 8);
      });
    }
  }
}

function drawContentsPage(page: PDFPage, font: PDFFont, rows: readonly ContentsRow[], shift: number, leadLine: string | null): void {
  let y = A4_HEIGHT - 40;
  drawBoldText(page, '目次', 40, y, font, 13);
  y -= 22;
  if (leadLine) {
    drawTextAt(page, fitText(leadLine, font, 9, CONTENT_WIDTH), 40, y, font, 9);
    y -= 16;
  }
  y = drawTableHeader(page, BUNDLE_CONTENTS_COLUMNS, 40, y, font, 16);
  const width = BUNDLE_CONTENTS_COLUMNS.reduce((s, c) => s + c.width, 0);
  for (const row of rows) {
    if (row.heading !== undefined) {
      page.drawRectangle({ x: 40, y: y - 22, width, height: 22, color: grey(0.95), borderColor: grey(0.5), borderWidth: 0.3 });
      drawBoldText(page, fitText(row.heading, font, 8.5, width - 8), 44, y - 15, font, 8.5);
      y -= 22;
    }
    const values = [String(row.no), row.docTitle, row.target, row.title, row.status, pageRangeText(row.pages, shift)];
    y = drawTableRow(page, BUNDLE_CONTENTS_COLUMNS, values, 40, y, font, 22, { fontSize: 7, wrapCols: [1, 2, 3, 4], wholeCols: [0, 5] });
  }
}

// --- the bundle ------------------------------------------------------------------------

/**
 * Remembers the font's encoding of each text while the bundle is drawn:
 * every page of a file carries the same label, and shaping it again for each
 * of its pages was a large part of the stamping. The encoding depends on the
 * text alone. Returns the function that forgets it again.
 */
function rememberEncodings(font: PDFFont): () => void {
  const encode = font.encodeText.bind(font);
  const known = new Map<string, ReturnType<PDFFont['encodeText']>>();
  font.encodeText = (text: string) => {
    let encoded = known.get(text);
    if (encoded === undefined) {
      encoded = encode(text);
      known.set(text, encoded);
    }
    return encoded;
  };
  // The font's own method is on its prototype: dropping the stand-in brings it back.
  return () => {
    Reflect.deleteProperty(font, 'encodeText');
  };
}

export async function buildBundlePdf(input: BundleInput): Promise<BundleResult> {
  const batch = await beginSharedBatch();
  const forgetEncodings = rememberEncodings(batch.base.font);
  try {
    const { doc, font } = batch.base;
    let leadPages = 0;
    if (input.lead) {
      const before = batchPageCount(batch);
      await input.lead.draw(batch);
      leadPages = batchPageCount(batch) - before;
    }
    const rows: ContentsRow[] = [];
    const unbound: string[] = [];
    const statusCounts = new Map<string, number>();
    let bound = 0;
    let open = 0;
    let no = 0;
    for (const section of input.sections) {
      section.entries.forEach((entry, index) => {
        no += 1;
        rows.push({
          no,
          ...(index === 0 ? { heading: section.heading } : {}),
          docTitle: entry.docTitle,
          target: entry.target,
          title: entry.title,
          status: BUNDLE_STATUS_LABELS[entry.status] ?? String(entry.status),
          pages: '',
        });
      });
    }
    let rowIndex = 0;
    for (const section of input.sections) {
      for (const entry of section.entries) {
        const row = rows[rowIndex++];
        const label = BUNDLE_STATUS_LABELS[entry.status] ?? String(entry.status);
        statusCounts.set(label, (statusCounts.get(label) ?? 0) + 1);
        if (entry.status === 'pending' || entry.status === 'rejected') open += 1;
        const entryStart = batchPageCount(batch);
        for (const file of entry.files) {
          const kind = kindOf(file);
          if (!kind) {
            unbound.push(unboundText.kind(file.name));
            continue;
          }
          const fileStart = batchPageCount(batch);
          try {
            await bindFile(batch, file, kind, `No.${row.no}\u3000${entry.target}：${entry.title}（${file.name}）`);
            bound += 1;
          } catch (e) {
            dropBatchPagesFrom(batch, fileStart);
            unbound.push(e instanceof NotBound ? e.message : unboundText.unreadable(file.name));
          }
        }
        const added = batchPageCount(batch) - entryStart;
        row.pages = added > 0 ? [entryStart + 1, entryStart + added] : entry.files.length > 0 ? '別ファイル' : '';
      }
    }
    if (input.photos && input.photos.length > 0) {
      const before = batchPageCount(batch);
      const added = await appendSitePhotoPages(input.projectName, input.photos, batch);
      no += 1;
      rows.push({
        no,
        heading: '現場写真',
        docTitle: '現場写真',
        target: input.projectName,
        title: `${input.photos.length}枚（場面・題・撮影日）`,
        status: BUNDLE_STATUS_LABELS.received,
        pages: added > 0 ? [before + 1, before + added] : '',
      });
      bound += input.photos.length;
    }
    const contents = paginateContents(rows);
    const shift = 1 + contents.length;
    const leadLine = input.lead && leadPages > 0 ? `${input.lead.label}\u3000${shift + 1}〜${shift + leadPages} 頁` : null;
    const cover = doc.insertPage(0, A4_PORTRAIT);
    drawCover(cover, font, input, {
      entries: no - (input.photos && input.photos.length > 0 ? 1 : 0),
      statusCounts: [...statusCounts.entries()],
      bound,
      leadLine: input.lead ? `${input.lead.label} ${leadPages}頁を含む` : null,
      unbound,
    });
    contents.forEach((pageRows, i) => {
      const page = doc.insertPage(1 + i, A4_PORTRAIT);
      drawContentsPage(page, font, pageRows, shift, i === 0 ? leadLine : null);
    });
    const total = doc.getPageCount();
    doc.getPages().forEach((page, i) => stampPageNumber(page, `${i + 1} / ${total}`, font));
    const bytes = await finishSharedBatch(batch);
    return { bytes, bound, unbound, open };
  } finally {
    forgetEncodings();
    endSharedBatch(batch);
  }
}

/** The bundle under the exclusive lock, so nothing else writes or batches meanwhile. */
export async function buildBundlePdfExclusive(input: BundleInput): Promise<BundleResult> {
  return await runExclusive(EXCLUSIVE_LABELS.bundlePdf, () => buildBundlePdf(input));
}
