// The .obprofile archive: what independent readers (unzip, python's zipfile)
// see in it, what other tools' archives read as, and the bad archives.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { mergeImportedProfile, readProfileArchive, writeProfileArchive } from './profile_archive';
import { emptyCompanyProfile, emptyProfileDocument, type Obj } from './profile_store';
import { crc32, writeZip } from './zip';

const work = mkdtempSync(join(tmpdir(), 'calverond-archive-'));
afterAll(() => rmSync(work, { recursive: true, force: true }));

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4]);

function sampleDocument(): Obj {
  const p = emptyCompanyProfile('p1');
  (p.basic as Obj).name = '見本工業株式会社';
  p.assets = { sealRound: 'assets/丸印.png', sealSquare: 'assets/square.png', logo: '' };
  p.bankAccounts = [{ id: 'b1', bankName: '見本銀行', accountNumber: '1234567' }];
  p.staff = [{ id: 's1', name: '山田太郎', sealImage: 'assets/s1.png' }];
  return { ...emptyProfileDocument(), revision: 7, defaultProfileId: 'p1', profiles: [p] };
}

const IMAGES = new Map([
  ['assets/丸印.png', PNG],
  ['assets/square.png', PNG],
  ['assets/s1.png', PNG],
]);

function archive(options: { bank?: boolean; staff?: boolean; assets?: boolean } = {}): Uint8Array {
  return writeProfileArchive(sampleDocument(), IMAGES, {
    includeBankAccounts: options.bank ?? true,
    includeStaff: options.staff ?? true,
    includeAssets: options.assets ?? true,
    now: '2026-05-10T09:30:00+09:00',
    appName: 'Calverond 1.0.0',
  });
}

function save(name: string, bytes: Uint8Array): string {
  const path = join(work, name);
  writeFileSync(path, bytes);
  return path;
}

function py(script: string, ...args: string[]): string {
  return execFileSync('/usr/bin/python3', ['-c', script, ...args], { encoding: 'utf8' });
}

describe('an archive written here', () => {
  it('passes unzip -t and shows python the layout: order, versions 20, 1980-01-01, stored, UTF-8 flag only on the Japanese name', () => {
    const path = save('a.obprofile', archive());
    expect(execFileSync('unzip', ['-t', path], { encoding: 'utf8' })).toMatch(/No errors detected/);
    const infos = JSON.parse(
      py(
        `import zipfile,json,sys
z=zipfile.ZipFile(sys.argv[1])
print(json.dumps([[i.filename,i.create_version,i.extract_version,list(i.date_time),i.compress_type,i.flag_bits] for i in z.infolist()]))`,
        path,
      ),
    );
    expect(infos).toEqual([
      ['manifest.json', 20, 20, [1980, 1, 1, 0, 0, 0], 0, 0],
      ['company-profile.json', 20, 20, [1980, 1, 1, 0, 0, 0], 0, 0],
      ['assets/s1.png', 20, 20, [1980, 1, 1, 0, 0, 0], 0, 0],
      ['assets/square.png', 20, 20, [1980, 1, 1, 0, 0, 0], 0, 0],
      ['assets/丸印.png', 20, 20, [1980, 1, 1, 0, 0, 0], 0, 0x0800],
    ]);
  });

  it.each([undefined, '', '  '])('names the product as the writer when the caller gives no name (%j)', async (appName) => {
    const read = await readProfileArchive(writeProfileArchive(sampleDocument(), IMAGES, { includeAssets: false, appName }));
    expect(read.manifest.exportedBy).toBe('Calverond');
  });

  it('has the manifest members in order, and leaves out what was not chosen', async () => {
    const bytes = archive({ bank: false, staff: false, assets: true });
    const read = await readProfileArchive(bytes);
    expect(Object.keys(read.manifest)).toEqual(['format', 'formatVersion', 'exportedAt', 'exportedBy', 'sourceRevision', 'includes', 'assets']);
    expect(read.manifest.sourceRevision).toBe(7);
    expect(read.manifest.assets).toEqual(['assets/square.png', 'assets/丸印.png']); // no staff seal without staff
    const p = (read.document.profiles as Obj[])[0];
    expect('bankAccounts' in p || 'staff' in p).toBe(false);
  });

  it('the CRC is the standard one', () => {
    expect(crc32(new TextEncoder().encode('123456789'))).toBe(0xcbf43926);
  });
});

