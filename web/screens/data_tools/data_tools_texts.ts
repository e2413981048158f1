// Texts of the settings-and-data page that are built from values.
import type { CsvImportResult } from '../../data/csv/csv_import';
import { COMPANY_CSV_HEADERS, QUALIFICATION_CSV_HEADERS, WORKER_CSV_HEADERS } from '../../data/csv/csv_format';
import { WORKER_OPTIONS } from '../master/worker_options';
import { joinUi, ui, type UiText } from '../../core/terminology';

export interface ImportMessage {
  text: UiText;
  type: 'success' | 'warning' | 'error';
  details: UiText[];
}

/** The banner after an import: a refused file is an error, never a completed import. */
export function importResultMessage(label: string, result: CsvImportResult): ImportMessage {
  if (result.refused) return { text: ui`CSVインポートエラー: ${joinUi(result.errors, ' ')}`, type: 'error', details: [] };
  const parts = [ui`${label}インポート完了: ${result.success}件追加`];
  if (result.skipped > 0) parts.push(ui`${result.skipped}件スキップ（重複等）`);
  if (result.errors.length > 0) parts.push(ui`${result.errors.length}件は取り込めませんでした`);
  if (result.notes.length > 0) parts.push(ui`${result.notes.length}件は確認してください`);
  const details = [...result.errors, ...result.notes];
  return { text: joinUi(parts, '、'), type: details.length > 0 ? 'warning' : 'success', details };
}

/** The size of a backup copy: MB with one decimal from 1 MiB, else whole KB (at least 1). */
export function backupSizeText(bytes: number): string {
  if (bytes >= 1024 * 1024) return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

const head = (list: readonly string[], n: number) => list.slice(0, n).join('・');

/** The paragraphs of the CSV format guide, built from the column lists and the worker options. */
export function csvGuideParagraphs(): string[] {
  return [
    'CSV取込は1行目を見出しにします。列順・全角半角・前後の空白・（必須）（任意）（西暦）の注記は変更できます。代表者名・TEL・〒などの別名や無視する列を取込前に確認します。必須列が無い場合や同じ項目の列が重複した場合は止めます。任意の列は省けます。',
    '資格一覧の「生年月日」「所属会社」は、同じ氏名の作業員を見分けるための列です。同じ氏名の人がいて見分けられない行は取り込みません。 値の中に「,」があるときは、その値を「"」で囲んでください。',
    'Excel で「CSV（コンマ区切り）」として保存したファイル（Shift_JIS）も、UTF-8 のファイルもそのまま読めます。 日付は 2026-04-01・2026/4/1・令和8年4月1日・R8.4.1 のどれでも構いません。読めない日付は取込のあとに行番号つきで知らせます。',
    `必須の見出しは、会社が「${head(COMPANY_CSV_HEADERS, 2)}」、作業員が「${head(WORKER_CSV_HEADERS, 6)}」、資格が「${head(QUALIFICATION_CSV_HEADERS, 3)}」です。氏名・名前を1列にする場合は「見本 太郎」のように姓と名を空白で分け、フリガナ・ふりがな・カナも同様に分けます。分けられない値は取り込みません。`,
    '日付の推奨形は YYYY-MM-DD です。CCUS事業者ID・技能者IDは14桁の数字で、Excelではセルを「文字列」にして入力してください。指数表記になった番号は取り込みません。',
    `性別: ${WORKER_OPTIONS.gender.join('／')}。血液型: ${WORKER_OPTIONS.blood_type.join('／')}。健康保険種別: ${WORKER_OPTIONS.health_insurance_type.join('／')}。年金種別: ${WORKER_OPTIONS.pension_type.join('／')}。`,
    '雇用保険は「あり／なし」、建退共・中退共は「有／無」で記入します。CCUS能力評価レベル: 1／2／3／4。資格種別は「免許/技能講習/特別教育/その他」です。空欄にできる列もあります。作業員の必須の値は姓・名・所属会社です。',
  ];
}

export const CSV_GUIDE_LISTS: readonly { label: string; headers: readonly string[] }[] = [
  { label: '会社', headers: COMPANY_CSV_HEADERS },
  { label: '作業員', headers: WORKER_CSV_HEADERS },
  { label: '資格一覧', headers: QUALIFICATION_CSV_HEADERS },
];
