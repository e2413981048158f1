// Step 5 of the requests tab: the picked return, its match and preview, and
// what the last import did.
import { FileUp } from 'lucide-react';
import type { PickedReturn } from '../../exchange/intake_files';
import { SITE_RECORD_KINDS, SITE_RECORD_KIND_KEYS } from '../../data/site_record_kinds';
import type { ImportResult, ReturnMatch } from '../../received/request_returns';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { InsuranceConflictChooser } from '../exchange/InsuranceConflictChooser';
import { MergeExampleTable } from '../help/MergeExampleTable';
import { OVERWRITE_CHOICE_RETURN, OVERWRITE_EXPLAINED } from '../../exchange/package_merge';

export const OVERWRITE_LABEL = `${OVERWRITE_CHOICE_RETURN}（${OVERWRITE_EXPLAINED}）`;

function contentLine(loaded: PickedReturn): string {
  const s = loaded.summary;
  let line = `返ってきた内容：${s.companyName}／作業員 ${s.workerCount}名／資格 ${s.qualificationCount}件`;
  if (s.machineCount > 0) line += `／持込機械 ${s.machineCount}台`;
  for (const kind of SITE_RECORD_KIND_KEYS) {
    const n = s.siteRecordCounts[kind] ?? 0;
    if (n > 0) line += `／${SITE_RECORD_KINDS[kind].title} ${n}件`;
  }
  return `${line}${loaded.source === 'intake-sheet' ? '（入力用シート）' : '（提出ファイル）'}`;
}

function unresolvedConflict(match: ReturnMatch): boolean {
  const c = match.loaded.pkg.labor_insurance_conflict;
  return !!c && !c.selected;
}

export interface ReturnImportStepProps {
  match: ReturnMatch | null;
  pickError: string;
  overwrite: boolean;
  busy: boolean;
  last: { result: ImportResult; companyName: string } | null;
  onPick: () => void;
  onMatchChange: (match: ReturnMatch) => void;
  onOverwrite: (on: boolean) => void;
  onImport: () => void;
  onCopyMessage: (text: string) => void;
}

export function ReturnImportStep({
  match,
  pickError,
  overwrite,
  busy,
  last,
  onPick,
  onMatchChange,
  onOverwrite,
  onImport,
  onCopyMessage,
}: ReturnImportStepProps) {
  return (
    <div className="space-y-4">
      <Disclosure label="取り込むと、登録済みのデータはどうなる？（図）">
        <MergeExampleTable />
      </Disclosure>
      <button type="button" {...action('primary')} disabled={busy} onClick={onPick} data-pick-return>
        <FileUp className="h-4 w-4" aria-hidden />
        返ってきたファイルを選ぶ（.xlsx／.json）
      </button>
      {pickError && (
        <div role="alert" className="rounded-md border border-red-300 bg-red-50 p-3 text-sm whitespace-pre-wrap text-red-900" data-return-error>
          {pickError}
        </div>
      )}
      {match && (
        <div className="space-y-3 rounded-md border border-gray-200 p-3 text-sm" data-return-match>
          <InsuranceConflictChooser pkg={match.loaded.pkg} onChange={(pkg) => onMatchChange({ ...match, loaded: { ...match.loaded, pkg } })} />
          {match.problem ? (
            <div role="alert" className="rounded-md border border-red-300 bg-red-50 p-3 whitespace-pre-wrap text-red-900" data-return-problem>
              {match.problem}
            </div>
          ) : (
            <>
              <p className="font-medium text-gray-900">
                依頼先：{match.requestRow?.company_name ?? ''}（依頼番号 {match.requestRow?.request_id ?? ''}）
              </p>
              <p className="text-gray-700">{contentLine(match.loaded)}</p>
              {match.nameMismatch && (
                <p className="rounded-md border border-amber-300 bg-amber-50 p-2 text-amber-900" data-name-mismatch>
                  {match.nameMismatch}
                </p>
              )}
              {match.preview && (
                <p className="text-gray-700">
                  返ってきたファイルだけで見た不足：{match.preview.issues.length} 項目 （取り込むと、登録済みのデータと合わせて確認し直します）
                </p>
              )}
              {match.loaded.warnings.length > 0 && (
                <ul className="list-disc pl-5 text-xs text-amber-900">
                  {match.loaded.warnings.map((w, i) => (
                    <li key={i}>{w}</li>
                  ))}
                </ul>
              )}
              <label className="flex items-start gap-2">
                <input type="checkbox" className="mt-0.5 h-4 w-4" checked={overwrite} disabled={busy} onChange={(e) => onOverwrite(e.target.checked)} />
                <span>{OVERWRITE_LABEL}</span>
              </label>
              <button type="button" {...action('primary')} disabled={busy || unresolvedConflict(match)} onClick={onImport} data-import-return>
                この会社へ取り込んで照合する
              </button>
            </>
          )}
        </div>
      )}
      {last && <ImportResultBlock last={last} busy={busy} onCopy={onCopyMessage} />}
    </div>
  );
}

function ImportResultBlock({ last, busy, onCopy }: { last: { result: ImportResult; companyName: string }; busy: boolean; onCopy: (text: string) => void }) {
  const a = last.result.apply;
  const siteAdded = a.siteRecordsAdded;
  const siteFilled = a.siteRecordsUpdated;
  return (
    <div className="space-y-1 rounded-md border border-green-300 bg-green-50 p-3 text-sm" data-import-result>
      <p className="font-bold text-gray-900">取り込みました：{last.companyName}</p>
      <p>
        作業員：追加 {a.workersAdded}名／登録済み {a.workersSkipped}名{a.workersUpdated > 0 ? `（うち ${a.workersUpdated}名は空欄を埋めました）` : ''}
      </p>
      <p>資格：追加 {a.qualificationsAdded}件</p>
      <p>持込機械：追加 {a.machinesAdded}台</p>
      {(siteAdded > 0 || siteFilled > 0) && (
        <p>
          車両・有機溶剤等・火気：追加 {siteAdded}件{siteFilled > 0 ? `／空欄を埋めた ${siteFilled}件` : ''}
        </p>
      )}
      {a.notes.map((n, i) => (
        <p key={i} className="text-xs text-gray-700">
          ※ {n}
        </p>
      ))}
      <p className="pt-2 text-xs font-bold text-gray-900">そのまま送れる連絡文</p>
      <div
        role="document"
        tabIndex={0}
        aria-label="連絡文"
        className="max-h-60 overflow-auto rounded border border-gray-200 bg-white p-2 text-xs whitespace-pre-wrap text-gray-800"
      >
        {last.result.message}
      </div>
      <button type="button" {...action('secondary')} disabled={busy} onClick={() => onCopy(last.result.message)}>
        連絡文をコピー
      </button>
    </div>
  );
}
