// Listing new hand-offs, reading their photos and importing one hand-off:
// its photos copied into the application-data folder, then its rows in one
// batch; on any failure the copies are removed again.
import { withBackupFirst } from '../data/backup/backup';
import { invoke } from '../host/invoke';
import { mkdir, remove, writeFile } from '../host/fs';
import { appDataDir } from '../host/path';
import { describeError } from '../core/errors';
import { runExclusive } from '../core/exclusive';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { joinPath } from '../data/file_name_rules';
import { isPngName, parseHandoffManifest, verifyHandoffFile, type HandoffBundle, type HandoffFile, type HandoffManifest } from './handoff_manifest';
import { getImportedHandoffIds, importHandoff, type CopiedFile, type HandoffImportChoices } from './handoff_store';
import { IMPORT_MESSAGES as I, manifestJsonMessage } from './handoff_texts';

interface HandoffEntry {
  folder: string;
  manifest: string | null;
  error: string | null;
}

async function listEntries(): Promise<HandoffEntry[]> {
  return (await invoke<HandoffEntry[] | null>('pellumo_list_handoffs')) ?? [];
}

function manifestOf(text: string): HandoffManifest {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (e) {
    console.warn('manifest.json:', e instanceof Error ? e.message : String(e));
    throw new Error(manifestJsonMessage());
  }
  return parseHandoffManifest(parsed);
}

/**
 * Hand-offs not imported yet, in the reader's order (folder names
 * descending). Unreadable ones are kept with their message; a repeated id is
 * offered once, from the first folder that carries it.
 */
export async function listNewHandoffs(): Promise<HandoffBundle[]> {
  const [entries, imported] = await Promise.all([listEntries(), getImportedHandoffIds()]);
  const seen = new Set<string>();
  const bundles: HandoffBundle[] = [];
  for (const entry of entries) {
    if (entry.manifest === null || entry.manifest === undefined) {
      bundles.push({ folder: entry.folder, manifest: null, error: describeError(entry.error ?? '') });
      continue;
    }
    let manifest: HandoffManifest;
    try {
      manifest = manifestOf(entry.manifest);
    } catch (e) {
      bundles.push({ folder: entry.folder, manifest: null, error: describeError(e) });
      continue;
    }
    if (imported.has(manifest.handoff_id) || seen.has(manifest.handoff_id)) continue;
    seen.add(manifest.handoff_id);
    bundles.push({ folder: entry.folder, manifest, error: null });
  }
  return bundles;
}

/** The photo's bytes, verified against its manifest record. */
export async function readHandoffFile(folder: string, file: Pick<HandoffFile, 'file' | 'sha256'>): Promise<Uint8Array> {
  const answer = await invoke<ArrayBuffer | number[]>('pellumo_read_file', { folder, file: file.file });
  const bytes = answer instanceof ArrayBuffer ? new Uint8Array(answer) : Uint8Array.from(answer ?? []);
  await verifyHandoffFile(file, bytes);
  return bytes;
}

/** The manifest as listed now: it must still be there, unchanged and not imported meanwhile. */
async function revalidateHandoff(bundle: HandoffBundle): Promise<HandoffManifest> {
  if (!bundle.manifest || bundle.error) throw new Error(I.notImportable);
  const entry = (await listEntries()).find((e) => e.folder === bundle.folder);
  if (!entry || entry.manifest === null || entry.manifest === undefined || entry.error) throw new Error(I.reread);
  let manifest: HandoffManifest;
  try {
    manifest = manifestOf(entry.manifest);
  } catch {
    throw new Error(I.changed);
  }
  if (JSON.stringify(manifest) !== JSON.stringify(bundle.manifest)) throw new Error(I.changed);
  if ((await getImportedHandoffIds()).has(manifest.handoff_id)) throw new Error(I.alreadyImported);
  return manifest;
}

const STORE_PATH_LIMIT = 250;
// Room for the separator and the longest stored name ("2000.jpg" and a spare).
const STORED_NAME_ROOM = 12;

/**
 * Imports a hand-off: a backup first, then under the exclusive lock the
 * photos are read, verified and stored one at a time and the rows written.
 * Answers the number of items imported.
 */
export async function importHandoffFiles(bundle: HandoffBundle, choices: HandoffImportChoices): Promise<number> {
  return await withBackupFirst('import', () =>
    runExclusive(EXCLUSIVE_LABELS.handoffImport, async () => {
      const manifest = await revalidateHandoff(bundle);
      const handoffFolder = joinPath(await appDataDir(), 'pellumo', manifest.handoff_id);
      const target = joinPath(handoffFolder, crypto.randomUUID());
      if (target.length + STORED_NAME_ROOM > STORE_PATH_LIMIT) throw new Error(I.pathTooLong);
      try {
        await mkdir(target, { recursive: true });
        const files: CopiedFile[] = [];
        let n = 0;
        for (const item of manifest.items) {
          for (const file of item.files) {
            // One photo in memory at a time: read, verify, write, forget.
            const bytes = await readHandoffFile(bundle.folder, file);
            n += 1;
            const path = joinPath(target, `${n}.${isPngName(file.file) ? 'png' : 'jpg'}`);
            await writeFile(path, bytes);
            files.push({ itemId: item.id, fileName: file.file, path, sha256: file.sha256, size: bytes.byteLength });
          }
        }
        await importHandoff(manifest, choices, files);
        return manifest.items.length;
      } catch (e) {
        await remove(target, { recursive: true }).catch(() => {});
        // The hand-off's own folder goes too when nothing else is in it.
        await remove(handoffFolder).catch(() => {});
        throw e;
      }
    }),
  );
}
