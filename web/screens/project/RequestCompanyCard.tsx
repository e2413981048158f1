// The card of the company selected on the requests tab: what is asked of it,
// its items, its result and the actions on its request.
import { Copy, FileUp, RefreshCw } from 'lucide-react';
import type { SubmissionRequestRecord } from '../../data/records';
import { isReceiptRecord } from '../../data/record_kind';
import type { CustomDocChoice, RequestCompany, RequestProjectData } from '../../exchange/request_workflow';
import { formatYen } from '../../rules/law_format';
import type { ItemWithState } from '../../rules/request_items';
import {
  checkItems,
  effectiveCustomFlag,
  effectiveDocFlag,
  issueLines,
  lacksHealthCheckDoc,
  levelCountsText,
  openItemCount,
  RECHECK_FAILED_TEXT,
  requestStateLabel,
  resultHeadline,
  resultIdLine,
  storedCheckOf,
} from '../../received/request_tab_model';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { CollectBadge, LevelBadge } from '../ui/LevelBadges';
import { ExternalReviewPanel, ReceivedDocumentsWizard, ReminderDialog, RequestItemsTable } from './requirements_parts';

export interface CardOverrides {
  docs: Readonly<Record<string, boolean>>;
  custom: Readonly<Record<string, boolean>>;
}

export interface RequestCompanyCardProps {
  data: RequestProjectData;
  company: RequestCompany;
  open: boolean;
  busy: boolean;
  marked: boolean;
  overrides: CardOverrides;
  customDocs: readonly CustomDocChoice[];
  recheckFailed: boolean;
  itemsReload: number;
  onToggleOpen: () => void;
  onMark: (marked: boolean) => void;
  onDocFlag: (key: string, on: boolean) => void;
  onCustomFlag: (id: string, on: boolean) => void;
  onPickReturn: () => void;
  onIssue: () => void;
  onRecheck: () => void;
  onCopy: (row: SubmissionRequestRecord) => void;
  onChanged: () => Promise<void>;
  onReceiveFiles: (row: SubmissionRequestRecord, item: ItemWithState) => Promise<boolean>;
  onStatus: (row: SubmissionRequestRecord, item: ItemWithState, status: ItemWithState['status'], note: string) => Promise<boolean>;
  onExpiry: (row: SubmissionRequestRecord, item: ItemWithState, date: string) => Promise<boolean>;
}

