/**
 * Analysed sheets of other prime contractors' workbooks, the rows of a prime's
 * own checklist of required documents, and the prime's decisions on read values.
 */
import type { FormField } from './form_types';

type AnalysedStatus = 'received' | 'blank' | 'unresolved' | 'reference';

export interface AnalysedRecord {
  /** Kind of the form (worker, machine, company …). */
  kind: string;
  /** Field key → value. */
  values: Record<string, string | number>;
  cells: FormField[];
  reviewReasons?: string[];
}

export interface AnalysedSheet {
  /** JSON text identifying the sheet's layout and vocabulary, for stored choices. */
  choiceShape: string;
  /** The form the user chose for this sheet earlier (known form id or "reference"). */
  chosenForm?: string;
  hidden?: boolean;
  /** Known form id, or "unknown". */
  form: string;
  title: string;
  sheet: string;
  score: number;
  records: AnalysedRecord[];
  cells: FormField[];
  context: Record<string, string | number>;
  contextCells: FormField[];
  warnings: string[];
  status: AnalysedStatus;
  /** Reason → 1. */
  readDiagnostics: Record<string, number>;
  /** Machine forms only: counters per row verdict. */
  diagnostics?: Record<string, number>;
  /** A local model's guess at the form of an unknown sheet: offered to the user, never applied by itself. */
  aiCandidate?: SheetAiCandidate;
}

/** A local model's guess at a sheet's form, with the model's own confidence (0–1). */
export interface SheetAiCandidate {
  /** Known form id. */
  form: string;
  model: string;
  confidence: number;
}

/** A stored pair by which a user fixed the form of a sheet shape. */
export interface SheetChoice {
  shape: string;
  /** Known form id or "reference". */
  form: string;
}

export interface ExternalChecklistRow {
  title: string;
  /** Requirement key, or empty text. */
  key: string;
  /** Asked of first-tier companies: true, false or null (no information). */
  first: boolean | null;
  /** Asked of companies of every tier. */
  all: boolean | null;
  viewpoint: string;
  note: string;
  source: string;
  /** Company id in decimal digits → true, false or null. */
  companyChoices: Record<string, boolean | null>;
  customId?: string;
}

type ValueReviewDecision = 'confirmed' | 'correction';

/** A prime contractor's decision on one finding about a read value. */
export interface ValueReview {
  key: string;
  decision: ValueReviewDecision;
  /** Evidence document and place. */
  reference: string;
  period: string;
  checkedBy: string;
  checkedAt: string;
  expected: string;
}
