// The user's own sign variants ("マイ表示物"), stored as one JSON array in
// app_settings. The store is all or nothing: one bad entry makes the whole
// list unreadable rather than silently dropping the rest.
import { assertNotBusy } from '../core/exclusive';
import { getSetting, setSetting } from '../data/db_requests';
import { charCount } from '../core/char_limit';
import { validateSignDraft, type SignDraft } from './sign_templates';

export const SIGN_PRESETS_KEY = 'site_sign_presets';
export const MAX_SIGN_PRESETS = 100;
export const MAX_PRESET_BYTES = 16_384;
export const MAX_PRESETS_BYTES = MAX_SIGN_PRESETS * MAX_PRESET_BYTES;
export const PRESET_NAME_MAX = 60;

export const PRESET_INVALID_TEXT = '保存内容が不正です。';
export const PRESET_LIMIT_TEXT = '保存名は60文字、1件の保存内容は16KBまでです。';
export const PRESET_COUNT_TEXT = 'マイ表示物は100件までです。不要なものを削除してください。';
export const PRESET_DUPLICATE_TEXT = '保存内容のIDが重複しています。';

export interface SignPreset {
  id: string;
  name: string;
  draft: SignDraft;
}

export interface LoadedSignPresets {
  presets: SignPreset[];
  corrupted: boolean;
}

const PRESET_ID = /^[A-Za-z0-9-]{1,80}$/;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001F\u007F-\u009F]/;
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const encoder = new TextEncoder();

function byteLength(text: string): number {
  return encoder.encode(text).byteLength;
}

/** The draft with its keys in the stored order, whatever order it was built in. */
function orderedDraft(d: SignDraft): SignDraft {
  return {
    templateId: d.templateId,
    title: d.title,
    subtitle: d.subtitle,
    body: [...d.body],
    icon: d.icon,
    paper: d.paper,
    orientation: d.orientation,
    copies: d.copies,
    direction: d.direction,
    stickerSize: d.stickerSize,
    overrides: { ...d.overrides },
  };
}

function orderedPreset(p: SignPreset): SignPreset {
  return { id: p.id, name: p.name, draft: orderedDraft(p.draft) };
}

function validName(name: unknown): name is string {
  return typeof name === 'string' && name.trim() !== '' && charCount(name) <= PRESET_NAME_MAX && !CONTROL.test(name) && !LONE_SURROGATE.test(name);
}

/** Throws the first problem of one preset; answers it with its draft's keys in the stored order. */
export function validateSignPreset(value: unknown): SignPreset {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new Error(PRESET_INVALID_TEXT);
  const p = value as Record<string, unknown>;
  if (typeof p.id !== 'string' || !PRESET_ID.test(p.id) || !validName(p.name)) throw new Error(PRESET_LIMIT_TEXT);
  if (byteLength(JSON.stringify(value)) > MAX_PRESET_BYTES) throw new Error(PRESET_LIMIT_TEXT);
  validateSignDraft(p.draft);
  return orderedPreset(value as SignPreset);
}

/** The stored text of a preset list, or the reason it cannot be stored. */
export function serializeSignPresets(presets: readonly unknown[]): string {
  if (presets.length > MAX_SIGN_PRESETS) throw new Error(PRESET_COUNT_TEXT);
  const seen = new Set<string>();
  const ordered = presets.map((p) => {
    const valid = validateSignPreset(p);
    if (seen.has(valid.id)) throw new Error(PRESET_DUPLICATE_TEXT);
    seen.add(valid.id);
    return valid;
  });
  const text = JSON.stringify(ordered);
  // A text the loader would refuse must not be stored: it would read back as corrupted.
  if (byteLength(text) > MAX_PRESETS_BYTES) throw new Error(PRESET_COUNT_TEXT);
  return text;
}

/** The stored presets; a store that cannot be read whole is reported as corrupted and left as it is. */
export async function loadSignPresets(): Promise<LoadedSignPresets> {
  const stored = await getSetting(SIGN_PRESETS_KEY);
  if (stored === null) return { presets: [], corrupted: false };
  const corrupted = { presets: [], corrupted: true };
  if (byteLength(stored) > MAX_PRESETS_BYTES) return corrupted;
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return corrupted;
  }
  if (!Array.isArray(parsed)) return corrupted;
  try {
    serializeSignPresets(parsed);
    return { presets: parsed.map((p) => validateSignPreset(p)), corrupted: false };
  } catch {
    return corrupted;
  }
}

/** Stores the list in place of the old one; refused while an exclusive operation runs or when any entry is invalid. */
export async function saveSignPresets(presets: readonly SignPreset[]): Promise<void> {
  assertNotBusy();
  const text = serializeSignPresets(presets);
  await setSetting(SIGN_PRESETS_KEY, text);
}
