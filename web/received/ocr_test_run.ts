// Test-only runs behind the OCR test hooks: received files picked through the
// host's dialog and read through OCR inside the page (module worker,
// transport and the real recogniser), and the transport's time-outs driven
// directly. Loaded only when a journey calls a hook.
import { open } from '../host/dialog';
import { readFile } from '../host/fs';
import type { CopyClassification } from './copy_kinds';
import { decodeRasterImage } from './decode_raster';
import type { GrayImage } from './gray_image';
import { inferOcrFile } from './ocr_driver';
import { OcrPageClient } from './ocr_page_client';
import { pickAndInferReceivedFiles } from './pick_received';
import { NativeOcrTransport, ocrNativeTime, resetOcrNativeTime } from './ocr_transport';

interface OcrFileSummary {
  name: string;
  state?: string;
  docKey?: string;
  message?: string;
  ocr?: CopyClassification['ocr'];
  /** kind → field → value */
  fields?: Record<string, Record<string, string>>;
  /** kind → field → the pages its evidence was read on */
  fieldPages?: Record<string, Record<string, number[]>>;
  evidenceKeys?: string[];
  error?: { name: string; message: string };
}

export interface OcrRunSummary {
  files: OcrFileSummary[];
  nativeCalls: number;
  nativeMilliseconds: number;
  totalMilliseconds: number;
}

export interface OcrReadOptions {
  /** Stops the run once this page (1-based, of the first file) has started its recognition. */
  cancelAtPage?: number;
  /**
   * Time for one page, in place of the application's limit: a journey on a
   * loaded machine gives a generous hang guard, so a slow page is never failed.
   */
  pageLimitMs?: number;
}

export interface OcrTimeoutRound {
  bigError: string;
  smallLines: number;
}

function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

function summary(name: string, c: CopyClassification): OcrFileSummary {
  const fields: Record<string, Record<string, string>> = {};
  const fieldPages: Record<string, Record<string, number[]>> = {};
  for (const set of c.fields ?? []) {
    fields[set.kind] = Object.fromEntries(Object.entries(set.fields).map(([k, v]) => [k, v?.value ?? '']));
    fieldPages[set.kind] = Object.fromEntries(Object.entries(set.fields).map(([k, v]) => [k, [...new Set((v?.evidence ?? []).map((e) => e.page))]]));
  }
  return {
    name,
    state: c.state,
    docKey: c.docKey,
    message: c.message,
    ocr: c.ocr,
    fields,
    fieldPages,
    evidenceKeys: c.evidence.map((e) => `${e.source}:${e.key}`),
  };
}

/** A page client with the application's page limit, or with `limitMs` (a test's hang guard) for the page and its transport. */
function pageClient(limitMs: number | undefined): OcrPageClient {
  return new OcrPageClient(limitMs === undefined ? {} : { limitMs, createTransport: () => new NativeOcrTransport({ limitMs }) });
}

export async function readPicked(options: OcrReadOptions = {}): Promise<OcrRunSummary> {
  const picked = await open({ multiple: true });
  const paths = picked === null ? [] : Array.isArray(picked) ? picked : [picked];
  const client = pageClient(options.pageLimitMs);
  const abort = new AbortController();
  resetOcrNativeTime();
  const started = performance.now();
  const files: OcrFileSummary[] = [];
  try {
    for (const [index, path] of paths.entries()) {
      const name = baseName(path);
      const bytes = await readFile(path);
      try {
        const c = await inferOcrFile(name, bytes, client, {
          signal: abort.signal,
          progress: (p) => {
            if (index === 0 && p.page === options.cancelAtPage && p.fraction === 0.2) setTimeout(() => abort.abort(), 100);
          },
        });
        files.push(summary(name, c));
      } catch (e) {
        files.push({ name, error: { name: (e as Error).name, message: (e as Error).message } });
        if (abort.signal.aborted) break;
      }
    }
  } finally {
    await client.dispose();
  }
  const native = ocrNativeTime();
  return { files, nativeCalls: native.calls, nativeMilliseconds: native.milliseconds, totalMilliseconds: performance.now() - started };
}

export interface ReceivedRunSummary {
  entries: (OcrFileSummary & { type: string; warnings: string[] })[];
  nativeCalls: number;
}

/** Picked files through the intake's whole reading road (stat, PDF text, OCR). */
export async function pickReceived(options: Pick<OcrReadOptions, 'pageLimitMs'> = {}): Promise<ReceivedRunSummary> {
  resetOcrNativeTime();
  const limitMs = options.pageLimitMs;
  const io = limitMs === undefined ? {} : { io: { createOcrClient: () => pageClient(limitMs) } };
  const entries = (await pickAndInferReceivedFiles(null, null, { input: 'files', ...io })) ?? [];
  return {
    entries: entries.map((e) => ({
      ...(e.copyInference ? summary(e.filename, e.copyInference) : { name: e.filename }),
      type: e.type,
      warnings: e.warnings,
    })),
    nativeCalls: ocrNativeTime().calls,
  };
}

/** A page of `width` × `height` tiled with copies of `tile`. */
function tiled(tile: GrayImage, width: number, height: number): GrayImage {
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; y += 1) {
    const row = tile.pixels.subarray((y % tile.height) * tile.width, ((y % tile.height) + 1) * tile.width);
    for (let x = 0; x < width; x += tile.width) pixels.set(row.subarray(0, Math.min(tile.width, width - x)), y * width + x);
  }
  return { width, height, pixels };
}

/**
 * Each round: a 12 MP page (tiles of the picked image) timed out after
 * `limitMs`, then at once the picked page itself, on fresh transports.
 */
/**
 * Reads a 12 MP page with `limitMs` (so that it times out), then at once the
 * small picked page with `waitMs`, a hang guard: the small page waits for the
 * stopped one to leave the engine, which on a loaded machine takes long.
 */
export async function busyAfterTimeout(rounds: number, limitMs: number, waitMs: number): Promise<OcrTimeoutRound[]> {
  const picked = await open({ multiple: false });
  if (typeof picked !== 'string') throw new Error('no file picked');
  const { image: small } = await decodeRasterImage(await readFile(picked));
  const big = tiled(small, 4000, 3000);
  // The engine is built first, as the page client has it built before a
  // run's first page: a build cannot be stopped, and on a busy machine it
  // alone would outlast the small page's limit.
  await new NativeOcrTransport().prepare();
  const out: OcrTimeoutRound[] = [];
  for (let round = 0; round < rounds; round += 1) {
    let bigError = '';
    try {
      await new NativeOcrTransport({ limitMs }).recognize(big);
    } catch (e) {
      bigError = e instanceof Error ? e.message : String(e);
    }
    // What is checked is that the small page is not refused as busy.
    const lines = await new NativeOcrTransport({ limitMs: waitMs }).recognize(small);
    out.push({ bigError, smallLines: lines.length });
  }
  return out;
}
