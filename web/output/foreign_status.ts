// One reading of a residence status for the roster's mark and the
// re-subcontracting notice's foreign-worker line, so the two never disagree.
import { isSpecifiedSkilled1 } from '../rules/worker_rules';

function normalized(status: string | null | undefined): string {
  return String(status ?? '').normalize('NFKC');
}

export function isTechnicalIntern(status: string | null | undefined): boolean {
  return normalized(status).includes('技能実習');
}

/**
 * Specified skilled worker No. 1: written as such, or 特定技能 without a
 * No. 2 (２号 and 二号 included, whatever the digit's width).
 */
export function isSpecifiedSkilledFirst(status: string | null | undefined): boolean {
  const text = normalized(status);
  if (isSpecifiedSkilled1(text)) return true;
  return text.includes('特定技能') && !text.includes('2号') && !text.includes('二号');
}
