// The tabs of a project's workspace, in the order they are shown.
export const PROJECT_TABS = [
  { id: 'overview', label: '概要' },
  { id: 'structure', label: '体制' },
  { id: 'bring-ins', label: '持ち込み' },
  { id: 'requests', label: '提出' },
  { id: 'documents', label: '書類' },
  { id: 'inspections', label: '点検表' },
  { id: 'signs', label: '掲示物・看板' },
  { id: 'keeping', label: '保管' },
] as const;

export type ProjectTabId = (typeof PROJECT_TABS)[number]['id'];
