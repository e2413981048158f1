import { describe, expect, it } from 'vitest';
import { makeToastItem, toastDuration, withoutToast } from './toast_items';
import { ui } from './terminology';

describe('notification items', () => {
  it.each([
    ['error', 15000],
    ['warning', 10000],
    ['success', 6000],
  ] as const)('%s stays %i ms', (kind, ms) => {
    expect(toastDuration(kind)).toBe(ms);
  });

  it('two items made in the same instant differ and close independently', () => {
    const a = makeToastItem(ui`一括PDF出力しました`);
    const b = makeToastItem(ui`失敗`, 'error');
    expect(b.id).toBe(a.id + 1);
    expect(a).toMatchObject({ message: 'まとめてPDFにするしました', type: 'success' });
    const list = [a, b];
    const afterA = withoutToast(list, a.id);
    expect(afterA).toEqual([b]);
    // A timer that fires after the close button finds nothing to remove.
    expect(withoutToast(afterA, a.id)).toBe(afterA);
  });
});
