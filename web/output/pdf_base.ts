// The base every generated PDF is drawn on: A4 constants, the embedded fonts,
// and the shared batch that lets several generators draw into one document.
import fontkit from '@pdf-lib/fontkit';
import { PDFArray, PDFDict, PDFDocument, PDFRef, PDFStream, type PDFFont, type PDFObject } from 'pdf-lib';
import { fetchAsset } from '../host/assets';
import { FONT_FILES, type FontFileKey, type FontSource } from './font_files';

export const A4_WIDTH = 595.28;
export const A4_HEIGHT = 841.89;
export const A3_HEIGHT = 1190.55;
export const PAGE_MARGIN = 40;
export const LINE_HEIGHT = 14;

/** A portrait A4 page as [width, height]; landscape swaps them. */
export const A4_PORTRAIT: [number, number] = [A4_WIDTH, A4_HEIGHT];
export const A4_LANDSCAPE: [number, number] = [A4_HEIGHT, A4_WIDTH];

export interface PdfBase {
  doc: PDFDocument;
  font: PDFFont;
  /** The Regular face again: bold lettering comes from `drawBoldText`. */
  boldFont: PDFFont;
}

// --- font bytes --------------------------------------------------------------

const FONT_FAILURE: Readonly<Record<FontFileKey, string>> = {
  jpRegular: '日本語フォントの読み込みに失敗しました',
  jpBold: '日本語太字フォントの読み込みに失敗しました',
  latin: '対訳用フォント(Noto Sans)の読み込みに失敗しました',
};

/** The page's own assets: fetched from its origin. */
const fetchFontFromAssets: FontSource = async (key) => {
  const answer = await fetchAsset(FONT_FILES[key].asset);
  if (!answer.ok) throw new Error(`フォント読み込み失敗: HTTP ${answer.status}`);
  return answer.bytes;
};

let fontSource: FontSource = fetchFontFromAssets;
const fontCache = new Map<FontFileKey, Promise<Uint8Array>>();

/** Points the font loader at another byte source (tests read node_modules) and forgets cached bytes. */
export function setFontSource(source: FontSource): void {
  fontSource = source;
  fontCache.clear();
}

function reasonText(e: unknown): string {
  if (e instanceof Error) return e.message;
  return String(e);
}

/**
 * The bytes of a font file, fetched once per page life. A failed fetch is
 * not kept, so the next use fetches again.
 */
export function fontBytes(key: FontFileKey): Promise<Uint8Array> {
  let pending = fontCache.get(key);
  if (!pending) {
    const attempt = (async () => {
      let bytes: Uint8Array;
      try {
        bytes = await fontSource(key);
      } catch (e) {
        throw new Error(`${FONT_FAILURE[key]}: ${reasonText(e)}`);
      }
      if (bytes.byteLength === 0) throw new Error(`${FONT_FAILURE[key]}: フォントデータが空です`);
      knownFontBytes.add(bytes);
      const deflated = await deflateNatively(bytes);
      if (deflated) deflatedFonts.set(bytes, deflated);
      return bytes;
    })();
    pending = attempt;
    fontCache.set(key, attempt);
    attempt.catch(() => {
      if (fontCache.get(key) === attempt) fontCache.delete(key);
    });
  }
  return pending;
}

// Compressed font files, kept for the page's life: embedding a whole font
// compresses megabytes, which would otherwise be repeated for every document.
const deflatedFonts = new WeakMap<Uint8Array, Uint8Array>();
const knownFontBytes = new WeakSet<Uint8Array>();

/**
 * The font compressed by the engine's own zlib, ahead of its first embedding:
 * several times faster than the script deflate pdf-lib would run on the
 * megabytes of a whole font, which made the first document of a page life
 * slow. The stream decodes to the same bytes either way. Null where the
 * engine has no CompressionStream; pdf-lib then compresses as before.
 */
