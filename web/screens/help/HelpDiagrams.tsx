// Diagrams drawn only inside the help dialogs.
import { useEffect, useState } from 'react';
import { ArrowDown, ArrowRight } from 'lucide-react';
import { currentLawAmounts, onLawAmountsChange } from '../../rules/law_data';
import { PROJECT_TABS } from '../project/project_tabs';
import { ledgerExample } from './ledger_example';
import { RoleLane } from './RoleLane';
import { StepFlow } from './StepFlow';
import { PRIME_ROLE_STEPS, SUB_ROLE_STEPS } from './step_tables';

const ALERT_LEGEND = [
  { label: '赤', chip: 'bg-red-600', text: '期限切れ、または手続きが間に合わなくなる時期です。すぐに対応します。' },
  { label: '黄', chip: 'bg-yellow-400', text: '手続きを始める時期です。期限はまだ先でも、手続きに日数がかかるため今から動きます。' },
  { label: '緑', chip: 'bg-green-600', text: 'まだ余裕があります（忘れないように表示しています）。' },
] as const;

export function AlertColourLegend() {
  return (
    <ul className="space-y-1.5 text-sm" data-diagram="alert-legend">
      {ALERT_LEGEND.map((l) => (
        <li key={l.label} className="flex items-start gap-2">
          <span className={`mt-0.5 inline-block h-4 w-4 shrink-0 rounded ${l.chip}`} aria-hidden />
          <span className="w-5 shrink-0 font-bold">{l.label}</span>
          <span className="text-gray-700">{l.text}</span>
        </li>
      ))}
    </ul>
  );
}

type Side = 'prime' | 'sub';

const EXCHANGE_ROWS: readonly { side: Side; text: string }[] = [
  { side: 'prime', text: '工事の条件に答え、体制に下請の会社と請負金額を入れる' },
  { side: 'prime', text: '会社ごとの依頼書一式を作って送る' },
  { side: 'sub', text: '依頼書を読み、入力用シートに記入するか、Calverond で依頼ファイルを読み込む' },
  { side: 'sub', text: '記入した Excel か提出ファイル（.json）と、書類・写しを返す' },
  { side: 'prime', text: '返ってきたファイルを取り込み、書類・写しを明細で受け取る' },
  { side: 'prime', text: '足りないものがあれば、不足分だけ催促する' },
  { side: 'sub', text: '不足分をそろえて返す' },
  { side: 'prime', text: 'そろったら台帳・体系図を出力し、綴って保管する' },
];

