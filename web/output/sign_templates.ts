// The built-in site signs: categories and colours, the 28 templates with their
// fields, the sign draft the editor works on and its validation, and the
// values the information boards take from the project.
import type { ProjectRecord } from '../data/records';
import { charCount } from '../core/char_limit';

export type SignCategory = 'prohibit' | 'caution' | 'mandatory' | 'safe' | 'fire' | 'info' | 'sticker';

export interface SignColour {
  r: number;
  g: number;
  b: number;
}

function hex(value: string): SignColour {
  const n = Number.parseInt(value.slice(1), 16);
  return { r: ((n >> 16) & 255) / 255, g: ((n >> 8) & 255) / 255, b: (n & 255) / 255 };
}

export const SIGN_COLOURS = {
  red: hex('#C82832'),
  yellow: hex('#F5CF30'),
  blue: hex('#155EB0'),
  green: hex('#087E53'),
  navy: hex('#18334F'),
  roadBlue: hex('#145AA4'),
} as const;

export const WHITE: SignColour = { r: 1, g: 1, b: 1 };
/** Near-black of lettering and lines on yellow. */
export const DARK_INK: SignColour = hex('#111111');

export interface SignCategoryInfo {
  label: string;
  colour: SignColour;
  /** The ink of the title band. */
  ink: SignColour;
}

export const SIGN_CATEGORIES: Readonly<Record<SignCategory, SignCategoryInfo>> = {
  prohibit: { label: '禁止', colour: SIGN_COLOURS.red, ink: WHITE },
  caution: { label: '注意', colour: SIGN_COLOURS.yellow, ink: DARK_INK },
  mandatory: { label: '指示', colour: SIGN_COLOURS.blue, ink: WHITE },
  safe: { label: '安全・通路', colour: SIGN_COLOURS.green, ink: WHITE },
  fire: { label: '防火', colour: SIGN_COLOURS.red, ink: WHITE },
  info: { label: '情報', colour: SIGN_COLOURS.navy, ink: WHITE },
  sticker: { label: '責任者ステッカー', colour: SIGN_COLOURS.yellow, ink: DARK_INK },
};

export const SIGN_ICONS = [
  'none',
  'stop',
  'warning',
  'helmet',
  'harness',
  'glasses',
  'tidy',
  'arrow',
  'smoking',
  'rest',
  'extinguisher',
  'info',
  'box',
  'load',
  'bolt',
  'crane',
  'suspended',
  'truck',
  'flame',
] as const;
export type SignIcon = (typeof SIGN_ICONS)[number];

export type SignPaper = 'A4' | 'A3';
export type SignOrientation = 'portrait' | 'landscape';
export type SignCopies = 1 | 2 | 4;
export type SignDirection = 'left' | 'right' | 'up' | 'down';
export type StickerSize = 'small' | 'medium' | 'large';

export const SIGN_PAPERS: readonly SignPaper[] = ['A4', 'A3'];
export const SIGN_ORIENTATIONS: readonly SignOrientation[] = ['portrait', 'landscape'];
export const SIGN_COPIES: readonly SignCopies[] = [1, 2, 4];
export const SIGN_DIRECTIONS: readonly SignDirection[] = ['left', 'right', 'up', 'down'];
export const STICKER_SIZES: readonly StickerSize[] = ['small', 'medium', 'large'];

export interface SignField {
  key: string;
  label: string;
  maxLength: number;
  defaultValue: string;
  unit: string;
  input: 'line' | 'multiline' | 'toggle';
}

export interface SignTemplate {
  id: string;
  category: SignCategory;
  title: string;
  icon: SignIcon;
  subtitle: string;
  body: readonly string[];
  fields: readonly SignField[];
  paper: SignPaper;
  orientation: SignOrientation;
}

export interface SignDraft {
  templateId: string;
  title: string;
  subtitle: string;
  body: string[];
  icon: SignIcon;
  paper: SignPaper;
  orientation: SignOrientation;
  copies: SignCopies;
  direction: SignDirection;
  stickerSize: StickerSize;
  overrides: Record<string, string>;
}

type FieldSpec = [key: string, label: string, maxLength?: number, extra?: Partial<Pick<SignField, 'defaultValue' | 'unit' | 'input'>>];

