import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GrayImage } from './gray_image';
import { OCR_TIME_LIMIT_MESSAGE } from './ocr_limits';
import {
  NATIVE_OCR_BUSY_TEXT,
  NativeOcrTransport,
  OCR_TRANSPORT_BUSY_MESSAGE,
  recognizeRequest,
  type OcrHostCall,
  type RecognizeRequest,
} from './ocr_transport';

const ID = '0b6c1f7e-2d7a-4c55-9a1e-5b2f9d3c8a10';

function image(width: number, height: number, fill = 255): GrayImage {
  return { width, height, pixels: new Uint8Array(width * height).fill(fill) };
}

const LINES = [
  {
    text: '許可番号',
    score: 0.9,
    box: [
      [0, 0],
      [10, 0],
      [10, 5],
      [0, 5],
    ],
  },
];

interface Sent {
  command: string;
  args: Record<string, unknown>;
  at: number;
}

/** The id and size of a recognition request, or the JSON arguments of another command. */
function argsOf(args: Record<string, unknown> | RecognizeRequest): Record<string, unknown> {
  if (!(args.pixels instanceof Uint8Array)) return args as Record<string, unknown>;
  const { headers } = args as RecognizeRequest;
  return { id: headers.id, width: Number(headers.width), height: Number(headers.height) };
}

describe('recognizeRequest', () => {
  it('sends the pixels as they are, and id and size as header texts', () => {
    const pixels = new Uint8Array(32 * 24).map((_, i) => (i * 7) % 256);
    const request = recognizeRequest(ID, { width: 32, height: 24, pixels });
    expect(request.headers).toEqual({ id: ID, width: '32', height: '24' });
    expect(request.pixels).toBe(pixels);
  });

  it.each([['a"b'], ['a\nb'], ['名前'], [''], ['x'.repeat(65)]])('refuses an id that cannot travel in a header: %j', (id) => {
    expect(() => recognizeRequest(id, image(1, 1))).toThrow('OCRの処理番号が不正です');
  });
});