export function ExchangeFlowDiagram() {
  return (
    <div className="space-y-2" data-diagram="exchange-flow">
      <table className="w-full border-collapse text-left text-xs">
        <thead>
          <tr>
            <th className="w-8" />
            <th className="border-b-2 border-green-600 px-2 py-1 text-green-800">元請</th>
            <th className="border-b-2 border-indigo-500 px-2 py-1 text-indigo-800">下請</th>
          </tr>
        </thead>
        <tbody>
          {EXCHANGE_ROWS.map((r, i) => (
            <tr key={r.text}>
              <td className="py-1 pr-1 text-center font-bold text-gray-600">{i + 1}</td>
              <td className="px-2 py-1">
                {r.side === 'prime' && <span className="block rounded border border-green-200 bg-green-50 px-2 py-1">{r.text}</span>}
              </td>
              <td className="px-2 py-1">
                {r.side === 'sub' && <span className="block rounded border border-indigo-200 bg-indigo-50 px-2 py-1">{r.text}</span>}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="text-xs text-gray-600">7 のあとは 5 に戻り、そろうまで繰り返します。</p>
    </div>
  );
}

/** Redraws whenever the law amounts change (a loaded update, a user amount). */
function useLawAmounts() {
  const [, setVersion] = useState(0);
  useEffect(() => onLawAmountsChange(() => setVersion((v) => v + 1)), []);
  return currentLawAmounts();
}

export function LedgerThresholdExample() {
  const ex = ledgerExample(useLawAmounts());
  return (
    <div className="space-y-2 text-xs" data-diagram="ledger-threshold">
      <ul className="space-y-1">
        {ex.rows.map((r) => (
          <li key={r.company} className="flex flex-wrap items-center gap-2">
            <span className="w-40 font-medium text-gray-900">{r.company}</span>
            <span className="w-24 text-right tabular-nums">{r.amount}</span>
            <ArrowRight className="h-3.5 w-3.5 text-gray-400" aria-hidden />
            <span className={r.counted ? 'font-bold text-green-800' : 'text-gray-500'}>{r.counted ? '合計に入る' : '合計に入らない'}</span>
          </li>
        ))}
      </ul>
      <p className="rounded border border-amber-200 bg-amber-50 px-2 py-1">
        合計 {ex.total}（1次の2社）は、基準 {ex.threshold}{' '}
        {ex.required ? '以上なので、施工体制台帳が必要です。' : '未満なので、金額の上では施工体制台帳は要りません。'}
      </p>
      <p className="text-gray-600">建築一式工事のときの基準は {ex.building} です。公共工事は、金額にかかわらず必要です。</p>
    </div>
  );
}

const STATUS_CHAIN = ['未依頼', '依頼済み（返送待ち）', '不足あり', '催促（不足分だけ）', '再提出', 'そろった'] as const;

export function RequestStatusChain() {
  return (
    <ol className="flex flex-wrap items-center gap-1 text-xs" data-diagram="status-chain">
      {STATUS_CHAIN.map((s, i) => (
        <li key={s} className="flex items-center gap-1">
          {i > 0 && <ArrowRight className="h-3.5 w-3.5 text-gray-400" aria-hidden />}
          <span
            className={`rounded-full border px-2 py-0.5 ${s === 'そろった' ? 'border-green-300 bg-green-50 font-bold text-green-800' : 'border-gray-300 bg-white'}`}
          >
            {s}
          </span>
        </li>
      ))}
    </ol>
  );
}

export function SubRoleLane() {
  return (
    <RoleLane label="下請として" tone="indigo" note="書類のやりとり → 提出ファイル">
      <StepFlow steps={SUB_ROLE_STEPS} tone="indigo" />
    </RoleLane>
  );
}

export function PrimeRoleLane() {
  return (
    <RoleLane label="元請として" tone="green" note="依頼を出していない会社から届いたファイルも取り込めます">
      <StepFlow steps={PRIME_ROLE_STEPS} tone="green" />
    </RoleLane>
  );
}

export function RoleStepLanes() {
  return (
    <div className="space-y-3" data-diagram="role-lanes">
      <SubRoleLane />
      <PrimeRoleLane />
    </div>
  );
}

const BACKUP_VS_PACKAGE = [
  { label: '中身', backup: '全部のデータ（会社・作業員・工事・履歴など）', pkg: '1社の会社情報・作業員・資格と、この工事での体制' },
  { label: '渡す相手', backup: '自分（PCの買い替え・故障への備え）', pkg: '元請・下請（ほかの会社）' },
  { label: '戻すと', backup: 'いまのデータが全部入れ替わります', pkg: '追加と空欄の補完だけで、登録済みのデータは消えません' },
  { label: '作る場所', backup: '設定とデータ → バックアップと復元', pkg: '書類のやりとり → 提出ファイル' },
] as const;

export function BackupVsPackageTable() {
  return (
    <table className="w-full border-collapse text-left text-xs" data-diagram="backup-vs-package">
      <thead>
        <tr className="bg-gray-100 text-gray-700">
          <th className="border border-gray-200 px-2 py-1" />
          <th className="border border-gray-200 px-2 py-1">バックアップ（.json）</th>
          <th className="border border-gray-200 px-2 py-1">提出ファイル（.json）</th>
        </tr>
      </thead>
      <tbody>
        {BACKUP_VS_PACKAGE.map((r) => (
          <tr key={r.label}>
            <th className="border border-gray-200 px-2 py-1 font-medium whitespace-nowrap">{r.label}</th>
            <td className="border border-gray-200 px-2 py-1">{r.backup}</td>
            <td className="border border-gray-200 px-2 py-1">{r.pkg}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function ProjectTabChips() {
  return (
    <ol className="flex flex-wrap gap-1.5 text-xs" data-diagram="project-tabs">
      {PROJECT_TABS.map((t) => (
        <li key={t.id} className="rounded-md border border-green-300 bg-green-50 px-2 py-1 font-medium text-green-900">
          {t.label}
        </li>
      ))}
    </ol>
  );
}

export interface SourceBoxesProps {
  source: string;
  sourceNote?: string;
  targets: readonly string[];
}

/** A source box, an arrow and the places its data reaches. */
export function SourceBoxes({ source, sourceNote, targets }: SourceBoxesProps) {
  return (
    <div className="flex flex-col items-start gap-2 sm:flex-row sm:items-center" data-diagram="source-boxes">
      <div className="rounded-lg border-2 border-green-600 bg-green-50 px-3 py-2 text-sm">
        <p className="font-bold text-green-900">{source}</p>
        {sourceNote && <p className="text-xs text-green-800">{sourceNote}</p>}
      </div>
      <ArrowRight className="hidden h-5 w-5 shrink-0 text-gray-400 sm:block" aria-hidden />
      <ArrowDown className="h-5 w-5 shrink-0 text-gray-400 sm:hidden" aria-hidden />
      <ul className="flex flex-wrap gap-1.5">
        {targets.map((t) => (
          <li key={t} className="rounded-md border border-gray-300 bg-white px-2 py-1 text-xs">
            {t}
          </li>
        ))}
      </ul>
    </div>
  );
}
