// The workspace of one project: header, the tab row and the panels. A panel is
// mounted on its tab's first visit and stays mounted (hidden and inert) so it
// keeps its state; only the selected panel hears the Escape key.
import { useCallback, useState, type ReactNode } from 'react';
import { describeError } from '../../core/errors';
import { HelpButton } from '../help/HelpButton';
import { action } from '../ui/buttons';
import { EscapeEnabledContext } from '../ui/escape';
import { useToast } from '../ui/Toast';
import type { ProjectPageProps } from '../app/slots/types';
import { DocumentsTab } from '../app/slots/documents_tab';
import { KeepingTab } from '../app/slots/keeping_tab';
import { ReceivedDocumentsTab } from '../app/slots/received_documents_tab';
import { RequirementsTab } from '../app/slots/requirements_tab';
import { SignsSection } from '../app/slots/signs_section';
import { ProjectOverview } from './ProjectOverview';
import { PROJECT_TABS, type ProjectTabId } from './project_tabs';
import { StructureTab, type InnerFocus } from './StructureTab';
import { SystemDiagramTab } from './SystemDiagramTab';
import { TabRow } from './TabRow';
import { ui } from '../../core/terminology';

const STATUS_LINE: Record<string, string> = { active: '進行中', completed: '完了', archived: 'アーカイブ' };

function statusLine(status: string | null | undefined): string {
  return STATUS_LINE[String(status ?? '')] ?? '未設定（概要の「工事情報を編集」で選んでください）';
}

export function ProjectPage({ project, tab, onTab, onBack, onProjectChanged }: ProjectPageProps) {
  const { toast } = useToast();
  const [visited, setVisited] = useState<ReadonlySet<string>>(() => new Set([tab]));
  const [refreshKey, setRefreshKey] = useState(0);
  const [focusInner, setFocusInner] = useState<InnerFocus | null>(null);
  if (!visited.has(tab)) setVisited(new Set([...visited, tab]));

  const refresh = useCallback(async () => {
    setRefreshKey((k) => k + 1);
    try {
      await onProjectChanged();
    } catch (e) {
      console.error('工事情報の読み直しに失敗:', e);
      toast(ui`工事情報を読み直せませんでした: ${describeError(e)}`, 'error');
    }
  }, [onProjectChanged, toast]);

  const openStep = useCallback(
    (stepTab: string, inner?: InnerFocus['tab']) => {
      if (inner) setFocusInner({ tab: inner, serial: Date.now() });
      onTab(stepTab);
    },
    [onTab],
  );

  const common = { project, refreshKey, onChanged: refresh };
  const panel = (id: ProjectTabId, active: boolean): ReactNode => {
    switch (id) {
      case 'overview':
        return <ProjectOverview project={project} active={active} refreshKey={refreshKey} onRefresh={refresh} onStep={openStep} />;
      case 'structure':
        return (
          <div className="space-y-6">
            <ReceivedDocumentsTab {...common} active={active} onOpenDocuments={() => onTab('documents')} />
            <SystemDiagramTab projectId={project.id} projectName={project.project_name} active={active} refreshKey={refreshKey} />
            <StructureTab {...common} section="structure" active={active} focusInner={focusInner} />
          </div>
        );
      case 'bring-ins':
        return <StructureTab {...common} section="bring-ins" active={active} focusInner={null} />;
      case 'requests':
        return (
          <div className="space-y-6">
            <ReceivedDocumentsTab {...common} active={active} onOpenDocuments={() => onTab('documents')} />
            <RequirementsTab {...common} active={active} />
          </div>
        );
      case 'documents':
        return (
          <div className="space-y-4">
            <HelpButton topic="documents" label="書類の使い方" />
            <DocumentsTab {...common} active={active} section="documents" />
          </div>
        );
      case 'inspections':
        return (
          <div className="space-y-4">
            <HelpButton topic="documents" label="点検表の使い方" />
            <SignsSection {...common} active={active} section="inspections" />
          </div>
        );
      case 'signs':
        return (
          <div className="space-y-4">
            <HelpButton topic="documents" label="掲示物・看板の使い方" />
            <SignsSection {...common} active={active} section="signs" />
          </div>
        );
      case 'keeping':
        return <KeepingTab {...common} active={active} />;
    }
  };

  return (
    <div className="space-y-4" data-project-page={project.id}>
      <header className="space-y-1">
        <button type="button" {...action('link')} onClick={onBack}>
          ← 工事一覧へ
        </button>
        <div className="flex flex-wrap items-start justify-between gap-3">
          <div className="min-w-0">
            <h1 className="text-xl font-bold wrap-anywhere text-gray-900">{project.project_name || '（工事名なし）'}</h1>
            <p className="text-sm text-gray-600" data-project-status>
              {statusLine(project.status)}
            </p>
          </div>
          <HelpButton topic="project-page" />
        </div>
      </header>
      <TabRow label="工事の仕事" tabs={PROJECT_TABS} selected={tab} onSelect={onTab} idPrefix="project-tab-" panelPrefix="project-panel-" />
      {PROJECT_TABS.filter((t) => visited.has(t.id)).map((t) => {
        const selected = t.id === tab;
        return (
          <section key={t.id} id={`project-panel-${t.id}`} role="tabpanel" aria-labelledby={`project-tab-${t.id}`} hidden={!selected} inert={!selected}>
            <EscapeEnabledContext.Provider value={selected}>{panel(t.id, selected)}</EscapeEnabledContext.Provider>
          </section>
        );
      })}
    </div>
  );
}
