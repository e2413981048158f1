// The three form standards a user can choose, and the label each prints
// beside a document title. The choice never changes a layout.
import { FORM_REGISTER, type FormRegisterEntry } from './form_register';
import { activeFormStandardId, type FormStandardId } from './form_options';

export interface FormStandard {
  id: FormStandardId;
  name: string;
  publisher: string;
  adoptedBasis: string;
  /** "YYYY-MM-DD" */
  lastVerified: string;
  officialNote: string;
  legalNote: string;
  requiresPermission: boolean;
  forms: readonly FormRegisterEntry[];
}

export const FORM_STANDARDS: readonly FormStandard[] = [
  {
    id: 'original',
    name: '労務安全書類（法令準拠・独自様式）',
    publisher: 'Calverond（建設業法等の記載事項に準拠した独自様式）',
    adoptedBasis: '2026年運用の実在書類で法令の記載事項を検証（全建公式テンプレ非依拠）',
    lastVerified: '2026-06-21',
    officialNote: '業界標準の全建統一様式は商用組込みに全建の許可が必要（確認中）。当アプリは法令準拠の独自様式で運用。',
    legalNote: '各帳票は法令の記載事項に準拠した独自デザイン（公式テンプレの複製ではない）。',
    requiresPermission: false,
    forms: FORM_REGISTER,
  },
  {
    id: 'mlit',
    name: '国土交通省 様式例 準拠',
    publisher: '国土交通省（建設業法施行規則準拠の様式例・無料公開）',
    adoptedBasis: '国交省が公開する 施工体制台帳/施工体系図/再下請負通知書/作業員名簿 の様式例の記載事項に準拠',
    lastVerified: '2026-06-21',
    officialNote: '国交省様式例は無料公開（注記: 個人情報の適切な取扱い）。大阪市/福岡市/神戸市等が参照・受理（法令記載事項を満たせば様式例以外も可）。',
    legalNote: '本モードは「国土交通省 様式例 準拠」と表記（公式テンプレの複製ではなく、記載事項に準拠した独自デザイン）。',
    requiresPermission: false,
    forms: FORM_REGISTER,
  },
  {
    id: 'zenken',
    name: '全建統一様式 準拠表記',
    publisher: '一般社団法人 全国建設業協会（全建書頒会で頒布）',
    adoptedBasis: '帳票に「全建統一様式 第X号」を表記（許諾取得者向け）',
    lastVerified: '2026-06-21',
    officialNote: '様式番号は改訂6版（令和6年10月）の目次で確認（2026年9月28日）。様式の実物は全建書頒会で頒布（無料公開なし）。',
    legalNote: '⚠ このモードは「全建統一様式 第X号」と表記します。全建の許諾取得後のみ使用してください（無許諾の商用利用は不可）。',
    requiresPermission: true,
    forms: FORM_REGISTER,
  },
];

const MLIT_SAMPLE_FORMS: readonly string[] = ['施工体制台帳', '施工体系図', '再下請負通知書', '作業員名簿'];

export function listFormStandards(): readonly FormStandard[] {
  return FORM_STANDARDS;
}

/** The chosen standard; the system's own when the stored id is unknown. */
export function activeFormStandard(): FormStandard {
  const id = activeFormStandardId();
  return FORM_STANDARDS.find((s) => s.id === id) ?? FORM_STANDARDS[0];
}

/** The label printed beside a document title under the active standard. */
export function formLabel(title: string, standard: FormStandard = activeFormStandard()): string {
  if (standard.id === 'zenken') {
    const form = standard.forms.find((f) => f.name === title);
    if (form && form.no !== '-') return `全建統一様式 ${form.no}${form.basis === 'original' ? ' 相当' : ''}`;
  }
  if (standard.id === 'mlit' && MLIT_SAMPLE_FORMS.includes(title)) return '国土交通省 様式例 準拠';
  if (title === '施工体制台帳') return '建設業法施行規則 第14条の2 準拠（独自様式）';
  return '労務安全書類（独自様式）';
}

type VerificationLevel = 'ok' | 'warn' | 'stale';

export interface VerificationAge {
  level: VerificationLevel;
  months: number;
  label: string;
}

/** Whole months since the standard was last checked (days ignored), and how urgent a re-check is. */
export function verificationAge(standard: FormStandard, today: Date | string): VerificationAge {
  const [vy, vm] = standard.lastVerified.split('-').map(Number);
  let ty: number;
  let tm: number;
  if (typeof today === 'string') [ty, tm] = today.split('-').map(Number);
  else [ty, tm] = [today.getFullYear(), today.getMonth() + 1];
  const months = (ty - vy) * 12 + (tm - vm);
  if (months <= 6) return { level: 'ok', months, label: '検証済み（最新確認）' };
  if (months <= 12) return { level: 'warn', months, label: '再確認を推奨' };
  return { level: 'stale', months, label: '要再確認（公式改訂の可能性）' };
}
