import fontkit from '@pdf-lib/fontkit';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, PDFName, PDFNumber } from 'pdf-lib';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { scaled } from '../../tests/slowness.mjs';
import { inferPdfCopy, inferPdfText as inferWithLimit, pdfPageLines, type PdfReaderOptions, type PdfTextItem } from './pdf_text';

// ImageMagick, poppler and the PDF reader run as child work; a shared machine can make them slow.

// Node has no browser view; the reader's Node build reads the same files.
vi.mock('pdfjs-dist', () => import('pdfjs-dist/legacy/build/pdf.mjs'));
// The reader expects Promise.withResolvers, which this Node lacks.
if (!('withResolvers' in Promise)) {
  Object.assign(Promise, {
    withResolvers<T>() {
      let resolve!: (value: T) => void;
      let reject!: (reason: unknown) => void;
      const promise = new Promise<T>((yes, no) => {
        resolve = yes;
        reject = no;
      });
      return { promise, resolve, reject };
    },
  });
}

// The reader runs on this thread here, beside other test files: its 15 s limit is widened and
// scaled so only a stuck read, not a busy machine, ends as `limited`.
const READ_LIMIT = scaled(120_000);
const inferPdfText = (bytes: Uint8Array, options: PdfReaderOptions = {}) => inferWithLimit(bytes, { timeoutMs: READ_LIMIT, ...options });

const require = createRequire(import.meta.url);
const FONT = readFileSync(require.resolve('@expo-google-fonts/noto-sans-jp/400Regular/NotoSansJP_400Regular.ttf'));

let dir = '';
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'pdftext-'));
});
afterAll(() => {
  rmSync(dir, { recursive: true, force: true });
});

interface Line {
  text: string;
  x?: number;
  /** Distance of the baseline from the top of the page. */
  top: number;
  size?: number;
}

/** A PDF (A4, Noto Sans JP embedded) with the given lines on each page; an empty page has no text. */
async function pdfWith(pages: Line[][]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const font = await doc.embedFont(FONT, { subset: true });
  for (const lines of pages) {
    const page = doc.addPage([595, 842]);
    for (const line of lines) page.drawText(line.text, { x: line.x ?? 50, y: 842 - line.top, size: line.size ?? 10.5, font });
  }
  return await doc.save();
}

/** What poppler reads from the file: the fixture really holds the text. */
function popplerText(bytes: Uint8Array): string {
  const path = join(dir, `check-${Math.random()}.pdf`);
  writeFileSync(path, bytes);
  return execFileSync('pdftotext', ['-layout', path, '-']).toString();
}

const item = (str: string, x: number, y: number, size = 10, width = str.length * size): PdfTextItem => ({
  str,
  transform: [size, 0, 0, size, x, y],
  width,
  height: size,
});
/** A page 1000 high whose PDF y runs upwards: viewport y = 1000 − y. */
const frame = { height: 1000, toViewport: (x: number, y: number): [number, number] => [x, 1000 - y] };

describe('pdfPageLines', () => {
  it('joins items on one baseline into runs split at wide gaps, and keeps every run as page text', () => {
    const items = [item('許可', 100, 900), item('番号', 120, 901), item('第123号', 400, 900), item('本文', 100, 500)];
    const { text } = pdfPageLines(items, frame);
    expect(text).toBe('許可番号\n第123号\n本文');
  });

  it('takes the first runs in the top part and runs set large, trimmed, 2 to 40 characters, once each', () => {
    const body = Array.from({ length: 10 }, (_, i) => item(`本文の行その${i}`, 100, 600 - i * 20));
    const items = [
      item(' 表題 ', 100, 950),
      item('表題', 300, 930, 10),
      item('A', 100, 910),
      ...body,
      item('大きな見出し', 100, 300, 14),
      item('少し大きい', 100, 200, 12),
    ];
    const { titles } = pdfPageLines(items, frame);
    // The median size is 10: 14 is over 1.2 × 10, 12 is not; "A" is too short; the repeat is dropped.
    expect(titles).toEqual(['表題', '大きな見出し']);
  });

  it('lets only the first eight runs of the top count as titles', () => {
    const items = Array.from({ length: 10 }, (_, i) => item(`上の行${i}`, 100, 990 - i * 20));
    expect(pdfPageLines(items, frame).titles).toEqual(items.slice(0, 8).map((i) => i.str));
  });

  it('drops blank and non-finite items and sizes an item by its vertical vector, else its height', () => {
    const items: PdfTextItem[] = [
      { str: '   ', transform: [10, 0, 0, 10, 0, 900], width: 10, height: 10 },
      { str: '壊れた', transform: [10, 0, 0, 10, Number.NaN, 900], width: 10, height: 10 },
      { str: '高さで', transform: [10, 0, 0, 0, 100, 500], width: 30, height: 30 },
      ...Array.from({ length: 9 }, (_, i) => item(`行${i}番`, 100, 480 - i * 20)),
    ];
    const lines = pdfPageLines(items, frame);
    expect(lines.text.split('\n')).toHaveLength(10);
    expect(lines.titles).toContain('高さで');
  });
});

