import { describe, expect, it } from 'vitest';
import { MAX_TOASTS, toastCorner, withNewToast } from './toast_place';

const VIEW = { width: 900, height: 600 };
const STACK = { width: 400, height: 150 };

describe('toast placement', () => {
  it.each([
    ['nothing in the way', [], 'bottom-right'],
    ['the control just used in the lower right', [{ left: 600, top: 500, right: 800, bottom: 540 }], 'bottom-left'],
    ['a dialog over the lower half', [{ left: 100, top: 300, right: 800, bottom: 590 }], 'top-right'],
    [
      'a dialog in the middle and a control top right',
      [
        { left: 100, top: 150, right: 800, bottom: 590 },
        { left: 600, top: 20, right: 880, bottom: 60 },
      ],
      'top-left',
    ],
  ] as const)('with %s goes %s', (_, obstacles, corner) => {
    expect(toastCorner(STACK, VIEW, obstacles)).toBe(corner);
  });

  it('where every corner covers something, takes the corner that covers least', () => {
    const full = { left: 0, top: 0, right: 900, bottom: 600 };
    const lowerLeft = { left: 0, top: 400, right: 450, bottom: 600 };
    expect(toastCorner(STACK, VIEW, [full, lowerLeft])).toBe('bottom-right');
  });

  it('keeps only the newest few', () => {
    let list: readonly number[] = [];
    for (let i = 1; i <= 10; i++) list = withNewToast(list, i);
    expect(list).toEqual([7, 8, 9, 10]);
    expect(list).toHaveLength(MAX_TOASTS);
  });
});
