// Where a project's request workflow stands, and the gauge that shows the
// subcontract total against the ledger threshold. Pure: reads nothing but its
// arguments (and today's law amounts by default).
import { isReceiptRecord } from '../data/record_kind';
import { amountFor, amountOf, type LawAmountsState } from './law_amounts';
import { currentLawAmounts } from './law_data';
import { formatAmountShort, formatYen } from './law_format';

export type WorkflowStep = 1 | 2 | 3 | 4 | 5;

export interface ProgressRow {
  status?: string | null;
  record_kind?: string | null;
}

export interface RequestProgressInput {
  /** The first-tier companies of the project. */
  companyIds: readonly number[];
  requests: ReadonlyMap<number, ProgressRow>;
  ledgerUnknown: boolean;
}

export interface RequestProgress {
  total: number;
  requested: number;
  returned: number;
  incomplete: number;
  complete: number;
  step: WorkflowStep;
  next: string;
}

export const NO_REQUEST_TARGETS_TEXT = '依頼の送付対象はありません。依頼なしで受領した会社は、一覧から受領内容と不足を確認できます。';
export const NO_FIRST_TIER_TEXT = '下請の会社がまだ工事に入っていません。体制の「現場に入る会社」で会社を入れ、上位会社と請負金額を入れてください。';
export const LEDGER_UNDECIDED_TEXT = '施工体制台帳が必要か、まだ決まりません。「2. 判定結果」に書いてある理由を見て、足りない入力を補ってください。';
export const ALL_COMPLETE_TEXT = 'すべての会社の書類がそろいました。';

/** The counts of the first-tier requests and the first rule that says what to do next. */
export function requestProgress({ companyIds, requests, ledgerUnknown }: RequestProgressInput): RequestProgress {
  // A company listed twice counts once; receipts are no request targets.
  const counted = [...new Set(companyIds)].filter((id) => !isReceiptRecord(requests.get(id)));
  const rows = counted.map((id) => requests.get(id)).filter((r): r is ProgressRow => r !== undefined);
  const total = counted.length;
  const requested = rows.length;
  const complete = rows.filter((r) => r.status === 'complete').length;
  const incomplete = rows.filter((r) => r.status === 'incomplete').length;
  const returned = complete + incomplete;
  const waiting = requested - returned;
  const counts = { total, requested, returned, incomplete, complete };
  if (total === 0) return { ...counts, step: 1, next: companyIds.length > 0 ? NO_REQUEST_TARGETS_TEXT : NO_FIRST_TIER_TEXT };
  if (ledgerUnknown && requested === 0) return { ...counts, step: 1, next: LEDGER_UNDECIDED_TEXT };
  if (requested < total)
    return { ...counts, step: 2, next: `依頼書一式をまだ作っていない会社が ${total - requested} 社あります。「4.」で会社を選んで作ってください。` };
  if (waiting > 0)
    return {
      ...counts,
      step: 3,
      next: `${waiting} 社の返送を待っています。入力用シート・提出ファイルは「5.」で取り込み、書類・写しは「4.」の各社の明細で受け取ってください。`,
    };
  if (incomplete > 0)
    return {
      ...counts,
      step: 4,
      next: `足りない項目・書類がある会社が ${incomplete} 社あります。「4.」の各社の「催促」で、不足分だけの再提出のお願いを出して記録し、返ってきたら取り込み直すか明細で受け取ってください。`,
    };
  return { ...counts, step: 5, next: ALL_COMPLETE_TEXT };
}

export interface LedgerGaugeInput {
  total: number;
  building: boolean | null;
  publicWorks: boolean | null;
  hasSubs: boolean;
}

export interface LedgerGauge {
  mode: 'none' | 'public' | 'amount';
  total: number;
  limit: number;
  over: boolean;
  /** Filled share of the bar, 0–1. */
  fill: number;
  /** Position of the threshold marker, 0–1. */
  mark: number;
  totalLabel: string;
  limitLabel: string;
}

/**
 * The subcontract total against the ledger threshold. The bar's scale leaves
 * room on both sides of the marker; a total that is not a finite amount counts
 * as 0, and with nothing to scale (threshold and total both 0) the bar is empty
 * rather than NaN.
 */
export function ledgerGauge(input: LedgerGaugeInput, law: LawAmountsState = currentLawAmounts()): LedgerGauge {
  const total = Number.isFinite(input.total) && input.total > 0 ? input.total : 0;
  const limit = amountFor(amountOf(law, 'ledger_total'), input.building);
  const scale = Math.max(limit * 1.25, total * 1.08);
  const fill = scale > 0 ? Math.min(1, total / scale) : 0;
  const mark = scale > 0 ? limit / scale : 0;
  const mode = !input.hasSubs ? 'none' : input.publicWorks === true ? 'public' : 'amount';
  return { mode, total, limit, over: total >= limit, fill, mark, totalLabel: formatYen(total), limitLabel: formatAmountShort(limit) };
}

/** Where the threshold caption sits, in per cent of the bar: the marker, kept 10–90 % so the text stays inside. */
export function captionPercent(mark: number): number {
  const p = Number.isFinite(mark) ? mark * 100 : 0;
  return Math.min(90, Math.max(10, p));
}