describe("other tools' archives", () => {
  it('python re-packed with deflate reads the same', async () => {
    const src = save('src.obprofile', archive());
    const out = join(work, 'deflated.obprofile');
    py(
      `import zipfile,sys
a=zipfile.ZipFile(sys.argv[1]); b=zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED)
for i in a.infolist(): b.writestr(i.filename,a.read(i))
b.close()`,
      src,
      out,
    );
    const read = await readProfileArchive(new Uint8Array(readFileSync(out)));
    const original = await readProfileArchive(archive());
    expect(read.document).toEqual(original.document);
    expect([...read.assets.keys()]).toEqual([...original.assets.keys()]);
  });

  it('zip writing to a pipe (data descriptors) reads', async () => {
    const dir = join(work, 'piped');
    mkdirSync(join(dir, 'assets'), { recursive: true });
    const original = await readProfileArchive(archive());
    writeFileSync(join(dir, 'manifest.json'), JSON.stringify(original.manifest));
    writeFileSync(join(dir, 'company-profile.json'), JSON.stringify(original.document));
    writeFileSync(join(dir, 'assets', 'square.png'), PNG);
    const piped = execFileSync('sh', ['-c', 'zip -q - manifest.json company-profile.json assets/square.png | cat'], { cwd: dir });
    const read = await readProfileArchive(new Uint8Array(piped));
    expect(read.document).toEqual(original.document);
    expect(read.assets.get('assets/square.png')).toEqual(PNG);
  });

  it('a comment of 100 bytes is found', async () => {
    const bytes = archive();
    const withComment = new Uint8Array(bytes.length + 100);
    withComment.set(bytes);
    new DataView(withComment.buffer).setUint16(bytes.length - 2, 100, true);
    await expect(readProfileArchive(withComment)).resolves.toBeDefined();
  });
});

function entries(list: [string, Uint8Array | string][]): Uint8Array {
  return writeZip(list.map(([name, data]) => ({ name, data: typeof data === 'string' ? new TextEncoder().encode(data) : data })));
}

const MANIFEST = JSON.stringify({ format: 'obrivan-company-profile-export', formatVersion: 1, includes: {} });
const DOC = JSON.stringify(emptyProfileDocument());

/** Byte surgery on a written archive. */
function patched(bytes: Uint8Array, edit: (view: DataView, bytes: Uint8Array) => void): Uint8Array {
  const copy = new Uint8Array(bytes);
  edit(new DataView(copy.buffer), copy);
  return copy;
}

function endOf(bytes: Uint8Array): number {
  return bytes.length - 22;
}

function centralOf(bytes: Uint8Array): number {
  return new DataView(bytes.buffer, bytes.byteOffset).getUint32(endOf(bytes) + 16, true);
}

const deflatePy = (data: string) =>
  new Uint8Array(
    execFileSync('/usr/bin/python3', [
      '-c',
      'import zlib,sys;c=zlib.compressobj(9,zlib.DEFLATED,-15);sys.stdout.buffer.write(c.compress(sys.argv[1].encode())+c.flush())',
      data,
    ]),
  );

