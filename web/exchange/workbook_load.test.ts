import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { loadWorkbook, MAX_WORKBOOK_FILE_BYTES, WORKBOOK_UNREADABLE } from './workbook_load';

async function smallWorkbook(): Promise<Uint8Array> {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('会社情報');
  ws.getCell('A1').value = '会社名（商号）';
  ws.getCell('B1').value = 'x'.repeat(5000);
  return new Uint8Array(await wb.xlsx.writeBuffer());
}

function endOfDirectory(bytes: Uint8Array): number {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = bytes.length - 22; at >= 0; at--) if (view.getUint32(at, true) === 0x06054b50) return at;
  throw new Error('no end record');
}

/** Offsets of the central-directory entries. */
function centralEntries(bytes: Uint8Array): number[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = endOfDirectory(bytes);
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const out: number[] = [];
  for (let i = 0; i < count; i++) {
    out.push(at);
    at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return out;
}

type Patch = (bytes: Uint8Array, view: DataView) => void;

/** The deflated member with the largest declared size (the sheet holding the long text). */
function biggestDeflated(bytes: Uint8Array, view: DataView): number {
  return centralEntries(bytes)
    .filter((at) => view.getUint16(at + 10, true) === 8)
    .sort((a, b) => view.getUint32(b + 24, true) - view.getUint32(a + 24, true))[0];
}

describe('loadWorkbook', () => {
  it('loads a sound workbook', async () => {
    const wb = await loadWorkbook(await smallWorkbook());
    expect(wb.getWorksheet('会社情報')?.getCell('A1').value).toBe('会社名（商号）');
  });

  const cases: [string, Patch, RegExp][] = [
    ['more members than allowed', (b, v) => v.setUint16(endOfDirectory(b) + 10, 10_001, true), /10001 個/],
    ['a ZIP64 end record', (b, v) => v.setUint16(endOfDirectory(b) + 10, 0xffff, true), /ZIP64/],
    ['a ZIP64 locator', (b, v) => v.setUint32(endOfDirectory(b) - 20, 0x07064b50, true), /ZIP64/],
    ['an unknown method', (b, v) => v.setUint16(centralEntries(b)[0] + 10, 12, true), /圧縮方式（12）/],
    ['declared sizes over 64 MiB', (b, v) => v.setUint32(centralEntries(b)[0] + 24, 0xfffffff0, true), /64\.0 MB/],
    ['a member inflating past its declared size', (b, v) => v.setUint32(biggestDeflated(b, v) + 24, 100, true), /記録された大きさより大きく/],
  ];
  it.each(cases)('refuses %s', async (_name, patch, message) => {
    const bytes = await smallWorkbook();
    patch(bytes, new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength));
    await expect(loadWorkbook(bytes)).rejects.toThrow(message);
  });

  it('refuses a file over 32 MiB before reading it', async () => {
    await expect(loadWorkbook(new Uint8Array(MAX_WORKBOOK_FILE_BYTES + 1))).rejects.toThrow(/32\.0 MB/);
  });

  it('names password-protected and old .xls files', async () => {
    const ole = new Uint8Array(4096);
    ole.set([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
    await expect(loadWorkbook(ole)).rejects.toThrow(/パスワード.*\.xls/);
  });

  it('refuses text that is not a ZIP archive', async () => {
    await expect(loadWorkbook(new TextEncoder().encode('{"kind":"x"}'.repeat(10)))).rejects.toThrow(/\.xlsx）ではない/);
  });

  it('turns an ExcelJS failure into the load error', async () => {
    const JSZip = (await import('jszip')).default;
    const zip = new JSZip();
    zip.file('[Content_Types].xml', '<Types');
    zip.file('xl/workbook.xml', '<workbook><sheets><sheet');
    const bytes = await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
    await expect(loadWorkbook(bytes)).rejects.toThrow(WORKBOOK_UNREADABLE);
  });
});
