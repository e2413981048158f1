/**
 * Applying the user's choice of form for one sheet shape to every received
 * entry that has a sheet of that shape: the workbook is read again with the
 * choice and the sheet split again by company.
 */
import type { AnalysedSheet, SheetChoice } from '../exchange/external_types';
import { findKnownForm } from '../rules/known_forms';
import { companyMatchKeyFn } from '../rules/name_keys';
import type { ReceivedEntry } from './pick_received';
import { baseName } from './received_files';

export const SHEET_GONE = '原本のシートが変わりました。フォルダを選び直してください';
export const COMPANY_PARTS_GONE = '会社の区画が変わりました。フォルダを選び直してください';
export const SHEET_CHOICE_LABEL = 'このシートの扱い（同じ形にも保存）';
export const SHEET_CHOICE_AUTO = '自動判定';
export const SHEET_CHOICE_REFERENCE = '参考資料として扱う';
export const SHEET_CHOICE_NOTE = '分類を選んでも、読めない位置や値は要確認のまま残します。';

export interface SheetChoiceIo {
  readFile(path: string): Promise<Uint8Array>;
  analyze(bytes: Uint8Array, fileName: string, bases: unknown, choices: readonly SheetChoice[]): Promise<{ sheets: AnalysedSheet[] }>;
  split(sheet: AnalysedSheet, keyOf: (name: string) => string, fallbackName: string): AnalysedSheet[];
}

async function pageIo(): Promise<SheetChoiceIo> {
  const [fs, external, companies] = await Promise.all([import('../host/fs'), import('../exchange/external_workbook'), import('../exchange/sheet_companies')]);
  return {
    readFile: (p) => fs.readFile(p),
    analyze: (bytes, name, bases, choices) => external.analyzeExternalWorkbook(bytes, name, bases, choices, { skipHidden: true }),
    split: (sheet, keyOf, fallback) => companies.splitRecordsByCompany(sheet, keyOf, fallback),
  };
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value).trim();
}

/** The choices with `choice` replacing any of the same shape; an empty form removes the choice. */
export function withSheetChoice(choices: readonly SheetChoice[], choice: SheetChoice): SheetChoice[] {
  const kept = choices.filter((c) => c.shape !== choice.shape);
  return choice.form === '' ? kept : [...kept, choice];
}

/** Whether the user may choose a form for this sheet: it has a shape and is unknown, reference or chosen. */
export function sheetChoosable(sheet: AnalysedSheet): boolean {
  return sheet.choiceShape !== '' && (sheet.form === 'unknown' || sheet.status === 'reference' || sheet.form === 'reference' || sheet.chosenForm !== undefined);
}

/**
 * The entries with every sheet of `shape` read again under `choices`. Entries
 * without such a sheet stay as they are, in place; a re-read sheet may give
 * several entries, one per company part.
 */
export async function applySheetChoice(
  entries: readonly ReceivedEntry[],
  bases: unknown,
  choices: readonly SheetChoice[],
  shape: string,
  io?: SheetChoiceIo,
): Promise<ReceivedEntry[]> {
  const touched = entries.filter((e) => e.type === 'excel' && e.sheets.some((s) => s.choiceShape === shape));
  if (touched.length === 0) return [...entries];
  const reader = io ?? (await pageIo());
  const keyOf = companyMatchKeyFn(entries.filter((e) => e.enabled));
  const analyses = new Map<string, AnalysedSheet[]>();
  for (const e of touched) {
    if (analyses.has(e.path)) continue;
    const bytes = await reader.readFile(e.path);
    analyses.set(e.path, (await reader.analyze(bytes, baseName(e.filename), bases, choices)).sheets);
  }
  const out: ReceivedEntry[] = [];
  for (const entry of entries) {
    if (!touched.includes(entry)) {
      out.push(entry);
      continue;
    }
    const sheetName = entry.sheets[0]?.sheet ?? '';
    const fresh = (analyses.get(entry.path) ?? []).find((s) => s.sheet === sheetName);
    if (!fresh) throw new Error(SHEET_GONE);
    let parts = reader.split(fresh, keyOf, text(entry.companyName));
    const shared = entries.some((o) => o !== entry && o.path === entry.path && (o.sheets[0]?.sheet ?? '') === sheetName);
    if (shared) {
      const own = keyOf(text(entry.companyName));
      parts = parts.filter((p) => keyOf(text(p.context.company_name)) === own);
      if (parts.length === 0) throw new Error(COMPANY_PARTS_GONE);
    }
    parts.forEach((part, i) => {
      const form = findKnownForm(part.form);
      const name = text(part.context.company_name) || entry.companyName;
      const sameCompany = keyOf(name) === keyOf(entry.companyName);
      out.push({
        ...entry,
        id: i === 0 ? entry.id : `${entry.id}-${i + 1}`,
        sheets: [part],
        companyName: sameCompany ? entry.companyName : name,
        tier: text(part.context.tier) || (sameCompany ? entry.tier : ''),
        parentName: text(part.context.parent_company_name) || (sameCompany ? entry.parentName : ''),
        docKey: form?.docKey ?? '',
        itemKey: '',
        enabled: part.form !== 'unknown' && part.status !== 'reference',
        warnings: [...part.warnings],
      });
    });
  }
  return out;
}
