import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BANNER_HIDE_MS, clearMessage, dataToolsState, resetDataToolsStore, runOperation, showMessage } from './data_tools_store';
import { ui, wording } from '../../core/terminology';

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
  showMessage(ui`同じ`, 'success');
  const first = dataToolsState().message?.serial;
  showMessage(ui`同じ`, 'success');
  expect(dataToolsState().message?.serial).toBe((first ?? 0) + 1);
});

describe('the banner hides a message without details after 8 seconds', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    resetDataToolsStore();
    vi.useRealTimers();
  });

  it('hides a plain message at 8 s, not before', () => {
    showMessage(ui`会社を CSV で出力しました`, 'success');
    vi.advanceTimersByTime(BANNER_HIDE_MS - 1);
    expect(dataToolsState().message?.text).toBe('会社を CSV で出力しました');
    vi.advanceTimersByTime(1);
    expect(dataToolsState().message).toBeNull();
  });

  it('keeps a message with details until it is closed', () => {
    showMessage(ui`作業員インポート完了: 1件追加`, 'warning', [ui`行3: 確認してください`]);
    vi.advanceTimersByTime(60_000);
    expect(dataToolsState().message?.details).toEqual(['行3: 確認してください']);
    clearMessage();
    expect(dataToolsState().message).toBeNull();
  });

  it.each([
    ['a plain message', [] as string[], 'gone at its own 8 s'],
    ['a message with details', ['行2: 確認してください'], 'kept'],
  ])('a new message is not taken away by the timer of the one before it: %s', (_name, details, outcome) => {
    showMessage(ui`最初`, 'success');
    vi.advanceTimersByTime(5000);
    showMessage(ui`次`, 'error', details.map(wording));
    vi.advanceTimersByTime(3000);
    expect(dataToolsState().message?.text).toBe('次');
    vi.advanceTimersByTime(BANNER_HIDE_MS - 3000);
    expect(dataToolsState().message === null ? 'gone at its own 8 s' : 'kept').toBe(outcome);
  });

  it('a message closed by hand leaves no timer behind to hide the next one early', () => {
    showMessage(ui`最初`, 'success');
    vi.advanceTimersByTime(7000);
    clearMessage();
    showMessage(ui`次`, 'success');
    vi.advanceTimersByTime(7999);
    expect(dataToolsState().message?.text).toBe('次');
  });
});
