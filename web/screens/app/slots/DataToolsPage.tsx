// Slot: settings-and-data page. Until the page itself is built, its stand-in
// carries the law-amounts panel.
import { LawAmountsPanel } from '../../settings/LawAmountsPanel';
import type { DataToolsPageProps } from './types';
import { HelpButton } from '../../help/HelpButton';

export function DataToolsPage(_props: DataToolsPageProps) {
  return (
    <div className="space-y-4" data-pending-page>
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-xl font-bold text-gray-900">設定とデータ</h1>
        <HelpButton topic="data-tools" />
      </div>
      <p className="text-sm text-gray-500">この画面は準備中です。</p>
      <div id="data-law">
        <LawAmountsPanel />
      </div>
    </div>
  );
}
