import { afterEach, describe, expect, it, vi } from 'vitest';

import { OCR_TIME_LIMIT_MESSAGE } from './ocr_limits';
import { OCR_PAGE_BUSY_MESSAGE, OCR_PAGE_FAILED_MESSAGE, OCR_WORKER_START_MESSAGE, OcrPageClient, type OcrRecognizer } from './ocr_page_client';
import { at, InProcessWorker, page, PERMIT_LINES, tableRecognizer } from './testing/ocr_fakes';

function client(recognizer: OcrRecognizer, workers: InProcessWorker[] = [], limitMs?: number): OcrPageClient {
  return new OcrPageClient({
    createWorker: () => {
      const w = new InProcessWorker();
      workers.push(w);
      return w;
    },
    createTransport: () => recognizer,
    ...(limitMs ? { limitMs } : {}),
  });
}

afterEach(() => {
  vi.useRealTimers();
});

describe('a page through the client and the worker', () => {
  it('reads a permit page: grouped text, evidence, fields and progress', async () => {
    const { recognizer, seen } = tableRecognizer([PERMIT_LINES]);
    const progress: number[] = [];
    const c = client(recognizer);
    const result = await c.page(page(), 200, undefined, (f) => progress.push(f));
    expect(progress).toEqual([0.2, 0.9, 1]);
    expect(seen).toEqual([{ width: 300, height: 200, dark: 0 }]);
    expect(result).toMatchObject({ retried: false, scale: 1, angle: 0 });
    expect(result.confidence).toBeCloseTo(95);
    expect(result.evidence.map((e) => [e.source, e.key, e.kind])).toContainEqual(['ocr', 'license_copy', 'construction_license']);
    const permit = result.fields.find((f) => f.kind === 'construction_license');
    expect(permit?.fields.licenseNumber?.value).toBe('(特-5)第012345号');
    expect(permit?.fields.licenseAuthority?.value).toBe('国土交通大臣');
    expect(permit?.fields.endDate?.value).toBe('2028-03-31');
    await c.dispose();
  });

  it('reads the page once more unprepared when the prepared one gives no text, and says so', async () => {
    // a dark 2 px rule across the page: preparation erases it, the unprepared image still has it
    const image = page(600, 200);
    image.pixels.fill(0, 100 * 600, 102 * 600);
    const { recognizer, seen } = tableRecognizer([[at('  ', 0)], [at('許可番号', 1)]]);
    const c = client(recognizer);
    const result = await c.page(image, 200);
    expect(result.retried).toBe(true);
    expect(seen.map((s) => s.dark)).toEqual([0, 1200]);
    await c.dispose();
  });

  /** The permit as an upside-down page answers it: lines bottom up, boxes right to left. */
  const upsideDown = (lines: typeof PERMIT_LINES, width: number, height: number) =>
    lines.map((l) => ({ ...l, box: l.box.map(([x, y]): [number, number] => [width - x, height - y]) }));

  // Labels in boxes of their own, as the recogniser answers a form with gaps.
  const FORM = [
    at('建設業許可通知書', 0),
    at('許可番号', 1, 20),
    at('国土交通大臣 許可(特-5)第012345号', 1, 140),
    at('許可業種', 2, 20),
    at('土木工事業', 2, 140),
    at('有効期間', 3, 20),
    at('令和5年4月1日から令和10年3月31日まで', 3, 140),
  ];

  it.each([
    ['an upright page', FORM],
    ['an upside-down page', upsideDown(FORM, 1000, 300)],
  ])('reads %s in reading order, with one recognition', async (_name, lines) => {
    const { recognizer, seen } = tableRecognizer([lines]);
    const c = client(recognizer);
    const result = await c.page(page(1000, 300), 200);
    expect(seen).toHaveLength(1);
    const permit = result.fields.find((f) => f.kind === 'construction_license');
    expect(permit?.fields.licenseNumber?.value).toBe('(特-5)第012345号');
    // In reading order the number is on the second line and its label comes before it.
    expect(permit?.fields.licenseNumber?.evidence[0]?.line).toBe(2);
    expect(permit?.fields.trades?.value).toBe('土木工事業');
    expect(permit?.fields.endDate?.value).toBe('2028-03-31');
    await c.dispose();
  });

  it('uses the kinds of earlier pages when the text names none', async () => {
    const lines = [at('有効期間 令和5年4月1日から令和10年3月31日まで', 0)];
    const { recognizer } = tableRecognizer([lines, lines]);
    const c = client(recognizer);
    expect((await c.page(page(), 200)).fields).toEqual([]);
    const withKinds = await c.page(page(), 200, undefined, undefined, ['construction_license']);
    expect(withKinds.fields.map((f) => [f.kind, f.fields.endDate?.value])).toEqual([['construction_license', '2028-03-31']]);
    await c.dispose();
  });

  it.each([
    ['a malformed answer', [{ text: 'x', score: 2, box: [] }]],
    ['a native error', new Error('OCR画像が不正です')],
  ])('fails the page on %s with the page message, and the next page gets a new worker', async (_name, answer) => {
    const workers: InProcessWorker[] = [];
    const { recognizer } = tableRecognizer([answer, PERMIT_LINES]);
    const c = client(recognizer, workers);
    await expect(c.page(page(), 200)).rejects.toThrow(OCR_PAGE_FAILED_MESSAGE);
    expect(workers[0].terminated).toBe(true);
    expect(workers[0].received.map((m) => m.action)).toEqual(['page', answer instanceof Error ? 'error' : 'reply', 'cancel']);
    await expect(c.page(page(), 200)).resolves.toMatchObject({ retried: false });
    expect(workers).toHaveLength(2);
    await c.dispose();
  });

  it('refuses an image over the pixel limit or with the wrong pixel count', async () => {
    for (const image of [
      { width: 4000, height: 3001, pixels: new Uint8Array(1) },
      { width: 10, height: 10, pixels: new Uint8Array(99) },
    ]) {
      const { recognizer, seen } = tableRecognizer([PERMIT_LINES]);
      const c = client(recognizer);
      await expect(c.page(image, 200)).rejects.toThrow(OCR_PAGE_FAILED_MESSAGE);
      expect(seen).toEqual([]);
    }
  });
});

