import { beforeEach, describe, expect, it } from 'vitest';
import { isStartupTurn, resetStartupQueue, settleStartup, subscribeStartup } from './startup_queue';

describe('start-up queue', () => {
  beforeEach(resetStartupQueue);

  it.each([
    ['the restore check has not answered yet', [], false],
    ['the restore notice is on screen', [['restore-notice', 'showing']], false],
    ['there was no interrupted restore', [['restore-notice', 'done']], true],
    [
      'the restore notice was closed',
      [
        ['restore-notice', 'showing'],
        ['restore-notice', 'done'],
      ],
      true,
    ],
  ] as const)('the own-profile prompt waits while %s', (_, steps, turn) => {
    for (const [slot, state] of steps) settleStartup(slot, state);
    expect(isStartupTurn('own-profile-prompt')).toBe(turn);
    expect(isStartupTurn('restore-notice')).toBe(true);
  });

  it('tells its listeners of each change, once', () => {
    let calls = 0;
    const off = subscribeStartup(() => (calls += 1));
    settleStartup('restore-notice', 'showing');
    settleStartup('restore-notice', 'showing');
    settleStartup('restore-notice', 'done');
    off();
    settleStartup('own-profile-prompt', 'done');
    expect(calls).toBe(2);
  });
});
