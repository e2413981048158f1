// The company data this project prints (the record taken when each company was
// put on the project) beside the company's current data, and the replacement
// of a record by the current data after a backup.
import { useCallback, useEffect, useRef, useState } from 'react';
import { RefreshCw } from 'lucide-react';
import { describeError } from '../../core/errors';
import { withBackupFirst } from '../../data/backup';
import { companyRecordRow, getCompanyRecordSources, refreshCompanyRecord, type CompanyRecordRow } from '../../data/company_records';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { useToast } from '../ui/Toast';
import { ui } from '../../core/terminology';
import { recordAgainQuestion, recordedAgainToast } from './company_record_texts';

const HINT =
  '会社を工事に入れた時点の会社情報を、この工事の記録として残しています。施工体制台帳・再下請負通知書・施工体系図・下請業者編成表には、この記録を刷ります。 あとで［会社］の画面で許可番号や住所を直しても、記録は自動では変わりません。直した内容を書類に出すときは、その会社の「今の会社情報で記録し直す」を押してください。';

const shownValue = (v: string) => (v === '' ? '（空欄）' : v);

function recordedDate(row: CompanyRecordRow): string {
  if (row.state === 'none') return '記録なし（今の会社情報を刷ります）';
  if (row.state === 'undated') return '日付の記録なし（以前の版で記録）';
  return row.recordedAt;
}

export function CompanyRecordPanel({
  projectId,
  companyCount,
  reloadKey,
  onChanged,
}: {
  projectId: number;
  companyCount: number;
  /** Any new value reads the panel again (the tab passes its latest lists). */
  reloadKey: unknown;
  onChanged: () => Promise<void>;
}) {
  const { toast } = useToast();
  const [rows, setRows] = useState<CompanyRecordRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState<CompanyRecordRow | null>(null);
  const seq = useRef(0);

  const load = useCallback(async () => {
    const mine = ++seq.current;
    try {
      const sources = await getCompanyRecordSources(projectId);
      if (mine !== seq.current) return;
      setRows(sources.map(companyRecordRow));
      setError(null);
    } catch (e) {
      if (mine !== seq.current) return;
      console.error('登録済み業者一覧の読み込みに失敗:', e);
      setError(describeError(e));
    }
  }, [projectId]);

  useEffect(() => {
    void load();
  }, [load, reloadKey]);

  const refresh = async () => {
    if (!asking) return;
    const row = asking;
    try {
      const done = await withBackupFirst('refresh-company-record', () => refreshCompanyRecord(projectId, row.companyId));
      setAsking(null);
      if (!done) toast(ui`${row.name} は、この工事に入っていないため記録し直せませんでした`, 'error');
      else {
        toast(recordedAgainToast(row.name));
        await onChanged();
      }
    } catch (e) {
      setAsking(null);
      toast(ui`記録し直せませんでした: ${describeError(e)}`, 'error');
    }
    await load();
  };

  if (companyCount === 0) return null;
  const differing = rows?.filter((r) => r.differences.length > 0).length ?? 0;

  return (
    <section aria-labelledby="company-record-title" className="space-y-2" data-company-records>
      <div className="flex flex-wrap items-center gap-2">
        <h3 id="company-record-title" className="text-sm font-bold text-gray-900">
          登録済み業者一覧（この工事の書類に刷る会社情報の記録）
        </h3>
        {differing > 0 && <span className="rounded bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-900">今の会社情報と違う会社 {differing} 社</span>}
      </div>
      <p className="text-xs text-gray-600">{HINT}</p>
      {error !== null && (
        <div role="alert" className="space-y-2 rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-900">
          <p>登録済み業者一覧を読み込めませんでした。登録したデータは消えていません。</p>
          <p className="wrap-anywhere">{error}</p>
          <button type="button" {...action('secondary')} onClick={() => void load()}>
            <RefreshCw className="h-4 w-4" aria-hidden />
            読み直す
          </button>
        </div>
      )}
      {rows !== null && (
        <div className="overflow-x-auto rounded-md border border-gray-200">
          <table className="w-full text-sm">
            <thead className="bg-gray-50 text-left text-gray-700">
              <tr>
                <th className="px-3 py-2 font-medium">会社</th>
                <th className="w-16 px-3 py-2 font-medium">役割</th>
                <th className="w-48 px-3 py-2 font-medium">記録した日</th>
                <th className="px-3 py-2 font-medium">今の会社情報との違い</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.companyId} className="border-t border-gray-100 align-top">
                  <td className="px-3 py-2 wrap-anywhere">{r.name}</td>
                  <td className="px-3 py-2">{r.role}</td>
                  <td className="px-3 py-2">{recordedDate(r)}</td>
                  <td className="px-3 py-2">
                    {r.differences.length === 0 ? (
                      <span className="text-gray-600">違いはありません</span>
                    ) : (
                      <ul className="space-y-0.5">
                        {r.differences.map((d) => (
                          <li key={d.column} className="wrap-anywhere">
                            {d.label}：記録「{shownValue(d.recorded)}」 → 今「{shownValue(d.current)}」
                          </li>
                        ))}
                      </ul>
                    )}
                    {(r.differences.length > 0 || r.state === 'none') && (
                      <button
                        type="button"
                        {...action('secondary', 'mt-2 px-2 py-1')}
                        aria-label={`${r.name}を今の会社情報で記録し直す`}
                        onClick={() => setAsking(r)}
                      >
                        今の会社情報で記録し直す
                      </button>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <ConfirmDialog
        open={asking !== null}
        title="今の会社情報で記録し直しますか"
        message={asking ? recordAgainQuestion(asking.name, asking.differences.length) : ui``}
        confirmLabel="記録し直す"
        variant="warning"
        onConfirm={refresh}
        onCancel={() => setAsking(null)}
      />
    </section>
  );
}
