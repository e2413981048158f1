import { beforeEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();
vi.mock('../../host/invoke', () => ({ invoke: (...args: unknown[]) => invoke(...args) }));

const { openVideoGuide, VIDEO_GUIDE_FAILED } = await import('./video_guide');

beforeEach(() => invoke.mockReset());

describe('openVideoGuide', () => {
  it('asks the host without an address and answers true when it opened the browser', async () => {
    invoke.mockResolvedValue(null);
    expect(await openVideoGuide()).toBe(true);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls[0]).toEqual(['open_video_guide']);
  });

  it('answers false, without throwing, when the host refused', async () => {
    invoke.mockImplementation(async () => {
      throw new Error('ブラウザを開けませんでした');
    });
    expect(await openVideoGuide()).toBe(false);
  });

  it('the failure message names the product page to paste', () => {
    expect(VIDEO_GUIDE_FAILED).toBe('ブラウザを開けませんでした。お手数ですが、次のアドレスをブラウザに貼り付けてください：https://example.invalid/');
  });
});