function fields(specs: readonly FieldSpec[]): SignField[] {
  return specs.map(([key, label, maxLength = 80, extra = {}]) => ({
    key,
    label,
    maxLength,
    defaultValue: extra.defaultValue ?? '',
    unit: extra.unit ?? '',
    input: extra.input ?? 'line',
  }));
}

interface TemplateSpec {
  id: string;
  category: SignCategory;
  title: string;
  icon: SignIcon;
  body?: string;
  fields?: SignField[];
  paper?: SignPaper;
  orientation?: SignOrientation;
}

function template(spec: TemplateSpec): SignTemplate {
  return {
    id: spec.id,
    category: spec.category,
    title: spec.title,
    icon: spec.icon,
    subtitle: '',
    body: spec.body === undefined ? [] : [spec.body],
    fields: spec.fields ?? [],
    paper: spec.paper ?? 'A4',
    orientation: spec.orientation ?? 'landscape',
  };
}

export const STICKER_PRESETS: readonly SignTemplate[] = [
  template({ id: 'authorized_only', category: 'prohibit', title: '関係者以外立入禁止', icon: 'stop', body: 'ご用の方は現場事務所へお声がけください' }),
  template({ id: 'no_entry', category: 'prohibit', title: '立入禁止', icon: 'stop', body: 'この先には入らないでください' }),
  template({ id: 'swing_area', category: 'prohibit', title: '旋回範囲内立入禁止', icon: 'crane', body: '重機の旋回範囲に入らないでください' }),
  template({ id: 'suspended_load', category: 'prohibit', title: '吊り荷の下 立入禁止', icon: 'suspended', body: '吊り荷から十分に離れてください' }),
  template({ id: 'no_flame', category: 'prohibit', title: '火気厳禁', icon: 'flame', body: '火気の持込み・使用を禁止します' }),
  template({ id: 'no_smoking', category: 'prohibit', title: '禁煙', icon: 'smoking', body: '喫煙は指定の場所でお願いします' }),
  template({ id: 'no_use', category: 'prohibit', title: '無断使用禁止', icon: 'stop', body: '機械・重機の使用前に責任者へ確認してください' }),
  template({ id: 'overhead', category: 'caution', title: '頭上注意', icon: 'warning', body: '頭上の障害物・落下物に注意してください' }),
  template({ id: 'footing', category: 'caution', title: '足元注意', icon: 'warning', body: '足元を確認して通行してください' }),
  template({ id: 'step', category: 'caution', title: '段差注意', icon: 'warning', body: '段差でのつまずきに注意してください' }),
  template({ id: 'fall', category: 'caution', title: '墜落注意', icon: 'warning', body: '開口部に近づかないでください' }),
  template({ id: 'electric', category: 'caution', title: '感電注意', icon: 'bolt', body: '電気設備に触れないでください' }),
  template({ id: 'heavy_work', category: 'caution', title: '重機作業中', icon: 'crane', body: '作業範囲に近づかないでください' }),
  template({ id: 'vehicle_exit', category: 'caution', title: '車両出入口 注意', icon: 'truck', body: '出入りする車両に注意してください' }),
  template({ id: 'helmet', category: 'mandatory', title: '保護帽着用', icon: 'helmet', body: 'ヘルメットのあごひもを締めてください' }),
  template({ id: 'harness', category: 'mandatory', title: '墜落制止用器具 使用', icon: 'harness', body: '使用前に器具と取付設備を確認してください' }),
  template({ id: 'glasses', category: 'mandatory', title: '保護メガネ着用', icon: 'glasses', body: '作業に適した保護メガネを使用してください' }),
  template({ id: 'tidy', category: 'mandatory', title: '整理整頓', icon: 'tidy', body: '使った道具・資材は元の場所へ' }),
  template({ id: 'safe_route', category: 'safe', title: '安全通路', icon: 'arrow', body: '通路に物を置かないでください' }),
  template({ id: 'smoking_area', category: 'safe', title: '喫煙所', icon: 'smoking', body: '吸い殻は所定の容器へ' }),
  template({ id: 'rest_area', category: 'safe', title: '休憩所', icon: 'rest', body: 'こまめに休憩・水分補給を' }),
  template({ id: 'extinguisher', category: 'fire', title: '消火器', icon: 'extinguisher', body: '消火器の前に物を置かないでください' }),
  template({
    id: 'construction_notice',
    category: 'info',
    title: '工事のお知らせ',
    icon: 'info',
    paper: 'A3',
    fields: fields([
      ['message', '挨拶', 160, { defaultValue: 'ご迷惑をおかけします。ご理解とご協力をお願いいたします。' }],
      ['project_name', '工事名称', 160],
      ['site_address', '工事場所', 160],
      ['period', '工事期間', 100],
      ['hours', '作業時間'],
      ['holidays', '休工日'],
      ['client_name', '建築主（発注者）', 120],
      ['designer', '設計者・工事監理者（任意）', 240, { input: 'multiline' }],
      ['hide_designer', '設計者・工事監理者が空欄なら、この行を出さない', 1, { defaultValue: '0', input: 'toggle' }],
      ['prime_contractor', '施工者（名称）', 120],
      ['contractor_address', '施工者（住所）', 160],
      ['contractor_phone', '施工者（電話）'],
      ['site_agent', '現場責任者'],
      ['contact', 'お問い合わせ（電話番号）'],
      ['emergency_contact', '夜間・緊急の連絡先（任意）', 120],
    ]),
  }),
  template({
    id: 'road_work_notice',
    category: 'info',
    title: '道路・土木の工事説明看板',
    icon: 'none',
    paper: 'A3',
    orientation: 'portrait',
    fields: fields([
      ['greeting', '上段の挨拶（予告文にも変更できます）', 80, { defaultValue: 'ご迷惑をおかけします' }],
      ['project_name', '見出し（工事種別・工事名称）', 160],
      ['site_address', '工事場所', 160],
      ['period', '工事期間', 100],
      ['hours', '作業時間'],
      ['client_name', '発注者（名称）', 120],
      ['client_phone', '発注者（電話）'],
      ['prime_contractor', '施工者（名称）', 120],
      ['contractor_phone', '施工者（電話）'],
    ]),
  }),
  template({
    id: 'building_permit_notice',
    category: 'info',
    title: '建築基準法による確認済',
    icon: 'none',
    paper: 'A3',
    fields: fields([
      ['confirmation', '確認年月日番号', 120],
      ['issuer', '確認済証交付者', 120],
      ['building_owner', '建築主又は築造主氏名', 120],
      ['designer_name', '設計者氏名'],
      ['designer_class', '設計者の資格（一級・二級・木造建築士）', 40],
      ['designer_office', '設計者の建築士事務所名・事務所の種別', 160],
      ['supervisor_name', '工事監理者氏名'],
      ['supervisor_class', '工事監理者の資格（一級・二級・木造建築士）', 40],
      ['supervisor_office', '工事監理者の建築士事務所名・事務所の種別', 160],
      ['prime_contractor', '工事施工者氏名', 120],
      ['site_agent', '工事現場管理者氏名'],
      ['other', '建築確認に係るその他の事項', 240, { input: 'multiline' }],
    ]),
  }),
  template({
    id: 'materials',
    category: 'info',
    title: '資材置場',
    icon: 'box',
    fields: fields([
      ['material', '品名', 120],
      ['company', '管理会社', 120],
      ['person', '責任者'],
      ['contact', '連絡先'],
    ]),
  }),
  template({
    id: 'scaffold_load',
    category: 'info',
    title: '足場の最大積載荷重',
    icon: 'load',
    fields: fields([
      ['span_load', '1 スパンあたり', 12, { unit: 'kg' }],
      ['floor_load', '作業床 1 層あたり（任意）', 12, { unit: 'kg' }],
      ['scaffold_type', '足場の種類'],
      ['company', '管理会社', 120],
      ['person', '責任者'],
    ]),
  }),
  template({
    id: 'responsible',
    category: 'sticker',
    title: '責任者',
    icon: 'none',
    orientation: 'portrait',
    fields: fields([
      ['kinds', '種別（改行で面ごとに変更）', 240],
      ['deputy', '副の氏名', 20],
      ['primary', '正の氏名', 20],
    ]),
  }),
];

