// What an import does to registered values: only blanks are filled.
interface MergeRow {
  item: string;
  registered: string;
  returned: string;
  after: string;
  mark: 'そのまま' | '空欄が埋まる';
}

const BLANK = '（空欄）';

const ROWS: readonly MergeRow[] = [
  { item: '会社の電話番号', registered: '03-1234-5678', returned: '03-9999-0000', after: '03-1234-5678', mark: 'そのまま' },
  { item: '会社の本店住所', registered: BLANK, returned: '見本県見本市1-2-3', after: '見本県見本市1-2-3', mark: '空欄が埋まる' },
  { item: '作業員の健康診断日', registered: BLANK, returned: '2026-04-01', after: '2026-04-01', mark: '空欄が埋まる' },
];

export function MergeExampleTable() {
  return (
    <div className="space-y-2" data-diagram="merge-example">
      <table className="w-full border-collapse text-left text-xs">
        <thead>
          <tr className="bg-gray-100 text-gray-700">
            <th className="border border-gray-200 px-2 py-1">項目</th>
            <th className="border border-gray-200 px-2 py-1">登録済みの値</th>
            <th className="border border-gray-200 px-2 py-1">返ってきた値</th>
            <th className="border border-gray-200 px-2 py-1">取り込んだ後</th>
          </tr>
        </thead>
        <tbody>
          {ROWS.map((r) => (
            <tr key={r.item}>
              <td className="border border-gray-200 px-2 py-1 font-medium">{r.item}</td>
              <td className={`border border-gray-200 px-2 py-1 ${r.registered === BLANK ? 'text-gray-400' : ''}`}>{r.registered}</td>
              <td className="border border-gray-200 px-2 py-1">{r.returned}</td>
              <td className="border border-gray-200 px-2 py-1">
                {r.after}
                <span
                  className={`ml-2 rounded px-1.5 py-0.5 text-[11px] font-medium ${r.mark === 'そのまま' ? 'bg-gray-100 text-gray-700' : 'bg-green-100 text-green-800'}`}
                >
                  {r.mark}
                </span>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="text-xs text-gray-600">
        入力済みの値は書き換えません。会社の情報を返ってきた内容で書き換えたいときだけ、 「登録済みの会社情報も更新する」に印を付けて取り込みます。
      </p>
    </div>
  );
}