export function RequestCompanyCard(props: RequestCompanyCardProps) {
  const { data, company: c, open, busy, overrides } = props;
  const row = data.requests.get(c.companyId) ?? null;
  const receipt = isReceiptRecord(row);
  const rows = data.foreignChecklist;
  const docFlags = c.docs.map((d) => ({ doc: d, flag: effectiveDocFlag(d, rows, c.tier, c.companyId, overrides.docs[d.key]) }));
  const customFlags = props.customDocs.map((d) => ({ doc: d, flag: effectiveCustomFlag(d, rows, c.tier, c.companyId, overrides.custom[String(d.id)]) }));
  const levels = [
    ...docFlags.filter((x) => x.flag.requested).map((x) => x.doc.level),
    ...customFlags.filter((x) => x.flag.requested).map(() => 'prime' as const),
  ];
  const counts = levelCountsText(levels);
  const canMark = c.tier === 1 && !receipt;
  const check = storedCheckOf(row);
  const healthNote = row !== null && lacksHealthCheckDoc(row);
  const headId = `request-card-${c.companyId}`;

  return (
    <article className="rounded-lg border border-blue-200 bg-white" aria-labelledby={headId} data-company-card={c.companyId}>
      <header className="flex flex-wrap items-start gap-3 p-4">
        <input
          type="checkbox"
          className="mt-1 h-4 w-4"
          checked={canMark && props.marked}
          disabled={!canMark || busy}
          aria-label={`${c.companyName} の依頼書一式を作る`}
          onChange={(e) => props.onMark(e.target.checked)}
        />
        <div className="min-w-0 flex-1 space-y-0.5">
          <p className="text-xs text-gray-600">{c.role || '役割未設定'}</p>
          <h4 id={headId} className="text-base font-bold wrap-anywhere text-gray-900">
            {c.companyName}
          </h4>
          <p className="text-xs text-gray-600">
            上位会社 {c.parentName || '未設定'}｜請負金額 {c.contractAmount > 0 ? formatYen(c.contractAmount) : '未入力'}｜求める書類 {counts || '0'}
            {c.warnings.length > 0 && <span className="ml-2 font-medium text-amber-800">注意 {c.warnings.length}</span>}
          </p>
          <p className="text-sm font-medium text-gray-800" data-card-state>
            {requestStateLabel(row)}
            {props.recheckFailed && <span className="ml-2 text-xs text-amber-800">{RECHECK_FAILED_TEXT}</span>}
          </p>
        </div>
        <button type="button" {...action('secondary')} aria-expanded={open} onClick={props.onToggleOpen}>
          {open ? '閉じる' : '書類を見る'}
        </button>
      </header>
      {open && (
        <div className="space-y-4 border-t border-gray-200 p-4">
          {c.warnings.length > 0 && (
            <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
              <p className="font-bold">この会社について確かめてください（{c.warnings.length}件）</p>
              <ul className="mt-1 list-disc pl-5">
                {c.warnings.map((w) => (
                  <li key={w}>{w}</li>
                ))}
              </ul>
            </div>
          )}
          {!receipt && (
            <button type="button" {...action('secondary')} disabled={busy} onClick={props.onPickReturn}>
              <FileUp className="h-4 w-4" aria-hidden />
              返ってきたファイルを取り込む
            </button>
          )}
          <Disclosure label={receipt ? '書類と確認の基準' : '求める書類と依頼書の設定'}>
            <ul className="space-y-3" data-card-docs>
              {docFlags.map(({ doc, flag }) => (
                <li key={doc.key} className="space-y-1 border-b border-blue-100 pb-2 last:border-0" data-doc={doc.key}>
                  <label className="flex flex-wrap items-center gap-2">
                    <input
                      type="checkbox"
                      className="h-4 w-4"
                      checked={flag.requested}
                      disabled={doc.locked || receipt || flag.byChecklist || busy}
                      aria-label={`${doc.title} を求める`}
                      onChange={(e) => props.onDocFlag(doc.key, e.target.checked)}
                    />
                    <LevelBadge level={doc.level} />
                    <span className="font-medium text-gray-900">{doc.title}</span>
                    <CollectBadge collect={doc.collect} />
                  </label>
                  {flag.byChecklist && <p className="text-xs text-blue-800">提出書類一覧で指定（上の「選ぶ・追加する」で変更）</p>}
                  {doc.locked && <p className="text-xs text-gray-600">外せません（法令上の書類）</p>}
                  {doc.condition && <p className="text-xs text-gray-600">条件：{doc.condition}</p>}
                  {doc.what && <p className="text-xs text-gray-700">{doc.what}</p>}
                  {doc.why && <p className="text-xs text-gray-600">なぜ：{doc.why}</p>}
                  {doc.basis && <p className="text-xs text-gray-600">根拠：{doc.basis}</p>}
                  {doc.key === 'health_check' && healthNote && (
                    <p className="text-xs text-amber-800">
                      保存済みの依頼は、健康診断日を作業員名簿の項目として求めていた版のものです。突合はその依頼で行うため、この印の付け外しは依頼書を作り直すと反映されます。
                    </p>
                  )}
                  {doc.copies && <p className="text-xs text-gray-600">あわせて受け取る写し：{doc.copies}</p>}
                </li>
              ))}
              {customFlags.map(({ doc, flag }) => (
                <li key={`custom-${doc.id}`} className="space-y-1" data-custom-doc={doc.id}>
                  <label className="flex flex-wrap items-center gap-2">
                    <input
                      type="checkbox"
                      className="h-4 w-4"
                      checked={flag.requested}
                      disabled={receipt || flag.byChecklist || busy}
                      aria-label={`${doc.title} を求める`}
                      onChange={(e) => props.onCustomFlag(String(doc.id), e.target.checked)}
                    />
                    <LevelBadge level="prime" />
                    <span className="font-medium text-gray-900">{doc.title}</span>
                  </label>
                  <p className="text-xs text-gray-600">
                    {flag.byChecklist ? '提出書類一覧で指定' : doc.target === 'worker' ? '元請独自の書類（作業員ごと）' : '元請独自の書類（会社ごと）'}
                  </p>
                  {doc.what && <p className="text-xs text-gray-700">{doc.what}</p>}
                  {doc.template_name && <p className="text-xs text-gray-600">様式を同封：{doc.template_name}</p>}
                </li>
              ))}
            </ul>
          </Disclosure>
          {row && (
            <div className="space-y-3">
              <p className="text-sm font-bold text-gray-900">提出物の明細（書類・写し）</p>
              <ReceivedDocumentsWizard
                project={data.project}
                mode={receipt ? 'receipt' : 'request'}
                requestId={row.request_id}
                companyId={c.companyId}
                onImported={props.onChanged}
              />
              {check && (
                <ExternalReviewPanel projectId={data.project.id} requestId={row.request_id} companyId={c.companyId} onChanged={() => void props.onChanged()} />
              )}
              {check?.hasItems ? (
                <RequestItemsTable
                  items={checkItems(check)}
                  requestId={row.request_id}
                  project={data.project}
                  busy={busy}
                  reloadKey={props.itemsReload}
                  onReceiveFiles={(item) => props.onReceiveFiles(row, item)}
                  onStatus={(item, status, note) => props.onStatus(row, item, status, note)}
                  onExpiry={(item, date) => props.onExpiry(row, item, date)}
                />
              ) : (
                <button type="button" {...action('secondary')} disabled={busy} onClick={props.onRecheck}>
                  明細を作る（いまのデータで確認する）
                </button>
              )}
              <ResultBox row={row} check={check} busy={busy} onCopy={() => props.onCopy(row)} onRecheck={props.onRecheck} />
              {!receipt && check && !check.complete && row.status !== 'complete' && (
                <ReminderDialog projectId={data.project.id} row={row} onChanged={props.onChanged} />
              )}
            </div>
          )}
          {!receipt && (
            <div>
              <button type="button" {...action('primary')} disabled={busy || c.tier !== 1} onClick={props.onIssue}>
                {c.tier !== 1 ? '二次以降の不足は一次会社の依頼にまとめます' : row ? 'この会社の依頼書一式を作り直す' : 'この会社の依頼書一式を作る'}
              </button>
            </div>
          )}
        </div>
      )}
    </article>
  );
}

