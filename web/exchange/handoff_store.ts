// The database side of hand-offs: imported ids, project links, stored copies
// and safety photos, and the one batch that records an import.
import { getDb, runBatch } from '../data/connection';
import { isRetired } from '../data/retirement';
import type { SqlInput } from '../host/sql';
import { HANDOFF_FORMATS, IMPORT_MESSAGES as I, PHOTO_ATTACH_TARGETS } from './handoff_texts';
import type { HandoffManifest } from './handoff_manifest';

export interface HandoffCopyRecord {
  id: number;
  handoff_id: string;
  item_id: string;
  worker_id: number | null;
  company_id: number;
  doc_type: string;
  taken_at: string;
  expiry_date: string;
  note: string;
  file_name: string;
  file_path: string;
  sha256: string;
  file_size: number;
}

export interface HandoffSafetyPhotoRecord {
  id: number;
  handoff_id: string;
  item_id: string;
  project_id: number;
  scene: string;
  title: string;
  taken_at: string;
  doc_hint: string;
  attach_to: string;
  file_name: string;
  file_path: string;
  sha256: string;
  file_size: number;
}

export interface HandoffImportChoices {
  projectId?: number | null;
  copies?: Record<string, { workerId: number | null; companyId: number | null }>;
  photoTargets?: Record<string, string>;
}

/** One stored copy of a manifest file. */
export interface CopiedFile {
  itemId: string;
  fileName: string;
  path: string;
  sha256: string;
  size: number;
}

export async function getImportedHandoffIds(): Promise<Set<string>> {
  const db = await getDb();
  const rows = await db.select<{ handoff_id: string }>('SELECT handoff_id FROM pellumo_handoffs');
  return new Set(rows.map((r) => r.handoff_id));
}

export async function linkedProjectOf(pellumoUuid: string): Promise<number | null> {
  const db = await getDb();
  const rows = await db.select<{ project_id: number }>('SELECT project_id FROM pellumo_project_links WHERE pellumo_uuid = $1', [pellumoUuid.toLowerCase()]);
  return rows[0]?.project_id ?? null;
}

/** A worker's copies, or a company's copies that belong to no worker; newest first. */
export async function getHandoffCopies(target: { workerId: number } | { companyId: number }): Promise<HandoffCopyRecord[]> {
  const db = await getDb();
  if ('workerId' in target) {
    return await db.select<HandoffCopyRecord>('SELECT * FROM pellumo_copies WHERE worker_id = $1 ORDER BY taken_at DESC, id', [target.workerId]);
  }
  return await db.select<HandoffCopyRecord>('SELECT * FROM pellumo_copies WHERE company_id = $1 AND worker_id IS NULL ORDER BY taken_at DESC, id', [
    target.companyId,
  ]);
}

export async function getHandoffSafetyPhotos(projectId: number): Promise<HandoffSafetyPhotoRecord[]> {
  const db = await getDb();
  return await db.select<HandoffSafetyPhotoRecord>('SELECT * FROM pellumo_safety_photos WHERE project_id = $1 ORDER BY taken_at, id', [projectId]);
}

/** Deletes the row only: the stored file stays, so a restored backup still finds it. */
export async function deleteHandoffCopy(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM pellumo_copies WHERE id = $1', [id]);
}

export async function setPhotoAttachTarget(id: number, target: string): Promise<void> {
  if (!(PHOTO_ATTACH_TARGETS as readonly string[]).includes(target)) throw new Error(I.badAttachTarget);
  const db = await getDb();
  await db.execute('UPDATE pellumo_safety_photos SET attach_to = $1 WHERE id = $2', [target, id]);
}

const positive = (n: unknown): n is number => typeof n === 'number' && Number.isInteger(n) && n > 0;

/** Statements with parameters numbered across the whole batch. */
class BatchBuilder {
  readonly statements: string[] = [];
  readonly values: SqlInput[] = [];
  add(sqlWithMarks: string, values: SqlInput[]): void {
    let i = 0;
    this.statements.push(sqlWithMarks.replace(/\?/g, () => `$${this.values.length + ++i}`));
    this.values.push(...values);
  }
}

