// The return rounds of a request: each delivery of other primes' forms and
// copies imported for it, kept as JSON in `submission_requests.foreign_json`.
import { getDb } from '../data/connection';
import type { AnalysedSheet, ValueReview } from '../exchange/external_types';
import type { CompanyItemsData } from '../rules/request_items';
import { sanitizeCopyFields } from './copy_fields';

export const ROUNDS_BROKEN = '外部様式の提出回の記録が壊れています。控えからの復元を確認してください';

/** One received entry as recorded in a round; only the members the checks read are typed. */
export interface RoundEntry {
  id: string;
  path?: string;
  filename?: string;
  type?: string;
  sheets?: AnalysedSheet[];
  companyName?: string;
  companyId?: number | null;
  matchedCompanyId?: number | null;
  sourceCompanyName?: string;
  tier?: string | number;
  parentName?: string;
  docKey?: string;
  itemKey?: string;
  enabled?: boolean;
  storedPath?: string;
  outcome?: 'imported' | 'failed';
  copyFields?: unknown;
  [member: string]: unknown;
}

export interface ReturnRound {
  number: number;
  receivedAt: string;
  state: 'importing' | 'partial' | 'complete';
  entries: RoundEntry[];
}

export interface ReturnRounds {
  rounds: ReturnRound[];
  reviews?: ValueReview[];
  missingOverrides?: string[];
  returnFiles?: string[];
  [member: string]: unknown;
}

export type ImportedEntry = RoundEntry & { roundNumber: number };

/** The stored rounds; empty text is none, anything without a list of rounds is refused. */
export function parseForeignRounds(text: string | null | undefined): ReturnRounds {
  const s = text ?? '';
  if (s.trim() === '') return { rounds: [] };
  let value: unknown;
  try {
    value = JSON.parse(s);
  } catch {
    throw new Error(ROUNDS_BROKEN);
  }
  if (!value || typeof value !== 'object' || Array.isArray(value) || !Array.isArray((value as ReturnRounds).rounds)) throw new Error(ROUNDS_BROKEN);
  return value as ReturnRounds;
}

function entryForm(entry: RoundEntry): string {
  const first = Array.isArray(entry.sheets) ? entry.sheets[0] : undefined;
  return (first && typeof first.form === 'string' && first.form) || String(entry.docKey ?? '');
}

function entryCompany(entry: RoundEntry): string {
  const id = entry.companyId ?? entry.matchedCompanyId;
  return id !== null && id !== undefined ? `id:${id}` : `name:${entry.companyName ?? ''}`;
}

/**
 * The imported entries of all rounds, where for each company and form a later
 * round's entries replace the earlier ones. Ids become "{round}:{entry id}".
 */
export function importedEntriesByCompany(record: ReturnRounds): ImportedEntry[] {
  const rounds = [...(Array.isArray(record.rounds) ? record.rounds : [])].filter((r) => r && Array.isArray(r.entries)).sort((a, b) => a.number - b.number);
  const byKey = new Map<string, ImportedEntry[]>();
  for (const round of rounds) {
    const latest = new Map<string, ImportedEntry[]>();
    for (const entry of round.entries) {
      if (!entry || entry.outcome !== 'imported') continue;
      const key = `${entryCompany(entry)}\u0000${entryForm(entry)}`;
      const list = latest.get(key) ?? [];
      list.push({ ...entry, id: `${round.number}:${entry.id}`, roundNumber: round.number });
      latest.set(key, list);
    }
    for (const [key, list] of latest) byKey.set(key, list);
  }
  return [...byKey.values()].flat();
}

/**
 * A received vehicle copy is itself the answer that vehicles come: the
 * company's vehicle items are offered and checked without the questionnaire's
 * answer. Works on the wizard's entries and on the entries a round recorded
 * for a company, so a company below the requested one (which answers no
 * questionnaire of its own) keeps the vehicle item it was sent for.
 */
export function withReceivedVehicleCopies<D extends CompanyItemsData>(data: D, entries: readonly Pick<RoundEntry, 'enabled' | 'type' | 'docKey'>[]): D {
  const vehicleCopy = entries.some((e) => e.enabled !== false && e.type === 'copy' && e.docKey === 'vehicles');
  if (!vehicleCopy || String(data.answers?.vehicles_planned ?? '') !== '') return data;
  return { ...data, answers: { ...(data.answers ?? {}), vehicles_planned: 'あり' } };
}

/** The record with every entry deep-copied and its copy field set kept only as far as it is valid. */
export function storableRounds(record: ReturnRounds): ReturnRounds {
  const copy = JSON.parse(JSON.stringify(record)) as ReturnRounds;
  for (const round of copy.rounds) {
    for (const entry of round.entries) {
      if (entry.copyFields === undefined) continue;
      const clean = sanitizeCopyFields(entry.copyFields);
      if (clean) entry.copyFields = clean;
      else delete entry.copyFields;
    }
  }
  return copy;
}

/** Writes the rounds of the request with this `request_id`; a request that is gone is an error, never a silent no-op. */
export async function saveForeignRounds(requestId: string, record: ReturnRounds): Promise<void> {
  const db = await getDb();
  const result = await db.execute("UPDATE submission_requests SET foreign_json = $1, updated_at = datetime('now','localtime') WHERE request_id = $2", [
    JSON.stringify(storableRounds(record)),
    requestId,
  ]);
  if (result.rowsAffected === 0) throw new Error('提出依頼が見つかりません');
}
