import { describe, expect, test } from 'vitest';
import type { ProjectRecord } from '../../data/records';
import { createProjectReader, type ProjectReadOutcome } from './project_reader';

function deferred() {
  let resolve!: (p: ProjectRecord[]) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<ProjectRecord[]>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const project = (id: number) => ({ id, project_name: `工事${id}` }) as ProjectRecord;

describe('createProjectReader', () => {
  test('a read overtaken by typing (cancel) is dropped when it arrives late', async () => {
    const read = deferred();
    const seen: ProjectReadOutcome[] = [];
    const reader = createProjectReader(() => read.promise);
    reader.start((o) => seen.push(o));
    reader.cancel();
    read.resolve([project(1)]);
    await settle();
    expect(seen).toEqual([]);
  });

  test('only the latest of two choices answers, whichever read ends first', async () => {
    const reads = [deferred(), deferred()];
    let next = 0;
    const seen: ProjectReadOutcome[] = [];
    const reader = createProjectReader(() => reads[next++].promise);
    reader.start((o) => seen.push(o));
    reader.start((o) => seen.push(o));
    reads[1].resolve([project(2)]);
    await settle();
    reads[0].resolve([project(1)]);
    await settle();
    expect(seen).toEqual([{ kind: 'list', projects: [project(2)] }]);
  });

  test.each([
    ['an empty list', (d: ReturnType<typeof deferred>) => d.resolve([]), { kind: 'empty' }],
    ['a failure', (d: ReturnType<typeof deferred>) => d.reject(new Error('x')), { kind: 'failed', error: new Error('x') }],
  ])('%s', async (_name, finish, expected) => {
    const read = deferred();
    const seen: ProjectReadOutcome[] = [];
    createProjectReader(() => read.promise).start((o) => seen.push(o));
    finish(read);
    await settle();
    expect(seen).toEqual([expected]);
  });
});
