// What a save, an import or the start-up prompt would change in the own
// company: the sections, the company columns, and the bank accounts (which
// must be confirmed by a tick).
import type { BankAccountChange } from '../../profile/profile_diff';
import type { OwnRowChange } from '../../profile/own_row_mapping';
import { isObject } from '../../profile/profile_store';

const ACCOUNT_TYPES: Record<string, string> = { ordinary: '普通', checking: '当座', savings: '貯蓄' };

function accountText(account: unknown): string {
  if (!isObject(account)) return '（なし）';
  const s = (v: unknown) => (typeof v === 'string' ? v : '');
  const type = typeof account.accountType === 'string' ? (ACCOUNT_TYPES[account.accountType] ?? account.accountType) : '';
  return [
    s(account.bankName),
    s(account.bankCode),
    s(account.branchName),
    s(account.branchCode),
    type,
    s(account.accountNumber),
    s(account.holderKana),
    account.isDefault === true ? '既定' : '',
  ]
    .filter((x) => x !== '')
    .join(' ／ ');
}

export function ProfileChangeReview({
  rows,
  sections,
  bank,
  checked,
  onChecked,
}: {
  rows: OwnRowChange[];
  sections: string[];
  bank: BankAccountChange[];
  checked: boolean;
  onChecked: (v: boolean) => void;
}) {
  return (
    <div className="space-y-3 text-sm text-gray-800">
      <p>変わった区分: {sections.join('・')}</p>
      {rows.length > 0 && (
        <table className="w-full border-collapse text-left text-xs">
          <thead className="sticky top-0 bg-gray-100">
            <tr>
              <th className="border px-2 py-1">会社の項目</th>
              <th className="border px-2 py-1">変更前</th>
              <th className="border px-2 py-1">変更後</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.key}>
                <td className="border px-2 py-1">{r.label}</td>
                <td className="border px-2 py-1">{r.before === '' ? '（空）' : r.before}</td>
                <td className="border px-2 py-1">{r.after === '' ? '（空）' : r.after}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {bank.length > 0 && (
        <div className="rounded-md border border-red-300 bg-red-50 p-3" data-bank-review>
          <p className="font-bold text-red-700">振込先口座が変わります。前後をよく確かめてください</p>
          <table className="mt-2 w-full border-collapse text-left text-xs">
            <thead>
              <tr>
                <th className="border px-2 py-1">変更前</th>
                <th className="border px-2 py-1">変更後</th>
              </tr>
            </thead>
            <tbody>
              {bank.map((b) => (
                <tr key={b.id}>
                  <td className="border px-2 py-1">{accountText(b.before)}</td>
                  <td className="border px-2 py-1 font-bold">{accountText(b.after)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <label className="mt-2 flex items-center gap-2">
            <input type="checkbox" checked={checked} onChange={(e) => onChecked(e.target.checked)} />
            振込先口座の変更を確かめました
          </label>
        </div>
      )}
      <p className="text-xs text-gray-600">反映すると会社の画面の自社が上の値になります。作成済みの工事は割り当て時の値を使います。</p>
    </div>
  );
}
