import { describe, expect, it, vi } from 'vitest';
import type { DirEntry } from '../host/fs';
import type { AnalysedSheet } from '../exchange/external_types';
import { classifyReceivedFile, type CopyClassification } from './copy_kinds';
import { abortError } from './gray_image';
import { OcrLimitError } from './ocr_limits';
import { pickAndInferReceivedFiles, PICK_FILES_TITLE, PICK_FOLDER_TITLE, type ReceivedIo } from './pick_received';
import {
  EXCEL_TOO_LARGE_WARNING,
  EXCEL_UNREADABLE_WARNING,
  FOLDER_TOO_MANY_FILES_MESSAGE,
  HEIC_WARNING,
  PICKED_TOO_MANY_FILES_MESSAGE,
  UNSUPPORTED_WARNING,
  XLS_WARNING,
} from './received_files';

const MiB = 1024 * 1024;

/** A host of named files (path → size; the bytes are the path) and readers that record what they were asked. */
function fakeIo(sizes: Record<string, number>, picked: string | string[] | null, more: Partial<ReceivedIo> = {}) {
  const calls = { readFile: [] as string[], ocr: [] as string[], pdf: [] as string[] };
  const ocrClient = { page: vi.fn(), dispose: vi.fn(async () => {}) };
  const io: ReceivedIo = {
    open: vi.fn(async () => picked),
    stat: async (path) => ({ size: sizes[path] ?? 0, isFile: true, isDirectory: false, isSymlink: false, mtime: null }),
    readFile: async (path) => {
      calls.readFile.push(path);
      return new TextEncoder().encode(path);
    },
    readDir: async () => [],
    join: async (parent, name) => `${parent}/${name}`,
    readIntakeSheet: async () => ({ ok: false, warnings: [] }),
    analyzeExternalWorkbook: async () => {
      throw new Error('not a workbook');
    },
    splitRecordsByCompany: (sheet) => [sheet],
    inferPdfCopy: async (name) => {
      calls.pdf.push(name);
      return classifyReceivedFile(name, name.includes('text') ? ['建設業許可通知書'] : [], name.includes('text') ? 'text' : 'no-text', []);
    },
    createOcrClient: () => ocrClient,
    inferOcrFile: async (name) => {
      calls.ocr.push(name);
      return { ...classifyReceivedFile(name, [], 'image', []), message: 'OCR済み' };
    },
    ...more,
  };
  return { io, calls, ocrClient };
}