/**
 * Records an imported hand-off in one all-or-nothing batch. The chosen
 * project, companies and workers are checked while the batch is built, so a
 * record deleted meanwhile gives a clear text instead of a constraint error.
 */
export async function importHandoff(
  manifest: HandoffManifest,
  choices: HandoffImportChoices,
  files: readonly CopiedFile[],
  now: Date = new Date(),
): Promise<void> {
  const db = await getDb();
  const b = new BatchBuilder();
  const nowIso = now.toISOString();
  b.add('INSERT OR ROLLBACK INTO pellumo_handoffs (handoff_id, format, imported_at, item_count) VALUES (?, ?, ?, ?)', [
    manifest.handoff_id,
    manifest.format,
    nowIso,
    manifest.items.length,
  ]);
  const safety = manifest.format === HANDOFF_FORMATS.safety;
  const projectId = choices.projectId;
  if (safety) {
    if (!positive(projectId)) throw new Error(I.chooseProject);
    const found = await db.select('SELECT id FROM projects WHERE id = $1', [projectId]);
    if (found.length === 0) throw new Error(I.projectGone);
    b.add(
      'INSERT OR ROLLBACK INTO pellumo_project_links (pellumo_uuid, project_id, linked_at) VALUES (?, ?, ?) ' +
        'ON CONFLICT(pellumo_uuid) DO UPDATE SET project_id = excluded.project_id, linked_at = excluded.linked_at',
      [manifest.project!.uuid, projectId, nowIso],
    );
  }
  const checkedCompanies = new Set<number>();
  for (const item of manifest.items) {
    const copied = files.filter((f) => f.itemId === item.id);
    if (copied.length !== item.files.length) throw new Error(I.fileCountMismatch);
    if (!safety) {
      const choice = choices.copies?.[item.id];
      const workerId = choice?.workerId ?? null;
      const companyId = choice?.companyId;
      if (!choice || !positive(companyId) || (workerId !== null && !positive(workerId))) throw new Error(I.chooseCopyTarget);
      if (!checkedCompanies.has(companyId)) {
        const found = await db.select('SELECT id FROM companies WHERE id = $1', [companyId]);
        if (found.length === 0) throw new Error(I.companyGone);
        checkedCompanies.add(companyId);
      }
      if (workerId !== null) {
        const rows = await db.select<{ company_id: number; retired_at: string | null }>('SELECT company_id, retired_at FROM workers WHERE id = $1', [workerId]);
        const w = rows[0];
        if (!w || w.company_id !== companyId || isRetired(w)) throw new Error(I.workerChanged);
      }
      for (const f of copied) {
        b.add(
          'INSERT OR ROLLBACK INTO pellumo_copies (handoff_id, item_id, worker_id, company_id, doc_type, taken_at, expiry_date, note, file_name, file_path, sha256, file_size) ' +
            'VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
          [manifest.handoff_id, item.id, workerId, companyId, item.doc_type, item.taken_at, item.expiry_date, item.note, f.fileName, f.path, f.sha256, f.size],
        );
      }
    } else {
      const target = choices.photoTargets?.[item.id];
      if (!target || !(PHOTO_ATTACH_TARGETS as readonly string[]).includes(target)) throw new Error(I.chooseAttachTarget);
      const f = copied[0];
      b.add(
        'INSERT OR ROLLBACK INTO pellumo_safety_photos (handoff_id, item_id, project_id, scene, title, taken_at, doc_hint, attach_to, file_name, file_path, sha256, file_size) ' +
          'VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
        [manifest.handoff_id, item.id, projectId, item.scene, item.title, item.taken_at, item.doc_hint ?? '', target, f.fileName, f.path, f.sha256, f.size],
      );
    }
  }
  await runBatch(db, b.statements, b.values);
}