describe('inferPdfText', () => {
  it('reads titles, fields and body evidence of a permit, page by page', async () => {
    const bytes = await pdfWith([
      [
        { text: '建設業許可通知書', top: 80, size: 20 },
        { text: '許可番号 国土交通大臣 許可(特-5)第012345号', top: 400 },
        { text: '許可業種 土木工事業', top: 420 },
      ],
      [
        { text: '有効期間 令和5年4月1日から令和10年3月31日まで', top: 400 },
        { text: '下請負の契約に関する注記', top: 700 },
      ],
      [{ text: '下請負の契約に関する注記', top: 700 }],
    ]);
    expect(popplerText(bytes)).toContain('建設業許可通知書');
    const result = await inferPdfText(bytes);
    expect(result.state).toBe('text');
    expect(result.titles).toContain('建設業許可通知書');
    const permit = result.fields?.find((f) => f.kind === 'construction_license');
    // The second page names no kind: it is read for the kinds found so far.
    expect(permit?.fields.licenseNumber?.value).toBe('(特-5)第012345号');
    expect(permit?.fields.endDate?.value).toBe('2028-03-31');
    // The same body words on two pages count once.
    expect(result.bodyEvidence?.filter((e) => e.key === 'subcontract_contract')).toHaveLength(1);
  });

  it('tells a PDF without text from an unreadable one', async () => {
    expect((await inferPdfText(await pdfWith([[], []]))).state).toBe('no-text');
    const truncated = (await pdfWith([[{ text: '表題です', top: 80 }]])).subarray(0, 300);
    expect(await inferPdfText(truncated)).toEqual({ state: 'unreadable', titles: [] });
    expect(await inferPdfText(new Uint8Array(0))).toEqual({ state: 'unreadable', titles: [] });
    expect(await inferPdfText(new TextEncoder().encode('not a pdf at all, just words'))).toEqual({ state: 'unreadable', titles: [] });
  });

  it('is limited over 100 pages, over 200,000 characters and over 20 MiB', async () => {
    const many = await pdfWith(Array.from({ length: 101 }, () => []));
    expect((await inferPdfText(many)).state).toBe('limited');
    const line = 'あ'.repeat(100);
    const wordy = await pdfWith(Array.from({ length: 21 }, () => Array.from({ length: 100 }, (_, i) => ({ text: line, top: 20 + i * 8, size: 4 }))));
    expect((await inferPdfText(wordy)).state).toBe('limited');
    expect((await inferPdfText(new Uint8Array(20 * 1024 * 1024 + 1))).state).toBe('limited');
  });

  it('gives up on a page tree that loops instead of hanging', async () => {
    const doc = await PDFDocument.create();
    doc.addPage();
    // The page tree's only kid is the tree itself.
    const pages = doc.catalog.get(PDFName.of('Pages'));
    const tree = doc.context.lookup(pages);
    if (!tree || !('set' in tree)) throw new Error('no page tree');
    (tree as unknown as { set(k: PDFName, v: unknown): void }).set(PDFName.of('Kids'), doc.context.obj([pages]));
    (tree as unknown as { set(k: PDFName, v: unknown): void }).set(PDFName.of('Count'), PDFNumber.of(1_000_000_000));
    expect((await inferPdfText(await doc.save())).state).toBe('unreadable');
  });

  it('reads a tree claiming 10⁹ pages as the pages it really has', async () => {
    const doc = await PDFDocument.create();
    doc.addPage();
    const tree = doc.context.lookup(doc.catalog.get(PDFName.of('Pages')));
    (tree as unknown as { set(k: PDFName, v: unknown): void }).set(PDFName.of('Count'), PDFNumber.of(1_000_000_000));
    expect((await inferPdfText(await doc.save())).state).toBe('no-text');
  });

  // A licence card scanned onto A4 with its text layer: the name, dates and number come before
  // the title, which is the tenth run of the page.
  const LICENCE: Line[] = [
    { text: '氏名 山田太郎 昭和60年5月3日生', top: 40, size: 9 },
    { text: '住所 東京都新宿区西新宿二丁目8番1号', top: 55, size: 9 },
    { text: '交付 令和5年06月01日 12345', top: 70, size: 8 },
    { text: '令和10年07月03日まで有効', top: 85, size: 9 },
    { text: '免許の条件等 眼鏡等', top: 100, size: 8 },
    { text: '優良', top: 115, size: 8 },
    { text: '番号 第123456789012号', top: 130, size: 9 },
    { text: '二・小・原', top: 145, size: 8 },
    { text: '平成15年04月01日', top: 160, size: 8 },
    { text: '運転免許証', x: 200, top: 175, size: 9 },
    { text: '東京都公安委員会', x: 200, top: 190, size: 8 },
  ];
  // The first page of a labour-insurance return: its heading is no title we know; its words are.
  const LABOUR_RETURN: Line[] = [
    { text: '労働保険 概算・増加概算・確定保険料 申告書', top: 60, size: 14 },
    { text: '労働保険番号 13 1 01 123456 000', top: 120 },
    { text: '事業の名称 株式会社山田建設', top: 140 },
    { text: '常時使用労働者数 12人', top: 160 },
    { text: '雇用保険被保険者数 10人', top: 180 },
    { text: '保険料算定基礎額 12,345千円', top: 200 },
    { text: '確定保険料額 123,456円', top: 220 },
  ];

  it.each([
    ['a driving licence', LICENCE, '運転免許証', 'vehicles', 'driving_license'],
    ['a labour-insurance return', LABOUR_RETURN, '雇用保険被保険者数', 'social_insurance_proof', 'employment_insurance'],
  ] as const)('classifies the text layer of %s as its scan is', async (_, lines, inText, key, kind) => {
    const bytes = await pdfWith([[...lines]]);
    expect(popplerText(bytes).replace(/\s/gu, '')).toContain(inText);
    const copy = await inferPdfCopy('受領.pdf', bytes, [], { timeoutMs: READ_LIMIT });
    expect(copy.state).toBe('text');
    expect([copy.docKey, copy.conflict]).toEqual([key, false]);
    expect(copy.evidence.some((e) => e.kind === kind)).toBe(true);
    expect(copy.message).not.toContain('表題から種類を特定できません');
  });

  it('reads the licence holder without the birth date from the text layer', async () => {
    const copy = await inferPdfCopy('免許.pdf', await pdfWith([LICENCE]), [], { timeoutMs: READ_LIMIT });
    const licence = copy.fields.find((f) => f.kind === 'driving_license');
    expect(licence?.fields.name?.value).toBe('山田太郎');
  });

  it('classifies by title with inferPdfCopy and hands on the fields', async () => {
    const bytes = await pdfWith([
      [
        { text: '建設業許可通知書', top: 80, size: 20 },
        { text: '許可番号 国土交通大臣 許可(特-5)第012345号', top: 400 },
      ],
    ]);
    const copy = await inferPdfCopy('scan.pdf', bytes, [], { timeoutMs: READ_LIMIT });
    expect(copy.state).toBe('text');
    expect(copy.docKey).not.toBe('');
    expect(copy.fields.map((f) => f.kind)).toContain('construction_license');
  });
});
