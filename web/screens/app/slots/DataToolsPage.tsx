// Slot: settings-and-data page. Until the page itself is built, its stand-in
// carries the law-amounts panel and the way to the own-profile editor (the
// start-up prompt sends the user here for it).
import { LawAmountsPanel } from '../../settings/LawAmountsPanel';
import type { DataToolsPageProps } from './types';
import { HelpButton } from '../../help/HelpButton';
import { action } from '../../ui/buttons';

export function DataToolsPage({ onNavigate }: DataToolsPageProps) {
  return (
    <div className="space-y-4" data-pending-page>
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-xl font-bold text-gray-900">設定とデータ</h1>
        <HelpButton topic="data-tools" />
      </div>
      <p className="text-sm text-gray-500">この画面は準備中です。</p>
      <section id="data-own-profile" aria-labelledby="data-own-profile-title" className="space-y-2 rounded-lg border border-gray-200 bg-white p-4">
        <h2 id="data-own-profile-title" className="font-bold text-gray-900">
          自社情報
        </h2>
        <p className="text-sm text-gray-600">Obrivan 製品共通の自社情報（会社の基本情報・許可・担当者・口座・印影）を見直し、書き出します。</p>
        <button type="button" {...action('secondary')} onClick={() => onNavigate('own-profile')}>
          自社情報を開く
        </button>
      </section>
      <div id="data-law">
        <LawAmountsPanel />
      </div>
    </div>
  );
}
