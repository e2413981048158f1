// Slot: exchange page. Until the page itself is built, the stand-in shows the
// section that receives hand-offs from Pellumo.
import { HandoffReceiveSection } from '../../exchange/HandoffReceive';
import type { ExchangePageProps } from './types';
import { HelpButton } from '../../help/HelpButton';

export function ExchangePage(_props: ExchangePageProps) {
  return (
    <div className="space-y-4" data-pending-page>
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-xl font-bold text-gray-900">書類のやりとり</h1>
        <HelpButton topic="exchange" />
      </div>
      <p className="text-sm text-gray-500">この画面は準備中です。</p>
      <HandoffReceiveSection />
    </div>
  );
}
