/**
 * Shapes shared by the readers of other prime contractors' spreadsheet forms:
 * the cells read from a sheet, the extraction of one sheet, the recognition of
 * a sheet's form and the field bases a user confirmed for a sheet shape.
 */
import type { KnownForm } from '../rules/known_forms';

/** Who fills a cell of a prime contractor's form. */
type FieldOwner = 'reporter' | 'parent' | 'prime' | 'child' | 'reviewer' | 'common' | 'unknown';

export const FIELD_OWNER_LABELS: Readonly<Record<FieldOwner, string>> = {
  reporter: '報告会社・所属する対象者',
  parent: '直上の注文者',
  prime: '元請',
  child: '再下請先',
  reviewer: '元請の確認・許可欄',
  common: '工事共通情報',
  unknown: '記入主体を未確認',
};

type FieldRequirement = 'required' | 'optional' | 'excluded' | 'unknown';

/** One cell read for a field of a form. */
export interface FormField {
  sheet: string;
  /** The master cell's address, e.g. "B12". */
  address: string;
  key: string;
  /** The field's display label. */
  label: string;
  required: boolean;
  /** Text, or 0/1 for flags. */
  value: string | number;
  /** The cell had content that could not be read; the value is empty. */
  uncertain?: boolean;
  reviewReason?: string;
  /** Inferred from another cell, not read from its own. */
  derived?: boolean;
  /** Read from a date spread over several cells. */
  splitDate?: boolean;
  verified?: boolean;
  owner?: FieldOwner;
  section?: string;
  basis?: string;
  recordIdentity?: string;
  /** Part of an example row of the form (記入例). */
  example?: boolean;
}

export interface FormExtraction {
  context: FormField[];
  slots: FormField[][];
  warnings: string[];
}

export type FormIdentification =
  | { profile: KnownForm; score: number; titleRow: number; reference?: undefined; ambiguous?: undefined; reason?: undefined }
  | { score: 0; reference: true; profile?: KnownForm; ambiguous?: undefined; reason?: undefined; titleRow?: undefined }
  | { score: number; ambiguous: boolean; reference?: boolean; reason: string; profile?: undefined; titleRow?: undefined };

export interface AgePolicy {
  /** Reference date "YYYY-MM-DD". */
  on: string;
  under: number;
  atLeast: number;
}

export interface FormBasisField {
  address: string;
  key: string;
  label: string;
  /** −1 for the sheet-level section, else the record index from 0. */
  group: number;
  /** "共通欄" or "明細・区画{n}". */
  section: string;
  owner: FieldOwner;
  requirement: FieldRequirement;
  reason: string;
}

/** A user-confirmed reading of one sheet shape. */
export interface FormBasis {
  id: string;
  /** Known form id, or "reference". */
  form: string;
  sheet: string;
  source: string;
  /** Edition of the form and the place in its filling instructions that was consulted. */
  version: string;
  /** `sheetShape` of the sheet. */
  shape: string;
  fields: FormBasisField[];
  checkedBy: string;
  checkedAt: string;
  agePolicy?: AgePolicy;
}

/** Plausibility bounds of dates read from forms. */
export const AGE_BOUNDS = {
  minAge: 15,
  maxAge: 100,
  minYear: 1950,
  maxYear: 2100,
  yearOnlyMin: 1900,
  yearOnlyMax: 2100,
  /** Tolerance in years when a written age is compared with a birth date. */
  ageDifference: 2,
} as const;
