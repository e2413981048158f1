// The four files of a request kit: who receives each and what comes back.
import { FileJson, FileSpreadsheet, FileText, ListChecks, type LucideIcon } from 'lucide-react';

interface KitFile {
  icon: LucideIcon;
  name: string;
  to: string;
  purpose: string;
  back: string;
}

const KIT_FILES: readonly KitFile[] = [
  { icon: FileText, name: '依頼書（PDF）', to: 'すべての会社へ', purpose: '提出先・提出期限・求める書類を知らせます', back: '読むための書類です' },
  {
    icon: ListChecks,
    name: '提出書類チェックリスト（PDF）',
    to: 'すべての会社へ',
    purpose: '会社・作業員ごとに出してほしい書類と写しの一覧です',
    back: '返送：印を付けたチェックリストと書類・写し',
  },
  {
    icon: FileSpreadsheet,
    name: '入力用シート（Excel）',
    to: 'Calverond を使っていない会社へ',
    purpose: '会社・作業員・資格を書き込んでもらう表です',
    back: '返送：記入した Excel',
  },
  {
    icon: FileJson,
    name: 'Calverond用ファイル（.json）',
    to: 'Calverond を使っている会社へ',
    purpose: '相手の Calverond で読み込み、記入漏れを確かめてもらいます',
    back: '返送：提出ファイル（.json）',
  },
];

export function RequestKitFilesDiagram() {
  return (
    <div className="space-y-2" data-diagram="request-kit-files">
      <ul className="grid grid-cols-1 gap-2 sm:grid-cols-2">
        {KIT_FILES.map((f) => {
          const Icon = f.icon;
          return (
            <li key={f.name} className="rounded-lg border border-gray-200 bg-white p-3 text-sm">
              <p className="flex items-center gap-1.5 font-bold text-gray-900">
                <Icon className="h-4 w-4 shrink-0 text-green-700" aria-hidden />
                {f.name}
              </p>
              <p className="mt-1 text-xs font-medium text-green-800">{f.to}</p>
              <p className="mt-1 text-xs text-gray-700">{f.purpose}</p>
              <p className="mt-1 text-xs text-gray-500">{f.back}</p>
            </li>
          );
        })}
      </ul>
      <p className="text-xs text-gray-600">
        Excel・.json は「返ってきたファイルを取り込む」から取り込み、書類・写しは各社の「提出物の明細」で1件ずつ受け取ります
      </p>
    </div>
  );
}
