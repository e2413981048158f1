// A display-only tree of the project's companies by ordering company, with
// each company's workers; rows open and close by mouse or keyboard.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { ChevronDown, ChevronRight, ChevronUp } from 'lucide-react';
import { action } from '../ui/buttons';
import { describeError } from '../../core/errors';
import { getProjectCompanies } from '../../data/db_projects';
import { getProjectWorkerCompanies } from '../../data/project_diagram';
import { LoadErrorPanel } from '../ui/LoadErrorPanel';
import { useToast } from '../ui/Toast';
import { depthEdge, diagramSize, diagramStartsFolded, diagramTree, TIER_BADGE, type DiagramTreeEntry } from './diagram_tree';
import { ui, type UiText } from '../../core/terminology';

export interface SystemDiagramTabProps {
  projectId: number;
  projectName: string;
  active: boolean;
  refreshKey: number;
  onClose?: () => void;
}

export function SystemDiagramTab({ projectId, projectName, active, refreshKey }: SystemDiagramTabProps) {
  const { toast } = useToast();
  const [tree, setTree] = useState<DiagramTreeEntry[] | null>(null);
  const [firstError, setFirstError] = useState<UiText | null>(null);
  const [collapsed, setCollapsed] = useState<ReadonlySet<number>>(new Set());
  // Null until the clerk opens or folds it: then the size of the tree decides.
  const [unfolded, setUnfolded] = useState<boolean | null>(null);
  const seq = useRef(0);
  const loaded = useRef(false);
  const treeRef = useRef<HTMLUListElement>(null);

  const load = useCallback(async () => {
    const mine = ++seq.current;
    try {
      const [companies, workers] = await Promise.all([getProjectCompanies(projectId), getProjectWorkerCompanies(projectId)]);
      if (mine !== seq.current) return;
      loaded.current = true;
      setTree(diagramTree(companies, workers));
      setFirstError(null);
    } catch (e) {
      if (mine !== seq.current) return;
      console.error('施工体系図の読み込みに失敗:', e);
      if (!loaded.current) setFirstError(describeError(e));
      else toast(ui`施工体系図の読み込みに失敗しました: ${describeError(e)}`, 'error');
    }
  }, [projectId, toast]);

  useEffect(() => {
    if (active) void load();
  }, [active, load, refreshKey]);

  if (tree === null) {
    if (firstError !== null) {
      return (
        <LoadErrorPanel
          level={2}
          title="施工体系図"
          message={firstError}
          onRetry={() => {
            setFirstError(null);
            void load();
          }}
        />
      );
    }
    return <p className="text-sm text-gray-500">読み込み中...</p>;
  }

  if (tree.length === 0) {
    return (
      <div className="rounded-lg border border-dashed border-gray-300 bg-white p-4 text-sm text-gray-600" data-system-diagram>
        <p>この工事に登録した会社はまだありません。</p>
        <p>下の「現場に入る会社」から会社を追加すると、ここに施工体系図ができます。</p>
      </div>
    );
  }

  const toggle = (id: number) =>
    setCollapsed((old) => {
      const next = new Set(old);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const onKeyDown = (e: KeyboardEvent<HTMLElement>, node: DiagramTreeEntry) => {
    const expandable = node.children.length > 0 || node.workers.length > 0;
    const open = !collapsed.has(node.companyId);
    const items = Array.from(treeRef.current?.querySelectorAll<HTMLElement>('[role=treeitem]') ?? []).filter((el) => el.offsetParent !== null);
    const here = items.indexOf(e.currentTarget);
    let target: HTMLElement | undefined;
    switch (e.key) {
      case 'ArrowDown':
        target = items[here + 1];
        break;
      case 'ArrowUp':
        target = items[here - 1];
        break;
      case 'Home':
        target = items[0];
        break;
      case 'End':
        target = items[items.length - 1];
        break;
      case 'ArrowRight':
        if (expandable && !open) toggle(node.companyId);
        break;
      case 'ArrowLeft':
        if (expandable && open) toggle(node.companyId);
        break;
      case 'Enter':
      case ' ':
        if (expandable) toggle(node.companyId);
        break;
      default:
        return;
    }
    e.preventDefault();
    e.stopPropagation();
    if (target) {
      items.forEach((el) => (el.tabIndex = -1));
      target.tabIndex = 0;
      target.focus();
    }
  };

  const renderNode = (node: DiagramTreeEntry, first: boolean) => {
    const expandable = node.children.length > 0 || node.workers.length > 0;
    const open = !collapsed.has(node.companyId);
    return (
      <li
        key={node.companyId}
        role="treeitem"
        aria-level={node.depth + 1}
        aria-expanded={expandable ? open : undefined}
        aria-selected={false}
        tabIndex={first ? 0 : -1}
        className="outline-none focus-visible:[&>div]:ring-2 focus-visible:[&>div]:ring-blue-300"
        onClick={(e) => {
          e.stopPropagation();
          if (expandable) toggle(node.companyId);
        }}
        onKeyDown={(e) => onKeyDown(e, node)}
      >
        <div
          className={`flex flex-wrap items-center gap-2 rounded-r-md border-l-4 bg-white px-2 py-1.5 text-sm ${depthEdge(node.depth)} ${expandable ? 'cursor-pointer hover:bg-gray-50' : ''}`}
        >
          <span className="w-4 text-gray-500" aria-hidden>
            {expandable && (open ? <ChevronDown className="h-4 w-4" /> : <ChevronRight className="h-4 w-4" />)}
          </span>
          <span className={`rounded px-1.5 py-0.5 text-xs font-medium ${TIER_BADGE[node.role] ?? 'bg-gray-100 text-gray-700'}`}>{node.role || '未設定'}</span>
          <span className="font-medium wrap-anywhere text-gray-900">{node.name || '（会社名なし）'}</span>
          {node.representative && <span className="text-gray-600 wrap-anywhere">{node.representative}</span>}
          {node.licenseNumber && (
            <span className="text-xs text-gray-500">
              {node.licenseType ? `［${node.licenseType}］` : ''}
              {node.licenseNumber}
            </span>
          )}
          <span className="text-xs text-gray-500">作業員 {node.workers.length}名</span>
        </div>
        {expandable && open && (
          <ul role="group" className="ml-6 mt-1 space-y-1">
            {node.workers.length > 0 && (
              <li role="none" className="px-2 text-xs text-gray-600 wrap-anywhere">
                {node.workers.join('、')}
              </li>
            )}
            {node.children.map((c) => renderNode(c, false))}
          </ul>
        )}
      </li>
    );
  };

  const size = diagramSize(tree);
  const open = unfolded ?? !diagramStartsFolded(size);
  return (
    <section aria-labelledby="system-diagram-title" className="space-y-2 rounded-lg border border-gray-200 bg-gray-50 p-4" data-system-diagram>
      <div className="flex flex-wrap items-center gap-x-3 gap-y-1">
        <h2 id="system-diagram-title" className="text-base font-bold text-gray-900">
          施工体系図<span className="ml-1 text-sm font-normal text-gray-600">（{projectName}）</span>
        </h2>
        <span className="text-sm text-gray-700">
          {size.companies}社・作業員{size.workers}名
        </span>
        <button type="button" {...action('link', 'ml-auto')} aria-expanded={open} aria-controls="system-diagram-tree" onClick={() => setUnfolded(!open)}>
          {open ? <ChevronUp className="h-4 w-4" aria-hidden /> : <ChevronDown className="h-4 w-4" aria-hidden />}
          {open ? '施工体系図をたたむ' : '施工体系図を開く'}
        </button>
      </div>
      <ul ref={treeRef} id="system-diagram-tree" role="tree" aria-labelledby="system-diagram-title" className="space-y-1" hidden={!open}>
        {open && tree.map((n, i) => renderNode(n, i === 0))}
      </ul>
    </section>
  );
}
