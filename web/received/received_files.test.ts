import { describe, expect, it } from 'vitest';
import type { DirEntry } from '../host/fs';
import {
  assertPickedFileCount,
  baseName,
  copyTooLargeToRead,
  excelTooLarge,
  FOLDER_TOO_MANY_FILES_MESSAGE,
  HEIC_WARNING,
  PICKED_TOO_MANY_FILES_MESSAGE,
  receivedFileRoad,
  UNSUPPORTED_WARNING,
  walkReceivedFolder,
  XLS_WARNING,
  type FolderReader,
} from './received_files';

type Tree = { [name: string]: Tree | 'file' | 'link' };

/** An in-memory folder tree; counts listings so tests can see how far a walk went. */
function treeReader(root: Tree): FolderReader & { listed: string[] } {
  const listed: string[] = [];
  const find = (path: string): Tree => {
    let node: Tree = root;
    for (const part of path.split('/').slice(2)) node = node[part] as Tree;
    return node;
  };
  return {
    listed,
    async readDir(path) {
      listed.push(path);
      return Object.entries(find(path)).map(([name, kind]): DirEntry => ({
        name,
        isDirectory: typeof kind === 'object',
        isFile: kind === 'file',
        isSymlink: kind === 'link',
      }));
    },
    join: (parent, name) => `${parent}/${name}`,
  };
}

function files(count: number, prefix = 'f'): Tree {
  return Object.fromEntries(Array.from({ length: count }, (_, i) => [`${prefix}${i}.pdf`, 'file' as const]));
}

describe('walkReceivedFolder', () => {
  it('walks depth-first in listing order, skipping links and lock files, naming files relative to the folder', async () => {
    const reader = treeReader({
      'b.pdf': 'file',
      sub: { 'c.png': 'file', '~$c.xlsx': 'file', deeper: { 'd.tif': 'file' } },
      'link.pdf': 'link',
      linked: 'link',
      'a.xlsx': 'file',
    });
    const walked = await walkReceivedFolder('/root', reader);
    expect(walked).toEqual([
      { path: '/root/b.pdf', filename: 'b.pdf' },
      { path: '/root/sub/c.png', filename: 'sub/c.png' },
      { path: '/root/sub/deeper/d.tif', filename: 'sub/deeper/d.tif' },
      { path: '/root/a.xlsx', filename: 'a.xlsx' },
    ]);
  });

  it('accepts exactly 1,000 files, however many lock files lie beside them', async () => {
    const walked = await walkReceivedFolder('/root', treeReader({ ...files(1000), ...files(50, '~$lock') }));
    expect(walked).toHaveLength(1000);
  });

  it('fails at file 1,001 while walking, before later folders are even listed', async () => {
    const reader = treeReader({ first: files(600), second: files(401), third: files(1) });
    await expect(walkReceivedFolder('/root', reader)).rejects.toThrow(FOLDER_TOO_MANY_FILES_MESSAGE);
    expect(reader.listed).toEqual(['/root', '/root/first', '/root/second']);
  });
});

describe('picked files', () => {
  it('refuses a selection of more than 1,000 files', () => {
    expect(() => assertPickedFileCount(1000)).not.toThrow();
    expect(() => assertPickedFileCount(1001)).toThrow(PICKED_TOO_MANY_FILES_MESSAGE);
  });

  it.each([
    ['C:\\Users\\sato\\受領\\許可証.pdf', '許可証.pdf'],
    ['/home/sato/受領/保険.png', '保険.png'],
    ['single.xlsx', 'single.xlsx'],
  ])('the name of %s is %s', (path, name) => {
    expect(baseName(path)).toBe(name);
  });
});

describe('receivedFileRoad', () => {
  it.each([
    ['名簿.xlsx', { road: 'excel' }],
    ['名簿.XLSX', { road: 'excel' }],
    ['許可証.pdf', { road: 'copy', pdf: true }],
    ['許可証.PDF', { road: 'copy', pdf: true }],
    ...['jpg', 'JPEG', 'png', 'webp', 'bmp', 'tif', 'TIFF'].map((ext) => [`scan.${ext}`, { road: 'copy', pdf: false }] as const),
    ['IMG_0001.HEIC', { road: 'unsupported', warning: HEIC_WARNING }],
    ['photo.heif', { road: 'unsupported', warning: HEIC_WARNING }],
    ['旧名簿.xls', { road: 'unsupported', warning: XLS_WARNING }],
    ['memo.docx', { road: 'unsupported', warning: UNSUPPORTED_WARNING }],
    ['README', { road: 'unsupported', warning: UNSUPPORTED_WARNING }],
    ['dir.pdf/notes', { road: 'unsupported', warning: UNSUPPORTED_WARNING }],
  ] as const)('%s', (name, expected) => {
    expect(receivedFileRoad(name)).toEqual(expected);
  });

  it('decides the size limits at their exact bounds', () => {
    expect(excelTooLarge(20 * 1024 * 1024)).toBe(false);
    expect(excelTooLarge(20 * 1024 * 1024 + 1)).toBe(true);
    expect(copyTooLargeToRead(100 * 1024 * 1024)).toBe(false);
    expect(copyTooLargeToRead(100 * 1024 * 1024 + 1)).toBe(true);
  });
});
