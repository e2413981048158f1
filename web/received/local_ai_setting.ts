/**
 * The stored choice of the local language model: whether undecided copies and
 * unknown sheets may be shown to it, and which model. Read strictly, so that
 * a hand-edited or damaged value never switches the model on.
 */
import { getSetting, setSetting } from '../data/db_requests';

export const LOCAL_AI_SETTING_KEY = 'foreign_forms.vlm';
export const LOCAL_AI_MODELS = ['qwen3.5:4b', 'qwen3.5:9b'] as const;
export type LocalAiModel = (typeof LOCAL_AI_MODELS)[number];
export const DEFAULT_LOCAL_AI_MODEL: LocalAiModel = 'qwen3.5:4b';
export const LOCAL_AI_MODEL_REFUSED = 'モデルを確認してください';

export interface LocalAiSetting {
  enabled: boolean;
  model: LocalAiModel;
}

export const DEFAULT_LOCAL_AI_SETTING: LocalAiSetting = { enabled: false, model: DEFAULT_LOCAL_AI_MODEL };

export function isLocalAiModel(model: unknown): model is LocalAiModel {
  return typeof model === 'string' && (LOCAL_AI_MODELS as readonly string[]).includes(model);
}

/** The setting from its stored text: on only when stored exactly as true; anything unreadable is off. */
export function parseLocalAiSetting(text: string | null | undefined): LocalAiSetting {
  let value: unknown;
  try {
    value = JSON.parse(text ?? '');
  } catch {
    return { ...DEFAULT_LOCAL_AI_SETTING };
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return { ...DEFAULT_LOCAL_AI_SETTING };
  const raw = value as Record<string, unknown>;
  return { enabled: raw.enabled === true, model: raw.model === 'qwen3.5:9b' ? 'qwen3.5:9b' : DEFAULT_LOCAL_AI_MODEL };
}

export async function readLocalAiSetting(): Promise<LocalAiSetting> {
  return parseLocalAiSetting(await getSetting(LOCAL_AI_SETTING_KEY));
}

/** Stores exactly {enabled, model}; a model other than the offered two is refused before anything is written. */
export async function writeLocalAiSetting(setting: LocalAiSetting): Promise<void> {
  if (!isLocalAiModel(setting.model)) throw new Error(LOCAL_AI_MODEL_REFUSED);
  await setSetting(LOCAL_AI_SETTING_KEY, JSON.stringify({ enabled: setting.enabled === true, model: setting.model }));
}

/** The texts of the settings panel. */
export const LOCAL_AI_SETTINGS_TEXT = {
  heading: '画像判定（任意・この PC の Ollama）',
  explanation:
    'OCRで種類が分からない写しに、先頭1頁の縮小画像で候補を追加します。このPCのOllamaだけを使います。氏名・番号を回答させず、画像・応答全文を保存しません。Ollamaやモデルが無い場合は従来どおり確認できます。',
  enable: '画像判定を使う（既定は使わない）',
  model: 'モデル',
  note: '不明なExcelは固定の見出しだけで候補を出します。候補 → 原本を確認 → 種類・様式を選択 → 取込確定、の順に進めてください。画像判定だけでは確定しません。',
  saving: '保存中…',
  loadFailed: '保存済みの設定を読めませんでした。既定（使わない）で表示しています。選び直すと保存します。',
  saved: '設定を保存しました。次のフォルダ読取から使います。',
  saveFailed: '設定を保存できませんでした。もう一度お試しください。',
} as const;
