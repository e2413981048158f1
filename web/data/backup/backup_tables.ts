// The tables a backup holds, in dump and restore order, with the names the
// user sees for them; and the names shown for each kind of automatic copy.

export interface BackupTable {
  table: string;
  label: string;
}

/** Dump and restore order: a parent table comes before the tables that point to it. */
export const BACKUP_TABLES: readonly BackupTable[] = [
  { table: 'companies', label: '会社' },
  { table: 'workers', label: '作業員' },
  { table: 'qualifications', label: '資格' },
  { table: 'projects', label: '工事' },
  { table: 'project_companies', label: '工事-会社' },
  { table: 'project_workers', label: '工事-作業員' },
  { table: 'project_machines', label: '持込機械' },
  { table: 'project_vehicles', label: '車両' },
  { table: 'project_chemicals', label: '有機溶剤等' },
  { table: 'project_fire_permits', label: '火気使用' },
  { table: 'foreign_worker_info', label: '外国人情報' },
  { table: 'documents', label: '書類' },
  { table: 'excel_templates', label: 'Excelテンプレ' },
  { table: 'submission_requests', label: '提出依頼' },
  { table: 'request_attachments', label: '受け取った書類の記録' },
  { table: 'request_items', label: '提出物の明細（受領の記録）' },
  { table: 'request_reminders', label: '催促の記録' },
  { table: 'custom_docs', label: '元請独自の書類' },
  { table: 'app_settings', label: '設定（法令の基準額など）' },
  { table: 'pellumo_handoffs', label: 'Pellumoの受領記録' },
  { table: 'pellumo_project_links', label: 'Pellumoの工事対応表' },
  { table: 'pellumo_copies', label: 'Pellumoから受け取った書類の写し' },
  { table: 'pellumo_safety_photos', label: 'Pellumoから受け取った安全写真' },
];

export const BACKUP_TABLE_NAMES: readonly string[] = BACKUP_TABLES.map((t) => t.table);

/** The label of a table, or the name itself for a table outside the list. */
export function tableLabel(table: string): string {
  return BACKUP_TABLES.find((t) => t.table === table)?.label ?? table;
}

/**
 * Listed kinds of the native store → the label shown in the list of copies.
 * "before-import" precedes every import (CSV, submission files, hand-offs,
 * received documents, other prime contractors' forms), so its label names
 * imports in general rather than the CSV import alone.
 */
export const BACKUP_KIND_LABELS: Readonly<Record<string, string>> = {
  daily: '毎日の自動バックアップ',
  'before-restore': '復元する前',
  'before-delete-company': '会社を削除する前',
  'before-delete-worker': '作業員を削除する前',
  'before-delete-project': '工事を削除する前',
  'before-delete-sample': '見本データを削除・入れ直す前',
  'before-remove-company': '会社を工事から外す前',
  'before-delete-custom-doc': '元請独自の書類を削除する前',
  'before-delete-project-record': '現場の登録・持込情報・出力履歴を削除する前',
  'before-delete-master-record': '資格・Excelテンプレートを削除する前',
  'before-refresh-company-record': '工事の会社情報の記録を記録し直す前',
  'before-delete-sign-preset': 'マイ表示物を削除・置き換える前',
  'before-import': 'データを取り込む前（CSV・提出ファイル・Pellumoなど）',
};

/** The label of a listed kind, or the kind itself when it has none. */
export function backupKindLabel(kind: string): string {
  return Object.prototype.hasOwnProperty.call(BACKUP_KIND_LABELS, kind) ? BACKUP_KIND_LABELS[kind] : kind;
}

/** The kind arguments that `backup_save` accepts. */
export type BackupKind =
  | 'daily'
  | 'import'
  | 'restore'
  | 'delete-worker'
  | 'delete-sample'
  | 'delete-company'
  | 'delete-project'
  | 'remove-company'
  | 'delete-custom-doc'
  | 'delete-sign-preset'
  | 'delete-master-record'
  | 'delete-project-record'
  | 'refresh-company-record';

/** Written for people and other programs; this system's readers never compare them. */
export const BACKUP_FORMAT_VERSION = '1.1.0';
export const BACKUP_APP_NAME = 'Calverond';

/** The `app_settings` key of the restore flag: never dumped, never restored. */
export const RESTORE_FLAG_KEY = 'restore_in_progress';
