/**
 * Picking received files (or a folder) and reading each into an intake entry:
 * workbooks as intake sheets or other prime contractors' forms, PDFs and
 * images through their text layer and OCR. Files are read one after another;
 * a broken file ends only its own reading, the user's cancel ends the run.
 */
import type { DialogFilter, OpenDialogOptions } from '../host/dialog';
import type { DirEntry, FileInfo } from '../host/fs';
import type { SubmissionPackage } from '../exchange/package';
import type { AnalysedSheet, SheetChoice } from '../exchange/external_types';
import { abortError } from './gray_image';
import { findKnownForm } from '../rules/known_forms';
import { classifyReceivedFile, type CopyChecklistRow, type CopyClassification, type CopyFileState } from './copy_kinds';
import { singleCopyKind, type CopyFieldSet } from './copy_fields';
import type { OcrFileOptions, OcrPageReader } from './ocr_driver';
import {
  assertPickedFileCount,
  baseName,
  copyTooLargeToRead,
  EXCEL_TOO_LARGE_WARNING,
  EXCEL_UNREADABLE_WARNING,
  excelTooLarge,
  receivedFileRoad,
  walkReceivedFolder,
  type WalkedFile,
} from './received_files';
import { PdfRunWorker } from './rasterize';
import type { LocalAiFetch } from './local_ai_client';
import type { LocalAiSetting } from './local_ai_setting';

export const PICK_FILES_TITLE = '受け取った書類を選択';
export const PICK_FOLDER_TITLE = '受け取った書類のフォルダを選択';
const RECEIVED_FILE_FILTER: DialogFilter = {
  name: 'Excel・PDF・画像',
  extensions: ['xlsx', 'pdf', 'jpg', 'jpeg', 'png', 'webp', 'bmp', 'tif', 'tiff'],
};

export interface ReceivedEntry {
  id: string;
  path: string;
  filename: string;
  type: 'excel' | 'copy' | 'unsupported';
  sheets: AnalysedSheet[];
  companyName: string;
  tier: string;
  parentName: string;
  docKey: string;
  itemKey: string;
  enabled: boolean;
  warnings: string[];
  /** A filled intake sheet. */
  pkg?: SubmissionPackage;
  /** A PDF or image. */
  copyInference?: CopyClassification;
  /** The fields of the copy's one kind, not yet reviewed by the user. */
  copyFields?: CopyFieldSet;
  /** Receipt mode: the registered company the user chose; null registers a new one; absent when not chosen. */
  matchedCompanyId?: number | null;
  /** The user picked `matchedCompanyId` among the candidates (not taken over from an identical name). */
  companyChosenByUser?: boolean;
  /** The entry's values before a candidate was chosen, to undo the choice. */
  candidateOriginal?: { companyName: string; tier: string; parentCompanyName: string };
  /** The name the file reported before the user matched it to a registered company. */
  sourceCompanyName?: string;
  /** The user keeps this written form apart from others of the same company key. */
  separateCompany?: boolean;
  /** Person keys of the workers the user unticked. */
  excludedWorkerKeys?: string[];
  /** Set by the import. */
  companyId?: number;
  documentTitle?: string;
  storedPath?: string;
  outcome?: 'imported' | 'failed';
}

export interface PickReceivedOptions {
  input: 'files' | 'folder';
  signal?: AbortSignal;
  progress?: (file: number, count: number) => void;
  /** Per-page progress of the file being read through OCR. */
  pageProgress?: OcrFileOptions['progress'];
  checklistRows?: readonly CopyChecklistRow[];
  checklistItemName?: string | null;
  /** The host and readers used (the page's own by default; tests give their own). */
  io?: Partial<ReceivedIo>;
}