export const BOARD_TEMPLATES: readonly string[] = ['construction_notice', 'road_work_notice', 'building_permit_notice'];

export const SIGN_TEMPLATE_MISSING_TEXT = '表示物の種類が見つかりません。';
export const SIGN_DRAFT_INVALID_TEXT = '表示物の内容が不正です。';
export const SIGN_INPUT_TEXT = '表示物の入力を確認してください（見出し80字・本文6行／各120字まで）。';
export const STICKER_KIND_LINE_TEXT = 'ステッカーの種別は1行20文字までです。';
export const STICKER_TITLE_TEXT = 'ステッカーの見出しは8文字までです。';
export const ROAD_BODY_TEXT = '道路・土木看板の工事内容は2行までです。';

/** Longest sticker title, sticker kind line and road-works body, in characters. */
export const STICKER_TITLE_MAX = 8;
export const STICKER_KIND_MAX = 20;
export const ROAD_BODY_LINES = 2;
export const TITLE_MAX = 80;
export const SUBTITLE_MAX = 120;
export const BODY_LINE_MAX = 120;
export const BODY_LINES_MAX = 6;

const byId = new Map(STICKER_PRESETS.map((t) => [t.id, t]));

export function findSignTemplate(id: unknown): SignTemplate | undefined {
  return typeof id === 'string' ? byId.get(id) : undefined;
}

