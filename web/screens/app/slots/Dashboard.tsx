// Slot: home dashboard. Until the dashboard itself is built, the stand-in
// shows the notice of hand-offs that arrived from Pellumo.
import { HandoffArrivalNotice } from '../../exchange/HandoffReceive';
import type { DashboardProps } from './types';
import { HelpButton } from '../../help/HelpButton';

export function Dashboard({ onNavigate }: DashboardProps) {
  return (
    <div className="space-y-4" data-pending-page>
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-xl font-bold text-gray-900">ホーム</h1>
        <HelpButton topic="dashboard" />
      </div>
      <p className="text-sm text-gray-500">この画面は準備中です。</p>
      <HandoffArrivalNotice onOpenExchange={onNavigate ? () => onNavigate('exchange') : undefined} />
    </div>
  );
}
