// The prime's own checklist of required submissions as a project stores it:
// read from the prime's workbook (each row naming the file and its digest),
// edited by hand, and registered behind an import backup and the exclusive
// lock, with every row without a requirement key linked to one of the prime's
// own documents.
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { runExclusive } from '../core/exclusive';
import { withBackupFirst } from '../data/backup';
import { getDb } from '../data/connection';
import { createCustomDoc, getCustomDocs } from '../data/db_requests';
import { lastSegment } from '../data/file_name_rules';
import { sha256Hex } from '../data/values';
import { open } from '../host/dialog';
import { readFile, stat } from '../host/fs';
import { compactText } from '../rules/worker_rules';
import { checklistRowsFromSheets, parseExternalChecklist } from './external_checklist';
import type { AnalysedSheet, ExternalChecklistRow } from './external_types';
import { analyzeExternalWorkbook } from './external_workbook';
import { assertReadableSize } from './workbook_load';

export const CHECKLIST_NO_ROWS = '提出書類一覧の行を確定できません。見出しと必要区分を確認してください';
export const CHECKLIST_TITLE_UNDECIDED = '書類名が未確定の行があります。元のExcelを確認して書類名を入力してください';
export const CHECKLIST_REGISTERED = 'チェック表を登録しました。依頼書を作成すると反映されます';
const UNDECIDED_PREFIX = '書類名未確定';
const CHECKLIST_FILE_FILTER = { name: '元請の提出書類一覧（.xlsx）', extensions: ['xlsx'] };

/** The checklist rows of analysed sheets, each source led by the file name and its digest. */
export function checklistRowsOfFile(sheets: readonly AnalysedSheet[], fileName: string, digest: string): ExternalChecklistRow[] {
  const rows = checklistRowsFromSheets(sheets).map((r) => ({ ...r, source: `${fileName}／SHA-256:${digest}／${r.source}` }));
  if (rows.length === 0) throw new Error(CHECKLIST_NO_ROWS);
  return rows;
}

/** Asks for the prime's workbook and reads its checklist rows; null when cancelled. */
export async function readChecklistWorkbook(): Promise<ExternalChecklistRow[] | null> {
  const picked = await open({ multiple: false, filters: [CHECKLIST_FILE_FILTER] });
  const path = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (path === null) return null;
  // The size first: a huge file is refused before it is read into memory.
  assertReadableSize((await stat(path)).size);
  const bytes = await readFile(path);
  const digest = await sha256Hex(bytes);
  const name = lastSegment(path);
  const analysis = await analyzeExternalWorkbook(bytes, name);
  return checklistRowsOfFile(analysis.sheets, name, digest);
}

export async function loadStoredChecklist(projectId: number): Promise<ExternalChecklistRow[]> {
  const db = await getDb();
  const rows = await db.select<{ foreign_checklist_json: string | null }>('SELECT foreign_checklist_json FROM projects WHERE id = $1', [projectId]);
  if (!rows[0]) throw new Error('工事が見つかりません');
  return parseExternalChecklist(rows[0].foreign_checklist_json ?? '');
}

/** A row the clerk has not named yet: blank, or still carrying the reader's placeholder. */
export function hasUndecidedTitle(rows: readonly ExternalChecklistRow[]): boolean {
  return rows.some((r) => r.title.trim() === '' || r.title.trim().startsWith(UNDECIDED_PREFIX));
}

interface DocTitle {
  id: number | string;
  title: string;
}

/**
 * Links every row without a key to the custom document of the same compact
 * title; `create` makes one when none exists and answers its id. Rows that
 * differ only in spaces or letter width share one document.
 */
export async function linkCustomDocs(
  rows: readonly ExternalChecklistRow[],
  docs: readonly DocTitle[],
  create: (row: ExternalChecklistRow) => Promise<number | string>,
): Promise<ExternalChecklistRow[]> {
  const byTitle = new Map<string, string>();
  for (const d of docs) {
    const k = compactText(d.title);
    if (k !== '' && !byTitle.has(k)) byTitle.set(k, String(d.id));
  }
  const out: ExternalChecklistRow[] = [];
  for (const row of rows) {
    if (row.key !== '') {
      out.push(row);
      continue;
    }
    const k = compactText(row.title);
    let id = byTitle.get(k);
    if (id === undefined) {
      id = String(await create(row));
      byTitle.set(k, id);
    }
    out.push({ ...row, customId: id });
  }
  return out;
}

/**
 * Stores the checklist of a project: refused while a title is undecided;
 * otherwise the import backup first (nothing runs without it), then under
 * the exclusive lock the custom documents are linked and the list written.
 */
export async function registerExternalChecklist(projectId: number, rows: readonly ExternalChecklistRow[]): Promise<ExternalChecklistRow[]> {
  if (hasUndecidedTitle(rows)) throw new Error(CHECKLIST_TITLE_UNDECIDED);
  return await withBackupFirst('import', () =>
    runExclusive(EXCLUSIVE_LABELS.submissionListSave, async () => {
      const docs = await getCustomDocs();
      const linked = await linkCustomDocs(rows, docs, (row) =>
        createCustomDoc({ title: row.title.trim(), what: row.viewpoint, target: 'company', defaultOn: false, templateName: '', templateData: '' }),
      );
      const db = await getDb();
      const result = await db.execute('UPDATE projects SET foreign_checklist_json = $1 WHERE id = $2', [JSON.stringify(linked), projectId]);
      if (result.rowsAffected === 0) throw new Error('工事が見つかりません');
      return linked;
    }),
  );
}
