import { describe, expect, it } from 'vitest';
import { LatestRunGuard } from './latest_run_guard';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('LatestRunGuard', () => {
  it('only the newest run reports, whichever finishes first', async () => {
    const guard = new LatestRunGuard();
    const seen: string[] = [];
    const first = deferred<string>();
    const second = deferred<string>();
    const a = guard.run(
      () => first.promise,
      (v) => seen.push(v),
      () => seen.push('error a'),
    );
    const b = guard.run(
      () => second.promise,
      (v) => seen.push(v),
      () => seen.push('error b'),
    );
    second.resolve('b');
    await b;
    first.resolve('a');
    await a;
    expect(seen).toEqual(['b']);
  });

  it('a failure reaches its callback; invalidation silences a run under way', async () => {
    const guard = new LatestRunGuard();
    const seen: unknown[] = [];
    await guard.run(
      () => Promise.reject(new Error('x')),
      () => seen.push('ok'),
      (e) => seen.push((e as Error).message),
    );
    const late = deferred<number>();
    const run = guard.run(
      () => late.promise,
      (v) => seen.push(v),
      (e) => seen.push(e),
    );
    guard.invalidate();
    late.resolve(1);
    await run;
    expect(seen).toEqual(['x']);
  });
});
