import { describe, expect, it, vi } from 'vitest';
import { openVideoGuide, VIDEO_GUIDE_FAILED } from './video_guide';

const calls: unknown[][] = [];
let answer: () => Promise<unknown> = async () => null;
vi.mock('../../host/invoke', () => ({
  invoke: (...args: unknown[]) => {
    calls.push(args);
    return answer();
  },
}));

describe('openVideoGuide', () => {
  it('asks the host without an address and answers true when it opened the browser', async () => {
    answer = async () => null;
    calls.length = 0;
    expect(await openVideoGuide()).toBe(true);
    expect(calls).toEqual([['open_video_guide']]);
  });

  it('answers false, without throwing, when the host refused', async () => {
    answer = async () => {
      throw new Error('ブラウザを開けませんでした');
    };
    expect(await openVideoGuide()).toBe(false);
  });

  it('the failure message names the product page to paste', () => {
    expect(VIDEO_GUIDE_FAILED).toBe('ブラウザを開けませんでした。お手数ですが、次のアドレスをブラウザに貼り付けてください：https://example.invalid/');
  });
});
