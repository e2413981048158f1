// Registering a prime's own workbooks as templates of the write state: each
// file is sized before it is read, opened only through the guarded loader,
// analysed for its forms and given a draft basis per recognised form sheet.
import { sha256Hex } from '../data/values';
import { lastSegment } from '../data/file_name_rules';
import { open } from '../host/dialog';
import { readFile, stat } from '../host/fs';
import { findKnownForm } from '../rules/known_forms';
import { NOT_XLSX, XLS_REFUSED, analyzeExternalWorkbook } from './external_workbook';
import { bytesToBase64 } from './form_cells';
import { draftFormBasis } from './form_basis_read';
import { formPositionMap } from './form_identify';
import type { FormBasis } from './form_types';
import { localToday } from './form_values';
import { loadWorkbook } from './workbook_load';
import type { ExternalFormTemplate } from './write_state';

/** Largest prime form accepted, in bytes. */
export const TEMPLATE_MAX_BYTES = 20 * 1024 * 1024;
export const TEMPLATE_TOO_LARGE = '様式1本の上限は20MBです';
export const TEMPLATE_FILTER_NAME = '元請の回付様式（.xlsはExcelで.xlsxに保存し直してください）';

/** The template entry of one workbook already read. */
export async function templateFromBytes(name: string, bytes: Uint8Array, today: string = localToday()): Promise<ExternalFormTemplate> {
  if (bytes.byteLength > TEMPLATE_MAX_BYTES) throw new Error(TEMPLATE_TOO_LARGE);
  const analysis = await analyzeExternalWorkbook(bytes, name, [], null, { today });
  const forms: string[] = [];
  for (const sheet of analysis.sheets) {
    if (sheet.form === 'unknown' || sheet.form === 'reference' || sheet.status === 'reference') continue;
    if (!forms.includes(sheet.title)) forms.push(sheet.title);
  }
  const digest = await sha256Hex(bytes);
  const source = `${name}／SHA-256:${digest}`;
  const workbook = await loadWorkbook(bytes);
  const ids = formPositionMap(workbook.worksheets);
  const bases: FormBasis[] = [];
  workbook.worksheets.forEach((sheet, i) => {
    const profile = ids[i].reference ? undefined : ids[i].profile;
    if (!profile || profile.kind === 'checklist' || !findKnownForm(profile.id)) return;
    bases.push(draftFormBasis(sheet, profile, source, `${digest}:${sheet.id}`, today));
  });
  return { name, data: bytesToBase64(bytes), forms, warnings: analysis.warnings, bases };
}

/**
 * Asks for the prime's workbooks and makes a template entry of each; null when
 * the dialog is cancelled. A file that is too large or not a workbook stops
 * the whole choice with its name and the reason, so nothing half is stored.
 */
export async function chooseWriteTemplates(today: string = localToday()): Promise<ExternalFormTemplate[] | null> {
  const picked = await open({ multiple: true, filters: [{ name: TEMPLATE_FILTER_NAME, extensions: ['xlsx'] }] });
  if (picked === null) return null;
  const paths = Array.isArray(picked) ? picked : [picked];
  if (paths.length === 0) return null;
  const out: ExternalFormTemplate[] = [];
  for (const path of paths) {
    const name = lastSegment(path);
    try {
      const lower = name.toLowerCase();
      if (lower.endsWith('.xls')) throw new Error(XLS_REFUSED);
      if (!lower.endsWith('.xlsx')) throw new Error(NOT_XLSX);
      // The size first: an over-size file is refused unread.
      if ((await stat(path)).size > TEMPLATE_MAX_BYTES) throw new Error(TEMPLATE_TOO_LARGE);
      out.push(await templateFromBytes(name, await readFile(path), today));
    } catch (error) {
      throw new Error(`${name}：${error instanceof Error ? error.message : String(error)}`);
    }
  }
  return out;
}