describe('the client', () => {
  it('takes one page at a time and posts kinds only when there are some', async () => {
    const workers: InProcessWorker[] = [];
    const { recognizer } = tableRecognizer([PERMIT_LINES, PERMIT_LINES], 20);
    const c = client(recognizer, workers);
    const first = c.page(page(), 150);
    await expect(c.page(page(), 150)).rejects.toThrow(OCR_PAGE_BUSY_MESSAGE);
    await first;
    await c.page(page(), 150, undefined, undefined, ['construction_license']);
    const pages = workers[0].received.filter((m) => m.action === 'page');
    expect(pages.map((m) => 'kinds' in m && m.kinds)).toEqual([false, ['construction_license']]);
    expect(workers).toHaveLength(1);
    await c.dispose();
  });

  it('ends a cancelled page with the abort error, closes its worker, and reads the next page on a fresh one', async () => {
    const workers: InProcessWorker[] = [];
    const { recognizer, disposed } = tableRecognizer([PERMIT_LINES, PERMIT_LINES], 200);
    const c = client(recognizer, workers);
    const abort = new AbortController();
    const cancelled = c.page(page(), 200, abort.signal);
    setTimeout(() => abort.abort(), 50);
    await expect(cancelled).rejects.toMatchObject({ name: 'AbortError', message: '読取を中止しました' });
    expect(disposed()).toBe(1);
    expect(workers[0].received.at(-1)).toEqual({ action: 'cancel' });
    expect(workers[0].terminated).toBe(true);
    const next = await c.page(page(), 200);
    expect(next.fields.length).toBeGreaterThan(0);
    expect(workers).toHaveLength(2);
    // the first worker's late recognition was not replied to
    expect(workers[0].received.map((m) => m.action)).toEqual(['page', 'cancel']);
    await c.dispose();
  });

  it('fails a page that runs over its time with the time-limit message', async () => {
    const workers: InProcessWorker[] = [];
    const { recognizer } = tableRecognizer([PERMIT_LINES], 500);
    const c = client(recognizer, workers, 100);
    await expect(c.page(page(), 200)).rejects.toThrow(OCR_TIME_LIMIT_MESSAGE);
    expect(workers[0].terminated).toBe(true);
  });

  it("has the engine built before the first page's time starts", async () => {
    vi.useFakeTimers();
    // The host builds its engine on the first recognition it is asked for, whoever asks.
    const BUILD_MS = 90_000;
    let built: Promise<void> | null = null;
    const build = (): Promise<void> => (built ??= new Promise((r) => setTimeout(r, BUILD_MS)));
    const { recognizer: table } = tableRecognizer([PERMIT_LINES]);
    const recognizer: OcrRecognizer = {
      prepare: build,
      recognize: async (image) => {
        await build();
        return table.recognize(image);
      },
      dispose: () => undefined,
    };
    const c = client(recognizer, [], 60_000);
    const result = c.page(page(), 200);
    let outcome: string[] | string | undefined;
    void result.then(
      (r) => (outcome = r.fields.map((f) => f.kind)),
      (e: Error) => (outcome = e.message),
    );
    for (let waited = 0; outcome === undefined && waited < 3 * BUILD_MS; waited += 1000) await vi.advanceTimersByTimeAsync(1000);
    expect(outcome).toContain('construction_license');
    vi.useRealTimers();
    await c.dispose();
  });

  it('drops the result of a worker that has been replaced', async () => {
    // A worker that never answers "closed": the client waits out its second and terminates it.
    let made = 0;
    const silent = new InProcessWorker(false);
    const c = new OcrPageClient({
      createWorker: () => {
        made += 1;
        return made === 1 ? silent : new InProcessWorker();
      },
      createTransport: () => tableRecognizer([PERMIT_LINES]).recognizer,
    });
    const abort = new AbortController();
    const first = c.page(page(), 200, abort.signal);
    abort.abort();
    await expect(first).rejects.toMatchObject({ name: 'AbortError' });
    expect(silent.terminated).toBe(true);
    const second = c.page(page(), 200);
    // the old worker answers late with a result of its own: it must not settle the new page
    silent.answerLate({ kind: 'result', result: { fields: [], evidence: [], milliseconds: 0, confidence: 0, retried: true, scale: 1, angle: 0 } });
    const result = await second;
    expect(result.retried).toBe(false);
    expect(result.fields.length).toBeGreaterThan(0);
    await c.dispose();
  });

  it('reports a worker that cannot start', async () => {
    const c = new OcrPageClient({
      createWorker: () => {
        throw new Error('no worker');
      },
      createTransport: () => tableRecognizer([]).recognizer,
    });
    await expect(c.page(page(), 200)).rejects.toThrow(OCR_WORKER_START_MESSAGE);
    const broken = new InProcessWorker(false);
    const c2 = new OcrPageClient({ createWorker: () => broken, createTransport: () => tableRecognizer([]).recognizer });
    const failing = c2.page(page(), 200);
    setTimeout(() => broken.fail(), 10);
    await expect(failing).rejects.toThrow(OCR_WORKER_START_MESSAGE);
  });

  it('returns the same completion to a second dispose while closing', async () => {
    const c = client(tableRecognizer([PERMIT_LINES]).recognizer);
    await c.page(page(), 200);
    const a = c.dispose();
    expect(c.dispose()).toBe(a);
    await a;
  });
});
