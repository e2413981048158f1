// Saving a form basis the clerk confirmed against the prime's original: the
// basis is checked against its sheet, and every basis of the write state
// with the same id, or of the same form and sheet shape, takes its contents.
//
// The import backup is taken before the exclusive lock: the backup refuses
// while any lock is held, so taken inside the lock it could never succeed.
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { runExclusive } from '../core/exclusive';
import { withBackupFirst } from '../data/backup';
import { basisProblems, sheetShape } from './form_bases';
import { base64ToBytes } from './form_cells';
import type { FormBasis } from './form_types';
import { loadWorkbook } from './workbook_load';
import { loadWriteState, saveWriteState, type ExternalFormTemplates } from './write_state';

export const BASIS_SHEET_MISSING = '原本のシートが見つかりません';
export const BASIS_TEMPLATE_CHANGED = '原本が変更されました。開き直してください';
export const BASIS_SAVED = '記入欄の基準を保存しました。発行済み依頼へ反映する場合は依頼書を作り直してください';
const SHOWN_PROBLEMS = 5;

/**
 * The basis as it is stored once confirmed today: checked against the sheet
 * of the template (Base64 workbook) and carrying the sheet's shape without
 * the basis's own cells. Fails with the sheet refusal or the first problems.
 */
export async function confirmedBasis(templateData: string, basis: FormBasis, today: string): Promise<FormBasis> {
  const dated: FormBasis = { ...basis, checkedAt: today };
  const workbook = await loadWorkbook(base64ToBytes(templateData));
  const sheet = workbook.getWorksheet(basis.sheet);
  if (!sheet) throw new Error(BASIS_SHEET_MISSING);
  const problems = basisProblems(dated, sheet);
  if (problems.length > 0) throw new Error(problems.slice(0, SHOWN_PROBLEMS).join('／'));
  return {
    ...dated,
    shape: sheetShape(
      sheet,
      dated.fields.map((f) => f.address),
    ),
  };
}

/** Every basis with the basis's id, or of its form and shape, takes its contents and keeps its own id and sheet; null when no template holds the id. */
export function applyConfirmedBasis(state: ExternalFormTemplates, basis: FormBasis): ExternalFormTemplates | null {
  const held = state.templates.some((t) => t.bases.some((b) => b.id === basis.id));
  if (!held) return null;
  return {
    ...state,
    templates: state.templates.map((t) => ({
      ...t,
      bases: t.bases.map((b) => (b.id === basis.id || (b.form === basis.form && b.shape === basis.shape) ? { ...basis, id: b.id, sheet: b.sheet } : b)),
    })),
  };
}

/**
 * Confirms and stores the basis: checked against its sheet first (a refused
 * basis takes no backup, which would push an older one out of the rotation),
 * then the import backup (nothing is written without it), then under the
 * exclusive lock a fresh read of the write state and its save. Answers the
 * stored state.
 */
export async function saveFormBasis(projectId: number, templateData: string, basis: FormBasis, today: string): Promise<ExternalFormTemplates> {
  const confirmed = await confirmedBasis(templateData, basis, today);
  return await withBackupFirst('import', () =>
    runExclusive(EXCLUSIVE_LABELS.fieldBasisCheck, async () => {
      const next = applyConfirmedBasis(await loadWriteState(projectId), confirmed);
      if (next === null) throw new Error(BASIS_TEMPLATE_CHANGED);
      await saveWriteState(projectId, next);
      return next;
    }),
  );
}