/** What the intake needs from the host and the readers. */
export interface ReceivedIo {
  open(options: OpenDialogOptions): Promise<string | string[] | null>;
  stat(path: string): Promise<FileInfo>;
  readFile(path: string): Promise<Uint8Array>;
  readDir(path: string): Promise<DirEntry[]>;
  join(parent: string, name: string): Promise<string>;
  readIntakeSheet(bytes: Uint8Array): Promise<{ ok: boolean; warnings: string[]; pkg?: SubmissionPackage }>;
  analyzeExternalWorkbook(
    bytes: Uint8Array,
    fileName: string,
    bases: unknown,
    choices: readonly SheetChoice[] | null,
    unknownHeadings?: boolean,
  ): Promise<{ sheets: AnalysedSheet[]; headings?: Record<string, string[]> }>;
  splitRecordsByCompany(sheet: AnalysedSheet): AnalysedSheet[];
  inferPdfCopy(fileName: string, bytes: Uint8Array, rows: readonly CopyChecklistRow[], worker: PdfRunWorker, signal?: AbortSignal): Promise<CopyClassification>;
  createOcrClient(): OcrPageReader;
  inferOcrFile(fileName: string, bytes: Uint8Array, client: OcrPageReader, options: OcrFileOptions): Promise<CopyClassification>;
  /** The stored local-AI setting; without it (tests' own readers) the local AI stays off. */
  readLocalAiSetting?: () => Promise<LocalAiSetting>;
  /** The transport to the local model, prepared once per run when the setting is on. */
  localAiFetch?: () => Promise<LocalAiFetch>;
  /** The first page's JPEG for the local model (the page's own preparation by default). */
  prepareVlmJpeg?: (fileName: string, bytes: Uint8Array, signal?: AbortSignal) => Promise<string>;
}

const IO_KEYS: readonly (keyof ReceivedIo)[] = [
  'open',
  'stat',
  'readFile',
  'readDir',
  'join',
  'readIntakeSheet',
  'analyzeExternalWorkbook',
  'splitRecordsByCompany',
  'inferPdfCopy',
  'createOcrClient',
  'inferOcrFile',
];

async function pageIo(): Promise<ReceivedIo> {
  const [dialog, fs, path, intake, external, companies, pdfText, pageClient, driver, aiSetting] = await Promise.all([
    import('../host/dialog'),
    import('../host/fs'),
    import('../host/path'),
    import('../exchange/intake_sheet_read'),
    import('../exchange/external_workbook'),
    import('../exchange/sheet_companies'),
    import('./pdf_text'),
    import('./ocr_page_client'),
    import('./ocr_driver'),
    import('./local_ai_setting'),
  ]);
  return {
    open: dialog.open,
    stat: (p) => fs.stat(p),
    readFile: (p) => fs.readFile(p),
    readDir: (p) => fs.readDir(p),
    join: (parent, name) => path.join(parent, name),
    readIntakeSheet: (bytes) => intake.readIntakeSheet(bytes),
    analyzeExternalWorkbook: (bytes, fileName, bases, choices, unknownHeadings) =>
      external.analyzeExternalWorkbook(bytes, fileName, bases, choices, { skipHidden: true, ...(unknownHeadings ? { unknownHeadings } : {}) }),
    splitRecordsByCompany: (sheet) => companies.splitRecordsByCompany(sheet),
    inferPdfCopy: (fileName, bytes, rows, worker, signal) => pdfText.inferPdfCopy(fileName, bytes, rows, { worker, ...(signal ? { signal } : {}) }),
    createOcrClient: () => new pageClient.OcrPageClient(),
    inferOcrFile: driver.inferOcrFile,
    readLocalAiSetting: aiSetting.readLocalAiSetting,
    localAiFetch: async () => (await import('./local_ai_transport')).localOllamaFetch,
  };
}

/** The local model for one intake run: asked until one exchange runs out of time, then left alone for the rest of the run. */
interface RunLocalAi {
  model: string;
  fetch: LocalAiFetch;
  prepareJpeg?: ReceivedIo['prepareVlmJpeg'];
  timedOut: boolean;
}

/** The setting read at the run's start; the local AI is off when it is off, unreadable or has no transport. */
async function localAiForRun(io: ReceivedIo): Promise<RunLocalAi | null> {
  if (!io.readLocalAiSetting || !io.localAiFetch) return null;
  try {
    const setting = await io.readLocalAiSetting();
    if (!setting.enabled) return null;
    return { model: setting.model, fetch: await io.localAiFetch(), ...(io.prepareVlmJpeg ? { prepareJpeg: io.prepareVlmJpeg } : {}), timedOut: false };
  } catch {
    return null;
  }
}

function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'AbortError';
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

interface FileToRead {
  path: string;
  filename: string;
}