describe('NativeOcrTransport', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  /**
   * A fake host whose native recogniser keeps a job for `jobMs` once started
   * and answers "busy" to any other job meanwhile, as the real one does; a
   * cancel is acknowledged but does not end the job at once.
   */
  function fakeHost(jobMs: (args: Record<string, unknown>) => number) {
    const sent: Sent[] = [];
    let busyUntil = 0;
    const call: OcrHostCall = (command, args) => {
      const parsed = argsOf(args);
      sent.push({ command, args: parsed, at: Date.now() });
      if (command === 'ocr_cancel') return Promise.resolve(null);
      const now = Date.now();
      if (now < busyUntil) return Promise.reject(NATIVE_OCR_BUSY_TEXT);
      const ms = jobMs(parsed);
      busyUntil = now + ms;
      return new Promise((resolve) => setTimeout(() => resolve(LINES), ms));
    };
    return { call, sent };
  }

  it('waits for the job a timed-out call left running, so the next page is read (five times over)', async () => {
    const host = fakeHost((args) => ((args.width as number) > 1000 ? 1000 : 50));
    for (let round = 0; round < 5; round += 1) {
      const big = new NativeOcrTransport({ call: host.call, limitMs: 200 }).recognize(image(4000, 30));
      const bigDone = expect(big).rejects.toThrow(OCR_TIME_LIMIT_MESSAGE);
      await vi.advanceTimersByTimeAsync(200);
      await bigDone;
      const small = new NativeOcrTransport({ call: host.call }).recognize(image(40, 30));
      await vi.advanceTimersByTimeAsync(2000);
      await expect(small).resolves.toEqual(LINES);
    }
    const recognitions = host.sent.filter((s) => s.command === 'ocr_recognize');
    // no request was refused as busy: each small page went after its big one ended
    expect(recognitions).toHaveLength(10);
    const cancels = host.sent.filter((s) => s.command === 'ocr_cancel');
    expect(cancels.map((c) => c.args.id)).toEqual(recognitions.filter((_, i) => i % 2 === 0).map((r) => r.args.id));
  });

  it('gives up waiting for an earlier job within its own limit, and on its own signal, without sending', async () => {
    const host = fakeHost(() => 5000);
    const first = new NativeOcrTransport({ call: host.call, limitMs: 100 }).recognize(image(10, 10));
    const firstDone = expect(first).rejects.toThrow(OCR_TIME_LIMIT_MESSAGE);
    await vi.advanceTimersByTimeAsync(100);
    await firstDone;

    const timed = new NativeOcrTransport({ call: host.call, limitMs: 300 }).recognize(image(10, 10));
    const timedDone = expect(timed).rejects.toThrow(OCR_TIME_LIMIT_MESSAGE);
    await vi.advanceTimersByTimeAsync(300);
    await timedDone;

    const abort = new AbortController();
    const aborted = new NativeOcrTransport({ call: host.call }).recognize(image(10, 10), abort.signal);
    const abortedDone = expect(aborted).rejects.toMatchObject({ name: 'AbortError', message: '読取を中止しました' });
    abort.abort();
    await abortedDone;

    await vi.advanceTimersByTimeAsync(10_000);
    expect(host.sent.filter((s) => s.command === 'ocr_recognize')).toHaveLength(1);
  });

  it.each([
    ['busy once, then the lines', [NATIVE_OCR_BUSY_TEXT], LINES, 2],
    ['busy twice', [NATIVE_OCR_BUSY_TEXT, NATIVE_OCR_BUSY_TEXT], NATIVE_OCR_BUSY_TEXT, 2],
    ['another error', ['OCRの処理中です（別の理由）'], 'OCRの処理中です（別の理由）', 1],
  ])('retries once after 500 ms on exactly the busy answer: %s', async (_name, errors, outcome, calls) => {
    const sent: Sent[] = [];
    const queue = [...errors];
    const call: OcrHostCall = (command, args) => {
      sent.push({ command, args: argsOf(args), at: Date.now() });
      const e = queue.shift();
      return e === undefined ? Promise.resolve(LINES) : Promise.reject(e);
    };
    const result = new NativeOcrTransport({ call }).recognize(image(8, 8)).then(
      (lines) => lines,
      (e: unknown) => e,
    );
    await vi.advanceTimersByTimeAsync(499);
    expect(sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(10);
    expect(await result).toEqual(outcome);
    expect(sent).toHaveLength(calls);
  });

  it('takes one request at a time and none after dispose; dispose cancels the running job', async () => {
    const host = fakeHost(() => 1000);
    const transport = new NativeOcrTransport({ call: host.call });
    const first = transport.recognize(image(10, 10)).catch((e: unknown) => e);
    await expect(transport.recognize(image(10, 10))).rejects.toThrow(OCR_TRANSPORT_BUSY_MESSAGE);
    await vi.advanceTimersByTimeAsync(0);
    transport.dispose();
    const id = host.sent[0].args.id;
    expect(host.sent.map((s) => [s.command, s.args.id])).toEqual([
      ['ocr_recognize', id],
      ['ocr_cancel', id],
    ]);
    await vi.advanceTimersByTimeAsync(1000);
    await first;
    await expect(transport.recognize(image(10, 10))).rejects.toThrow(OCR_TRANSPORT_BUSY_MESSAGE);
  });

  it('gives each request a fresh job id and passes on the host’s error', async () => {
    const ids: unknown[] = [];
    const call: OcrHostCall = (_command, args) => {
      ids.push(argsOf(args).id);
      return ids.length === 1 ? Promise.resolve([]) : Promise.reject('OCR画像が不正です');
    };
    const transport = new NativeOcrTransport({ call });
    await expect(transport.recognize(image(2, 2))).resolves.toEqual([]);
    await expect(transport.recognize(image(2, 2))).rejects.toBe('OCR画像が不正です');
    expect(ids[0]).not.toBe(ids[1]);
    expect(ids[0]).toMatch(/^[0-9a-f-]{36}$/u);
  });
});
