/**
 * The companies a reviewed intake will write to: grouped by company key,
 * each with one tier and parent, agreeing with the project's registered
 * structure and reaching the top company through unbroken tiers.
 */
import { companyMatchKeyFn, parseTier } from '../rules/name_keys';
import type { ReceivedEntry } from './pick_received';

export interface RegisteredPlace {
  name: string;
  tier: string;
  parentName: string;
}

export interface ImportGroup<E extends ImportTargetEntry = ReceivedEntry> {
  /** The company key of the group. */
  key: string;
  name: string;
  /** "N次", or empty text when unknown. */
  tier: string;
  parentName: string;
  entries: E[];
}

export type ImportTargetEntry = Pick<ReceivedEntry, 'companyName' | 'tier' | 'parentName' | 'type' | 'enabled'> &
  Partial<Pick<ReceivedEntry, 'matchedCompanyId' | 'separateCompany'>>;

export const NO_VALID_NAME = 'すべての取込対象に有効な会社名を指定してください（数字だけ・2文字以下は対象外です）';
export const UNSUPPORTED_ENABLED = '対応していないファイルは取込対象から外してください';
export const SEVERAL_REGISTERED = '同じ会社としてまとめた表記に複数の登録会社があります。表記ごとに分けて確認してください';

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value).trim();
}

/** "N次" for a readable tier, else empty text. */
export function tierText(value: unknown): string {
  const n = parseTier(text(value));
  return n >= 0 ? `${n}次` : '';
}

function tierOrUnset(tier: string): string {
  return tier || '次数未設定';
}

function parentOrUnset(parent: string): string {
  return parent || '未設定';
}

/**
 * The enabled entries grouped into companies, sorted by tier; throws an
 * `Error` with the first problem found, checking in a fixed order so that
 * the user meets the most basic problem first.
 */
export function validateImportTargets<E extends ImportTargetEntry>(
  entries: readonly E[],
  topName: string,
  registered: readonly RegisteredPlace[],
  keyOf: (name: string) => string = companyMatchKeyFn(entries),
): ImportGroup<E>[] {
  const enabled = entries.filter((e) => e.enabled);
  const groups = new Map<string, ImportGroup<E>>();
  for (const entry of enabled) {
    const name = text(entry.companyName);
    const key = keyOf(name);
    if (key === '') throw new Error(NO_VALID_NAME);
    if (entry.type === 'unsupported') throw new Error(UNSUPPORTED_ENABLED);
    const tier = tierText(entry.tier);
    const parent = text(entry.parentName);
    const group = groups.get(key);
    if (!group) {
      groups.set(key, { key, name, tier, parentName: parent, entries: [entry] });
      continue;
    }
    const tierClash = tier !== '' && group.tier !== '' && tier !== group.tier;
    const parentClash = parent !== '' && group.parentName !== '' && keyOf(parent) !== keyOf(group.parentName);
    if (tierClash || parentClash) {
      throw new Error(
        `${group.name}：同じ会社の次数・親会社が一致していません（${tierOrUnset(group.tier)}・親：${parentOrUnset(group.parentName)} ／ ${tierOrUnset(tier)}・親：${parentOrUnset(parent)}）`,
      );
    }
    if (group.tier === '') group.tier = tier;
    if (group.parentName === '') group.parentName = parent;
    group.entries.push(entry);
  }

  const places = new Map<string, RegisteredPlace & { tier: string }>();
  for (const r of registered) {
    const key = keyOf(text(r.name));
    if (key === '') continue;
    if (places.has(key)) throw new Error(SEVERAL_REGISTERED);
    places.set(key, { name: text(r.name), tier: tierText(r.tier), parentName: text(r.parentName) });
  }

  for (const group of groups.values()) {
    const place = places.get(group.key);
    if (place) {
      const tierClash = group.tier !== '' && place.tier !== '' && group.tier !== place.tier;
      const parentClash = group.parentName !== '' && place.parentName !== '' && keyOf(group.parentName) !== keyOf(place.parentName);
      if (tierClash || parentClash) {
        throw new Error(
          `${group.name}：登録済みの施工体制と次数・親会社が異なります。確認画面は${tierOrUnset(group.tier)}・親：${parentOrUnset(group.parentName)}、登録済みは${tierOrUnset(place.tier)}・親：${parentOrUnset(place.parentName)}です。次数と直上の親会社を合わせてください`,
        );
      }
      if (group.tier === '') group.tier = place.tier;
      if (group.parentName === '') group.parentName = place.parentName;
    }
    if (parseTier(group.tier) < 1) throw new Error(`${group.name}：会社の次数を指定してください（現在：${group.tier || '未設定'}）`);
  }

  const topKey = keyOf(text(topName));
  const tierOf = (key: string): number => {
    const g = groups.get(key);
    if (g && g.tier !== '') return parseTier(g.tier);
    const p = places.get(key);
    return p ? parseTier(p.tier) : -1;
  };
  const parentOf = (key: string): string => groups.get(key)?.parentName || places.get(key)?.parentName || '';
  const known = (key: string) => key === topKey || groups.has(key) || places.has(key);
  for (const group of groups.values()) {
    if (group.key === topKey) continue;
    const chainError = (second: string) =>
      new Error(`${group.name}：一次会社までつながる親会社を指定してください（親：${parentOrUnset(group.parentName)}。${second}）`);
    const seen = new Set<string>([group.key]);
    let current = group.key;
    while (current !== topKey) {
      const parent = parentOf(current);
      const parentKey = parent === '' ? '' : keyOf(parent);
      if (parentKey === '' || !known(parentKey)) throw chainError('親会社が未設定、またはこの工事と取込対象にありません');
      if (seen.has(parentKey)) throw chainError('親子関係が循環しています');
      seen.add(parentKey);
      current = parentKey;
    }
    const parentKey = keyOf(group.parentName);
    const parentTier = tierOf(parentKey);
    if (parseTier(group.tier) !== parentTier + 1) {
      const parentName = groups.get(parentKey)?.name || places.get(parentKey)?.name || group.parentName;
      throw new Error(
        `${group.name}（${group.tier}）：次数と親会社の次数が連続していません。親：${parentName}（${parentTier >= 0 ? `${parentTier}次` : '次数未設定'}）の直下になる次数を指定してください`,
      );
    }
  }
  return [...groups.values()].sort((a, b) => parseTier(a.tier) - parseTier(b.tier));
}
