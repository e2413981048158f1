// The order of a project's companies: the prime first, then the tiers by
// number (1次, 2次 … 10次), then any other stored tier text; within a tier the
// order in which the companies were put on the project.

const PRIME_TIER = '元請';
const KANJI_DIGITS = '一二三四五六七八九';

/**
 * Sort rank of a stored tier: 0 for the prime, n for "n次" (digits of any
 * width or a kanji digit, brackets and blanks allowed), and after every
 * numbered tier for an empty or other text.
 */
export function tierRank(role: string | null | undefined): number {
  const t = String(role ?? '')
    .normalize('NFKC')
    .replace(/[\s()]/gu, '');
  if (t === PRIME_TIER) return 0;
  const digits = /^(\d+)次$/u.exec(t);
  if (digits) return Number(digits[1]);
  const kanji = /^([一二三四五六七八九])次$/u.exec(t);
  if (kanji) return KANJI_DIGITS.indexOf(kanji[1]) + 1;
  return Number.MAX_SAFE_INTEGER;
}

/**
 * A copy of the rows in tier order. Give them in the order of assignment
 * (`ORDER BY pc.id`): rows of one tier keep the order they came in.
 */
export function sortByTier<T extends { role?: string | null }>(rows: readonly T[]): T[] {
  return rows
    .map((row, index) => ({ row, index, rank: tierRank(row.role) }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map((x) => x.row);
}
