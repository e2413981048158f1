// The law amounts in force on a date: validation of law tables, acceptance of
// newer tables, the user's own amounts and the state the determination reads.
// Pure functions; the stored settings and the current state live in
// `lawData.ts`.
import { isRealDate } from '../data/dates';
import { formatAmountShort, formatReiwaDate, formatYen } from './law_format';
import {
  BUILTIN_LAW_TABLE_SOURCE,
  LAW_AMOUNT_KEYS,
  LAW_DATA_FORMAT,
  LAW_SOURCES,
  lawKeyDef,
  type LawAmountKey,
  type LawRow,
  type LawSource,
  type LawTable,
} from './law_table';

export * from './law_table';

const ISO = /^(\d{4})-(\d{2})-(\d{2})$/;
const AMOUNT_LIMIT = 10_000_000_000_000;
const STALE_AFTER_DAYS = 183;
const DAY_MS = 86_400_000;

/** "YYYY-MM-DD" naming a real day (impossible dates such as 02-30 are refused). */
function isIsoDate(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const m = ISO.exec(value);
  return !!m && isRealDate(Number(m[1]), Number(m[2]), Number(m[3]));
}

function isAmount(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value > 0 && value < AMOUNT_LIMIT;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export type LawTableCheck = { ok: true; table: LawTable } | { ok: false; errors: string[] };

/** Every problem of a law table in a fixed order, or the cleaned table. */
export function validateLawTable(value: unknown): LawTableCheck {
  const errors: string[] = [];
  const v = isObject(value) ? value : {};
  if (v.format !== LAW_DATA_FORMAT) errors.push('法令データの形式ではありません（format）');
  if (v.schema !== 1) errors.push(`この版のアプリが読めない形式です（schema ${String(v.schema)}）。アプリを更新してください`);
  if (typeof v.id !== 'string' || v.id.trim() === '') errors.push('id がありません');
  if (typeof v.serial !== 'number' || !Number.isInteger(v.serial) || v.serial < 1) errors.push('通し番号（serial）が正しくありません');
  if (!isIsoDate(v.issued_on)) errors.push('発行日（issued_on）が日付ではありません');
  if (!isIsoDate(v.checked_on)) errors.push('条文と照合した日（checked_on）が日付ではありません');
  if ('kind' in v && v.kind !== 'update' && v.kind !== 'correction') {
    errors.push(`この版のアプリが読めない種類のファイルです（kind ${String(v.kind)}）。アプリを更新してください`);
  }
  const amounts: Partial<Record<LawAmountKey, LawRow[]>> = {};
  if (!isObject(v.amounts)) {
    errors.push('基準額（amounts）がありません');
  } else {
    for (const def of LAW_AMOUNT_KEYS) {
      const list = v.amounts[def.key];
      if (!Array.isArray(list) || list.length === 0) {
        errors.push(`${def.label} の額がありません（${def.key}）`);
        continue;
      }
      const rows: LawRow[] = [];
      let previous: string | null = null;
      for (const item of list) {
        const r = isObject(item) ? item : {};
        if (!isIsoDate(r.from) || !isAmount(r.general) || !isAmount(r.building)) {
          errors.push(`${def.key}: 施行日・金額の形が正しくありません（${JSON.stringify(item)}）`);
          continue;
        }
        if (previous !== null && r.from <= previous) errors.push(`${def.key}: 施行日が古い順に並んでいません（${r.from}）`);
        previous = r.from;
        if (def.single && r.general !== r.building) errors.push(`${def.key}: この項目は建築一式工事とそれ以外で同じ額です`);
        if ('introduced_on' in r) {
          if (!isIsoDate(r.introduced_on)) errors.push(`${def.key}: 行を加えた日（introduced_on）が日付ではありません`);
          else if (isIsoDate(v.issued_on) && r.introduced_on > v.issued_on) {
            errors.push(`${def.key}: 行を加えた日（${r.introduced_on}）が発行日より後です`);
          }
        }
        if ('transition' in r) {
          const t = typeof r.transition === 'string' ? r.transition.trim() : '';
          if (t === '' || [...t].length > 300) errors.push(`${def.key}: 経過措置の説明（transition）が正しくありません`);
        }
        const clean: LawRow = { from: r.from, general: r.general, building: r.building };
        if (typeof r.introduced_on === 'string') clean.introduced_on = r.introduced_on;
        if (typeof r.transition === 'string') clean.transition = r.transition.trim();
        rows.push(clean);
      }
      amounts[def.key] = rows;
    }
  }
  if (errors.length > 0) return { ok: false, errors };
  const table: LawTable = {
    format: LAW_DATA_FORMAT,
    schema: 1,
    id: String(v.id),
    serial: v.serial as number,
    issued_on: v.issued_on as string,
    checked_on: v.checked_on as string,
    note: typeof v.note === 'string' ? v.note : '',
    amounts: amounts as Record<LawAmountKey, LawRow[]>,
  };
  if (v.kind === 'correction') table.kind = 'correction';
  return { ok: true, table };
}

function builtinTable(): LawTable {
  const check = validateLawTable(BUILTIN_LAW_TABLE_SOURCE);
  if (!check.ok) throw new Error(`アプリに入っている法令データが正しくありません: ${check.errors.join(' / ')}`);
  return check.table;
}

/** The built-in table after validation; the interface does not start when it fails. */
export const BUILTIN_LAW_TABLE: LawTable = builtinTable();

/**
 * Why a newly read table is not taken, or null when it is: not newer than the
 * built-in table, the version already loaded, or older than one loaded before
 * (so a revert never opens the way back to older amounts).
 */
export function acceptLawTable(table: LawTable, loaded: LawTable | null, maxSerial: number): string | null {
  if (table.serial <= BUILTIN_LAW_TABLE.serial) {
    return `アプリに入っている基準額（通し番号 ${BUILTIN_LAW_TABLE.serial}）と同じか古いファイルです（通し番号 ${table.serial}）。読み込む必要はありません。`;
  }
  if (loaded && loaded.serial === table.serial) return `すでに読み込んでいる版です（通し番号 ${table.serial}）。`;
  if (table.serial < maxSerial) {
    return `以前に読み込んだ版（通し番号 ${maxSerial}）より古いファイルです（通し番号 ${table.serial}）。基準額を古い値に戻さないため、読み込みません。`;
  }
  return null;
}

/** The loaded update when it is not older than the built-in table, else the built-in table. */
export function tableInUse(update: LawTable | null): { table: LawTable; source: 'update' | 'builtin' } {
  if (update && update.serial >= BUILTIN_LAW_TABLE.serial) return { table: update, source: 'update' };
  return { table: BUILTIN_LAW_TABLE, source: 'builtin' };
}

export interface LawOverride {
  key: LawAmountKey;
  from: string;
  general: number;
  building: number;
  basis: string;
  note: string;
  id: string;
  entered_on: string;
}

interface LawAmountPoint {
  from: string;
  general: number;
  building: number;
}

export interface LawAmount {
  key: LawAmountKey;
  general: number;
  building: number;
  from: string;
  source: LawSource;
  userBasis?: string;
  transition?: string;
  previous?: LawAmountPoint;
  upcoming?: LawAmountPoint & { source: LawSource };
}

interface SourcedRow extends LawAmountPoint {
  source: LawSource;
  basis?: string;
  transition?: string;
}

/** The six current amounts on the date, table rows and the user's rows merged (the user wins at an equal date). */
export function lawAmountsFor(table: LawTable, source: LawSource, overrides: readonly LawOverride[], date: string): LawAmount[] {
  return LAW_AMOUNT_KEYS.map(({ key }) => {
    const merged: SourcedRow[] = [
      ...table.amounts[key].map((r) => ({ from: r.from, general: r.general, building: r.building, source, transition: r.transition })),
      ...overrides
        .filter((o) => o.key === key)
        .map((o) => ({ from: o.from, general: o.general, building: o.building, source: 'user' as const, basis: o.basis })),
    ];
    // Stable: at an equal date the user's row stays after the table's.
    merged.sort((a, b) => (a.from < b.from ? -1 : a.from > b.from ? 1 : 0));
    const rows = merged.filter((r, i) => i === merged.length - 1 || merged[i + 1].from !== r.from);
    let index = 0;
    rows.forEach((r, i) => {
      if (r.from <= date) index = i;
    });
    const cur = rows[index];
    const amount: LawAmount = { key, general: cur.general, building: cur.building, from: cur.from, source: cur.source };
    if (cur.source === 'user') amount.userBasis = cur.basis;
    if (cur.transition) amount.transition = cur.transition;
    if (index > 0) {
      const p = rows[index - 1];
      amount.previous = { from: p.from, general: p.general, building: p.building };
    }
    const next = rows.find((r) => r.from > date);
    if (next) amount.upcoming = { from: next.from, general: next.general, building: next.building, source: next.source };
    return amount;
  });
}

export interface LawAmountsState {
  table: LawTable;
  tableSource: 'update' | 'builtin';
  overrides: LawOverride[];
  date: string;
  amounts: LawAmount[];
  daysSinceChecked: number;
  stale: boolean;
  userKeys: LawAmountKey[];
  loadError: string;
}

/** Whole days between two dates (local midnights), rounded; infinite when either is no date. */
function daysBetween(from: string, to: string): number {
  if (!isIsoDate(from) || !isIsoDate(to)) return Number.POSITIVE_INFINITY;
  const [a, b] = [from, to].map((s) => {
    const [y, m, d] = s.split('-').map(Number);
    return new Date(y, m - 1, d).getTime();
  });
  return Math.round((b - a) / DAY_MS);
}

export function computeLawState(update: LawTable | null, overrides: readonly LawOverride[], date: string, loadError = ''): LawAmountsState {
  const { table, source } = tableInUse(update);
  const amounts = lawAmountsFor(table, source, overrides, date);
  const daysSinceChecked = daysBetween(table.checked_on, date);
  return {
    table,
    tableSource: source,
    overrides: [...overrides],
    date,
    amounts,
    daysSinceChecked,
    stale: daysSinceChecked > STALE_AFTER_DAYS,
    userKeys: amounts.filter((a) => a.source === 'user').map((a) => a.key),
    loadError,
  };
}

export function amountOf(state: LawAmountsState, key: LawAmountKey): LawAmount {
  return state.amounts.find((a) => a.key === key)!;
}

/** The building-一式 value when the flag is set, else the general value. */
export function amountFor(amount: { general: number; building: number }, building: boolean | null | undefined): number {
  return building === true ? amount.building : amount.general;
}

function labelOf(key: LawAmountKey): string {
  return lawKeyDef(key)!.label;
}

/** The notices that the determination shows about the amounts it uses. */
export function lawAmountNotices(state: LawAmountsState): string[] {
  const notices: string[] = [];
  if (state.loadError) notices.push(state.loadError);
  if (state.userKeys.length > 0) {
    notices.push(
      `基準額の一部を、利用者が入力した値で判定しています（${state.userKeys.map(labelOf).join('・')}）。設定とデータの「法令の基準額」で確かめられます。`,
    );
  }
  if (state.stale) {
    notices.push(
      `基準額を条文と照合してから ${state.daysSinceChecked} 日たっています（照合日 ${state.table.checked_on}）。法改正がないか確かめ、更新ファイルが届いていれば読み込んでください。`,
    );
  }
  for (const a of state.amounts) {
    if (!a.upcoming) continue;
    const def = lawKeyDef(a.key)!;
    const building = def.single ? '' : `（建築一式工事は ${formatAmountShort(a.upcoming.building)}）`;
    notices.push(
      `${def.label}は ${formatReiwaDate(a.upcoming.from)}から ${formatAmountShort(a.upcoming.general)}${building} に変わります（${LAW_SOURCES[a.upcoming.source]}）。`,
    );
  }
  return notices;
}

export interface LawOverrideInput {
  key: string;
  from: string;
  general: number;
  building: number;
  basis: string;
}

/**
 * The problems of a user amount: its fields first, then, only when they are
 * sound, a guard against a slip of the digits (between a fifth of and five
 * times the amount that the table in use gives on the date).
 */
export function overrideCheck(input: LawOverrideInput, table: LawTable, source: LawSource, date: string): string[] {
  const errors: string[] = [];
  const def = lawKeyDef(input.key);
  if (!def) errors.push('項目を選んでください');
  if (!isIsoDate(input.from)) errors.push('施行日を入れてください');
  else if (input.from < '2000-01-01' || input.from > '2099-12-31') errors.push('施行日は2000年から2099年までの日付で入れてください');
  if (!isAmount(input.general)) errors.push('金額（建築一式工事以外）を正の数（万円）で入れてください');
  if (!isAmount(input.building)) errors.push('金額（建築一式工事）を正の数（万円）で入れてください');
  if (def?.single && input.general !== input.building) errors.push('この項目は建築一式工事とそれ以外で同じ額です');
  if (typeof input.basis !== 'string' || input.basis.trim() === '') errors.push('根拠（改正した政令・条文など）を入れてください');
  if (errors.length > 0 || !def) return errors;
  const current = lawAmountsFor(table, source, [], date).find((a) => a.key === def.key)!;
  const checks: [string, number, number][] = [[def.single ? '金額' : '建築一式工事以外の金額', input.general, current.general]];
  if (!def.single) checks.push(['建築一式工事の金額', input.building, current.building]);
  for (const [label, value, cur] of checks) {
    const low = Math.ceil(cur / 5);
    const high = Math.floor(cur * 5);
    if (value < low || value > high) {
      errors.push(
        `${label}（${formatYen(value)}）が、いまの額（${formatYen(cur)}）とけたが違うようです。${formatYen(low)}から${formatYen(high)}までの間で、万円で入れてください。`,
      );
    }
  }
  return errors;
}

export type OverrideStatus = 'in_use' | 'scheduled' | 'superseded';

export function overrideStatus(override: LawOverride, state: LawAmountsState): OverrideStatus {
  const current = state.amounts.find((a) => a.key === override.key);
  if (current && current.source === 'user' && current.from === override.from) return 'in_use';
  if (override.from > state.date) return 'scheduled';
  return 'superseded';
}

/**
 * The stored list of user amounts, keeping only entries that pass the checks
 * against the table in use; anything unreadable gives none.
 */
export function readStoredOverrides(text: string | null, table: LawTable, source: LawSource, date: string): LawOverride[] {
  if (text === null || text.trim() === '') return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const kept: LawOverride[] = [];
  for (const item of parsed) {
    if (!isObject(item)) continue;
    const input = {
      key: String(item.key ?? ''),
      from: String(item.from ?? ''),
      general: item.general as number,
      building: item.building as number,
      basis: typeof item.basis === 'string' ? item.basis : '',
    };
    if (overrideCheck(input, table, source, date).length > 0) continue;
    kept.push({
      key: input.key as LawAmountKey,
      from: input.from,
      general: input.general,
      building: input.building,
      basis: input.basis.trim(),
      note: typeof item.note === 'string' ? item.note.trim() : '',
      id: typeof item.id === 'string' ? item.id : '',
      entered_on: typeof item.entered_on === 'string' ? item.entered_on : '',
    });
  }
  return kept;
}