function ResultBox({
  row,
  check,
  busy,
  onCopy,
  onRecheck,
}: {
  row: SubmissionRequestRecord;
  check: ReturnType<typeof storedCheckOf>;
  busy: boolean;
  onCopy: () => void;
  onRecheck: () => void;
}) {
  const complete = row.status === 'complete';
  const receipt = isReceiptRecord(row);
  const open = check ? openItemCount(check) : 0;
  const tone = complete ? 'border-green-300 bg-green-50' : 'border-amber-300 bg-amber-50';
  return (
    <div className={`space-y-2 rounded-md border p-3 text-sm ${tone}`} data-result-box>
      <p className="font-bold text-gray-900">{resultHeadline(row, check)}</p>
      <p className="text-xs text-gray-700">{resultIdLine(row)}</p>
      {check && issueLines(check).length > 0 && (
        <ul className="text-xs text-gray-800">
          {issueLines(check).map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ul>
      )}
      {open > 0 && <p className="text-xs text-gray-800">まだそろっていない書類・写し {open}件（上の明細で受け取り・不備・対象外を記録します）</p>}
      {check && check.primeTasks.length > 0 && (
        <div className="rounded border border-sky-300 bg-sky-50 p-2 text-xs text-gray-800" data-prime-tasks>
          <p className="font-bold">元請がすること（この会社への連絡文・催促には入りません）</p>
          <ul>
            {check.primeTasks.map((task) => (
              <li key={task}>・{task}</li>
            ))}
          </ul>
        </div>
      )}
      {check?.notices.map((n, i) => (
        <p key={i} className="text-xs text-gray-700">
          ※ {n}
        </p>
      ))}
      <div className="flex flex-wrap items-center gap-2">
        {!receipt && check && (
          <button type="button" {...action('secondary')} disabled={busy} onClick={onCopy}>
            <Copy className="h-4 w-4" aria-hidden />
            {complete ? '受領の連絡文をコピー' : '不足の連絡文をコピー'}
          </button>
        )}
        <button type="button" {...action('secondary')} disabled={busy} onClick={onRecheck}>
          <RefreshCw className="h-4 w-4" aria-hidden />
          直した内容で確認し直す
        </button>
        <span className="text-xs text-gray-600">体制・作業員で直したあとに押します。</span>
      </div>
    </div>
  );
}
