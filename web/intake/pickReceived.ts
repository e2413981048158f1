/** Picking received files (or a folder) and reading each into an intake entry. */
import type { AnalysedSheet, SheetChoice } from '../rules/externalTypes';
import type { CopyChecklistRow, CopyClassification } from './copyKinds';
import type { CopyFieldSet } from './copyFields';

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
  classification?: CopyClassification;
  fields?: CopyFieldSet & { reviewed: false };
}

export interface PickReceivedOptions {
  input: 'files' | 'folder';
  signal?: AbortSignal;
  progress?: (file: number, count: number) => void;
  checklistRows?: readonly CopyChecklistRow[];
  checklistItemName?: string;
}

export async function pickAndInferReceivedFiles(
  fieldBases: unknown,
  sheetChoices: readonly SheetChoice[] | null,
  options: PickReceivedOptions,
): Promise<ReceivedEntry[] | null> {
  void fieldBases;
  void sheetChoices;
  void options;
  throw new Error('未実装');
}
