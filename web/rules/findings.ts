/**
 * Findings raised when returned documents are checked: the kinds, their labels
 * and the shape every checker and the result notice share.
 */

export type FindingKind = 'missing' | 'conflict' | 'review' | 'correction';

export const FINDING_KINDS: Readonly<Record<FindingKind, string>> = {
  missing: '未提出・未入力',
  conflict: '要照合',
  review: '要確認',
  correction: '要是正',
};

/** The label of a finding's kind; a finding without kind counts as missing. */
export function findingKindLabel(kind: FindingKind | null | undefined): string {
  return FINDING_KINDS[kind ?? 'missing'] ?? FINDING_KINDS.missing;
}

/** The cell a finding is about, with the file and form it was read from. */
interface FindingSource {
  address?: string;
  value?: string | number;
  label?: string;
  key?: string;
  section?: string;
  basis?: string;
  owner?: string;
  recordIdentity?: string;
  verified?: boolean;
  uncertain?: boolean;
  required?: boolean;
  fileId?: string | number;
  form?: string;
}

export interface Finding {
  /** Requirement key of the sheet's known form (`work_quals` when the form has none). */
  doc: string;
  docTitle: string;
  target: string;
  item: string;
  kind?: FindingKind;
  form?: string;
  sheetRef?: { fileId: string | number; sheet: string };
  companyId?: number | string;
  source?: FindingSource;
  /** Copy key when the finding concerns a received copy. */
  copyKey?: string;
  /** Stored review key of a value review applied to this finding. */
  reviewKey?: string;
  /** Correct value of a correction. */
  expected?: string;
  evidence?: string;
}
