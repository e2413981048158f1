import { describe, expect, it } from 'vitest';
import { qualificationExpiryBadge } from './qualification_badge';

const today = new Date(2026, 3, 1, 15, 30);

describe('qualificationExpiryBadge', () => {
  it.each([
    ['2026-03-31', { text: '期限切れ', tone: 'red' }],
    ['2026-04-01', { text: '〜2026-04-01', tone: 'yellow' }],
    ['2026-06-30', { text: '〜2026-06-30', tone: 'yellow' }],
    ['2026-07-01', { text: '〜2026-07-01', tone: 'green' }],
    ['2026/2/30', { text: '日付を確認（2026/2/30）', tone: 'red' }],
    ['', null],
  ])('%s', (expiry, badge) => {
    expect(qualificationExpiryBadge(expiry, today)).toEqual(badge);
  });
});
