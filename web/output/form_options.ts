/**
 * The form options several generators read, and the id of the chosen form
 * standard. Both live in memory for the page's life and are mirrored into
 * local storage; the settings loader reconciles them with the database at
 * start. Storage that cannot be read or written is ignored: the in-memory
 * values stay authoritative.
 */

export interface SafetyPlanItem {
  category: string;
  content: string;
  responsible: string;
  schedule: string;
}

export type TranslationLang = '' | 'en' | 'vi';
export type DiagramPaper = 'auto' | 'A4' | 'A3';

export interface FormOptions {
  subNoticeIncludeForeign: boolean;
  safetyPlanItems: SafetyPlanItem[];
  entrantEducationItems: string[];
  translationLang: TranslationLang;
  diagramPaper: DiagramPaper;
  diagramSplit: boolean;
}

export type FormStandardId = 'original' | 'mlit' | 'zenken';

export const FORM_STANDARD_IDS: readonly FormStandardId[] = ['original', 'mlit', 'zenken'];

export const FORM_OPTIONS_STORAGE_KEY = 'calverond.formOptions';
export const ACTIVE_STANDARD_STORAGE_KEY = 'calverond.activeStandard';

function planItem(category: string, content: string, responsible: string, schedule: string): SafetyPlanItem {
  return { category, content, responsible, schedule };
}

export const DEFAULT_SAFETY_PLAN_ITEMS: readonly Readonly<SafetyPlanItem>[] = [
  planItem('安全管理', '朝礼時の安全確認・KY活動の実施', '現場代理人', '毎日'),
  planItem('安全管理', '安全パトロールの実施', '安全管理者', '週1回'),
  planItem('安全管理', '足場・仮設設備の点検', '職長', '毎日作業前'),
  planItem('衛生管理', '熱中症対策（WBGT測定・休憩確保）', '衛生管理者', '夏季毎日'),
  planItem('衛生管理', '作業環境の粉じん・騒音測定', '衛生管理者', '月1回'),
  planItem('教育訓練', '新規入場者教育の実施', '職長', '入場時'),
  planItem('教育訓練', '月例安全教育の実施', '安全管理者', '月1回'),
  planItem('緊急対応', '緊急連絡体制の確認・訓練', '現場代理人', '月1回'),
];

export const DEFAULT_ENTRANT_EDUCATION_ITEMS: readonly string[] = [
  '工事概要説明',
  '安全注意事項',
  '作業手順の確認',
  '緊急時の対応',
  '現場ルール（立入禁止区域・喫煙所等）',
  '保護具の着用基準',
];

export const DEFAULT_FORM_OPTIONS: Readonly<FormOptions> = {
  subNoticeIncludeForeign: true,
  safetyPlanItems: DEFAULT_SAFETY_PLAN_ITEMS.map((r) => ({ ...r })),
  entrantEducationItems: [...DEFAULT_ENTRANT_EDUCATION_ITEMS],
  translationLang: '',
  diagramPaper: 'auto',
  diagramSplit: true,
};

