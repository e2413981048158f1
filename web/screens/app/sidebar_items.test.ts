import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { SIDEBAR_ICONS, SIDEBAR_ITEMS } from './sidebar_items';

describe('sidebar entries', () => {
  it('give every entry an icon of its own', () => {
    const icons = SIDEBAR_ITEMS.map((item) => SIDEBAR_ICONS[item.id]);
    expect(icons.every((icon) => icon !== undefined)).toBe(true);
    expect(new Set(icons).size).toBe(SIDEBAR_ITEMS.length);
  });
});

describe('the logo', () => {
  const svg = readFileSync(new URL('../../public/calverond.svg', import.meta.url), 'utf8');

  it('is drawn in the theme greens only, with no letter on it', () => {
    const colours = [...svg.matchAll(/(?:fill|stroke)="(#[0-9a-f]{6})"/giu)].map((m) => m[1].toLowerCase());
    expect(colours.length).toBeGreaterThan(0);
    for (const c of colours) {
      const [r, g, b] = [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
      expect(g, c).toBeGreaterThanOrEqual(r);
      expect(g, c).toBeGreaterThanOrEqual(b);
    }
    expect(svg).not.toMatch(/<text/u);
  });
});
