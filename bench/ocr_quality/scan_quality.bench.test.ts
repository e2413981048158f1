// Reading quality of known papers in every scan variant (clean 300 dpi scan,
// 200 dpi JPEG turned 2.5°, small print on grey JPEG paper, upside down, 1-bit
// fax, 12-megapixel phone photo), each read three ways on the same grey page:
// the recogniser alone ("raw", lines grouped as they lie), through the page
// worker's road (preparation, recognition, reading order) and by Tesseract
// with its Japanese data. Prints the character error rate in reading order,
// the fields read right, and the time per A4 page of ours and of Tesseract
// (at its fastest thread count here) with their ratio. Nothing is asserted.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, test } from 'vitest';
import {
  characterErrorRate,
  documentText,
  drawScan,
  greyPixels,
  SCAN_DOCUMENTS,
  SCAN_VARIANTS,
  type ScanDocumentName,
  type ScanVariant,
} from '../../tests/fixtures/ocr_scans.mjs';
import type { CopyFieldSet } from '../../web/received/copy_fields';
import type { CopyKind } from '../../web/received/copy_kinds';
import type { GrayImage } from '../../web/received/gray_image';
import { groupOcrLines, type Recognition } from '../../web/received/line_grouping';
import { pageFindings, readPage } from '../../web/received/ocr_page';
import { NativeOcrTransport, ocrNativeTime, resetOcrNativeTime } from '../../web/received/ocr_transport';
import { deskewImage, removeRuledLines, resizeToWidth, smoothBlockNoise as smooth, stretchContrast } from '../../web/received/page_prepare';