/** The files the user picked, or the folder's files; null when the dialog is cancelled. */
async function chooseFiles(io: ReceivedIo, input: PickReceivedOptions['input']): Promise<FileToRead[] | null> {
  if (input === 'files') {
    const picked = await io.open({ title: PICK_FILES_TITLE, multiple: true, filters: [RECEIVED_FILE_FILTER] });
    if (picked === null) return null;
    const paths = Array.isArray(picked) ? picked : [picked];
    assertPickedFileCount(paths.length);
    return paths.map((path) => ({ path, filename: baseName(path) }));
  }
  const root = await io.open({ title: PICK_FOLDER_TITLE, directory: true, recursive: true });
  if (root === null) return null;
  const folder = Array.isArray(root) ? root[0] : root;
  if (folder === undefined) return null;
  const walked: WalkedFile[] = await walkReceivedFolder(folder, { readDir: (p) => io.readDir(p), join: (p, n) => io.join(p, n) });
  return walked;
}

/**
 * Lets the user pick received files (or a folder) and reads each in turn.
 * Answers the entries, or null when the dialog was cancelled.
 */
export async function pickAndInferReceivedFiles(
  fieldBases: unknown,
  sheetChoices: readonly SheetChoice[] | null,
  options: PickReceivedOptions,
): Promise<ReceivedEntry[] | null> {
  const given = options.io ?? {};
  const io: ReceivedIo = IO_KEYS.every((key) => key in given) ? (given as ReceivedIo) : { ...(await pageIo()), ...given };
  const files = await chooseFiles(io, options.input);
  if (files === null) return null;
  const rows = options.checklistRows ?? [];
  const entries: ReceivedEntry[] = [];
  let nextId = 1;
  const { docKeyFromFileName } = await import('../rules/doc_names');
  const entryFor = (file: FileToRead): ReceivedEntry => ({
    id: String(nextId++),
    path: file.path,
    filename: file.filename,
    type: 'unsupported',
    sheets: [],
    companyName: '',
    tier: '',
    parentName: '',
    docKey: docKeyFromFileName(baseName(file.filename)) ?? '',
    itemKey: '',
    enabled: false,
    warnings: [],
  });
  let ocrClient: OcrPageReader | null = null;
  const ai = await localAiForRun(io);
  const pdfWorker = new PdfRunWorker();
  try {
    for (const [index, file] of files.entries()) {
      if (options.signal?.aborted) throw abortError();
      options.progress?.(index + 1, files.length);
      const road = receivedFileRoad(file.filename);
      if (road.road === 'unsupported') {
        const entry = entryFor(file);
        entry.warnings.push(road.warning);
        entries.push(entry);
        continue;
      }
      if (road.road === 'excel') {
        entries.push(...(await readWorkbook(io, file, entryFor, fieldBases, sheetChoices, ai, options.signal)));
        continue;
      }
      const entry = entryFor(file);
      const state: CopyFileState = road.pdf ? 'unreadable' : 'image';
      let classification = classifyReceivedFile(baseName(file.filename), [], state, [], rows);
      try {
        const info = await io.stat(file.path);
        if (copyTooLargeToRead(info.size)) {
          classification = classifyReceivedFile(baseName(file.filename), [], 'limited', [], rows);
        } else {
          const bytes = await io.readFile(file.path);
          if (road.pdf) classification = await io.inferPdfCopy(baseName(file.filename), bytes, rows, pdfWorker, options.signal);
          if (['no-text', 'image', 'limited'].includes(classification.state)) {
            ocrClient ??= io.createOcrClient();
            classification = await io.inferOcrFile(baseName(file.filename), bytes, ocrClient, {
              ...(options.signal ? { signal: options.signal } : {}),
              ...(options.pageProgress ? { progress: options.pageProgress } : {}),
              checklistRows: rows,
              checklistItemName: options.checklistItemName ?? null,
              pdfWorker,
            });
          }
          if (ai && !ai.timedOut) {
            const { refineWithLocalAi } = await import('./local_ai_refine');
            classification = await refineWithLocalAi(baseName(file.filename), bytes, classification, {
              model: ai.model,
              fetch: ai.fetch,
              checklistRows: rows,
              onTimeout: () => {
                ai.timedOut = true;
              },
              ...(options.signal ? { signal: options.signal } : {}),
              ...(ai.prepareJpeg ? { prepareJpeg: ai.prepareJpeg } : {}),
            });
          }
        }
      } catch (error) {
        if (isAbort(error) || options.signal?.aborted) throw error;
        // The classification reached so far stands; the next file is read.
      }
      entry.type = 'copy';
      // A copy whose kind is undecided, or that could not be read, cannot be imported as it is: it starts
      // unticked, so one such file does not hold back the others; the clerk ticks it once its kind is chosen.
      entry.enabled = copyStartsTicked(classification);
      entry.docKey = classification.docKey;
      entry.copyInference = classification;
      const fields = singleCopyKind(classification);
      if (fields) entry.copyFields = { ...fields, reviewed: false };
      entries.push(entry);
    }
  } finally {
    pdfWorker.dispose();
    await ocrClient?.dispose();
  }
  return entries;
}

