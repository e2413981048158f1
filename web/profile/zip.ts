// The small ZIP code of the profile archive: writes stored entries only, reads
// stored and raw-deflate entries, with strict bounds. Sizes always come from
// the central directory, so archives with data descriptors read as well.
import { ProfileError } from './profile_error';

let table: Uint32Array | null = null;

function crcTable(): Uint32Array {
  if (!table) {
    table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
  }
  return table;
}

export function crc32(bytes: Uint8Array): number {
  const t = crcTable();
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

export interface ZipInput {
  name: string;
  data: Uint8Array;
}

const LOCAL_SIG = 0x04034b50;
const CENTRAL_SIG = 0x02014b50;
const END_SIG = 0x06054b50;
const DOS_DATE_1980_01_01 = 33;

/** Stored entries in the given order: version 20, time 0, date 1980-01-01, UTF-8 flag only for non-ASCII names. */
export function writeZip(entries: readonly ZipInput[]): Uint8Array {
  const encoder = new TextEncoder();
  const prepared = entries.map((e) => {
    const name = encoder.encode(e.name);
    // eslint-disable-next-line no-control-regex
    const flags = /[^\x00-\x7f]/.test(e.name) ? 0x0800 : 0;
    return { name, flags, data: e.data, crc: crc32(e.data) };
  });
  const localSize = prepared.reduce((s, e) => s + 30 + e.name.length + e.data.length, 0);
  const centralSize = prepared.reduce((s, e) => s + 46 + e.name.length, 0);
  const out = new Uint8Array(localSize + centralSize + 22);
  const view = new DataView(out.buffer);
  let pos = 0;
  const offsets: number[] = [];
  for (const e of prepared) {
    offsets.push(pos);
    view.setUint32(pos, LOCAL_SIG, true);
    view.setUint16(pos + 4, 20, true);
    view.setUint16(pos + 6, e.flags, true);
    view.setUint16(pos + 8, 0, true);
    view.setUint16(pos + 10, 0, true);
    view.setUint16(pos + 12, DOS_DATE_1980_01_01, true);
    view.setUint32(pos + 14, e.crc, true);
    view.setUint32(pos + 18, e.data.length, true);
    view.setUint32(pos + 22, e.data.length, true);
    view.setUint16(pos + 26, e.name.length, true);
    view.setUint16(pos + 28, 0, true);
    out.set(e.name, pos + 30);
    out.set(e.data, pos + 30 + e.name.length);
    pos += 30 + e.name.length + e.data.length;
  }
  const centralStart = pos;
  prepared.forEach((e, i) => {
    view.setUint32(pos, CENTRAL_SIG, true);
    view.setUint16(pos + 4, 20, true);
    view.setUint16(pos + 6, 20, true);
    view.setUint16(pos + 8, e.flags, true);
    view.setUint16(pos + 10, 0, true);
    view.setUint16(pos + 12, 0, true);
    view.setUint16(pos + 14, DOS_DATE_1980_01_01, true);
    view.setUint32(pos + 16, e.crc, true);
    view.setUint32(pos + 20, e.data.length, true);
    view.setUint32(pos + 24, e.data.length, true);
    view.setUint16(pos + 28, e.name.length, true);
    // extra, comment, disk, internal and external attributes: 0
    view.setUint32(pos + 42, offsets[i], true);
    out.set(e.name, pos + 46);
    pos += 46 + e.name.length;
  });
  view.setUint32(pos, END_SIG, true);
  view.setUint16(pos + 8, prepared.length, true);
  view.setUint16(pos + 10, prepared.length, true);
  view.setUint32(pos + 12, pos - centralStart, true);
  view.setUint32(pos + 16, centralStart, true);
  return out;
}

export interface ZipEntry {
  name: string;
  flags: number;
  method: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
}

const invalid = (text: string) => new ProfileError('E_OBPROFILE_INVALID', text);
const unsupported = (text: string) => new ProfileError('E_OBPROFILE_UNSUPPORTED', text);
const BROKEN_DIRECTORY = 'zip の目次が壊れています。';

function entryName(bytes: Uint8Array): string {
  return new TextDecoder('utf-8').decode(bytes).replace(/\\/g, '/');
}

export function listZipEntries(bytes: Uint8Array): ZipEntry[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = -1;
  for (let p = bytes.length - 22; p >= 0 && p >= bytes.length - 22 - 65535; p--) {
    if (view.getUint32(p, true) === END_SIG && p + 22 + view.getUint16(p + 20, true) === bytes.length) {
      end = p;
      break;
    }
  }
  if (end < 0) throw invalid('zip として読めません。');
  const diskA = view.getUint16(end + 4, true);
  const diskB = view.getUint16(end + 6, true);
  const countDisk = view.getUint16(end + 8, true);
  const count = view.getUint16(end + 10, true);
  const dirSize = view.getUint32(end + 12, true);
  const dirOffset = view.getUint32(end + 16, true);
  if (countDisk === 0xffff || count === 0xffff || dirSize === 0xffffffff || dirOffset === 0xffffffff) throw unsupported('ZIP64 は読めません。');
  if (diskA !== 0 || diskB !== 0 || countDisk !== count || dirOffset + dirSize !== end) throw invalid(BROKEN_DIRECTORY);
  const entries: ZipEntry[] = [];
  let pos = dirOffset;
  for (let i = 0; i < count; i++) {
    if (pos + 46 > end || view.getUint32(pos, true) !== CENTRAL_SIG) throw invalid(BROKEN_DIRECTORY);
    const nameLength = view.getUint16(pos + 28, true);
    const extraLength = view.getUint16(pos + 30, true);
    const commentLength = view.getUint16(pos + 32, true);
    if (pos + 46 + nameLength + extraLength + commentLength > end) throw invalid(BROKEN_DIRECTORY);
    let x = pos + 46 + nameLength;
    const extraEnd = x + extraLength;
    while (x < extraEnd) {
      if (x + 4 > extraEnd) throw invalid('zip の拡張項目が壊れています。');
      const id = view.getUint16(x, true);
      const size = view.getUint16(x + 2, true);
      if (x + 4 + size > extraEnd) throw invalid('zip の拡張項目が壊れています。');
      if (id === 1) throw unsupported('ZIP64 は読めません。');
      x += 4 + size;
    }
    entries.push({
      name: entryName(bytes.subarray(pos + 46, pos + 46 + nameLength)),
      flags: view.getUint16(pos + 8, true),
      method: view.getUint16(pos + 10, true),
      crc: view.getUint32(pos + 16, true),
      compressedSize: view.getUint32(pos + 20, true),
      size: view.getUint32(pos + 24, true),
      localOffset: view.getUint32(pos + 42, true),
    });
    pos += 46 + nameLength + extraLength + commentLength;
  }
  if (pos !== end) throw invalid(BROKEN_DIRECTORY);
  return entries;
}

async function inflateRaw(data: Uint8Array, limit: number, name: string): Promise<Uint8Array> {
  if (typeof DecompressionStream === 'undefined') throw unsupported('この環境では deflate を読めません。');
  let stream: DecompressionStream;
  try {
    stream = new DecompressionStream('deflate-raw');
  } catch {
    throw unsupported('この環境では deflate を読めません。');
  }
  const writer = stream.writable.getWriter();
  const written = writer.write(new Uint8Array(data)).then(() => writer.close());
  written.catch(() => {});
  const reader = stream.readable.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        await reader.cancel().catch(() => {});
        throw invalid('展開後のサイズが目次と一致しません。');
      }
      chunks.push(value);
    }
    await written;
  } catch (e) {
    if (e instanceof ProfileError) throw e;
    throw invalid(`${name} が壊れています。`);
  }
  const out = new Uint8Array(total);
  let p = 0;
  for (const c of chunks) {
    out.set(c, p);
    p += c.length;
  }
  return out;
}

