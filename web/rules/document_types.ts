/**
 * The kinds of output recorded in the `documents` table, their labels, and the
 * title shown for a recorded row.
 */
import { INSPECTION_CHECKLIST_TITLES, INSPECTION_KINDS, POSTING_KINDS, POSTING_KIND_LABELS } from './checklist_titles';

export const DOCUMENT_TYPES = [
  { key: 'worker_roster', label: '作業員名簿' },
  { key: 'subcontract_notice', label: '再下請負通知書' },
  { key: 'construction_ledger', label: '施工体制台帳' },
  { key: 'safety_health_plan', label: '安全衛生計画書' },
  { key: 'machinery_notice', label: '持込機械等使用届' },
  { key: 'new_entrant_record', label: '新規入場者教育記録' },
  { key: 'foreign_worker_entry', label: '一号特定技能外国人建設現場入場届出書' },
  { key: 'subcontractor_org', label: '下請業者編成表' },
  { key: 'system_diagram', label: '施工体系図' },
  { key: 'vehicle_notice', label: '工事・通勤用車両届' },
  { key: 'heavy_machinery_notice', label: '移動式クレーン／車両系建設機械等使用届' },
  { key: 'chemical_notice', label: '有機溶剤・特定化学物質等持込使用届' },
  { key: 'fire_permit', label: '火気使用願' },
  { key: 'elderly_report', label: '高年齢者就労報告書' },
  { key: 'minor_report', label: '年少者就労報告書' },
  { key: 'permit_sign', label: '建設業の許可票' },
  { key: 'rousai_sign', label: '労災保険関係成立票' },
  { key: 'work_chief_sign', label: '作業主任者の掲示' },
  { key: 'inspection_sheet', label: '月間点検表' },
  { key: 'posting_form', label: '記入式の掲示物' },
  { key: 'site_sign', label: '現場の表示物' },
  { key: 'excel_template', label: 'ゼネコン様式Excel差込' },
] as const;

export type DocumentType = (typeof DOCUMENT_TYPES)[number]['key'];

/** The generated documents of the documents tab (the first 18 types). */
export const GENERATED_DOCUMENT_TYPES: readonly DocumentType[] = DOCUMENT_TYPES.slice(0, 18).map((t) => t.key);

const TYPE_LABELS: ReadonlyMap<string, string> = new Map(DOCUMENT_TYPES.map((t) => [t.key, t.label]));

export function documentTypeLabel(type: string): string {
  return TYPE_LABELS.get(type) ?? type;
}

/** The submission results a clerk can choose for a history record, in the order the choice lists them. */
export const DOCUMENT_RESULT_STATUSES = [
  { value: 'final', label: '未提出' },
  { value: 'submitted', label: '提出済み' },
  { value: 'accepted', label: '受理' },
  { value: 'rejected', label: '差戻し' },
] as const;

export type DocumentResultStatus = (typeof DOCUMENT_RESULT_STATUSES)[number]['value'];

/** The column default "draft" reads as not yet submitted, like "final". */
export const DOCUMENT_STATUS_LABELS: Readonly<Record<string, string>> = {
  draft: '未提出',
  ...Object.fromEntries(DOCUMENT_RESULT_STATUSES.map((s) => [s.value, s.label])),
};

/** The result a stored status shows as: anything outside the four choices is "final". */
export function resultStatusOf(status: unknown): DocumentResultStatus {
  const found = DOCUMENT_RESULT_STATUSES.find((s) => s.value === status);
  return found ? found.value : 'final';
}

export function submissionStatusLabel(status: string): string {
  return Object.prototype.hasOwnProperty.call(DOCUMENT_STATUS_LABELS, status) ? DOCUMENT_STATUS_LABELS[status] : status;
}

// Save dialogs offer names with spaces and hyphens turned into underscores, so
// a saved file carries its date as 2025_04_01 and a title such as
// "枠組足場 点検表" as 枠組足場_点検表; both spellings are recognised.
const SITE_SIGN_NAME = /_表示物_(.+)_\d{4}[-_]\d{2}[-_]\d{2}(?:_\d+)?\.pdf$/i;

function containsTitle(name: string, title: string): boolean {
  return name.includes(title) || name.includes(title.replace(/ /g, '_'));
}

function lastSegment(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? '';
}

/**
 * The title shown for a row of `documents`. Signs, inspection sheets and
 * postings share one type each, so their title is recovered from the file name
 * that the output wrote; anything unrecognised falls back to the type label.
 */
export function outputTitle(type: string, filePath: string): string {
  const name = lastSegment(filePath ?? '');
  if (type === 'site_sign') {
    const m = SITE_SIGN_NAME.exec(name);
    return m ? m[1] : '現場の表示物';
  }
  if (type === 'inspection_sheet') {
    const title = INSPECTION_KINDS.map((k) => INSPECTION_CHECKLIST_TITLES[k]).find((t) => containsTitle(name, t));
    if (title) return title;
  }
  if (type === 'posting_form') {
    const label = POSTING_KINDS.map((k) => POSTING_KIND_LABELS[k]).find((t) => containsTitle(name, t));
    if (label) return label;
  }
  return documentTypeLabel(type);
}