export function signTemplate(id: string): SignTemplate {
  const found = findSignTemplate(id);
  if (!found) throw new Error(SIGN_TEMPLATE_MISSING_TEXT);
  return found;
}

export function isBoardTemplate(id: string): boolean {
  return BOARD_TEMPLATES.includes(id);
}

export function newSignDraft(id: string): SignDraft {
  const t = signTemplate(id);
  return {
    templateId: t.id,
    title: t.title,
    subtitle: t.subtitle,
    body: [...t.body],
    icon: t.icon,
    paper: t.paper,
    orientation: t.orientation,
    copies: 1,
    direction: 'right',
    stickerSize: 'medium',
    overrides: {},
  };
}

/** A field whose text may hold line feeds. */
export function isMultilineField(field: SignField): boolean {
  return field.input === 'multiline' || field.key === 'kinds';
}

// --- values from the project --------------------------------------------------

/** What the boards need of the project's first prime company. */
export interface PrimeContact {
  company_name: string;
  address: string;
  phone: string;
}

const BOARD_PROJECT_FIELDS = [
  'project_name',
  'site_address',
  'period',
  'client_name',
  'prime_contractor',
  'contractor_address',
  'contractor_phone',
  'site_agent',
  'contact',
];

/** The keys a board fills from the project (only those its template has are used). */
export function projectFilledFields(templateId: string): readonly string[] {
  if (templateId === 'building_permit_notice') return ['prime_contractor', 'site_agent'];
  if (templateId === 'construction_notice' || templateId === 'road_work_notice') return BOARD_PROJECT_FIELDS;
  return [];
}

export const MISSING_DATE_TEXT = '____年__月__日';

function validDate(y: number, m: number, d: number): boolean {
  if (m < 1 || m > 12 || d < 1) return false;
  const days = new Date(Date.UTC(y, m, 0)).getUTCDate();
  return d <= days;
}

/** "2026-04-01" as "2026年4月1日"; a blank as the writing form; anything unreadable as written. */
export function formatJapaneseDate(value: string | null | undefined): string {
  const text = (value ?? '').trim();
  if (text === '') return MISSING_DATE_TEXT;
  const m = /^(\d{4})[-/](\d{1,2})[-/](\d{1,2})$/.exec(text);
  if (!m) return text;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (!validDate(y, mo, d)) return text;
  return `${y}年${mo}月${d}日`;
}

function str(value: unknown): string {
  return typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value);
}

type ProjectValues = Pick<ProjectRecord, 'project_name' | 'site_address' | 'start_date' | 'end_date' | 'client_name' | 'prime_contractor' | 'site_agent'>;

function projectValue(key: string, project: ProjectValues, prime: PrimeContact | null): string {
  switch (key) {
    case 'project_name':
      return str(project.project_name);
    case 'site_address':
      return str(project.site_address);
    case 'period': {
      const start = str(project.start_date);
      const end = str(project.end_date);
      if (start.trim() === '' && end.trim() === '') return '';
      return `${formatJapaneseDate(start)} 〜 ${formatJapaneseDate(end)}`;
    }
    case 'client_name':
      return str(project.client_name);
    case 'prime_contractor':
      return prime ? str(prime.company_name) : str(project.prime_contractor);
    case 'contractor_address':
      return prime ? str(prime.address) : '';
    case 'contractor_phone':
    case 'contact':
      return prime ? str(prime.phone) : '';
    case 'site_agent':
      return str(project.site_agent);
    default:
      return '';
  }
}