export async function readZipEntry(bytes: Uint8Array, entry: ZipEntry): Promise<Uint8Array> {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const broken = () => invalid(`${entry.name} が壊れています。`);
  const p = entry.localOffset;
  if (p + 30 > bytes.length || view.getUint32(p, true) !== LOCAL_SIG) throw broken();
  const nameLength = view.getUint16(p + 26, true);
  const extraLength = view.getUint16(p + 28, true);
  const start = p + 30 + nameLength + extraLength;
  if (start > bytes.length || start + entry.compressedSize > bytes.length) throw broken();
  const localName = entryName(bytes.subarray(p + 30, p + 30 + nameLength));
  if (localName !== entry.name || view.getUint16(p + 8, true) !== entry.method || view.getUint16(p + 6, true) !== entry.flags) {
    throw invalid(`${entry.name} のヘッダが一致しません。`);
  }
  const raw = bytes.subarray(start, start + entry.compressedSize);
  let data: Uint8Array;
  if (entry.method === 0) {
    if (entry.compressedSize !== entry.size) throw invalid(`${entry.name} のサイズが一致しません。`);
    data = raw;
  } else if (entry.method === 8) {
    data = await inflateRaw(raw, entry.size, entry.name);
  } else {
    throw unsupported('無圧縮・deflate 以外の圧縮は読めません。');
  }
  if (data.length !== entry.size || crc32(data) !== entry.crc) throw invalid(`${entry.name} が壊れています（CRC）。`);
  return data;
}
