import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, statSync, writeFileSync, ftruncateSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { concatTransformationMatrix, degrees, PDFDocument, setFillingRgbColor, StandardFonts } from 'pdf-lib';
import { BUNDLE_MAX_FILE_BYTES, buildBundlePdf, paginateContents, pageRangeText, type BundleEntry, type BundleInput, type ContentsRow } from './bundle';
import { setOutputFileSource } from './file_source';
import { endSharedBatch, loadPdfBase } from './pdf_base';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfWords, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';

let dir = '';
const reads: string[] = [];

async function receivedPdf(pages: number, size: [number, number] = [595.28, 841.89], tag = 'RECEIVED'): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 0; i < pages; i++) doc.addPage(size).drawText(`${tag} PAGE ${i + 1}`, { x: 100, y: 300, size: 14, font });
  return await doc.save();
}

beforeAll(async () => {
  useNodeFonts();
  setOutputFileSource({
    readFile: async (p) => {
      reads.push(p);
      return new Uint8Array(await readFile(p));
    },
    size: async (p) => statSync(p).size,
  });
  dir = mkdtempSync(join(tmpdir(), 'calverond-bundle-'));
  writeFileSync(join(dir, 'three.pdf'), await receivedPdf(3));
  writeFileSync(join(dir, 'letter.docx'), 'PK\x03\x04 not really a document');
  execFileSync('qpdf', ['--encrypt', 'user', 'owner', '256', '--', join(dir, 'three.pdf'), join(dir, 'locked.pdf')]);
  const whole = readFileSync(join(dir, 'three.pdf'));
  writeFileSync(join(dir, 'cut.pdf'), whole.subarray(0, Math.floor(whole.length / 3)));
  // A landscape page shown turned by a quarter, with a crop box inside its media box.
  const turned = await PDFDocument.create();
  const helvetica = await turned.embedFont(StandardFonts.Helvetica);
  const page = turned.addPage([841.89, 595.28]);
  page.drawText('TURNED PAGE', { x: 300, y: 300, size: 14, font: helvetica });
  page.setCropBox(20, 30, 780, 540);
  page.setRotation(degrees(90));
  writeFileSync(join(dir, 'turned.pdf'), await turned.save());
  execFileSync('/usr/bin/python3', [
    '-c',
    "from PIL import Image; Image.new('RGB', (400, 300), (200, 40, 40)).save(__import__('sys').argv[1], quality=95)",
    join(dir, 'photo.jpg'),
  ]);
  // A PNG whose header declares 20,000 × 20,000 pixels.
  const png = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]).copy(png);
  png.writeUInt32BE(20000, 16);
  png.writeUInt32BE(20000, 20);
  png[24] = 8;
  png[25] = 2;
  writeFileSync(join(dir, 'huge.png'), png);
  const fd = openSync(join(dir, 'sparse.pdf'), 'w');
  ftruncateSync(fd, 101 * 1024 * 1024);
  closeSync(fd);
  writeFileSync(join(dir, 'jpeg-named.png'), readFileSync(join(dir, 'photo.jpg')));
});

afterEach(() => endSharedBatch());

const file = (name: string) => ({ path: join(dir, name), name });
const entry = (over: Partial<BundleEntry>): BundleEntry => ({
  docTitle: '再下請負通知書',
  target: '見本設備',
  title: '再下請負通知書',
  status: 'received',
  files: [],
  ...over,
});

function input(over: Partial<BundleInput>): BundleInput {
  return { title: '提出書類一式', projectName: '（仮称）港北センター新築工事', subtitle: '見本設備株式会社', issuedOn: '2026-06-01', sections: [], ...over };
}

function wordsOn(path: string, page: number) {
  return pdfWords(path).filter((w) => w.page === page);
}

