import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, test } from 'vitest';
import { charCount, withinChars } from './char_limit';

describe('character limits', () => {
  test.each([
    ['plain text within', '見本工事', 8, '見本工事'],
    ['eight 𠮷 in an eight-character heading', '𠮷'.repeat(8), 8, '𠮷'.repeat(8)],
    ['a ninth 𠮷 is not taken', '𠮷'.repeat(9), 8, '𠮷'.repeat(8)],
    ['葛 with its selector counts two', '葛\u{E0100}西', 2, '葛\u{E0100}'],
    ['sixty 𠮷 in a sixty-character name', '𠮷'.repeat(60), 60, '𠮷'.repeat(60)],
    ['over: cut between characters, never inside a pair', `a${'𠮷'.repeat(5)}`, 3, 'a𠮷𠮷'],
    ['empty', '', 0, ''],
  ])('%s', (_name, text, max, kept) => {
    expect(withinChars(text, max)).toBe(kept);
    expect(charCount(withinChars(text, max))).toBeLessThanOrEqual(max);
  });

  // The browser's own limit counts UTF-16 units, so no input of the interface may use it.
  test('no screen limits an input with the browser-counted maxLength', () => {
    const screens = join(__dirname, '..', 'screens');
    const offenders: string[] = [];
    const walk = (dir: string) => {
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (entry.isDirectory()) walk(path);
        else if (entry.name.endsWith('.tsx') && /\bmaxLength=\{/u.test(readFileSync(path, 'utf8'))) offenders.push(path);
      }
    };
    walk(screens);
    expect(offenders).toEqual([]);
  });
});
