import { expect, test, vi } from 'vitest';
import { revealSection, type RevealTarget } from './reveal_section';

const node = (tagName: string, parentElement: RevealTarget | null, open?: boolean): RevealTarget => ({ tagName, parentElement, open });

test('revealSection opens every enclosing folded section, then scrolls the element to the top', () => {
  const outer = node('DETAILS', node('MAIN', null), false);
  const middle = node('DIV', outer);
  const inner = node('DETAILS', middle, false);
  const scroll = vi.fn();
  const target: RevealTarget = { tagName: 'DIV', parentElement: inner, scrollIntoView: scroll };
  revealSection(target);
  expect([outer.open, inner.open]).toEqual([true, true]);
  expect(middle.open).toBeUndefined();
  expect(scroll).toHaveBeenCalledWith({ behavior: 'smooth', block: 'start' });
  expect(() => revealSection(null)).not.toThrow();
});
