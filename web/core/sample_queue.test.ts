import { beforeEach, expect, it, vi } from 'vitest';

type Queue = typeof import('./sample_queue');
type Lock = typeof import('./exclusive');
let queue: Queue;
let lock: Lock;

beforeEach(async () => {
  vi.resetModules();
  lock = await import('./exclusive');
  queue = await import('./sample_queue');
});

function deferred<T = void>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((ok) => (resolve = ok));
  return { promise, resolve };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

/** A sample that records its start and finishes when told. */
function sample(log: string[], name: string) {
  const gate = deferred<string>();
  const make = async () => {
    log.push(name);
    return await gate.promise;
  };
  return { make, finish: () => gate.resolve(name) };
}

it('draws samples one at a time in the order they stand now, not the order they were queued', async () => {
  const log: string[] = [];
  const places: Record<string, number> = { a: 300, b: 100, c: 200 };
  const made = ['a', 'b', 'c'].map((n) => ({ n, ...sample(log, n) }));
  const queued = made.map(({ n, make }) => queue.queueSample(() => places[n], make));
  await flush();
  // The first picked is the highest on the page.
  expect(log).toEqual(['b']);
  // The clerk scrolled: a now stands above c.
  places.a = 50;
  made[1].finish();
  await queued[1].result;
  await flush();
  expect(log).toEqual(['b', 'a']);
  made[0].finish();
  await flush();
  made[2].finish();
  expect(await queued[2].result).toBe('c');
  expect(log).toEqual(['b', 'a', 'c']);
});

it('drops a sample taken out before its turn', async () => {
  const log: string[] = [];
  const first = sample(log, 'first');
  const gone = sample(log, 'gone');
  const last = sample(log, 'last');
  queue.queueSample(() => 0, first.make);
  const cancelled = queue.queueSample(() => 1, gone.make);
  const kept = queue.queueSample(() => 2, last.make);
  await flush();
  cancelled.cancel();
  first.finish();
  await flush();
  last.finish();
  await kept.result;
  expect(log).toEqual(['first', 'last']);
  expect(queue.waitingSamples()).toBe(0);
});

it('starts the preview being edited before any sample that has not started, and no sample while it waits', async () => {
  const log: string[] = [];
  const running = sample(log, 'sample 1');
  const waiting = sample(log, 'sample 2');
  queue.queueSample(() => 0, running.make);
  const second = queue.queueSample(() => 1, waiting.make);
  await flush();
  const preview = queue.runPreview(async () => {
    log.push('preview');
    return 'pdf';
  });
  // The sample already drawing ends; the preview comes next, then the waiting sample.
  running.finish();
  expect(await preview).toBe('pdf');
  await flush();
  waiting.finish();
  await second.result;
  expect(log).toEqual(['sample 1', 'preview', 'sample 2']);
});

it('holds samples while an exclusive operation runs, like every background picture', async () => {
  const log: string[] = [];
  const gate = deferred();
  const op = lock.runExclusive('データの復元', () => gate.promise);
  const s = sample(log, 'sample');
  const queued = queue.queueSample(() => 0, s.make);
  await flush();
  expect(log).toEqual([]);
  gate.resolve();
  await op;
  await flush();
  expect(log).toEqual(['sample']);
  s.finish();
  await queued.result;
});

it('a failed sample reaches only its own caller and the next one still runs', async () => {
  const failing = queue.queueSample(
    () => 0,
    () => Promise.reject(new Error('壊れた見本')),
  );
  const next = queue.queueSample(
    () => 1,
    () => Promise.resolve('ok'),
  );
  await expect(failing.result).rejects.toThrow('壊れた見本');
  expect(await next.result).toBe('ok');
});
