// The document folder of a project: chosen once by the user, then received
// files are sorted into a folder per company and per document.
import { open } from '../host/dialog';
import { exists, mkdir, readFile, remove, writeFile } from '../host/fs';
import { undoOnFailure } from './connection';
import { addRequestAttachment, getRequestAttachments } from './db_requests';
import { isSpreadsheetPath, joinPath, keptExtension, lastSegment, placedFileName, planItemFolder, projectFolderName, separatorOf } from './file_name_rules';
import {
  CHOOSE_PROJECT_FOLDER_TITLE,
  PATH_LIMIT,
  PICK_RECEIVED_FILES_TITLE,
  POSIX_EXAMPLE_FOLDER,
  PROJECT_FOLDER_MAX,
  RECEIVED_FILE_FILTERS,
  SPREADSHEET_PATH_LIMIT,
  WINDOWS_EXAMPLE_FOLDER,
  folderTooDeepMessage,
  spreadsheetPathTooLongMessage,
  tooManySameNamesMessage,
} from './project_folder_texts';
import { sha256Hex } from './values';

export * from './file_name_rules';
export { PRIME_ATTACHMENTS_FOLDER } from './project_folder_texts';

function tooDeep(path: string): string {
  return folderTooDeepMessage(separatorOf(path) === '\\' ? WINDOWS_EXAMPLE_FOLDER : POSIX_EXAMPLE_FOLDER);
}

/**
 * Asks for the base folder and creates the project folder in it; null when
 * cancelled. The pick is recursive, so everything below it stays writable.
 */
export async function chooseProjectFolder(projectName: string, defaultPath?: string | null): Promise<string | null> {
  const picked = await open({ directory: true, recursive: true, multiple: false, title: CHOOSE_PROJECT_FOLDER_TITLE, ...(defaultPath ? { defaultPath } : {}) });
  const base = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (!base) return null;
  const name = projectFolderName(projectName);
  const folder = lastSegment(base) === name ? base : joinPath(base, name);
  if (folder.length > PROJECT_FOLDER_MAX) throw new Error(tooDeep(folder));
  if (folder !== base) await mkdir(folder, { recursive: true });
  return folder;
}

/** The stored project folder, created when missing; when that fails the user chooses again. */
export async function ensureFolderOrChoose(folder: string, projectName: string): Promise<string | null> {
  try {
    await mkdir(folder, { recursive: true });
    return folder;
  } catch {
    return await chooseProjectFolder(projectName, folder);
  }
}

export interface PlacedItem {
  key: string;
  docKey: string;
  docTitle: string;
  target: string;
  title: string;
}

export interface PlaceReceivedInput {
  folder: string;
  companyName: string;
  item: PlacedItem;
  requestId: string;
  paths: readonly string[];
  expiryDate?: string | null;
}

export interface PlaceResult {
  added: number;
  skipped: number;
  stored: string[];
}

const MAX_NAME_TRIES = 100;

/**
 * Copies received files into the item's folder and records each as an
 * attachment. The same content is never stored twice for an item. A failure
 * of the file system rejects with its text; files placed before it stay,
 * unless the call is part of an `inOneTransaction`, which removes them when
 * it is given up.
 */
export async function placeReceivedFile(input: PlaceReceivedInput): Promise<PlaceResult> {
  const plan = planItemFolder(input.folder, input.companyName, input.item.docTitle);
  if (!plan) throw new Error(`${tooDeep(input.folder)}（${input.folder}）`);
  await mkdir(plan.itemFolder, { recursive: true });
  const existing = (await getRequestAttachments(input.requestId)).filter((a) => a.item_key === input.item.key);
  const digests = new Set(existing.map((a) => a.sha256));
  let n = existing.length;
  const result: PlaceResult = { added: 0, skipped: 0, stored: [] };
  for (const source of input.paths) {
    const bytes = await readFile(source);
    const digest = await sha256Hex(bytes);
    if (digests.has(digest)) {
      result.skipped += 1;
      continue;
    }
    const spreadsheet = isSpreadsheetPath(source);
    const budget = plan.nameBudget - (spreadsheet ? PATH_LIMIT - SPREADSHEET_PATH_LIMIT : 0);
    const extension = keptExtension(source);
    let target: string | null = null;
    let name = '';
    for (let tries = 0; tries < MAX_NAME_TRIES; tries++) {
      n += 1;
      const candidate = placedFileName(input.item.target, input.item.title, n, extension, budget);
      if (candidate === null) throw new Error(spreadsheetPathTooLongMessage(plan.itemFolder));
      const path = joinPath(plan.itemFolder, candidate);
      if (!(await exists(path))) {
        target = path;
        name = candidate;
        break;
      }
    }
    if (target === null) throw new Error(tooManySameNamesMessage(plan.itemFolder));
    const written = target;
    // Registered first: a write that fails half-way may still have left the file.
    undoOnFailure(written, async () => {
      if (await exists(written)) await remove(written);
    });
    await writeFile(target, bytes);
    await addRequestAttachment({
      requestId: input.requestId,
      docKey: input.item.docKey,
      itemKey: input.item.key,
      fileName: name,
      filePath: target,
      fileSize: bytes.byteLength,
      sha256: digest,
      expiryDate: input.expiryDate ?? '',
    });
    digests.add(digest);
    result.added += 1;
    result.stored.push(target);
  }
  return result;
}

/** Several received files chosen in an open dialog; an empty list when cancelled. */
export async function pickReceivedFiles(title?: string | null): Promise<string[]> {
  const picked = await open({ multiple: true, title: title || PICK_RECEIVED_FILES_TITLE, filters: RECEIVED_FILE_FILTERS });
  if (picked === null) return [];
  return Array.isArray(picked) ? picked : [picked];
}