describe('pickAndInferReceivedFiles', () => {
  it('gives null when the dialog is cancelled, and asks with the titles and filter of the intake', async () => {
    const { io } = fakeIo({}, null);
    expect(await pickAndInferReceivedFiles([], null, { input: 'files', io })).toBeNull();
    expect(io.open).toHaveBeenCalledWith({
      title: PICK_FILES_TITLE,
      multiple: true,
      filters: [{ name: 'Excel・PDF・画像', extensions: ['xlsx', 'pdf', 'jpg', 'jpeg', 'png', 'webp', 'bmp', 'tif', 'tiff'] }],
    });
    expect(await pickAndInferReceivedFiles([], null, { input: 'folder', io })).toBeNull();
    expect(io.open).toHaveBeenLastCalledWith({ title: PICK_FOLDER_TITLE, directory: true, recursive: true });
  });

  it('refuses 1,001 picked files, and a folder of 1,001 files while walking, before reading any', async () => {
    const many = Array.from({ length: 1001 }, (_, i) => `/in/f${i}.pdf`);
    const picked = fakeIo({}, many);
    await expect(pickAndInferReceivedFiles([], null, { input: 'files', io: picked.io })).rejects.toThrow(PICKED_TOO_MANY_FILES_MESSAGE);
    expect(picked.calls.readFile).toEqual([]);

    const listing: Record<string, DirEntry[]> = {
      '/in': [
        { name: 'sub', isDirectory: true, isFile: false, isSymlink: false },
        { name: '~$lock.xlsx', isDirectory: false, isFile: true, isSymlink: false },
        { name: 'link.pdf', isDirectory: false, isFile: false, isSymlink: true },
        ...Array.from({ length: 500 }, (_, i) => ({ name: `a${i}.pdf`, isDirectory: false, isFile: true, isSymlink: false })),
      ],
      '/in/sub': Array.from({ length: 501 }, (_, i) => ({ name: `b${i}.pdf`, isDirectory: false, isFile: true, isSymlink: false })),
    };
    const folder = fakeIo({}, '/in', { readDir: async (path) => listing[path] ?? [] });
    await expect(pickAndInferReceivedFiles([], null, { input: 'folder', io: folder.io })).rejects.toThrow(FOLDER_TOO_MANY_FILES_MESSAGE);
    expect(folder.calls.readFile).toEqual([]);
    // Without one of them the walk passes: the lock file and the link are not counted.
    listing['/in/sub'].pop();
    const entries = await pickAndInferReceivedFiles([], null, { input: 'folder', io: folder.io });
    expect(entries).toHaveLength(1000);
    expect(entries?.[0]).toMatchObject({ id: '1', filename: 'sub/b0.pdf', path: '/in/sub/b0.pdf' });
  });

  it('reads each file by its road, stat first, and reports progress per file', async () => {
    const files = ['/in/photo.HEIC', '/in/old.xls', '/in/notes.txt', '/in/big.xlsx', '/in/huge.pdf', '/in/permit text.pdf', '/in/scan.pdf', '/in/photo.jpg'];
    const { io, calls } = fakeIo({ '/in/big.xlsx': 20 * MiB + 1, '/in/huge.pdf': 100 * MiB + 1 }, files);
    const progress = vi.fn();
    const entries = (await pickAndInferReceivedFiles([], null, { input: 'files', io, progress })) ?? [];
    expect(progress.mock.calls).toEqual(files.map((_, i) => [i + 1, files.length]));
    expect(entries.map((e) => [e.filename, e.type, e.enabled, e.warnings])).toEqual([
      ['photo.HEIC', 'unsupported', false, [HEIC_WARNING]],
      ['old.xls', 'unsupported', false, [XLS_WARNING]],
      ['notes.txt', 'unsupported', false, [UNSUPPORTED_WARNING]],
      ['big.xlsx', 'unsupported', false, [EXCEL_TOO_LARGE_WARNING]],
      // Only a copy whose kind was decided starts ticked.
      ['huge.pdf', 'copy', false, []],
      ['permit text.pdf', 'copy', true, []],
      ['scan.pdf', 'copy', false, []],
      ['photo.jpg', 'copy', false, []],
    ]);
    // Too large files are never read; a PDF with text makes no OCR call.
    expect(calls.readFile).toEqual(['/in/permit text.pdf', '/in/scan.pdf', '/in/photo.jpg']);
    expect(calls.pdf).toEqual(['permit text.pdf', 'scan.pdf']);
    expect(calls.ocr).toEqual(['scan.pdf', 'photo.jpg']);
    expect(entries[4].copyInference?.state).toBe('limited');
    expect(entries[5].copyInference?.state).toBe('text');
    expect(entries[5].docKey).toBe('license_copy');
    expect(entries.map((e) => e.id)).toEqual(['1', '2', '3', '4', '5', '6', '7', '8']);
  });

  it('keeps the classification reached when OCR fails, but ends the run on cancel', async () => {
    const failing = fakeIo({}, ['/in/a.png', '/in/b.png'], {
      inferOcrFile: async (name): Promise<CopyClassification> => {
        if (name === 'a.png') throw new OcrLimitError();
        return classifyReceivedFile(name, [], 'image', []);
      },
    });
    const entries = (await pickAndInferReceivedFiles([], null, { input: 'files', io: failing.io })) ?? [];
    expect(entries.map((e) => [e.filename, e.type, e.copyInference?.state])).toEqual([
      ['a.png', 'copy', 'image'],
      ['b.png', 'copy', 'image'],
    ]);
    expect(failing.ocrClient.dispose).toHaveBeenCalledTimes(1);

    const cancelled = fakeIo({}, ['/in/a.png', '/in/b.png'], {
      inferOcrFile: async () => {
        throw abortError();
      },
    });
    await expect(pickAndInferReceivedFiles([], null, { input: 'files', io: cancelled.io })).rejects.toThrow('読取を中止しました');
    expect(cancelled.ocrClient.dispose).toHaveBeenCalledTimes(1);
  });

  it('makes one entry of a filled intake sheet, one per company of other forms, and warns on a broken workbook', async () => {
    const sheet = (form: string, status: AnalysedSheet['status'], company: string): AnalysedSheet =>
      ({
        form,
        status,
        warnings: [`${company}の注意`],
        context: { company_name: company, tier: '2', parent_company_name: '親建設' },
      }) as unknown as AnalysedSheet;
    const { io } = fakeIo({}, ['/in/intake.xlsx', '/in/forms.xlsx', '/in/broken.xlsx'], {
      readIntakeSheet: async (bytes) =>
        new TextDecoder().decode(bytes) === '/in/intake.xlsx'
          ? { ok: true, warnings: ['シートの注意'], pkg: { company: { company_name: '入力建設' } } as never }
          : { ok: false, warnings: [] },
      analyzeExternalWorkbook: async (_bytes, name) => {
        if (name === 'broken.xlsx') throw new Error('zip');
        return { sheets: [sheet('roster', 'received', '甲'), sheet('unknown', 'unresolved', '乙'), sheet('roster', 'reference', '丙')] };
      },
    });
    const entries = (await pickAndInferReceivedFiles([], null, { input: 'files', io })) ?? [];
    expect(entries.map((e) => [e.filename, e.type, e.companyName, e.tier, e.parentName, e.enabled, e.warnings])).toEqual([
      ['intake.xlsx', 'excel', '入力建設', '', '', true, ['シートの注意']],
      ['forms.xlsx', 'excel', '甲', '2', '親建設', true, ['甲の注意']],
      ['forms.xlsx', 'excel', '乙', '2', '親建設', false, ['乙の注意']],
      ['forms.xlsx', 'excel', '丙', '2', '親建設', false, ['丙の注意']],
      ['broken.xlsx', 'unsupported', '', '', '', false, [EXCEL_UNREADABLE_WARNING]],
    ]);
  });
});