const flat = (path: string, page: number) =>
  execFileSync('pdftotext', ['-f', String(page), '-l', String(page), path, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');

describe('contents pagination', () => {
  const row = (no: number, heading?: string): ContentsRow => ({
    no,
    ...(heading ? { heading } : {}),
    docTitle: '',
    target: '',
    title: '',
    status: '',
    pages: '',
  });

  it('30 lines a page; a heading with one line left moves to the next page', () => {
    expect(paginateContents(Array.from({ length: 40 }, (_, i) => row(i + 1, i === 0 ? 'A' : undefined))).map((p) => p.length)).toEqual([29, 11]);
    const rows = [...Array.from({ length: 29 }, (_, i) => row(i + 1)), row(30, 'B'), row(31)];
    expect(paginateContents(rows).map((p) => p.map((r) => r.no))).toEqual([rows.slice(0, 29).map((r) => r.no), [30, 31]]);
    expect(paginateContents([])).toEqual([[]]);
  });

  it.each([
    [[3, 5], 2, '5〜7'],
    [[4, 4], 3, '7'],
    ['別ファイル', 2, '別ファイル'],
  ] as const)('%j shifted by %i reads %s', (pages, shift, text) => {
    expect(pageRangeText(pages as ContentsRow['pages'], shift)).toBe(text);
  });
});

describe('bundle', () => {
  it('binds what it can, lists the rest on the cover, never aborts', async () => {
    reads.length = 0;
    const result = await buildBundlePdf(
      input({
        sections: [
          {
            heading: '見本設備株式会社',
            entries: [
              entry({ title: '3頁の通知書', files: [file('three.pdf'), file('letter.docx')] }),
              entry({ title: '鍵付き', files: [file('locked.pdf')] }),
              entry({ title: '出し直し', status: 'rejected' }),
              entry({ title: '未提出', status: 'pending' }),
              entry({ title: '壊れた', files: [file('cut.pdf'), file('gone.pdf'), file('jpeg-named.png')] }),
              entry({ title: '大きい', files: [file('huge.png'), file('sparse.pdf')] }),
              entry({ title: '写真', files: [file('photo.jpg')] }),
            ],
          },
        ],
        notes: ['この綴りは確認用です。'],
      }),
    );
    expect(result.bound).toBe(2);
    expect(result.open).toBe(2);
    expect(result.unbound).toEqual([
      'letter.docx（綴じられない形式のため、工事フォルダのファイルをご覧ください）',
      'locked.pdf（パスワード付き（暗号化）の PDF のため綴じていません。工事フォルダのファイルをご覧ください）',
      'cut.pdf（読み取れないため綴じていません。パスワード付き・壊れたファイルの可能性があります）',
      'gone.pdf（読み取れないため綴じていません。パスワード付き・壊れたファイルの可能性があります）',
      'jpeg-named.png（読み取れないため綴じていません。パスワード付き・壊れたファイルの可能性があります）',
      // Left out on purpose: the reason names the limit, never "broken".
      'huge.png（大きすぎるため綴じていません（20000×20000 画素。綴じられるのは 1億画素まで）。工事フォルダのファイルをご覧ください）',
      'sparse.pdf（大きすぎるため綴じていません（101.0 MB。綴じられるのは 100.0 MB まで）。工事フォルダのファイルをご覧ください）',
    ]);
    // The oversized files were never read into the page.
    expect(reads.some((p) => p.endsWith('sparse.pdf'))).toBe(false);
    expect(statSync(join(dir, 'sparse.pdf')).size).toBeGreaterThan(BUNDLE_MAX_FILE_BYTES);
    const path = writeTemp(result.bytes, 'bundle.pdf');
    const info = pdfInfo(path);
    expect(info.pages).toBe(1 + 1 + 3 + 1);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    for (const f of pdfFonts(path).filter((f) => !/Helvetica/.test(f.name))) expect([f.emb, f.sub]).toEqual(['yes', 'no']);
    const cover = flat(path, 1);
    expect(cover).toContain('提出書類一式');
    expect(cover).toContain('作成日2026-06-01');
    expect(cover).toContain('書類7件（受領5件／不備（出し直し）1件／未提出1件）綴じたファイル2件');
    expect(cover).toContain('綴じられなかったファイル（7件）');
    expect(cover).toContain('・letter.docx（綴じられない形式のため');
    // Every reason whole, the long ones on two lines rather than cut.
    for (const reason of result.unbound) expect(cover).toContain(`・${reason.replace(/\s/g, '')}`);
    expect(cover).not.toContain('…');
    expect(cover).toContain('この綴りは確認用です。');
    const contents = flat(path, 2);
    expect(contents).toContain('目次');
    // Three pages of the PDF after the cover and one contents page: 3〜5; the photo on 6.
    expect(contents).toMatch(/3頁の通知書受領3〜5/);
    expect(contents).toMatch(/鍵付き受領別ファイル/);
    expect(contents).toMatch(/出し直し不備（出し直し）4/); // no pages: the next row number follows
    expect(contents).toMatch(/写真受領6/);
    // Labels on the bound pages, page numbers everywhere.
    expect(flat(path, 3)).toContain('No.1見本設備：3頁の通知書（three.pdf）');
    expect(flat(path, 3)).toContain('RECEIVEDPAGE1');
    for (let p = 1; p <= 6; p++) expect(flat(path, p)).toContain(`${p}/6`);
    renderPages(path, 'bundle', 50, [1, 2]);
  });

  it('a photo of 400 × 300 is placed at its own size, centred, stamped upright', async () => {
    const result = await buildBundlePdf(input({ sections: [{ heading: 'A', entries: [entry({ title: '写真', files: [file('photo.jpg')] })] }] }));
    const path = writeTemp(result.bytes, 'bundle-photo.pdf');
    const box = JSON.parse(
      execFileSync(
        '/usr/bin/python3',
        [
          '-c',
          [
            'import sys, subprocess, io, json',
            'from PIL import Image',
            "png = subprocess.run(['pdftoppm', '-png', '-r', '72', '-f', '3', '-l', '3', sys.argv[1]], capture_output=True, check=True).stdout",
            'im = Image.open(io.BytesIO(png)).convert("RGB")',
            'mask = im.point(lambda v: 255 if v < 0 else 0).convert("L")',
            'xs = []; ys = []',
            'w, h = im.size',
            'px = im.load()',
            'for y in range(h):',
            '  for x in range(w):',
            '    r, g, b = px[x, y]',
            '    if r > 150 and g < 90 and b < 90: xs.append(x); ys.append(y)',
            'print(json.dumps([min(xs), min(ys), max(xs) + 1, max(ys) + 1]))',
          ].join('\n'),
          path,
        ],
        { encoding: 'utf8' },
      ),
    ) as [number, number, number, number];
    const [x0, y0, x1, y1] = box;
    expect(Math.abs(x1 - x0 - 400)).toBeLessThanOrEqual(2);
    expect(Math.abs(y1 - y0 - 300)).toBeLessThanOrEqual(2);
    expect(Math.abs(x0 - (595.28 - 400) / 2)).toBeLessThanOrEqual(2);
    // Vertically centred 5 pt below the middle of the page (top-down pixels at 72 dpi).
    expect(Math.abs((y0 + y1) / 2 - (841.89 / 2 + 5))).toBeLessThanOrEqual(2);
  });

  it('a page turned by 90° with a crop box: label at the visible top left, page number at the visible bottom right, both upright', async () => {
    const result = await buildBundlePdf(input({ sections: [{ heading: 'A', entries: [entry({ title: '横向き', files: [file('turned.pdf')] })] }] }));
    const path = writeTemp(result.bytes, 'bundle-turned.pdf');
    const info = pdfInfo(path);
    // The crop box (780 × 540 inside the media box) is what shows, turned: 540 wide and 780 high.
    expect(info.sizes[2]).toEqual([780, 540]);
    // pdftotext -bbox measures a turned page as it is shown, from its top left: across is the
    // page's y, down is its x. The crop box starts at page x 20 and y 30 and is 780 × 540.
    const raw = execFileSync('pdftotext', ['-f', '3', '-l', '3', '-bbox', path, '-'], { encoding: 'utf8' });
    const shown = [...raw.matchAll(/xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</g)].map((m) => ({
      xMin: Number(m[1]),
      yMin: Number(m[2]),
      xMax: Number(m[3]),
      yMax: Number(m[4]),
      text: m[5],
    }));
    const label = shown.find((w) => w.text.startsWith('No.1'))!;
    const number = shown.filter((w) => w.text === '3').sort((a, b) => b.xMax - a.xMax)[0];
    // Upright: the words run across the shown page.
    expect(label.xMax - label.xMin).toBeGreaterThan(label.yMax - label.yMin);
    expect(Math.abs(label.xMin - (30 + 20))).toBeLessThan(1);
    expect(label.yMax).toBeLessThan(20 + 18 + 1);
    expect(Math.abs(number.xMax - (30 + 540 - 20))).toBeLessThan(1);
    expect(number.yMax).toBeGreaterThan(20 + 780 - 10 - 2);
    expect(number.yMax).toBeLessThan(20 + 780);
    expect(flat(path, 3)).toContain('TURNEDPAGE');
    renderPages(path, 'bundle-turned', 50, [3, 3]);
  });

  it('pages whose content leaves a scale and a colour behind: every page stamped at its top left with the same label', async () => {
    const doc = await PDFDocument.create();
    const helvetica = await doc.embedFont(StandardFonts.Helvetica);
    for (let i = 1; i <= 3; i++) {
      const page = doc.addPage([595.28, 841.89]);
      page.drawText(`SCALED PAGE ${i}`, { x: 100, y: 300, size: 14, font: helvetica });
      // Left behind on purpose: a stamp drawn under this state would land three times further out.
      page.pushOperators(concatTransformationMatrix(3, 0, 0, 3, 0, 0), setFillingRgbColor(1, 0, 0));
    }
    writeFileSync(join(dir, 'scaled.pdf'), await doc.save());
    const result = await buildBundlePdf(input({ sections: [{ heading: 'A', entries: [entry({ title: '拡大', files: [file('scaled.pdf')] })] }] }));
    const path = writeTemp(result.bytes, 'bundle-scaled.pdf');
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    for (const page of [3, 4, 5]) {
      expect(flat(path, page)).toContain(`No.1見本設備：拡大（scaled.pdf）SCALEDPAGE${page - 2}${page}/5`);
      const words = wordsOn(path, page);
      const label = words.find((w) => w.text.startsWith('No.1'))!;
      expect(Math.abs(label.xMin - 20)).toBeLessThan(1);
      expect(label.yMin).toBeGreaterThan(841.89 - 18);
      expect(label.yMax).toBeLessThan(841.89 - 4);
      const number = words.filter((w) => w.text === '5').sort((a, b) => b.xMax - a.xMax)[0];
      expect(Math.abs(number.xMax - (595.28 - 20))).toBeLessThan(1);
      expect(number.yMin).toBeGreaterThan(7);
      expect(number.yMax).toBeLessThan(20);
    }
  });

  it('a lead, 40 entries on two contents pages and the photos row: every page reference shifted by 3', async () => {
    const entries = Array.from({ length: 40 }, (_, i) => entry({ title: `書類${i + 1}`, files: i === 0 ? [file('three.pdf')] : [] }));
    const lead = {
      label: '施工体制台帳',
      draw: async (batch: Parameters<typeof loadPdfBase>[0]) => {
        const { doc } = await loadPdfBase(batch);
        doc.addPage([595.28, 841.89]);
        doc.addPage([595.28, 841.89]);
      },
    };
    const result = await buildBundlePdf(input({ lead, sections: [{ heading: '見本設備株式会社', entries }] }));
    const path = writeTemp(result.bytes, 'bundle-40.pdf');
    // Cover, two contents pages, two lead pages, three received pages.
    expect(pdfInfo(path).pages).toBe(8);
    expect(flat(path, 1)).toContain('施工体制台帳2頁を含む');
    const leadWords = wordsOn(path, 2)
      .filter((w) => w.yMin > 841.89 - 70)
      .map((w) => w.text);
    expect(leadWords).toEqual(['目次', '施工体制台帳', '4〜5', '頁']);
    const contents = wordsOn(path, 2);
    const first = contents.find((w) => w.text === '書類1')!;
    const range = contents.find((w) => w.text === '6〜8')!;
    expect(Math.abs(range.yMax - first.yMax)).toBeLessThan(12);
    expect(flat(path, 2)).not.toContain('書類30受領');
    expect(flat(path, 3)).toContain('書類40');
    expect(flat(path, 3)).not.toContain('施工体制台帳');
    expect(flat(path, 3)).toContain('目次');
  });

  it('a lead that fails aborts the bundle and ends the batch', async () => {
    const lead = { label: '台帳', draw: async () => Promise.reject(new Error('台帳を作れません')) };
    await expect(buildBundlePdf(input({ lead, sections: [] }))).rejects.toThrow('台帳を作れません');
    // The batch is free again.
    const result = await buildBundlePdf(input({ sections: [] }));
    expect(result).toMatchObject({ bound: 0, unbound: [], open: 0 });
    expect(flat(writeTemp(result.bytes, 'empty.pdf'), 1)).toContain('書類0件（—）');
  });
});