/** Whether a read copy is offered for import at once: only with a decided kind and a file that was read. */
export function copyStartsTicked(classification: Pick<CopyClassification, 'docKey' | 'state'>): boolean {
  return classification.docKey !== '' && classification.state !== 'unreadable';
}

/** One workbook: a filled intake sheet, else another prime contractor's forms split by company. */
async function readWorkbook(
  io: ReceivedIo,
  file: FileToRead,
  entryFor: (file: FileToRead) => ReceivedEntry,
  fieldBases: unknown,
  sheetChoices: readonly SheetChoice[] | null,
  ai: RunLocalAi | null,
  signal?: AbortSignal,
): Promise<ReceivedEntry[]> {
  const refused = (warning: string): ReceivedEntry[] => {
    const entry = entryFor(file);
    entry.warnings.push(warning);
    return [entry];
  };
  try {
    const info = await io.stat(file.path);
    if (excelTooLarge(info.size)) return refused(EXCEL_TOO_LARGE_WARNING);
    const bytes = await io.readFile(file.path);
    const intake = await io.readIntakeSheet(bytes);
    if (intake.ok && intake.pkg) {
      const entry = entryFor(file);
      entry.type = 'excel';
      entry.pkg = intake.pkg;
      entry.companyName = text(intake.pkg.company.company_name);
      entry.enabled = true;
      entry.warnings.push(...intake.warnings);
      return [entry];
    }
    const analysis = await io.analyzeExternalWorkbook(bytes, baseName(file.filename), fieldBases, sheetChoices, ai !== null);
    if (ai) await offerUnknownSheets(analysis.sheets, analysis.headings ?? {}, ai, signal);
    const out: ReceivedEntry[] = [];
    for (const sheet of analysis.sheets) {
      for (const part of io.splitRecordsByCompany(sheet)) {
        const entry = entryFor(file);
        entry.type = 'excel';
        entry.sheets = [part];
        entry.companyName = text(part.context.company_name);
        entry.tier = text(part.context.tier);
        entry.parentName = text(part.context.parent_company_name);
        entry.docKey = findKnownForm(part.form)?.docKey ?? '';
        entry.enabled = part.form !== 'unknown' && part.status !== 'reference';
        entry.warnings.push(...part.warnings);
        out.push(entry);
      }
    }
    return out;
  } catch {
    return refused(EXCEL_UNREADABLE_WARNING);
  }
}

/** Each unknown, non-reference sheet with fixed headings is offered to the local model; an answer is kept as a candidate only. */
async function offerUnknownSheets(sheets: AnalysedSheet[], headings: Readonly<Record<string, string[]>>, ai: RunLocalAi, signal?: AbortSignal): Promise<void> {
  const { sheetAiCandidate } = await import('./local_ai_refine');
  for (const sheet of sheets) {
    if (ai.timedOut || signal?.aborted) return;
    if (sheet.form !== 'unknown' || sheet.status === 'reference') continue;
    const found = headings[sheet.sheet] ?? [];
    if (found.length === 0) continue;
    const candidate = await sheetAiCandidate(found, {
      model: ai.model,
      fetch: ai.fetch,
      onTimeout: () => {
        ai.timedOut = true;
      },
      ...(signal ? { signal } : {}),
    });
    if (candidate) sheet.aiCandidate = candidate;
  }
}