describe('bad archives', () => {
  const good = entries([
    ['manifest.json', MANIFEST],
    ['company-profile.json', DOC],
  ]);
  const cases: [string, () => Uint8Array, string][] = [
    ['truncated', () => good.subarray(0, good.length - 5), 'E_OBPROFILE_INVALID: zip として読めません。'],
    ['a trailing byte', () => new Uint8Array([...good, 0]), 'E_OBPROFILE_INVALID: zip として読めません。'],
    ['ZIP64 counts', () => patched(good, (v, b) => v.setUint16(endOf(b) + 10, 0xffff, true)), 'E_OBPROFILE_UNSUPPORTED: ZIP64 は読めません。'],
    [
      'encrypted',
      () =>
        patched(good, (v, b) => {
          v.setUint16(6, 1, true);
          v.setUint16(centralOf(b) + 8, 1, true);
        }),
      'E_OBPROFILE_UNSUPPORTED: 暗号化された zip は読めません。',
    ],
    [
      'method 12',
      () =>
        patched(good, (v, b) => {
          v.setUint16(8, 12, true);
          v.setUint16(centralOf(b) + 10, 12, true);
        }),
      'E_OBPROFILE_UNSUPPORTED: 無圧縮・deflate 以外の圧縮は読めません。',
    ],
    ['../x', () => entries([['../x', 'x']]), 'E_OBPROFILE_UNSAFE_PATH: 不正な名前: ../x'],
    ['C:/x', () => entries([['C:/x', 'x']]), 'E_OBPROFILE_UNSAFE_PATH: 不正な名前: C:/x'],
    ['a backslash name', () => entries([['assets\\..\\..\\x', 'x']]), 'E_OBPROFILE_UNSAFE_PATH: 不正な名前: assets/../../x'],
    [
      'duplicate',
      () =>
        entries([
          ['manifest.json', MANIFEST],
          ['manifest.json', MANIFEST],
        ]),
      'E_OBPROFILE_INVALID: 同じ名前が2つあります: manifest.json',
    ],
    ['wrong CRC', () => patched(good, (v, b) => v.setUint32(centralOf(b) + 16, 1, true)), 'E_OBPROFILE_INVALID: manifest.json が壊れています（CRC）。'],
    [
      'inflating past its size',
      () => {
        const data = deflatePy('x'.repeat(1000));
        const z = writeZip([{ name: 'manifest.json', data }]);
        return patched(z, (v, b) => {
          v.setUint16(8, 8, true);
          v.setUint16(centralOf(b) + 10, 8, true);
          v.setUint32(centralOf(b) + 24, 10, true);
        });
      },
      'E_OBPROFILE_INVALID: 展開後のサイズが目次と一致しません。',
    ],
    ['1,001 entries', () => entries(Array.from({ length: 1001 }, (_, i): [string, string] => [`f${i}`, ''])), 'E_OBPROFILE_INVALID: 中身が大きすぎます。'],
    ['too large', () => patched(good, (v, b) => v.setUint32(centralOf(b) + 24, 70_000_000, true)), 'E_OBPROFILE_INVALID: 中身が大きすぎます。'],
    ['no manifest', () => entries([['company-profile.json', DOC]]), 'E_OBPROFILE_INVALID: manifest.json がありません。'],
    ['a manifest of another kind', () => entries([['manifest.json', '{"format":"x"}']]), 'E_OBPROFILE_INVALID: 自社情報の書き出しファイルではありません。'],
    [
      'manifest version 2',
      () => entries([['manifest.json', MANIFEST.replace('"formatVersion":1', '"formatVersion":2')]]),
      'E_OBPROFILE_UNSUPPORTED: 新しい版の書き出しファイルです。製品を更新してください。',
    ],
    [
      'a broken document',
      () =>
        entries([
          ['manifest.json', MANIFEST],
          ['company-profile.json', new Uint8Array([0x7b, 0xff])],
        ]),
      'E_OBPROFILE_INVALID: company-profile.json が壊れています。',
    ],
    ...(
      [
        ['an asset name with NUL', 'assets/a\u0000b.png', 'assets/a\uFFFDb.png'],
        ['an asset name of 10,000 characters', `assets/${'a'.repeat(10_000)}.png`, `assets/${'a'.repeat(53)}…`],
        ['an asset name with a right-to-left override', 'assets/印\u202Egnp.exe', 'assets/印\uFFFDgnp.exe'],
        ['an asset name with a question mark', 'assets/a?.png', 'assets/a\uFFFD.png'],
      ] as const
    ).map(([label, name, shown]): (typeof cases)[number] => [
      label,
      () =>
        entries([
          ['manifest.json', MANIFEST],
          ['company-profile.json', DOC],
          [name, 'x'],
        ]),
      `E_OBPROFILE_INVALID: 画像の名前がファイル名に使えません: ${shown}`,
    ]),
  ];
  it.each(cases)('%s', async (_label, make, message) => {
    await expect(readProfileArchive(make())).rejects.toThrow(message);
  });

  it('ignores readme.txt and assets/./a.png', async () => {
    const z = entries([
      ['manifest.json', MANIFEST.replace('"includes":{}', '"includes":{"assets":true}')],
      ['company-profile.json', DOC],
      ['readme.txt', 'x'],
      ['assets/./a.png', 'x'],
    ]);
    expect([...(await readProfileArchive(z)).assets.keys()]).toEqual([]);
  });
});

describe('merging an archive into the current profile', () => {
  const current = (): Obj => {
    const doc = sampleDocument();
    const p = (doc.profiles as Obj[])[0];
    p.offices = [{ id: 'o1', name: '本店', kind: 'main', dedicatedEngineerIds: ['s1', 'gone'] }];
    p.extensions = { calverond: { licenseNumberText: 'x' }, other: 1 };
    return doc;
  };

  it('without bank, staff and images keeps accounts, staff, engineer ids (of kept staff) and image paths', async () => {
    const imported = structuredClone(current());
    const p = (imported.profiles as Obj[])[0];
    (p.basic as Obj).name = '新しい名前';
    p.assets = { sealRound: 'assets/other.png', sealSquare: '', logo: 'assets/logo.png' };
    p.offices = [
      { id: 'o1', name: '本店', kind: 'main', dedicatedEngineerIds: ['s9'] },
      { id: 'o2', name: '支店', kind: 'branch', dedicatedEngineerIds: ['s1'] },
    ];
    p.extensions = { other: 2 };
    delete p.bankAccounts;
    delete p.staff;
    const merged = mergeImportedProfile(current(), imported, { bankAccounts: false, staff: false, assets: false });
    const m = (merged.profiles as Obj[])[0];
    expect((m.basic as Obj).name).toBe('新しい名前');
    expect(m.bankAccounts).toEqual((current().profiles as Obj[])[0].bankAccounts);
    expect(m.staff).toEqual((current().profiles as Obj[])[0].staff);
    expect(m.assets).toEqual({ sealRound: 'assets/丸印.png', sealSquare: 'assets/square.png', logo: '' });
    expect((m.offices as Obj[]).map((o) => o.dedicatedEngineerIds)).toEqual([['s1'], []]);
    expect(m.extensions).toEqual({ calverond: { licenseNumberText: 'x' }, other: 2 });
  });

  it('appends current profiles the archive does not hold', () => {
    const cur = current();
    (cur.profiles as Obj[]).push({ ...emptyCompanyProfile('p2') });
    const imported = structuredClone(sampleDocument());
    const merged = mergeImportedProfile(cur, imported, { bankAccounts: true, staff: true, assets: true });
    expect((merged.profiles as Obj[]).map((p) => p.id)).toEqual(['p1', 'p2']);
  });
});