/** The value of every field of the draft's template: defaults, then the project's values for boards, then the draft's own edits. */
export function signFieldValues(draft: SignDraft, project: ProjectValues, prime: PrimeContact | null): Record<string, string> {
  const t = signTemplate(draft.templateId);
  const values: Record<string, string> = {};
  for (const f of t.fields) values[f.key] = f.defaultValue;
  const filled = projectFilledFields(t.id);
  for (const f of t.fields) if (filled.includes(f.key)) values[f.key] = projectValue(f.key, project, prime);
  for (const [key, value] of Object.entries(draft.overrides ?? {})) if (Object.hasOwn(values, key)) values[key] = value;
  return values;
}

// --- validation ---------------------------------------------------------------

// eslint-disable-next-line no-control-regex
const CONTROL_EXCEPT_LF = /[\u0000-\u0009\u000B-\u001F\u007F-\u009F]/;
// eslint-disable-next-line no-control-regex
const CONTROL_ANY = /[\u0000-\u001F\u007F-\u009F]/;
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

/** A string within `max` characters, without control characters (line feeds only where allowed) or unpaired surrogates. */
export function isValidSignText(value: unknown, max: number, lineFeeds = false): value is string {
  if (typeof value !== 'string') return false;
  if ((lineFeeds ? CONTROL_EXCEPT_LF : CONTROL_ANY).test(value)) return false;
  if (LONE_SURROGATE.test(value)) return false;
  return charCount(value) <= max;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function fail(message: string): never {
  throw new Error(message);
}

/** The lines of a `kinds` text that are used: trailing blank lines do not count. */
export function stickerKindLines(kinds: string): string[] {
  const lines = kinds.split('\n');
  while (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
  return lines;
}

/** Throws the first problem of the draft with its message; answers the draft's template. */
export function validateSignDraft(draft: unknown): SignTemplate {
  if (!isPlainObject(draft)) fail(SIGN_DRAFT_INVALID_TEXT);
  const t = findSignTemplate(draft.templateId);
  if (!t) fail(SIGN_TEMPLATE_MISSING_TEXT);
  const title = draft.title;
  const ok =
    isValidSignText(title, TITLE_MAX) &&
    title.trim() !== '' &&
    isValidSignText(draft.subtitle, SUBTITLE_MAX) &&
    Array.isArray(draft.body) &&
    draft.body.length <= BODY_LINES_MAX &&
    draft.body.every((line) => isValidSignText(line, BODY_LINE_MAX)) &&
    (SIGN_ICONS as readonly unknown[]).includes(draft.icon) &&
    (SIGN_PAPERS as readonly unknown[]).includes(draft.paper) &&
    (SIGN_ORIENTATIONS as readonly unknown[]).includes(draft.orientation) &&
    (SIGN_COPIES as readonly unknown[]).includes(draft.copies) &&
    (SIGN_DIRECTIONS as readonly unknown[]).includes(draft.direction) &&
    (STICKER_SIZES as readonly unknown[]).includes(draft.stickerSize) &&
    validOverrides(t, draft.overrides);
  if (!ok) fail(SIGN_INPUT_TEXT);
  const overrides = draft.overrides as Record<string, string>;
  if (typeof overrides.kinds === 'string' && stickerKindLines(overrides.kinds).some((line) => charCount(line) > STICKER_KIND_MAX)) fail(STICKER_KIND_LINE_TEXT);
  if (t.category === 'sticker' && charCount(title) > STICKER_TITLE_MAX) fail(STICKER_TITLE_TEXT);
  if (t.id === 'road_work_notice' && (draft.body as unknown[]).length > ROAD_BODY_LINES) fail(ROAD_BODY_TEXT);
  return t;
}

function validOverrides(t: SignTemplate, overrides: unknown): boolean {
  if (!isPlainObject(overrides)) return false;
  for (const [key, value] of Object.entries(overrides)) {
    const field = t.fields.find((f) => f.key === key);
    if (!field) return false;
    if (!isValidSignText(value, field.maxLength, isMultilineField(field))) return false;
    if (field.input === 'toggle' && value !== '0' && value !== '1') return false;
  }
  return true;
}
