import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { jpegOrientation } from '../data/image_orientation';
import { setOutputFileSource } from './file_source';
import { beginSharedBatch, endSharedBatch, finishSharedBatch } from './pdf_base';
import { appendSitePhotoPages, type SitePhoto } from './site_photos';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfInfo, pdfText, qpdfCheck, renderPages, writeTemp } from './testing/pdf_tools';

const FIXTURES = resolve('web/output/testing/photo_fixtures.py');
let folder = '';

beforeAll(() => {
  useNodeFonts();
  setOutputFileSource({ readFile: async (p) => new Uint8Array(await readFile(p)), size: async (p) => statSync(p).size });
  folder = mkdtempSync(join(tmpdir(), 'calverond-photos-'));
  execFileSync('/usr/bin/python3', [FIXTURES, 'make', folder]);
});

afterEach(() => endSharedBatch());

function photo(name: string, over: Partial<SitePhoto> = {}): SitePhoto {
  const path = join(folder, name);
  return {
    file_path: path,
    file_name: name,
    sha256: createHash('sha256').update(readFileSync(path)).digest('hex'),
    scene: '朝礼',
    title: `写真 ${name}`,
    taken_at: '2026-05-20T08:15:00',
    ...over,
  };
}

describe('Exif orientation', () => {
  it('reads every orientation 1–8 from the fixtures', () => {
    for (let o = 1; o <= 8; o++) expect(jpegOrientation(new Uint8Array(readFileSync(join(folder, `o${o}.jpg`))))).toBe(o);
  });

  it.each([
    ['empty', []],
    ['not a JPEG', [0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0]],
    ['segment length below 2', [0xff, 0xd8, 0xff, 0xe1, 0x00, 0x01, 0, 0]],
    ['segment longer than the file', [0xff, 0xd8, 0xff, 0xe1, 0x40, 0x00, 0x45, 0x78]],
    ['a byte other than FF where a marker starts', [0xff, 0xd8, 0x12, 0xe1, 0x00, 0x04, 0, 0]],
  ])('%s gives 1', (_name, bytes) => {
    expect(jpegOrientation(new Uint8Array(bytes))).toBe(1);
  });

  it('an orientation outside 1–8 gives 1; a big-endian block is read', () => {
    const exif = (order: 'II' | 'MM', value: number) => {
      const le = order === 'II';
      const u16 = (n: number) => (le ? [n & 0xff, n >> 8] : [n >> 8, n & 0xff]);
      const u32 = (n: number) => (le ? [n & 0xff, (n >> 8) & 0xff, 0, 0] : [0, 0, (n >> 8) & 0xff, n & 0xff]);
      const tiff = [
        ...order.split('').map((c) => c.charCodeAt(0)),
        ...u16(42),
        ...u32(8),
        ...u16(1),
        ...u16(0x0112),
        ...u16(3),
        ...u32(1),
        ...u16(value),
        0,
        0,
        ...u32(0),
      ];
      const data = [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
      const length = data.length + 2;
      return new Uint8Array([0xff, 0xd8, 0xff, 0xe1, length >> 8, length & 0xff, ...data, 0xff, 0xda, 0, 2]);
    };
    expect(jpegOrientation(exif('MM', 7))).toBe(7);
    expect(jpegOrientation(exif('II', 5))).toBe(5);
    expect(jpegOrientation(exif('II', 9))).toBe(1);
  });
});

describe('site photo pages', () => {
  it('each of the eight orientations is drawn as the picture is shown, two a page, captions and dates', async () => {
    const batch = await beginSharedBatch();
    const photos = [1, 2, 3, 4, 5, 6, 7, 8].map((o) => photo(`o${o}.jpg`, o === 2 ? { title: '  ' } : {}));
    expect(await appendSitePhotoPages('（仮称）港北センター新築工事', photos, batch)).toBe(4);
    const path = writeTemp(await finishSharedBatch(batch), 'photos.pdf');
    const info = pdfInfo(path);
    expect(info.pages).toBe(4);
    for (const s of info.sizes) expect(s).toEqual([595.28, 841.89]);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    for (const f of pdfFonts(path)) expect([f.emb, f.sub]).toEqual(['yes', 'no']);
    const text = pdfText(path).replace(/\s+/g, '');
    expect(text).toContain('現場写真（仮称）港北センター新築工事');
    expect(text).toContain('朝礼／題なし');
    expect(text).toContain('朝礼／写真o1.jpg');
    expect(text).toContain('撮影日：2026-05-20');
    const mismatches = JSON.parse(execFileSync('/usr/bin/python3', [FIXTURES, 'check', path, folder], { encoding: 'utf8' })) as unknown[];
    expect(mismatches).toEqual([]);
    renderPages(path, 'site-photos', 50, [2, 2]);
  });

  it('a photo whose digest no longer matches fails with the photo text and leaves no page of the call', async () => {
    const batch = await beginSharedBatch();
    const good = photo('o1.jpg');
    await appendSitePhotoPages('港北', [good], batch);
    const bad = { ...photo('o6.jpg'), sha256: '0'.repeat(64) };
    await expect(appendSitePhotoPages('港北', [good, good, bad], batch)).rejects.toThrow(/^現場写真を付けられません。写真を確認してください: /);
    const path = writeTemp(await finishSharedBatch(batch), 'photos-bad.pdf');
    expect(pdfInfo(path).pages).toBe(1);
  });

  it("the finished batch keeps only the kept pages' pictures, each byte for byte, and nothing the failed call embedded", async () => {
    const batch = await beginSharedBatch();
    await appendSitePhotoPages('港北', [photo('o1.jpg'), photo('o3.jpg')], batch);
    const bad = { ...photo('o8.jpg'), sha256: '0'.repeat(64) };
    await expect(appendSitePhotoPages('港北', [photo('o6.jpg'), photo('o6.jpg'), bad], batch)).rejects.toThrow(/現場写真を付けられません/);
    const path = writeTemp(await finishSharedBatch(batch), 'photos-kept.pdf');
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    expect(pdfInfo(path).pages).toBe(1);
    const listed = execFileSync('pdfimages', ['-list', path], { encoding: 'utf8' }).trim().split('\n').slice(2);
    expect(listed.map((l) => l.trim().split(/\s+/)[8])).toEqual(['jpeg', 'jpeg']);
    // Every object in the file, reachable or not: the failed call's three pictures must not be among them.
    const objects = (
      JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=qpdf', path], { encoding: 'utf8', maxBuffer: 1 << 28 })) as {
        qpdf: [unknown, Record<string, { stream?: { dict: Record<string, unknown> } }>];
      }
    ).qpdf[1];
    expect(Object.values(objects).filter((o) => o.stream?.dict['/Subtype'] === '/Image')).toHaveLength(2);
    const out = mkdtempSync(join(tmpdir(), 'calverond-photos-out-'));
    execFileSync('pdfimages', ['-j', path, join(out, 'img')]);
    const digest = (file: string) => createHash('sha256').update(readFileSync(file)).digest('hex');
    expect([digest(join(out, 'img-000.jpg')), digest(join(out, 'img-001.jpg'))].sort()).toEqual(
      [digest(join(folder, 'o1.jpg')), digest(join(folder, 'o3.jpg'))].sort(),
    );
  });

  it('a JPEG named .png is refused by its signature; a missing file fails the same way', async () => {
    const batch = await beginSharedBatch();
    const jpeg = readFileSync(join(folder, 'o1.jpg'));
    const misnamed = join(folder, 'really-jpeg.png');
    writeFileSync(misnamed, jpeg);
    await expect(appendSitePhotoPages('港北', [photo('really-jpeg.png')], batch)).rejects.toThrow(/現場写真を付けられません/);
    await expect(appendSitePhotoPages('港北', [{ ...photo('o1.jpg'), file_path: join(folder, 'gone.jpg') }], batch)).rejects.toThrow(
      /現場写真を付けられません/,
    );
    expect(batch.base.doc.getPageCount()).toBe(0);
    expect(await appendSitePhotoPages('港北', [], batch)).toBe(0);
  });
});