async function deflateNatively(bytes: Uint8Array): Promise<Uint8Array | null> {
  if (typeof CompressionStream !== 'function') return null;
  try {
    const stream = new Blob([bytes as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch {
    return null;
  }
}

function reuseDeflatedFonts(doc: PDFDocument): void {
  const context = doc.context;
  const flate = context.flateStream.bind(context);
  context.flateStream = (contents, dict = {}) => {
    if (!(contents instanceof Uint8Array) || !knownFontBytes.has(contents)) return flate(contents, dict);
    const cached = deflatedFonts.get(contents);
    if (cached) return context.stream(cached, { ...dict, Filter: 'FlateDecode' });
    const stream = flate(contents, dict);
    deflatedFonts.set(contents, stream.getContents());
    return stream;
  };
}

async function newDocument(): Promise<PDFDocument> {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  reuseDeflatedFonts(doc);
  return doc;
}

/**
 * Embedding options of every face: whole fonts, and no substitution that
 * depends on neighbouring characters. Next to kanji the Japanese face's
 * \`locl\` swaps digits for glyphs that no character maps to; a whole-font
 * embedding lists widths and text only for mapped glyphs, so such digits
 * would print too wide and could not be read back. Without ligatures and
 * contextual forms a text is exactly as wide as its characters, which lets
 * fitting measure each character once.
 */
export const EMBED_OPTIONS = { subset: false, features: { locl: false, liga: false, calt: false, clig: false, dlig: false } } as const;

async function newBase(): Promise<PdfBase> {
  const bytes = await fontBytes('jpRegular');
  const doc = await newDocument();
  // Whole font, never a subset: every generator stays simple, the file gets larger.
  const font = await doc.embedFont(bytes, EMBED_OPTIONS);
  return { doc, font, boldFont: font };
}

// --- shared batch ------------------------------------------------------------

export const BATCH_BUSY_TEXT = '別の一括出力の最中です。終わってからもう一度操作してください。';
export const BATCH_NOT_STARTED_TEXT = '一括出力が開始されていません（beginSharedBatch 未呼び出し）';

/**
 * One batch of several documents drawn into one PDF. Generators given the
 * handle draw into its document and return zero bytes; nothing started
 * without it can reach the batch.
 */
export interface SharedBatch {
  readonly base: PdfBase;
}

interface BatchState {
  batch: SharedBatch;
  realSave: PDFDocument['save'];
}

let openBatch: BatchState | null = null;

/** Opens the one batch; fails with the busy text while another is open. */
export async function beginSharedBatch(): Promise<SharedBatch> {
  if (openBatch) throw new Error(BATCH_BUSY_TEXT);
  // Claim the slot before the first await, so a second call meanwhile is refused.
  const claim: BatchState = { batch: null as unknown as SharedBatch, realSave: null as unknown as PDFDocument['save'] };
  openBatch = claim;
  try {
    const base = await newBase();
    claim.realSave = base.doc.save.bind(base.doc);
    base.doc.save = async () => new Uint8Array(0);
    claim.batch = { base };
    return claim.batch;
  } catch (e) {
    if (openBatch === claim) openBatch = null;
    throw e;
  }
}

function stateOf(batch: SharedBatch | undefined): BatchState {
  if (!openBatch || !openBatch.batch || (batch && openBatch.batch !== batch)) throw new Error(BATCH_NOT_STARTED_TEXT);
  return openBatch;
}

/** Pages of the batch so far (noted before each document, to drop a failed one's pages). */
export function batchPageCount(batch: SharedBatch): number {
  return batch.base.doc.getPageCount();
}

/** Removes the pages added since `from` (a document that failed leaves none). */
export function dropBatchPagesFrom(batch: SharedBatch, from: number): void {
  const doc = batch.base.doc;
  for (let i = doc.getPageCount() - 1; i >= from; i--) doc.removePage(i);
}

/**
 * Deletes every object the document no longer reaches from its trailer:
 * what only a removed page referred to (a failed document's photos, its
 * page object and content streams). Walking the references touches no
 * stream bytes, so this stays cheap however large the images are. The
 * streams kept are given the one-step copy below for the save.
 */
function dropUnreachableObjects(doc: PDFDocument): void {
  const context = doc.context;
  const reached = new Set<string>();
  const trailer = context.trailerInfo;
  const pending: PDFObject[] = [];
  for (const root of [trailer.Root, trailer.Info, trailer.Encrypt, trailer.ID]) if (root) pending.push(root);
  for (let obj = pending.pop(); obj !== undefined; obj = pending.pop()) {
    if (obj instanceof PDFRef) {
      if (reached.has(obj.tag)) continue;
      reached.add(obj.tag);
      const target = context.lookup(obj);
      if (target) pending.push(target);
    } else if (obj instanceof PDFDict) {
      for (const [, value] of obj.entries()) pending.push(value);
    } else if (obj instanceof PDFArray) {
      for (const value of obj.asArray()) pending.push(value);
    } else if (obj instanceof PDFStream) {
      pending.push(obj.dict);
    }
  }
  for (const [ref, obj] of context.enumerateIndirectObjects()) {
    if (!reached.has(ref.tag)) context.delete(ref);
    else if (obj instanceof PDFStream) obj.copyBytesInto = copyStreamBytesInto;
  }
}

const STREAM_START = new TextEncoder().encode('\nstream\n');
const STREAM_END = new TextEncoder().encode('\nendstream');

/**
 * Writes a stream exactly as pdf-lib does, but moves its contents in one
 * step: pdf-lib copies them a byte at a time, which for a batch of large
 * photos took seconds of the save.
 */
function copyStreamBytesInto(this: PDFStream, buffer: Uint8Array, offset: number): number {
  this.updateDict();
  let at = offset + this.dict.copyBytesInto(buffer, offset);
  buffer.set(STREAM_START, at);
  at += STREAM_START.length;
  const contents = this.getContents();
  buffer.set(contents, at);
  at += contents.length;
  buffer.set(STREAM_END, at);
  at += STREAM_END.length;
  return at - offset;
}

/**
 * The complete PDF of the batch, saved in place: the document is written
 * as it stands once whatever a removed page referred to is deleted, so a
 * failed document's photos do not weigh down the file. (Copying the pages
 * into a fresh document would drop them too, but copies every image.)
 */
export async function finishSharedBatch(batch?: SharedBatch): Promise<Uint8Array> {
  const state = stateOf(batch);
  const doc = state.batch.base.doc;
  // Embedded fonts and images are written into the document only when it is flushed.
  await doc.flush();
  dropUnreachableObjects(doc);
  return await state.realSave();
}

/** Forgets the open batch (nothing happens when none, or another, is open). */
export function endSharedBatch(batch?: SharedBatch): void {
  if (!openBatch) return;
  if (batch && openBatch.batch !== batch) return;
  openBatch = null;
}

/** The batch's base when a handle is given, else a new document with Noto Sans JP embedded whole. */
export async function loadPdfBase(batch?: SharedBatch): Promise<PdfBase> {
  if (batch) return stateOf(batch).batch.base;
  return await newBase();
}

// --- further faces -----------------------------------------------------------

const translationFonts = new WeakMap<PDFDocument, Promise<PDFFont>>();

/** Noto Sans Regular for the translations, embedded at most once per document (a failure is retried next time). */
export function embedTranslationFont(doc: PDFDocument): Promise<PDFFont> {
  let pending = translationFonts.get(doc);
  if (!pending) {
    const attempt = (async () => doc.embedFont(await fontBytes('latin'), EMBED_OPTIONS))();
    pending = attempt;
    translationFonts.set(doc, attempt);
    attempt.catch(() => {
      if (translationFonts.get(doc) === attempt) translationFonts.delete(doc);
    });
  }
  return pending;
}

export interface SignDocument {
  doc: PDFDocument;
  font: PDFFont;
  bold: PDFFont;
}

/** A new document (never a batch's) with Noto Sans JP Regular and the real Bold face, `locl` off in the Bold. */
export async function createSignDocument(): Promise<SignDocument> {
  const [regular, boldBytes] = await Promise.all([fontBytes('jpRegular'), fontBytes('jpBold')]);
  const doc = await newDocument();
  const font = await doc.embedFont(regular, EMBED_OPTIONS);
  const bold = await doc.embedFont(boldBytes, EMBED_OPTIONS);
  return { doc, font, bold };
}
