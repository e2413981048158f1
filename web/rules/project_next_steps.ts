// The few things a project's overview suggests doing next.
import { isReceiptRecord } from '../data/record_kind';

export interface NextStepInput {
  companies: number;
  workers: number;
  documents: number;
  requests: readonly { status?: string | null; record_kind?: string | null }[];
  status: string | null | undefined;
}

export interface NextStep {
  tab: string;
  text: string;
  action: string;
  inner?: 'companies' | 'workers';
}

export function projectNextSteps(input: NextStepInput): NextStep[] {
  const steps: NextStep[] = [];
  if (input.companies === 0) {
    steps.push({ tab: 'structure', text: '現場に入る会社がまだありません', action: '会社を入れる', inner: 'companies' });
  } else if (input.workers === 0) {
    steps.push({ tab: 'structure', text: '現場に入る作業員がまだいません', action: '作業員を入れる', inner: 'workers' });
  }
  if (input.requests.some((r) => r.status === 'incomplete')) {
    steps.push({ tab: 'requests', text: '提出された書類に不足・確認事項があります', action: '不足を見る' });
  } else if (input.requests.some((r) => !isReceiptRecord(r) && r.status === 'sent')) {
    steps.push({ tab: 'requests', text: '返送を待っている書類があります', action: '提出状況を見る' });
  }
  if (input.documents === 0) {
    steps.push({ tab: 'documents', text: 'この工事の書類がまだ作成されていません', action: '書類を作る' });
  }
  if (input.status === 'completed' && steps.length < 3) {
    steps.push({ tab: 'keeping', text: '完成した工事の書類をまとめて保管します', action: '保管を確認' });
  }
  return steps.slice(0, 3);
}
