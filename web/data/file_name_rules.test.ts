import { describe, expect, test } from 'vitest';
import { sanitizeFileName } from '../core/file_names';
import {
  fileExtension,
  mimeTypeFor,
  nameBytes,
  pathLimitFor,
  placedFileName,
  planItemFolder,
  safeFileName,
  safeFileStem,
  uniqueFileName,
  viewerKind,
} from './file_name_rules';

describe('safeFileStem', () => {
  test.each([
    ['a/b:c*?', 60, 'a_b_c__'],
    ['報告書. . ', 60, '報告書'],
    ['CON', 60, '_CON'],
    ['com1.txt', 60, '_com1.txt'],
    ['lpt9', 60, '_lpt9'],
    ['console', 60, 'console'],
    ['', 60, '_'],
    ['...', 60, '_'],
    ['  a \t b  ', 60, 'a _ b'],
    ['ＡＢＣ　１', 60, 'ABC 1'],
    ['a\u0000b\u007fc', 60, 'a_b_c'],
    ['x\ud800y', 60, 'x_y'],
    ['abc.   def', 5, 'abc'],
  ])('%j (max %i) → %j', (text, max, expected) => {
    expect(safeFileStem(text, max)).toBe(expected);
  });

  test('null counts as empty', () => {
    expect(safeFileStem(null)).toBe('_');
  });

  test('a 70-character text is cut to 60 units without splitting a surrogate pair', () => {
    const text = `${'あ'.repeat(59)}${'𠮷'.repeat(11)}`;
    const cut = safeFileStem(text, 60);
    expect(cut).toBe('あ'.repeat(59));
    const pairs = safeFileStem('𠮷'.repeat(35), 60);
    expect(pairs.length).toBe(60);
    expect(safeFileStem('a' + '𠮷'.repeat(35), 60)).toBe('a' + '𠮷'.repeat(29));
  });

  test('a long stem never passes 255 bytes of UTF-8', () => {
    const stem = safeFileStem('漢'.repeat(200), 200);
    expect(nameBytes(stem)).toBeLessThanOrEqual(255);
    expect(stem).toBe('漢'.repeat(85));
  });
});

describe('safeFileName', () => {
  test.each([
    ['見積書（最終版）.PDF', 60, '見積書(最終版).PDF'],
    ['.env', 60, '.env'],
    ['a:b.txt', 60, 'a_b.txt'],
    ['report.tar.gz', 60, 'report.tar.gz'],
    ['abcdefghij.pdf', 8, 'abcd.pdf'],
    ['no-extension.これ', 60, 'no-extension.これ'],
  ])('%j (max %i) → %j', (name, max, expected) => {
    expect(safeFileName(name, max)).toBe(expected);
  });
});

test('uniqueFileName skips used names case-insensitively and remembers its answer', () => {
  const used = new Set(['a.pdf', 'a_2.pdf']);
  expect(uniqueFileName('A.pdf', used)).toBe('A_3.pdf');
  expect(used.has('a_3.pdf')).toBe(true);
  expect(uniqueFileName('A.pdf', used)).toBe('A_4.pdf');
  expect(uniqueFileName('B', used)).toBe('B');
  expect(uniqueFileName('b', used)).toBe('b_2');
});

describe('extensions, kinds and limits', () => {
  test.each([
    ['/x/y/File.PDF', 'pdf', 'pdf', 'application/pdf', 250],
    ['C:\\a\\b.JPeG', 'jpeg', 'image', 'image/jpeg', 250],
    ['/a/b.png', 'png', 'image', 'image/png', 250],
    ['/a/b.webp', 'webp', 'image', 'image/webp', 250],
    ['/a/b.bmp', 'bmp', 'image', 'image/bmp', 250],
    ['/a/b.gif', 'gif', 'image', 'image/gif', 250],
    ['/a/b.xlsx', 'xlsx', null, 'application/octet-stream', 218],
    ['/a/b.CSV', 'csv', null, 'application/octet-stream', 218],
    ['/a/b.xltm', 'xltm', null, 'application/octet-stream', 218],
    ['/a/.env', '', null, 'application/octet-stream', 250],
    ['/a.d/readme', '', null, 'application/octet-stream', 250],
    ['/a/b.tar.gz', 'gz', null, 'application/octet-stream', 250],
  ])('%s', (path, ext, kind, mime, limit) => {
    expect(fileExtension(path)).toBe(ext);
    expect(viewerKind(path)).toBe(kind);
    expect(mimeTypeFor(path)).toBe(mime);
    expect(pathLimitFor(path)).toBe(limit);
  });
});

