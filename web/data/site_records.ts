// Helpers over the site-record kinds: form values, completeness, expiries.
import { SITE_RECORD_KINDS, type SiteRecordField, type SiteRecordKind, type SiteRecordKindDef } from './site_record_kinds';

export type SiteRecordForm = Record<string, string>;

function isSiteRecordKind(kind: unknown): kind is SiteRecordKind {
  return typeof kind === 'string' && Object.prototype.hasOwnProperty.call(SITE_RECORD_KINDS, kind);
}

/** The definition of a kind; an unknown kind is refused with "不明な届出の種類: {kind}". */
export function siteRecordKindDef(kind: string): SiteRecordKindDef {
  if (!isSiteRecordKind(kind)) throw new Error(`不明な届出の種類: ${kind}`);
  return SITE_RECORD_KINDS[kind];
}

export function fieldKeys(kind: SiteRecordKind): string[] {
  return siteRecordKindDef(kind).fields.map((f) => f.key);
}

/** Form values with `company_id` and every field empty. */
export function emptySiteRecord(kind: SiteRecordKind): SiteRecordForm {
  const form: SiteRecordForm = { company_id: '' };
  for (const key of fieldKeys(kind)) form[key] = '';
  return form;
}

function asText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/** Form values from a stored row: `company_id` and every field as text, '' for null. */
export function siteRecordToForm(kind: SiteRecordKind, row: Record<string, unknown>): SiteRecordForm {
  const form: SiteRecordForm = { company_id: asText(row.company_id) };
  for (const key of fieldKeys(kind)) form[key] = asText(row[key]);
  return form;
}

/** True when every required field holds more than blanks. */
export function isSiteRecordComplete(kind: SiteRecordKind, values: Record<string, unknown>): boolean {
  return siteRecordKindDef(kind)
    .fields.filter((f) => f.required)
    .every((f) => asText(values[f.key]).trim() !== '');
}

/** The fields whose expiry is reported, with their expiry labels. */
export function expiryFields(kind: SiteRecordKind): SiteRecordField[] {
  return siteRecordKindDef(kind).fields.filter((f) => f.expiryLabel !== undefined);
}

export interface SiteRecordLists<T = Record<string, unknown>> {
  vehicles: T[];
  chemicals: T[];
  fire_permits: T[];
}

export function emptySiteRecords<T = Record<string, unknown>>(): SiteRecordLists<T> {
  return { vehicles: [], chemicals: [], fire_permits: [] };
}

/** True when the cover text says it is unlimited ("無制限" or "unlimited" in any case). */
export function isUnlimitedCoverage(text: string | null | undefined): boolean {
  const s = text ?? '';
  return s.includes('無制限') || s.toLowerCase().includes('unlimited');
}
