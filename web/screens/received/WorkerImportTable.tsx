// The workers a received intake would register, 25 to a page, each with a
// box to leave them out, what would be filled in and what to check.
import { useState } from 'react';
import { pageOf } from '../../received/wizard_model';
import { additionLabel } from '../../received/worker_field_labels';
import type { WorkerImportRow } from '../../received/worker_import_rows';
import { action } from '../ui/buttons';

const NOTE =
  '氏名・生年月日・資格などを元の書類と見比べてください。印を外した人は登録せず、登録済みの人の空欄・資格も補いません。値は取込後に「作業員」で編集できます。';

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

export function WorkerImportTable({
  rows,
  disabled,
  onToggle,
}: {
  rows: readonly WorkerImportRow[];
  disabled: boolean;
  onToggle: (row: WorkerImportRow, selected: boolean) => void;
}) {
  const [page, setPage] = useState(1);
  if (rows.length === 0) return null;
  const view = pageOf(rows, page);
  const selected = rows.filter((r) => r.selected).length;
  return (
    <section aria-labelledby="received-workers-heading" className="space-y-2">
      <h3 id="received-workers-heading" className="text-sm font-semibold text-gray-900">
        登録する作業員の確認：{rows.length}人中 {selected}人を取り込みます
      </h3>
      <p className="text-xs text-gray-600">{NOTE}</p>
      <div className="overflow-x-auto rounded-md border border-gray-200">
        <table className="min-w-full text-sm">
          <thead className="sticky top-0 bg-gray-50 text-left text-xs text-gray-600">
            <tr>
              <th scope="col" className="px-3 py-2">
                取り込む
              </th>
              <th scope="col" className="px-3 py-2">
                会社・読取元
              </th>
              <th scope="col" className="px-3 py-2">
                氏名・ふりがな
              </th>
              <th scope="col" className="px-3 py-2">
                生年月日・職種・資格
              </th>
              <th scope="col" className="px-3 py-2">
                登録する項目・要確認
              </th>
            </tr>
          </thead>
          <tbody>
            {view.rows.map((row) => {
              const w = row.worker.worker;
              const quals = row.worker.qualifications.map((q) => text(q.qualification_name)).filter((q) => q !== '');
              const name = `${text(w.last_name)} ${text(w.first_name)}`.trim();
              return (
                <tr
                  key={row.key}
                  data-worker-row={row.key}
                  className={`border-t border-gray-100 align-top ${row.reasons.length > 0 ? 'bg-amber-50' : ''} ${row.selected ? '' : 'text-gray-500'}`}
                >
                  <td className="px-3 py-2">
                    <label className="flex items-center gap-2 whitespace-nowrap">
                      <input
                        type="checkbox"
                        checked={row.selected}
                        disabled={disabled || row.blocked}
                        aria-label={`${name}を${row.selected ? '取り込む' : '取り込まない'}`}
                        onChange={(e) => onToggle(row, e.target.checked)}
                      />
                      {row.selected ? '取り込む' : '取り込まない'}
                    </label>
                  </td>
                  <td className="px-3 py-2">
                    <div className="font-medium text-gray-900">{row.company}</div>
                    {row.sources.map((s) => (
                      <div key={s} className="text-xs text-gray-600">
                        {s}
                      </div>
                    ))}
                  </td>
                  <td className="px-3 py-2">
                    <div>
                      姓：{text(w.last_name)}　名：{text(w.first_name)}
                    </div>
                    <div className="text-xs text-gray-600">{`${text(w.last_name_kana)} ${text(w.first_name_kana)}`.trim()}</div>
                  </td>
                  <td className="px-3 py-2 text-xs">
                    <div>生年月日：{text(w.birth_date)}</div>
                    <div>職種：{text(w.occupation)}</div>
                    <div>資格：{quals.length > 0 ? quals.join(' ／ ') : '空欄'}</div>
                  </td>
                  <td className="px-3 py-2 text-xs">
                    <div className="font-medium">
                      {row.blocked ? '本人を確定できないため登録しません' : row.existing ? '登録済み：空欄・未登録の資格などを補完' : '新規登録'}
                    </div>
                    <div className="text-gray-700">
                      {row.additions.length > 0 ? row.additions.map(([f, v]) => `${additionLabel(f)}：${v}`).join('　') : '補完する項目はありません'}
                    </div>
                    {row.reasons.length > 0 && (
                      <div className="mt-1 rounded border border-amber-300 bg-white p-1.5 text-amber-900">
                        <div className="font-medium">要確認</div>
                        <ul className="list-disc pl-4">
                          {row.reasons.map((r) => (
                            <li key={r}>{r}</li>
                          ))}
                        </ul>
                      </div>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      {view.pages > 1 && (
        <div className="flex items-center gap-3 text-sm">
          <button type="button" {...action('secondary')} disabled={view.page <= 1} onClick={() => setPage(view.page - 1)}>
            前の25人
          </button>
          <span aria-live="polite">
            {view.page} / {view.pages}頁
          </span>
          <button type="button" {...action('secondary')} disabled={view.page >= view.pages} onClick={() => setPage(view.page + 1)}>
            次の25人
          </button>
        </div>
      )}
    </section>
  );
}