describe('folder plan', () => {
  const folderOf = (length: number) => `/${'a'.repeat(length - 1)}`;

  test.each([
    // project folder length, company, document, expected company, document, name budget
    [20, '株式会社テスト', '作業員名簿', '株式会社テスト', '作業員名簿', 250 - (20 + 1 + 7 + 1 + 5) - 1],
    [187, '長い会社名'.repeat(10), '長い書類名'.repeat(10), '長い会社名長い会社名', '長い書類名長い書類名', 40],
    [150, 'c'.repeat(50), 'd'.repeat(50), 'c'.repeat(17), 'd'.repeat(40), 250 - (150 + 1 + 17 + 1 + 40) - 1],
    [100, 'c'.repeat(50), 'd'.repeat(50), 'c'.repeat(40), 'd'.repeat(40), 250 - (100 + 1 + 40 + 1 + 40) - 1],
  ])('folder of %i', (length, company, doc, companySegment, documentSegment, nameBudget) => {
    const plan = planItemFolder(folderOf(length), company, doc);
    expect(plan).not.toBeNull();
    expect(plan!.companySegment).toBe(companySegment);
    expect(plan!.documentSegment).toBe(documentSegment);
    expect(plan!.nameBudget).toBe(nameBudget);
    expect(plan!.itemFolder).toBe(`${folderOf(length)}/${companySegment}/${documentSegment}`);
    expect(plan!.itemFolder.length + 1 + plan!.nameBudget).toBe(250);
  });

  test('a project folder of 188 characters has no plan', () => {
    expect(planItemFolder(folderOf(188), 'a', 'b')).toBeNull();
    expect(planItemFolder(folderOf(200), 'a', 'b')).toBeNull();
  });

  test('at every folder length up to 187 the name keeps at least 40 units', () => {
    for (let length = 2; length <= 187; length++) {
      const plan = planItemFolder(folderOf(length), 'c'.repeat(60), 'd'.repeat(60));
      expect(plan!.nameBudget).toBeGreaterThanOrEqual(40);
    }
  });

  test('Windows paths keep their separator', () => {
    expect(planItemFolder('C:\\工事書類\\A_安全書類', 'B社', '名簿')!.itemFolder).toBe('C:\\工事書類\\A_安全書類\\B社\\名簿');
  });
});

describe('one rule for characters no name may hold', () => {
  // Bidirectional controls would make a placed file show a false extension, as in a save dialog.
  test.each([
    ['RLO', '\u202E'],
    ['LRE', '\u202A'],
    ['LRM', '\u200E'],
    ['ALM', '\u061C'],
    ['LRI', '\u2066'],
    ['PDI', '\u2069'],
    ['line separator', '\u2028'],
    ['NEL', '\u0085'],
    ['lone surrogate', '\uD800'],
  ])('%s is replaced in placed names as in save-dialog names', (_name, ch) => {
    expect(safeFileStem(`請求書${ch}fdp.exe`)).toBe('請求書_fdp.exe');
    expect(sanitizeFileName(`請求書${ch}fdp.exe`)).toBe('請求書_fdp.exe');
    expect(placedFileName(`山田${ch}太郎`, `資格証${ch}fdp.exe`, 1, 'pdf', 100)).toBe('山田_太郎_資格証_fdp.exe.pdf');
  });
});

describe('placed file names', () => {
  test.each([
    // target, title, n, ext, budget → name
    ['山田 太郎', '資格証', 1, 'pdf', 100, '山田 太郎_資格証.pdf'],
    ['山田 太郎', '資格証', 3, 'pdf', 100, '山田 太郎_資格証_3.pdf'],
    ['t'.repeat(30), 'x'.repeat(60), 1, 'pdf', 60, `${'t'.repeat(30)}_${'x'.repeat(25)}.pdf`],
    ['t'.repeat(30), 'x'.repeat(60), 1, 'pdf', 30, `${'t'.repeat(17)}_${'x'.repeat(8)}.pdf`],
    ['t'.repeat(30), 'x'.repeat(60), 2, 'xlsx', 20, `${'t'.repeat(4)}_${'x'.repeat(8)}_2.xlsx`],
    ['t'.repeat(30), 'x'.repeat(60), 2, 'xlsx', 19, null],
    ['𠮷'.repeat(15), 'x'.repeat(8), 1, '', 16, `${'𠮷'.repeat(3)}_${'x'.repeat(8)}`],
  ])('%s / %s #%i .%s within %i', (target, title, n, ext, budget, expected) => {
    expect(placedFileName(target, title, n, ext, budget)).toBe(expected);
  });

  test('30 + 60 kanji fit the Windows budget but are cut to 255 bytes', () => {
    const name = placedFileName('工'.repeat(30), '事'.repeat(60), 1, 'pdf', 200)!;
    expect(name.length).toBeLessThanOrEqual(200);
    expect(nameBytes(name)).toBeLessThanOrEqual(255);
    // The title is cut first; the target keeps its 30 characters.
    expect(name.startsWith(`${'工'.repeat(30)}_`)).toBe(true);
    expect(name).toBe(`${'工'.repeat(30)}_${'事'.repeat(53)}.pdf`);
  });

  test('a spreadsheet budget 32 smaller cuts the title sooner', () => {
    const pdf = placedFileName('対象者', '長い書類題名'.repeat(10), 1, 'pdf', 60)!;
    const xlsx = placedFileName('対象者', '長い書類題名'.repeat(10), 1, 'xlsx', 28)!;
    expect(pdf.length).toBeLessThanOrEqual(60);
    expect(xlsx.length).toBeLessThanOrEqual(28);
    expect(xlsx.length).toBeLessThan(pdf.length);
  });
});
