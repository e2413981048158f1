// The pieces of the requests tab that only show what they are given: a step
// section, the progress boxes, the status table and the ledger amount panel.
import { useId, type ReactNode } from 'react';
import { Check, ChevronDown, ChevronRight } from 'lucide-react';
import type { RequestProjectData } from '../../exchange/request_workflow';
import { captionPercent, type LedgerGauge, type RequestProgress } from '../../rules/request_progress';
import { formatYen } from '../../rules/law_format';
import type { TriState } from '../../rules/required_docs';
import { missingCountText, nextActionText, RECHECK_FAILED_TEXT, requestStateLabel } from '../../received/request_tab_model';
import { HelpButton } from '../help/HelpButton';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';

export const sectionBox = 'space-y-3 rounded-lg border border-gray-200 bg-white p-4';

/** A numbered step whose heading button opens and closes it. */
export function StepSection({
  n,
  title,
  lead,
  open,
  onToggle,
  children,
}: {
  n: number;
  title: string;
  lead: string;
  open: boolean;
  onToggle: () => void;
  children: ReactNode;
}) {
  const id = useId();
  return (
    <section className="rounded-lg border border-gray-200 bg-white" data-step={n}>
      <h3>
        <button
          type="button"
          className="flex w-full items-center gap-2 rounded-lg px-4 py-3 text-left text-base font-bold text-gray-900 hover:bg-gray-50"
          aria-expanded={open}
          aria-controls={id}
          onClick={onToggle}
        >
          {open ? <ChevronDown className="h-4 w-4 shrink-0" aria-hidden /> : <ChevronRight className="h-4 w-4 shrink-0" aria-hidden />}
          {n}. {title}
        </button>
      </h3>
      <div id={id} hidden={!open} className="space-y-4 border-t border-gray-200 px-4 py-4">
        {open && (
          <>
            <p className="text-sm text-gray-600">{lead}</p>
            {children}
          </>
        )}
      </div>
    </section>
  );
}

const BADGE: Record<TriState, { text: string; tone: string }> = {
  yes: { text: '必要', tone: 'border-red-300 bg-red-50 text-red-800' },
  no: { text: '不要', tone: 'border-gray-300 bg-gray-50 text-gray-700' },
  unknown: { text: '未確定', tone: 'border-amber-300 bg-amber-50 text-amber-800' },
};

export function TriBadge({ status }: { status: TriState }) {
  const b = BADGE[status] ?? BADGE.unknown;
  return <span className={`inline-flex shrink-0 items-center rounded border px-1.5 py-0.5 text-xs font-medium whitespace-nowrap ${b.tone}`}>{b.text}</span>;
}

export const LEDGER_HEADLINES: Record<TriState, string> = {
  yes: 'この工事は、施工体制台帳が必要です',
  no: 'この工事は、法令上の施工体制台帳の作成義務はありません',
  unknown: '施工体制台帳が必要か、まだ決まりません',
};

const BOXES = ['条件と判定を確認', '依頼書一式を作る', '返送を取り込む', '不足を催促する', 'そろったら完了'];

function boxCount(i: number, p: RequestProgress): string {
  if (i === 1) return `${p.requested}/${p.total}社`;
  if (i === 2) return p.requested > 0 ? `${p.returned}/${p.requested}社` : '';
  if (i === 3) return p.incomplete > 0 ? `${p.incomplete}社` : '';
  if (i === 4) return `${p.complete}/${p.total}社`;
  return '';
}

export function ProgressPanel({ progress }: { progress: RequestProgress }) {
  return (
    <Disclosure label="提出の流れと進み具合" defaultOpen>
      <div className="space-y-3">
        <div className="flex flex-wrap items-start justify-between gap-3">
          <p className="max-w-3xl">
            工事の条件と施工体制から必要な書類を自動で判定し、下請ごとに依頼書と提出書類チェックリストを作ります。返ってきたデータと
            書類・写しを1件ずつ突き合わせ、足りなければ不足分だけを催促し、そろったら綴って保管します。
          </p>
          <HelpButton topic="request" label="提出依頼の使い方（図解）" />
        </div>
        <ol className="grid grid-cols-2 gap-2 sm:grid-cols-5" aria-label="提出の流れ">
          {BOXES.map((title, i) => {
            const n = i + 1;
            const done = progress.step === 5 || n < progress.step;
            const current = progress.step !== 5 && n === progress.step;
            const tone = current ? 'border-blue-500 bg-white ring-2 ring-blue-200' : done ? 'border-green-300 bg-green-50' : 'border-gray-200 bg-white';
            return (
              <li
                key={title}
                className={`rounded-md border p-2 text-center ${tone}`}
                data-progress-box={n}
                data-state={current ? 'current' : done ? 'done' : 'todo'}
                aria-current={current ? 'step' : undefined}
              >
                <p className="flex items-center justify-center gap-1 text-xs font-bold text-gray-900">
                  {done && <Check className="h-3.5 w-3.5 text-green-700" aria-label="済み" />}
                  {title}
                </p>
                <p className="mt-1 min-h-4 text-xs text-gray-600">{boxCount(i, progress)}</p>
              </li>
            );
          })}
        </ol>
        <div className="rounded-md border border-blue-200 bg-white p-3">
          <p className="text-xs font-bold text-gray-900">次にすること</p>
          <p className="mt-1 text-sm text-gray-800" data-progress-next>
            {progress.next}
          </p>
        </div>
      </div>
    </Disclosure>
  );
}

