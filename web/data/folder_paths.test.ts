import { describe, expect, test } from 'vitest';
import { isInsideFolder } from './folder_paths';

describe('isInsideFolder', () => {
  test.each([
    // A case-sensitive file system: another case is another folder.
    ['/srv/site/A社/写し.pdf', '/srv/site', true],
    ['/srv/Site/A社/写し.pdf', '/srv/site', false],
    ['/srv/site/A社/写し.pdf', '/srv/Site', false],
    // A trailing slash on the folder changes nothing; a sibling with the same start is outside.
    ['/srv/site/x.pdf', '/srv/site/', true],
    ['/srv/site-old/x.pdf', '/srv/site', false],
    ['/srv/site', '/srv/site', false],
    // Windows paths fold case and accept either separator.
    ['C:\\Users\\Y\\工事\\A社\\x.pdf', 'c:\\users\\y\\工事', true],
    ['C:/Users/Y/工事/A社/x.pdf', 'C:\\Users\\Y\\工事\\', true],
    ['\\\\server\\share\\工事\\x.pdf', '\\\\SERVER\\share\\工事', true],
    ['D:\\工事\\x.pdf', 'C:\\工事', false],
    // No folder chosen: nothing is inside.
    ['/srv/site/x.pdf', '', false],
    ['/srv/site/x.pdf', null, false],
  ])('%s in %s → %s', (file, folder, expected) => {
    expect(isInsideFolder(file, folder)).toBe(expected);
  });
});
