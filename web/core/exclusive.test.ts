import { beforeEach, describe, expect, it, vi } from 'vitest';

type Lock = typeof import('./exclusive');
let lock: Lock;

beforeEach(async () => {
  vi.resetModules();
  lock = await import('./exclusive');
});

function deferred<T = void>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((ok, bad) => {
    resolve = ok;
    reject = bad;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('runExclusive', () => {
  it('refuses a second operation with the running label and leaves the first alone', async () => {
    const gate = deferred<string>();
    const restore = lock.runExclusive('データの復元', () => gate.promise);
    const other = vi.fn(async () => 'never');
    const refused = lock.runExclusive('まとめてPDFにする', other);
    await expect(refused).rejects.toBeInstanceOf(lock.ExclusiveBusyError);
    await expect(refused).rejects.toThrow('「データの復元」の最中です。終わってからもう一度操作してください。');
    expect(() => lock.assertNotBusy()).toThrow(lock.ExclusiveBusyError);
    expect(other).not.toHaveBeenCalled();
    expect(lock.getBusyLabel()).toBe('データの復元');
    gate.resolve('done');
    await expect(restore).resolves.toBe('done');
    expect(lock.getBusyLabel()).toBeNull();
  });

  it('releases the lock after a failure and tells listeners twice', async () => {
    const seen: (string | null)[] = [];
    lock.subscribeBusy(() => seen.push(lock.getBusyLabel()));
    await expect(lock.runExclusive('PDFの保存', async () => Promise.reject(new Error('書けません')))).rejects.toThrow('書けません');
    expect(lock.getBusyLabel()).toBeNull();
    expect(seen).toEqual(['PDFの保存', null]);
    await expect(lock.runExclusive('PDFの保存', async () => 1)).resolves.toBe(1);
  });

  it('the refusal shows its message alone', () => {
    const e = new lock.ExclusiveBusyError('データの復元');
    expect(String(e)).toBe('「データの復元」の最中です。終わってからもう一度操作してください。');
    expect(e.name).toBe('ExclusiveBusyError');
  });
});

describe('runWhenIdle', () => {
  it('a task queued during an exclusive operation starts only after the label is cleared', async () => {
    const gate = deferred();
    const exclusive = lock.runExclusive('データの復元', () => gate.promise);
    const started = vi.fn(async () => lock.getBusyLabel());
    const background = lock.runWhenIdle(started);
    await flush();
    expect(started).not.toHaveBeenCalled();
    gate.resolve();
    await exclusive;
    await expect(background).resolves.toBeNull();
  });

  it('queued tasks run strictly in call order even when the first fails', async () => {
    const order: string[] = [];
    const first = lock.runWhenIdle(async () => {
      order.push('a');
      await flush();
      throw new Error('a failed');
    });
    const second = lock.runWhenIdle(async () => {
      order.push('b');
      await flush();
      return 'b';
    });
    const third = lock.runWhenIdle(() => {
      order.push('c');
      return Promise.resolve('c');
    });
    await expect(first).rejects.toThrow('a failed');
    await expect(second).resolves.toBe('b');
    await expect(third).resolves.toBe('c');
    expect(order).toEqual(['a', 'b', 'c']);
  });

  it('an immediate exception of the task becomes a failure of its promise', async () => {
    const p = lock.runWhenIdle(() => {
      throw new Error('sofort');
    });
    await expect(p).rejects.toThrow('sofort');
  });

  it('an exclusive operation waits for the running task but shows its label at once', async () => {
    const task = deferred<string>();
    const background = lock.runWhenIdle(() => task.promise);
    await flush();
    const work = vi.fn(async () => 'exclusive');
    const exclusive = lock.runExclusive('受け取った書類の取込', work);
    expect(lock.getBusyLabel()).toBe('受け取った書類の取込');
    await flush();
    expect(work).not.toHaveBeenCalled();
    // The task's failure does not stop the exclusive operation.
    task.reject(new Error('preview failed'));
    await expect(background).rejects.toThrow('preview failed');
    await expect(exclusive).resolves.toBe('exclusive');
    expect(work).toHaveBeenCalledTimes(1);
  });
});
