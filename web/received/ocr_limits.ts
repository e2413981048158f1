/**
 * Fixed limits of size, pages, pixels and time for reading received PDFs and
 * images, shared by the user interface and the OCR page worker, so that a
 * hostile or broken file can only make the intake report a limit.
 */

export const OCR_LIMITS = {
  /** A PDF larger than this is rasterised only for its first `prefixPages` pages. */
  bytes: 20 * 1024 * 1024,
  /** No file larger than this is decoded at all. */
  inputBytes: 100 * 1024 * 1024,
  /** Pages read when a file is over a page or size limit. */
  prefixPages: 3,
  /** A PDF with more pages is read only for its first pages; a TIFF with more is refused. */
  pages: 20,
  /** Largest page image handed to OCR (width × height). */
  pixels: 12_000_000,
  /** Time for one page's recognition. */
  pageMs: 120_000,
  /** Time for one file. */
  fileMs: 600_000,
  /** Time for each decoding or rendering step. */
  decodeMs: 30_000,
} as const;

export const OCR_LIMIT_MESSAGE = 'OCR の解析上限を超えました。頁や画像を分けて、種類を確認してください。';
/** A step that ran out of time: the page was not too big, the PC was too busy or the file too long. */
export const OCR_TIME_LIMIT_MESSAGE = 'OCR の読取が制限時間内に終わりませんでした。PCの負荷が下がってから、もう一度読み取ってください。';

/** The one error for every exceeded limit; the driver turns it into a partial or `limited` result. */
export class OcrLimitError extends Error {
  constructor(message: string = OCR_LIMIT_MESSAGE) {
    super(message);
    this.name = 'OcrLimitError';
  }
}

/**
 * A limit of time rather than of size: handled like every other limit, but
 * told as what it is, so nobody splits an ordinary page that only met a busy PC.
 */
export class OcrTimeoutError extends OcrLimitError {
  constructor() {
    super(OCR_TIME_LIMIT_MESSAGE);
  }
}

function isPositiveSafeInteger(value: number): boolean {
  return Number.isSafeInteger(value) && value > 0;
}

/** Throws `OcrLimitError` unless both sides are positive integers within `limit` pixels in all. */
export function assertPixelLimit(width: number, height: number, limit: number = OCR_LIMITS.pixels): void {
  if (!isPositiveSafeInteger(width) || !isPositiveSafeInteger(height) || width * height > limit) {
    throw new OcrLimitError();
  }
}