/** A deep copy of the defaults, safe to change. */
export function defaultFormOptions(): FormOptions {
  return {
    ...DEFAULT_FORM_OPTIONS,
    safetyPlanItems: DEFAULT_SAFETY_PLAN_ITEMS.map((r) => ({ ...r })),
    entrantEducationItems: [...DEFAULT_ENTRANT_EDUCATION_ITEMS],
  };
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isPlanItem(value: unknown): value is SafetyPlanItem {
  return (
    isPlainObject(value) &&
    typeof value.category === 'string' &&
    typeof value.content === 'string' &&
    typeof value.responsible === 'string' &&
    typeof value.schedule === 'string'
  );
}

const TRANSLATION_LANGS: readonly unknown[] = ['', 'en', 'vi'];
const DIAGRAM_PAPERS: readonly unknown[] = ['auto', 'A4', 'A3'];

/**
 * Options from any stored or received value: every key that is missing or
 * of the wrong shape takes its default, rows and items keep only their
 * well-formed members (defaults when none remain). Never throws.
 */
export function sanitizeFormOptions(value: unknown): FormOptions {
  const src = isPlainObject(value) ? value : {};
  const out = defaultFormOptions();
  if (typeof src.subNoticeIncludeForeign === 'boolean') out.subNoticeIncludeForeign = src.subNoticeIncludeForeign;
  if (typeof src.diagramSplit === 'boolean') out.diagramSplit = src.diagramSplit;
  if (Array.isArray(src.safetyPlanItems)) {
    const rows = src.safetyPlanItems.filter(isPlanItem).map((r) => planItem(r.category, r.content, r.responsible, r.schedule));
    if (rows.length > 0) out.safetyPlanItems = rows;
  }
  if (Array.isArray(src.entrantEducationItems)) {
    const items = src.entrantEducationItems.filter((x): x is string => typeof x === 'string');
    if (items.length > 0) out.entrantEducationItems = items;
  }
  if (TRANSLATION_LANGS.includes(src.translationLang)) out.translationLang = src.translationLang as TranslationLang;
  if (DIAGRAM_PAPERS.includes(src.diagramPaper)) out.diagramPaper = src.diagramPaper as DiagramPaper;
  return out;
}

// --- local storage, failures ignored ---------------------------------------

function storage(): Storage | null {
  try {
    return typeof globalThis.localStorage === 'object' && globalThis.localStorage !== null ? globalThis.localStorage : null;
  } catch {
    return null;
  }
}

function readStored(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // The in-memory value stays authoritative.
  }
}

function loadStoredOptions(): FormOptions {
  const raw = readStored(FORM_OPTIONS_STORAGE_KEY);
  if (raw === null) return defaultFormOptions();
  try {
    return sanitizeFormOptions(JSON.parse(raw));
  } catch {
    return defaultFormOptions();
  }
}

export function isFormStandardId(id: unknown): id is FormStandardId {
  return typeof id === 'string' && (FORM_STANDARD_IDS as readonly string[]).includes(id);
}

function loadStoredStandard(): FormStandardId {
  const raw = readStored(ACTIVE_STANDARD_STORAGE_KEY);
  return isFormStandardId(raw) ? raw : 'original';
}

// --- form options store ------------------------------------------------------

let currentOptions: FormOptions = loadStoredOptions();
const optionListeners = new Set<(options: FormOptions) => void>();

/** The current options (the store's own value: read it, change it only through the setters). */
export function formOptions(): FormOptions {
  return currentOptions;
}

export function setFormOption<K extends keyof FormOptions>(key: K, value: FormOptions[K]): void {
  currentOptions = { ...currentOptions, [key]: value };
  writeStored(FORM_OPTIONS_STORAGE_KEY, JSON.stringify(currentOptions));
  for (const listener of [...optionListeners]) listener(currentOptions);
}

/** The sanitised value becomes current and is stored; listeners are not called. */
export function replaceFormOptions(value: unknown): void {
  currentOptions = sanitizeFormOptions(value);
  writeStored(FORM_OPTIONS_STORAGE_KEY, JSON.stringify(currentOptions));
}

export function onFormOptionsChange(listener: (options: FormOptions) => void): () => void {
  optionListeners.add(listener);
  return () => {
    optionListeners.delete(listener);
  };
}

// --- active form standard ----------------------------------------------------

let currentStandard: FormStandardId = loadStoredStandard();
const standardListeners = new Set<(id: FormStandardId) => void>();

export function activeFormStandardId(): FormStandardId {
  return isFormStandardId(currentStandard) ? currentStandard : 'original';
}

/** Ignores an unknown id; otherwise stores it and, unless silent, tells every listener. */
export function setActiveFormStandard(id: string, silent = false): void {
  if (!isFormStandardId(id)) return;
  currentStandard = id;
  writeStored(ACTIVE_STANDARD_STORAGE_KEY, id);
  if (silent) return;
  for (const listener of [...standardListeners]) listener(id);
}

export function onFormStandardChange(listener: (id: FormStandardId) => void): () => void {
  standardListeners.add(listener);
  return () => {
    standardListeners.delete(listener);
  };
}