const dir = mkdtempSync(join(tmpdir(), 'calverond-ocr-quality-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function chosen<T extends string>(env: string | undefined, all: readonly T[]): T[] {
  const wanted = env?.split(',').filter((s) => s !== '');
  return wanted && wanted.length > 0 ? all.filter((x) => wanted.includes(x)) : [...all];
}

const docs = chosen(process.env.CALVEROND_EVAL_DOCS, Object.keys(SCAN_DOCUMENTS) as ScanDocumentName[]);
const variants = chosen(process.env.CALVEROND_EVAL_VARIANTS, Object.keys(SCAN_VARIANTS) as ScanVariant[]);
/** With CALVEROND_EVAL_STEPS=1, each preparation step is also measured alone: which helps which kind of page. */
const STEPS: [string, (image: GrayImage) => GrayImage][] = [
  ['rules', removeRuledLines],
  ['deskew', (image) => deskewImage(image).image],
  ['contrast', stretchContrast],
  ['smooth', smooth],
  ['smooth+contrast', (image) => stretchContrast(smooth(image))],
  // An enlargement for small print, whose strokes the detector may lose at its working size.
  ['upscale+contrast', (image) => stretchContrast(resizeToWidth(image, Math.round(image.width * 1.5)))],
];

function tesseractAvailable(): boolean {
  try {
    return execFileSync('tesseract', ['--list-langs'], { stdio: ['ignore', 'pipe', 'ignore'] })
      .toString()
      .split('\n')
      .includes('jpn');
  } catch {
    return false;
  }
}

/** Tesseract on one page; a run stopped at `timeoutMs` counts as endless. */
function tesseract(pgm: string, threads: number, timeoutMs = 0): { text: string; ms: number } {
  const started = performance.now();
  try {
    const text = execFileSync('tesseract', [pgm, 'stdout', '-l', 'jpn'], {
      env: { ...process.env, OMP_THREAD_LIMIT: String(threads) },
      stdio: ['ignore', 'pipe', 'ignore'],
      maxBuffer: 16 << 20,
      timeout: Math.ceil(timeoutMs),
    }).toString();
    return { text, ms: performance.now() - started };
  } catch (error) {
    if (timeoutMs > 0 && (error as { signal?: string }).signal === 'SIGTERM') return { text: '', ms: Number.POSITIVE_INFINITY };
    throw error;
  }
}

function writePgm(path: string, image: GrayImage): void {
  writeFileSync(path, Buffer.concat([Buffer.from(`P5\n${image.width} ${image.height}\n255\n`), Buffer.from(image.pixels)]));
}

/** Fields of the document's kind read as the paper says them, and how many it has. */
function fieldsRight(doc: ScanDocumentName, sets: readonly CopyFieldSet[]): [number, number] {
  const expected = SCAN_DOCUMENTS[doc].fields;
  const set = sets.find((s) => s.kind === SCAN_DOCUMENTS[doc].kind);
  const right = Object.entries(expected).filter(([k, v]) => set?.fields[k as keyof typeof set.fields]?.value === v).length;
  return [right, Object.keys(expected).length];
}

interface Row {
  doc: ScanDocumentName;
  variant: ScanVariant;
  raw: number;
  road: number;
  tess: number;
  fields: [number, number];
  kindRight: boolean;
  oursMs: number;
  /** Of `oursMs`, the time inside ocr_recognize; the rest is the page's preparation and grouping. */
  nativeMs: number;
  tessMs: number;
  size: string;
}

const pct = (v: number): string => `${(100 * v).toFixed(1)} %`;

test('reading quality per scan variant against Tesseract', { timeout: 3_600_000 }, async () => {
  const transport = new NativeOcrTransport({ limitMs: 3_600_000 });
  // The engine is built before anything is timed.
  await transport.recognize({ width: 32, height: 32, pixels: new Uint8Array(32 * 32).fill(255) });
  const withTesseract = tesseractAvailable();
  if (!withTesseract) console.log('tesseract with its Japanese data is not installed (scripts/install.sh installs it): no peer figures');
  let threads = 1;
  const rows: Row[] = [];
  for (const variant of variants) {
    for (const doc of docs) {
      const image = greyPixels(drawScan(dir, doc, variant));
      const truth = documentText(doc);
      const raw = groupOcrLines(await transport.recognize(image), image.height);
      resetOcrNativeTime();
      const started = performance.now();
      const io = { recognize: (img: GrayImage) => transport.recognize(img), progress: () => undefined, signal: new AbortController().signal };
      const { recognition } = await readPage({ image }, io);
      const oursMs = performance.now() - started;
      const nativeMs = ocrNativeTime().milliseconds;
      const { fields, evidence } = pageFindings(recognition, [] as CopyKind[]);
      let tess = { text: '', ms: Number.NaN };
      if (withTesseract) {
        const pgm = join(dir, `${doc}-${variant}.pgm`);
        writePgm(pgm, image);
        if (rows.length === 0) {
          // Its fastest thread count on this machine, chosen on the first page.
          // On a shared machine more threads can be far slower (they spin for
          // cores others hold): a count that takes thrice the single thread's time is dropped.
          const single = tesseract(pgm, 1).ms;
          const tried = [{ n: 1, ms: single }, ...[2, 4].map((n) => ({ n, ms: tesseract(pgm, n, 3 * single).ms }))];
          threads = tried.reduce((a, b) => (b.ms < a.ms ? b : a)).n;
          console.log(`tesseract threads: ${tried.map((t) => `${t.n} → ${t.ms.toFixed(0)} ms`).join(', ')}; using ${threads}`);
        }
        tess = tesseract(pgm, threads);
      }
      if (process.env.CALVEROND_EVAL_STEPS === '1') {
        const alone: string[] = [];
        for (const [name, step] of STEPS) {
          const stepped = step(image);
          try {
            alone.push(`${name} ${pct(characterErrorRate(truth, groupOcrLines(await transport.recognize(stepped), stepped.height).text))}`);
          } catch (error) {
            alone.push(`${name} failed (${String(error)})`);
          }
        }
        console.log(`${variant.padEnd(11)} ${doc.padEnd(8)} each step alone (lines as they lie): ${alone.join(', ')}`);
      }
      const row: Row = {
        doc,
        variant,
        raw: characterErrorRate(truth, (raw as Recognition).text),
        road: characterErrorRate(truth, recognition.text),
        tess: withTesseract ? characterErrorRate(truth, tess.text) : Number.NaN,
        fields: fieldsRight(doc, fields),
        kindRight: evidence.some((e) => e.kind === SCAN_DOCUMENTS[doc].kind),
        oursMs,
        nativeMs,
        tessMs: tess.ms,
        size: `${image.width}×${image.height}`,
      };
      rows.push(row);
      // CALVEROND_EVAL_TEXT=1 shows what the road read, to see where it went wrong.
      if (process.env.CALVEROND_EVAL_TEXT === '1') console.log(recognition.text);
      console.log(
        `${variant.padEnd(11)} ${doc.padEnd(8)} ${row.size.padEnd(10)} CER raw ${pct(row.raw).padStart(7)}, road ${pct(row.road).padStart(7)}, ` +
          `tesseract ${pct(row.tess).padStart(7)}; fields ${row.fields[0]}/${row.fields[1]}, kind ${row.kindRight ? 'right' : 'WRONG'}; ` +
          `ours ${row.oursMs.toFixed(0)} ms (${row.nativeMs.toFixed(0)} in ocr_recognize), tesseract ${row.tessMs.toFixed(0)} ms`,
      );
    }
  }
  console.log(
    `\nload average: ${loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')}`,
  );
  console.log('variant      CER raw   road   tesseract  fields  ours/page  tesseract/page  ratio');
  const mean = (xs: number[]): number => xs.reduce((a, b) => a + b, 0) / xs.length;
  for (const variant of variants) {
    const of = rows.filter((r) => r.variant === variant);
    const ours = mean(of.map((r) => r.oursMs));
    const peer = mean(of.map((r) => r.tessMs));
    console.log(
      `${variant.padEnd(11)} ${pct(mean(of.map((r) => r.raw))).padStart(7)} ${pct(mean(of.map((r) => r.road))).padStart(7)} ${pct(mean(of.map((r) => r.tess))).padStart(9)}` +
        `  ${of.reduce((n, r) => n + r.fields[0], 0)}/${of.reduce((n, r) => n + r.fields[1], 0)}`.padEnd(8) +
        `  ${(ours / 1000).toFixed(2)} s  ${(peer / 1000).toFixed(2)} s  ${(ours / peer).toFixed(2)}×`,
    );
  }
  const a4 = rows.filter((r) => r.variant !== 'phone');
  const ours = mean(a4.map((r) => r.oursMs));
  const peer = mean(a4.map((r) => r.tessMs));
  console.log(
    `A4 pages (every variant but the photo): ours ${(ours / 1000).toFixed(2)} s per page, tesseract (${threads} thread${threads > 1 ? 's' : ''}) ${(peer / 1000).toFixed(2)} s per page, ratio ${(ours / peer).toFixed(2)}× (goal ≤ 1×)`,
  );
  console.log(
    `fields right: ${rows.reduce((n, r) => n + r.fields[0], 0)}/${rows.reduce((n, r) => n + r.fields[1], 0)}; kinds right: ${rows.filter((r) => r.kindRight).length}/${rows.length}`,
  );
});
