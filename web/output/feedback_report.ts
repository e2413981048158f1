// The feedback report: counts and submission results only, never a name, an
// address or a site, so that a user can send it without a second thought.
import { getVersion } from '../host/app';
import { getDb } from '../data/connection';
import { todayIso } from '../data/dates';
import { outputTitle, submissionStatusLabel } from '../rules/document_types';
import { activeFormStandard } from './form_standards';

export interface FeedbackDocumentRow {
  document_type: string;
  status: string | null;
  result_note: string | null;
  generated_at: string | null;
}

export interface FeedbackData {
  today: string;
  version: string;
  standardName: string;
  companies: number;
  workers: number;
  projects: number;
  /** Ordered by `generated_at`. */
  documents: FeedbackDocumentRow[];
}

const RULE_EQ = '='.repeat(46);
const RULE_DASH = '-'.repeat(46);
const SUBMITTED = new Set(['submitted', 'accepted', 'rejected']);

function padTitle(title: string): string {
  const length = [...title].length;
  return length >= 16 ? title : title + '\u3000'.repeat(16 - length);
}

/** The report's text. Every document type keeps its own line, in order of first appearance. */
export function feedbackReportText(data: FeedbackData): string {
  const counts = new Map<string, number>();
  let submitted = 0;
  let accepted = 0;
  let rejected = 0;
  const memos: string[] = [];
  for (const d of data.documents) {
    counts.set(d.document_type, (counts.get(d.document_type) ?? 0) + 1);
    const status = d.status ?? '';
    if (SUBMITTED.has(status)) submitted++;
    if (status === 'accepted') accepted++;
    if (status === 'rejected') rejected++;
    const memo = (d.result_note ?? '').trim();
    if (memo !== '' || status === 'rejected') {
      const date = (d.generated_at ?? '').slice(0, 10);
      memos.push(`  - [${submissionStatusLabel(status)}] ${outputTitle(d.document_type, '')} (${date}): ${memo === '' ? '（メモなし）' : memo}`);
    }
  }
  const lines = [
    RULE_EQ,
    ' Calverond フィードバックレポート',
    ` 作成日: ${data.today} / アプリ: v${data.version}`,
    RULE_EQ,
    '',
    '【このレポートについて】',
    '・氏名・住所・会社名・工事名などの個人情報・特定情報は含まれていません。',
    '・含まれるのは登録データの「件数」、書類の「出力件数」、提出結果',
    '  （受理/差戻し）と自由記述メモのみです。',
    '・アプリのバックアップJSONは個人情報を含むため送付しないでください。',
    '  送っていただくのはこのレポートだけでOKです（ご感想はメールの本文にどうぞ）。',
    '',
    '■ 利用規模（件数のみ）',
    `  会社　　: ${data.companies} 件`,
    `  作業員　: ${data.workers} 件`,
    `  工事　　　　　: ${data.projects} 件`,
    `  様式の種類　　: ${data.standardName}`,
    '',
    '■ 書類の出力件数（累計）',
    ...(counts.size === 0 ? ['  （出力履歴はまだありません）'] : [...counts].map(([type, n]) => `  ${padTitle(outputTitle(type, ''))}: ${n} 件`)),
    '',
    '■ 提出結果（出力履歴に記録されたもの）',
    `  提出済み: ${submitted} 件 / うち受理: ${accepted} 件 / 差戻し: ${rejected} 件`,
    '  ※未記録でもこのレポートはそのまま送付いただけます。',
    '',
    '■ 差戻し・メモ一覧',
    '  ※メモは自由記述のため、個人名・現場名が入っていないか送付前にご確認ください。',
    ...(memos.length === 0 ? ['  （メモ・差戻しの記録はありません）'] : memos),
    '',
    RULE_DASH,
    'ご協力ありがとうございます。',
    '',
  ];
  return lines.join('\n');
}

/** Reads the counts and the output history and builds the report. */
export async function buildFeedbackReport(today: Date = new Date()): Promise<string> {
  const db = await getDb();
  let version = '不明';
  try {
    version = (await getVersion()) || '不明';
  } catch {
    // The report is still useful without the version.
  }
  const count = async (table: string) => Number((await db.select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table}`))[0]?.n ?? 0);
  const documents = await db.select<FeedbackDocumentRow>('SELECT document_type, status, result_note, generated_at FROM documents ORDER BY generated_at, id');
  return feedbackReportText({
    today: todayIso(today),
    version,
    standardName: activeFormStandard().name,
    companies: await count('companies'),
    workers: await count('workers'),
    projects: await count('projects'),
    documents,
  });
}
