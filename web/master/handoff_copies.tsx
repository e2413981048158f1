// Where the company and worker pages reach the panel of received document
// copies. Until that panel is in, this stand-in says so.
export function HandoffCopiesPanel(_props: { ownerKind: 'company' | 'worker'; ownerId: number }) {
  return <p className="text-sm text-gray-500">書類の写しの一覧は準備中です。</p>;
}
