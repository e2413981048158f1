// The expiry badge of a qualification, compared with today's local date.
import { parseLocalDate } from '../../data/dates';

export interface ExpiryBadge {
  text: string;
  tone: 'red' | 'yellow' | 'green';
}

const DAY = 24 * 60 * 60 * 1000;

export function qualificationExpiryBadge(expiry: string, today: Date = new Date()): ExpiryBadge | null {
  if (expiry.trim() === '') return null;
  const at = parseLocalDate(expiry);
  if (!at) return { text: `日付を確認（${expiry}）`, tone: 'red' };
  const start = new Date(today.getFullYear(), today.getMonth(), today.getDate());
  const days = Math.round((at.getTime() - start.getTime()) / DAY);
  if (days < 0) return { text: '期限切れ', tone: 'red' };
  return { text: `〜${expiry}`, tone: days <= 90 ? 'yellow' : 'green' };
}
