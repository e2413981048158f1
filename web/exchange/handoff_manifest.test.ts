import { describe, expect, test } from 'vitest';
import {
  defaultPhotoTarget,
  findWorkerCandidates,
  formatHandoffTime,
  isHandoffDateTime,
  orderHandoffBundles,
  parseHandoffManifest,
  verifyHandoffFile,
} from './handoff_manifest';
import { sha256Hex } from '../data/values';

const HANDOFF = '3F2504E0-4F89-41D3-9A0C-0305E82C3301';
const PROJECT = 'B3B3B3B3-0000-1000-8000-000000000001';
const uuid = (n: number) => `00000000-0000-1000-8000-${String(n).padStart(12, '0')}`;
const sha = 'a'.repeat(64);

type Json = Record<string, unknown>;
function copyItem(n: number, extra: Json = {}): Json {
  return {
    id: uuid(n),
    taken_at: '2025-04-01T09:30:00+09:00',
    files: [{ file: `p${n}.jpg`, sha256: sha, width: 4000, height: 3000 }],
    doc_type: '資格証・免許証',
    person_name: '山田 太郎',
    ...extra,
  };
}
function copyManifest(extra: Json = {}): Json {
  return {
    format: 'pellumo-document-copy-1',
    handoff_id: HANDOFF,
    created_at: '2025-04-01T10:00:00Z',
    pellumo_version: '2.1',
    project: null,
    items: [copyItem(1)],
    ...extra,
  };
}
function safetyManifest(extra: Json = {}): Json {
  return {
    ...copyManifest(),
    format: 'pellumo-safety-bundle-1',
    project: { uuid: PROJECT, name: '現場A' },
    items: [{ id: uuid(1), taken_at: '2025-04-01T09:30:00.123Z', scene: 'KY活動', files: [{ file: 's.png', sha256: sha, width: 1, height: 1 }] }],
    ...extra,
  };
}
const withoutProject = (() => {
  const m = copyManifest();
  delete m.project;
  return m;
})();

