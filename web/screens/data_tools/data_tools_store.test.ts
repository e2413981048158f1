import { beforeEach, expect, it } from 'vitest';
import { dataToolsState, resetDataToolsStore, runOperation, showMessage } from './data_tools_store';

beforeEach(resetDataToolsStore);

it('keeps the running operation outside any page and refuses a second one until it ends', async () => {
  let finish!: () => void;
  const first = runOperation('importing', () => new Promise<string>((r) => (finish = () => r('done'))));
  expect(dataToolsState().operation).toBe('importing');
  let ran = false;
  expect(
    await runOperation('restoring', async () => {
      ran = true;
    }),
  ).toBeUndefined();
  expect(ran).toBe(false);
  finish();
  expect(await first).toBe('done');
  expect(dataToolsState().operation).toBe('idle');
});

it('clears the operation when it fails, and numbers messages so a repeated text is a new one', async () => {
  await expect(runOperation('exporting', () => Promise.reject(new Error('x')))).rejects.toThrow('x');
  expect(dataToolsState().operation).toBe('idle');
  showMessage('同じ', 'success');
  const first = dataToolsState().message?.serial;
  showMessage('同じ', 'success');
  expect(dataToolsState().message?.serial).toBe((first ?? 0) + 1);
});
