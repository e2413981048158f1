// Stand-ins for parts whose work comes later.
import type { ComponentType } from 'react';

/** A page stand-in: its title and a note that it is not ready yet. */
export function pendingPage<P extends object>(title: string): ComponentType<P> {
  function PendingPage() {
    return (
      <div className="space-y-2" data-pending-page>
        <h1 className="text-xl font-bold text-gray-900">{title}</h1>
        <p className="text-sm text-gray-500">この画面は準備中です。</p>
      </div>
    );
  }
  PendingPage.displayName = `Pending(${title})`;
  return PendingPage;
}

/** A stand-in for an invisible part: renders nothing. */
export function pendingPart<P extends object>(): ComponentType<P> {
  return function PendingPart() {
    return null;
  };
}