describe('parseHandoffManifest', () => {
  test('a document-copy manifest with project null is read, ids in lower case, optional texts empty', () => {
    const m = parseHandoffManifest(copyManifest());
    expect(m.handoff_id).toBe(HANDOFF.toLowerCase());
    expect(m.project).toBeNull();
    expect(m.items[0]).toMatchObject({ id: uuid(1), note: '', expiry_date: '', doc_hint: null, scene: '' });
  });

  test('a safety bundle keeps a known doc_hint and drops an unknown one', () => {
    const m = parseHandoffManifest(safetyManifest());
    expect(m.project).toEqual({ uuid: PROJECT.toLowerCase(), name: '現場A' });
    const item = safetyManifest().items as Json[];
    const known = parseHandoffManifest(safetyManifest({ items: [{ ...item[0], doc_hint: '安全衛生計画書' }] }));
    expect(known.items[0].doc_hint).toBe('安全衛生計画書');
    const unknown = parseHandoffManifest(safetyManifest({ items: [{ ...item[0], doc_hint: '別の書類' }] }));
    expect(unknown.items[0].doc_hint).toBeNull();
  });

  const manyItems = (n: number, files: number) =>
    Array.from({ length: n }, (_, i) =>
      copyItem(i + 1, { files: Array.from({ length: files }, (_, k) => ({ file: `f${i}_${k}.jpg`, sha256: sha, width: 1, height: 1 })) }),
    );

  test.each<[string, unknown, string]>([
    ['a list', [], '受け渡しの項目が読めません'],
    ['project missing', withoutProject, '受け渡しの項目が読めません'],
    ['project not an object', copyManifest({ project: 'x' }), '受け渡しの項目が読めません'],
    ['an item not an object', copyManifest({ items: [1] }), '受け渡しの項目が読めません'],
    ['a file not an object', copyManifest({ items: [copyItem(1, { files: ['a.jpg'] })] }), '受け渡しの項目が読めません'],
    ['unknown format', copyManifest({ format: 'pellumo-x' }), '対応していない形式'],
    ['format not a text', copyManifest({ format: 3 }), '受け渡しの文字が不正です'],
    ['handoff id v1', copyManifest({ handoff_id: uuid(1) }), '受け渡し番号が不正です'],
    ['project uuid bad', copyManifest({ project: { uuid: 'x', name: 'a' } }), '工事番号が不正です'],
    ['safety without project', safetyManifest({ project: null }), '安全写真の工事がありません'],
    ['no items', copyManifest({ items: [] }), '受け渡しの件数が不正です'],
    ['1001 items', copyManifest({ items: manyItems(1001, 1) }), '受け渡しの件数が不正です'],
    [
      'repeated item id',
      copyManifest({ items: [copyItem(1), copyItem(1, { files: [{ file: 'b.jpg', sha256: sha, width: 1, height: 1 }] })] }),
      '写真・書類の番号が不正か重複しています',
    ],
    ['item id not a uuid', copyManifest({ items: [copyItem(1, { id: 'abc' })] }), '写真・書類の番号が不正か重複しています'],
    ['21 files', copyManifest({ items: manyItems(1, 21) }), '写真の枚数が不正です'],
    [
      'safety item with two files',
      safetyManifest({
        items: [
          {
            ...(safetyManifest().items as Json[])[0],
            files: [
              { file: 'a.png', sha256: sha, width: 1, height: 1 },
              { file: 'b.png', sha256: sha, width: 1, height: 1 },
            ],
          },
        ],
      }),
      '写真の枚数が不正です',
    ],
    ['2,001 files', copyManifest({ items: [...manyItems(100, 20), copyItem(999)] }), '写真が多すぎます'],
    [
      'A.jpg and a.JPG',
      copyManifest({
        items: [
          copyItem(1, {
            files: [
              { file: 'A.jpg', sha256: sha, width: 1, height: 1 },
              { file: 'a.JPG', sha256: sha, width: 1, height: 1 },
            ],
          }),
        ],
      }),
      '写真の相対ファイル名が不正か重複しています',
    ],
    [
      'con.jpg',
      copyManifest({ items: [copyItem(1, { files: [{ file: 'con.jpg', sha256: sha, width: 1, height: 1 }] })] }),
      '写真の相対ファイル名が不正か重複しています',
    ],
    [
      'name ending in a blank',
      copyManifest({ items: [copyItem(1, { files: [{ file: 'a.jpg ', sha256: sha, width: 1, height: 1 }] })] }),
      '写真の相対ファイル名が不正か重複しています',
    ],
    [
      'a gif',
      copyManifest({ items: [copyItem(1, { files: [{ file: 'a.gif', sha256: sha, width: 1, height: 1 }] })] }),
      '写真の相対ファイル名が不正か重複しています',
    ],
    [
      'a name with ..',
      copyManifest({ items: [copyItem(1, { files: [{ file: 'a..b.jpg', sha256: sha, width: 1, height: 1 }] })] }),
      '写真の相対ファイル名が不正か重複しています',
    ],
    [
      '161-unit name',
      copyManifest({ items: [copyItem(1, { files: [{ file: `${'a'.repeat(157)}.jpg`, sha256: sha, width: 1, height: 1 }] })] }),
      '写真の相対ファイル名が不正か重複しています',
    ],
    [
      'upper-case digest',
      copyManifest({ items: [copyItem(1, { files: [{ file: 'a.jpg', sha256: sha.toUpperCase(), width: 1, height: 1 }] })] }),
      'SHA-256 が不正です',
    ],
    ['width 0', copyManifest({ items: [copyItem(1, { files: [{ file: 'a.jpg', sha256: sha, width: 0, height: 1 }] })] }), '写真の寸法が不正です'],
    ['height 1.5', copyManifest({ items: [copyItem(1, { files: [{ file: 'a.jpg', sha256: sha, width: 1, height: 1.5 }] })] }), '写真の寸法が不正です'],
    ['width 50,001', copyManifest({ items: [copyItem(1, { files: [{ file: 'a.jpg', sha256: sha, width: 50001, height: 1 }] })] }), '写真の寸法が不正です'],
    ['expiry 2025-02-30', copyManifest({ items: [copyItem(1, { expiry_date: '2025-02-30' })] }), '有効期限が不正です'],
    ['unknown doc type', copyManifest({ items: [copyItem(1, { doc_type: '名刺' })] }), '書類の種類が不正です'],
    ['unknown scene', safetyManifest({ items: [{ ...(safetyManifest().items as Json[])[0], scene: '昼礼' }] }), '安全写真の場面が不正です'],
    ['taken_at on 2025-02-30', copyManifest({ items: [copyItem(1, { taken_at: '2025-02-30T10:00:00Z' })] }), '撮影日・作成日時が不正です'],
    ['created_at 24:00', copyManifest({ created_at: '2025-04-01T24:00:00Z' }), '撮影日・作成日時が不正です'],
    ['a 4,001-unit note', copyManifest({ items: [copyItem(1, { note: 'あ'.repeat(4001) })] }), '受け渡しの文字が不正です'],
    ['U+000B in a title', copyManifest({ items: [copyItem(1, { title: 'a\u000bb' })] }), '受け渡しの文字が不正です'],
    ['a number as a name', copyManifest({ items: [copyItem(1, { person_name: 12 })] }), '受け渡しの文字が不正です'],
    ['version missing', copyManifest({ pellumo_version: undefined }), '受け渡しの文字が不正です'],
  ])('%s', (_, value, message) => {
    expect(() => parseHandoffManifest(value)).toThrow(message);
  });

  test('a 4,000-unit note with tabs and line breaks is accepted', () => {
    const note = `${'あ'.repeat(3997)}\t\r\n`;
    expect(parseHandoffManifest(copyManifest({ items: [copyItem(1, { note })] })).items[0].note).toBe(note);
  });

  test('exactly 2,000 files are accepted', () => {
    expect(parseHandoffManifest(copyManifest({ items: manyItems(100, 20) })).items).toHaveLength(100);
  });
});

