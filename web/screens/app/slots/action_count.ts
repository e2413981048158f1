// Slot: the number of today's actions for the sidebar badge; null while
// unknown (the badge is then hidden).
import type { PageId } from '../navigation';

export function useActionCount(_page: PageId): number | null {
  return null;
}
