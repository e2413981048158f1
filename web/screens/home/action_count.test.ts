import { describe, expect, test, vi } from 'vitest';
import { countOfEvent, createActionCounter } from './action_count';

function deferred() {
  let resolve!: (n: number) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<number>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function settle() {
  await new Promise((r) => setTimeout(r, 0));
}

describe('createActionCounter', () => {
  test('a load overtaken by a later load is dropped, in whichever order they finish', async () => {
    const loads = [deferred(), deferred()];
    let next = 0;
    const seen: (number | null)[] = [];
    const counter = createActionCounter(
      () => loads[next++].promise,
      (n) => seen.push(n),
    );
    counter.refresh();
    counter.refresh();
    loads[1].resolve(4);
    await settle();
    loads[0].resolve(9);
    await settle();
    expect(seen).toEqual([4]);
  });

  test('an event wins over a load that was running when it came', async () => {
    const load = deferred();
    const seen: (number | null)[] = [];
    const counter = createActionCounter(
      () => load.promise,
      (n) => seen.push(n),
    );
    counter.refresh();
    counter.receive(7);
    load.resolve(3);
    await settle();
    expect(seen).toEqual([7]);
  });

  test('a failing current load hides the badge; a stale failure changes nothing', async () => {
    const loads = [deferred(), deferred()];
    let next = 0;
    const seen: (number | null)[] = [];
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const counter = createActionCounter(
      () => loads[next++].promise,
      (n) => seen.push(n),
    );
    counter.refresh();
    counter.refresh();
    loads[0].reject(new Error('old'));
    await settle();
    expect(seen).toEqual([]);
    loads[1].reject(new Error('new'));
    await settle();
    expect(seen).toEqual([null]);
  });

  test('after stop nothing is set', async () => {
    const load = deferred();
    const seen: (number | null)[] = [];
    const counter = createActionCounter(
      () => load.promise,
      (n) => seen.push(n),
    );
    counter.refresh();
    counter.stop();
    load.resolve(2);
    await settle();
    expect(seen).toEqual([]);
  });
});

describe('countOfEvent', () => {
  test.each([
    [5, 5],
    [0, 0],
    [undefined, null],
    ['3', null],
    [-1, null],
    [1.5, null],
    [Number.NaN, null],
    [null, null],
  ])('detail %s → %s', (detail, expected) => {
    expect(countOfEvent(new CustomEvent('calverond:action-count', { detail }))).toBe(expected);
  });
});