test.each([
  ['2025-04-01T10:00:00Z', true],
  ['2025-04-01T10:00:00.5+09:00', true],
  ['2024-02-29T23:59:59-23:59', true],
  ['2025-02-30T10:00:00Z', false],
  ['2025-04-01T24:00:00Z', false],
  ['2025-04-01T10:60:00Z', false],
  ['2025-04-01T10:00:60Z', false],
  ['2025-04-01T10:00:00+24:00', false],
  ['2025-04-01T10:00:00', false],
  ['2025-04-01 10:00:00Z', false],
  ['2025-4-1T10:00:00Z', false],
  ['2025-04-01T10:00Z', false],
])('date-time %s → %s', (value, ok) => {
  expect(isHandoffDateTime(value)).toBe(ok);
});

test('hand-off times are shown in local time', () => {
  expect(formatHandoffTime('2025-04-01T01:05:00Z')).toBe('2025-04-01 10:05');
  expect(formatHandoffTime('2025-04-01T23:30:00+09:00')).toBe('2025-04-01 23:30');
  expect(formatHandoffTime('昨日')).toBe('昨日');
});

test.each([
  [{ doc_hint: '安全衛生計画書' as const, scene: '新規入場者教育' }, '安全衛生計画書'],
  [{ doc_hint: null, scene: '新規入場者教育' }, '新規入場者教育記録'],
  [{ doc_hint: null, scene: '朝礼' }, '施工体制台帳一式'],
])('default photo target %j', (item, target) => {
  expect(defaultPhotoTarget(item)).toBe(target);
});

describe('verifyHandoffFile', () => {
  const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]);
  const png = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 0]);

  test('a matching JPEG and PNG pass', async () => {
    await expect(verifyHandoffFile({ file: 'a.JPG', sha256: await sha256Hex(jpeg) }, jpeg)).resolves.toBeUndefined();
    await expect(verifyHandoffFile({ file: 'a.PNG', sha256: await sha256Hex(png) }, png)).resolves.toBeUndefined();
  });

  test('a wrong digest is reported before a wrong signature', async () => {
    await expect(verifyHandoffFile({ file: 'a.png', sha256: 'b'.repeat(64) }, jpeg)).rejects.toThrow('壊れている（SHA-256 が一致しません）');
  });

  test('a JPEG named .png fails the signature check', async () => {
    await expect(verifyHandoffFile({ file: 'a.png', sha256: await sha256Hex(jpeg) }, jpeg)).rejects.toThrow('壊れている（JPEG／PNG として読めません）');
    await expect(verifyHandoffFile({ file: 'a.jpeg', sha256: await sha256Hex(png) }, png)).rejects.toThrow('壊れている（JPEG／PNG として読めません）');
  });
});

describe('findWorkerCandidates', () => {
  const worker = (id: number, last: string, first: string, kanaLast: string, kanaFirst: string, retired = '') => ({
    id,
    last_name: last,
    first_name: first,
    last_name_kana: kanaLast,
    first_name_kana: kanaFirst,
    retired_at: retired,
  });
  const workers = [
    worker(1, '山田', '太郎', 'ヤマダ', 'タロウ'),
    worker(2, '山田', '太郎', 'ヤマダ', 'タロウ', '2020-01-01'),
    worker(3, '佐藤', '花子', 'サトウ', 'ハナコ'),
    worker(4, '佐藤', '花子', 'サトウ', 'ハナコ', '2099-01-01'),
    worker(5, 'Smith', 'John', '', ''),
  ];

  test.each<[string, number[], number | null]>([
    ['山田 太郎', [1], 1],
    ['山田　太郎', [1], 1],
    ['やまだ たろう', [1], 1],
    ['ﾔﾏﾀﾞﾀﾛｳ', [1], 1],
    ['佐藤花子', [3, 4], null],
    ['smith john', [5], 5],
    ['山田', [], null],
    ['', [], null],
    ['  ', [], null],
  ])('%j', (name, ids, selected) => {
    const { candidates, selectedId } = findWorkerCandidates(name, workers, '2025-04-01');
    expect(candidates.map((w) => w.id)).toEqual(ids);
    expect(selectedId).toBe(selected);
  });
});

test('cards are ordered copies, safety bundles, unreadable; each oldest first', () => {
  const copy = (at: string) => ({ folder: `c${at}`, error: null, manifest: { ...parseHandoffManifest(copyManifest({ created_at: at })) } });
  const safety = (at: string) => ({ folder: `s${at}`, error: null, manifest: parseHandoffManifest(safetyManifest({ created_at: at })) });
  const broken = (folder: string) => ({ folder, manifest: null, error: 'x' });
  const order = orderHandoffBundles([
    broken('b'),
    safety('2025-04-02T00:00:00Z'),
    copy('2025-04-03T00:00:00Z'),
    broken('a'),
    copy('2025-04-01T00:00:00Z'),
    safety('2025-04-01T00:00:00Z'),
  ]).map((b) => b.folder);
  expect(order).toEqual(['c2025-04-01T00:00:00Z', 'c2025-04-03T00:00:00Z', 's2025-04-01T00:00:00Z', 's2025-04-02T00:00:00Z', 'a', 'b']);
});