export function StatusTable({
  data,
  recheckFailed,
  disabled,
  onOpen,
}: {
  data: RequestProjectData;
  recheckFailed: ReadonlySet<number>;
  disabled: boolean;
  onOpen: (companyId: number) => void;
}) {
  const companies = data.determination.companies;
  return (
    <section className={sectionBox} aria-labelledby="request-status-heading">
      <h3 id="request-status-heading" className="text-base font-bold text-gray-900">
        会社ごとの提出状況
      </h3>
      {companies.length === 0 ? (
        <p className="text-sm text-gray-600">まだ会社がありません。上の取込ボタンから未登録の会社も登録できます。</p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-sm" data-status-table>
            <thead className="sticky top-0 bg-gray-50 text-left text-xs text-gray-600">
              <tr>
                <th className="px-3 py-2 font-medium">会社名</th>
                <th className="px-3 py-2 font-medium">状態</th>
                <th className="px-3 py-2 text-right font-medium whitespace-nowrap">不足件数</th>
                <th className="px-3 py-2 font-medium">次の操作</th>
              </tr>
            </thead>
            <tbody className="divide-y divide-gray-100">
              {companies.map((c) => {
                const row = data.requests.get(c.companyId) ?? null;
                return (
                  <tr key={c.companyId} data-status-company={c.companyId}>
                    <td className="px-3 py-2">
                      <span className="font-medium text-gray-900">{c.companyName}</span>
                      <span className="ml-2 text-xs text-gray-500">{c.role || '役割未設定'}</span>
                    </td>
                    <td className="px-3 py-2 whitespace-nowrap" data-status-label>
                      {requestStateLabel(row)}
                      {recheckFailed.has(c.companyId) && <p className="text-xs text-amber-800">{RECHECK_FAILED_TEXT}</p>}
                    </td>
                    <td className="px-3 py-2 text-right tabular-nums">{missingCountText(row)}</td>
                    <td className="px-3 py-2">
                      <button type="button" {...action('link')} disabled={disabled} onClick={() => onOpen(c.companyId)}>
                        {nextActionText(c.tier, row)}
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

export function LedgerAmountPanel({ data, gauge, building }: { data: RequestProjectData; gauge: LedgerGauge; building: boolean }) {
  const subs = data.determination.companies;
  const direct = subs.filter((c) => c.directSub);
  const others = subs.filter((c) => !c.directSub);
  return (
    <div className="space-y-3 rounded-md border border-gray-200 p-3" data-ledger-amount>
      <p className="text-sm font-bold text-gray-900">施工体制台帳の判定に使う金額</p>
      <p className="text-sm text-gray-700">元請の請負代金 {formatYen(Number(data.project.contract_amount) || 0)}</p>
      {gauge.mode === 'none' && <p className="text-sm text-gray-700">下請の会社がまだ工事に入っていないため、金額を計算できません。</p>}
      {gauge.mode === 'public' && <p className="text-sm text-gray-700">公共工事のため、金額にかかわらず施工体制台帳が必要です。</p>}
      {gauge.mode === 'amount' && (
        <div className="space-y-1">
          <div
            className="relative h-4 w-full overflow-hidden rounded bg-gray-100"
            role="img"
            aria-label={`下請契約の合計 ${gauge.totalLabel}、基準 ${gauge.limitLabel}`}
            data-gauge-fill={gauge.fill.toFixed(3)}
          >
            <div className={`h-full ${gauge.over ? 'bg-red-500' : 'bg-green-600'}`} style={{ width: `${gauge.fill * 100}%` }} />
            <div className="absolute top-0 h-full w-0.5 bg-gray-900" style={{ left: `${gauge.mark * 100}%` }} />
          </div>
          <div className="relative h-5 text-xs text-gray-700">
            <span className="absolute -translate-x-1/2 whitespace-nowrap" style={{ left: `${captionPercent(gauge.mark)}%` }}>
              基準 {gauge.limitLabel}
              {building ? '（建築一式工事）' : ''}
            </span>
          </div>
          <p className="text-sm text-gray-800">
            元請が直接結んだ下請契約の合計 {gauge.totalLabel}（{direct.length}社）→ {gauge.over ? '基準以上' : '基準未満'}
          </p>
        </div>
      )}
      <div className="grid gap-3 md:grid-cols-2">
        <div>
          <p className="text-xs font-bold text-gray-900">合計に入る会社（元請と直接の契約）</p>
          {direct.length === 0 ? (
            <p className="text-sm text-gray-600">上位会社が「元請」の会社がありません（体制で設定します）。</p>
          ) : (
            <ul className="text-sm text-gray-700">
              {direct.map((c) => (
                <li key={c.companyId}>
                  {c.companyName}：{c.contractAmount > 0 ? formatYen(c.contractAmount) : '請負金額が未入力'}
                </li>
              ))}
            </ul>
          )}
        </div>
        <div>
          <p className="text-xs font-bold text-gray-900">合計に入らない会社</p>
          {others.length === 0 ? (
            <p className="text-sm text-gray-600">ありません</p>
          ) : (
            <ul className="text-sm text-gray-700">
              {others.map((c) => (
                <li key={c.companyId}>
                  {c.companyName}
                  {c.parentName ? `（${c.parentName}の下請）` : '（上位会社が未設定）'}：{c.contractAmount > 0 ? formatYen(c.contractAmount) : '—'}
                </li>
              ))}
            </ul>
          )}
        </div>
      </div>
      <p className="text-xs text-gray-600">金額は、体制の「請負金額」（上位の会社との契約金額）を使います。</p>
    </div>
  );
}
