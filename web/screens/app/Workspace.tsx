// The workspace behind the terms-consent gate: page state, the always-mounted
// parts, the sidebar and the search field, the current page, and the question
// before leaving a screen with unsaved input. The root loads this module only
// once the gate lets the application in, so none of it is on the start-up path.
import { useCallback, useEffect, useReducer, useRef, useState, type ReactNode } from 'react';
import { getProjects } from '../../data/db_projects';
import type { ProjectRecord } from '../../data/records';
import { BusyOverlay } from '../ui/BusyOverlay';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { DailyBackupRunner } from './DailyBackupRunner';
import { ErrorBoundary } from './ErrorBoundary';
import { useBusyLabel } from '../../core/exclusive';
import { firstUnsavedMessage } from './leave_guard';
import { INITIAL_ROOT_STATE, pageResetKey, refreshSelection, rootReducer, type Destination, type PageId, type RootState } from './navigation';
import { useHeadingFocus } from './heading_focus';
import { RestoreInterruptedNotice } from './RestoreInterruptedNotice';
import { Sidebar, SidebarFallback } from './Sidebar';
import { CompaniesPage } from './slots/companies_page';
import { Dashboard } from './slots/Dashboard';
import { projectOfRequest, resolveNoticeDestination } from './slots/dashboard_links';
import { DataToolsPage } from './slots/DataToolsPage';
import { DeadlineCalendarPage } from './slots/deadline_calendar';
import { ExchangePage } from './slots/ExchangePage';
import { OwnProfileEditor } from './slots/own_profile_editor';
import { OwnProfileSyncPrompt } from './slots/own_profile_prompt';
import { ProjectPage } from './slots/project_page';
import { ProjectsPage } from './slots/projects_page';
import { SearchPalette } from './slots/search_palette';
import { SettingsLoader } from './slots/settings_loader';
import { installTestHooks, PageFault } from './slots/test_hooks';
import { WorkersPage } from './slots/workers_page';
import { ui, type UiText, wording } from '../../core/terminology';

interface PendingNavigation {
  message: UiText;
  run: () => void;
}

const LEAVE_QUESTION = wording('\n\nこのまま移ると、入力した内容は消えます。移りますか？');

export function Workspace() {
  const [state, dispatch] = useReducer(rootReducer, INITIAL_ROOT_STATE);
  const [pending, setPending] = useState<PendingNavigation | null>(null);
  const busy = useBusyLabel();
  const main = useRef<HTMLElement>(null);
  const stateRef = useRef<RootState>(state);
  stateRef.current = state;

  useEffect(installTestHooks, []);

  const scrollTop = useCallback(() => {
    if (main.current) main.current.scrollTop = 0;
  }, []);
  useEffect(scrollTop, [state.page, scrollTop]);

  const openPage = useCallback(
    (page: PageId) => {
      dispatch({ type: 'openPage', page });
      scrollTop();
    },
    [scrollTop],
  );
  const openProject = useCallback(
    (project: ProjectRecord, tab?: string) => {
      dispatch({ type: 'openProject', project, tab });
      scrollTop();
    },
    [scrollTop],
  );
  const openDestination = useCallback(
    (destination: Destination) => {
      dispatch({ type: 'openDestination', destination, now: Date.now() });
      if (destination.page !== 'projects') scrollTop();
    },
    [scrollTop],
  );
  const openRequestProject = useCallback(
    (requestId: string) => {
      projectOfRequest(requestId)
        .then((project) => (project ? openProject(project, 'requests') : openPage('projects')))
        .catch((e) => {
          console.error('依頼の工事を開けませんでした', e);
          openPage('projects');
        });
    },
    [openPage, openProject],
  );
  const openNoticeDestination = useCallback(
    (alertId: string) => {
      resolveNoticeDestination(alertId)
        .then((found) => (found ? openProject(found.project, found.tab) : openPage('projects')))
        .catch((e) => {
          console.error('通知の行き先を開けませんでした', e);
          openPage('projects');
        });
    },
    [openPage, openProject],
  );
  const reloadProject = useCallback(async () => {
    const list = await getProjects();
    dispatch({ type: 'replaceProject', project: refreshSelection(stateRef.current.project, list) });
  }, []);

  /** Runs the navigation at once, or asks first when a screen holds unsaved input. */
  const guard = useCallback(<A extends unknown[]>(navigate: (...args: A) => void) => {
    return (...args: A) => {
      const message = firstUnsavedMessage();
      if (message === null) navigate(...args);
      else setPending({ message, run: () => navigate(...args) });
    };
  }, []);

  const guardedOpenPage = guard(openPage);
  const headingFocus = useHeadingFocus(main, state.page);
  const sidebarNavigate = (to: PageId) => headingFocus(() => guardedOpenPage(to));
  const openBackupSection = guard(() => openDestination({ page: 'data-tools', section: 'backup' }));

  let page: ReactNode;
  switch (state.page) {
    case 'dashboard':
      page = (
        <Dashboard
          onNavigate={openPage}
          onOpenSubmission={openNoticeDestination}
          onOpenSample={() => openDestination({ page: 'data-tools', section: 'sample' })}
          onOpenInsuranceCheck={() => {
            dispatch({ type: 'openInsuranceCheck' });
            scrollTop();
          }}
        />
      );
      break;
    case 'calendar':
      page = (
        <>
          <button type="button" data-action="link" className="mb-3 text-sm text-blue-700 hover:underline" onClick={() => openPage('dashboard')}>
            ← ホームへ
          </button>
          <DeadlineCalendarPage />
        </>
      );
      break;
    case 'companies':
      page = <CompaniesPage />;
      break;
    case 'workers':
      page = <WorkersPage key={String(state.insuranceOnly)} initialInsuranceOnly={state.insuranceOnly} />;
      break;
    case 'projects':
      page = state.project ? (
        <ProjectPage
          key={String(state.project.id)}
          project={state.project}
          tab={state.tab}
          onTab={(tab) => dispatch({ type: 'setTab', tab })}
          onBack={guard(() => openPage('projects'))}
          onProjectChanged={reloadProject}
        />
      ) : (
        <ProjectsPage onOpen={(project) => openProject(project)} />
      );
      break;
    case 'exchange':
      page = <ExchangePage onNavigate={openPage} onOpenRequest={openRequestProject} focusSection={state.exchangeFocus} />;
      break;
    case 'data-tools':
      page = <DataToolsPage onNavigate={openPage} focusSection={state.dataToolsFocus} />;
      break;
    case 'own-profile':
      page = (
        <>
          <button
            type="button"
            data-action="link"
            className="mb-3 text-sm text-blue-700 hover:underline"
            onClick={guard(() => openDestination({ page: 'data-tools', section: 'own-profile' }))}
          >
            ← 設定とデータへ
          </button>
          <OwnProfileEditor />
        </>
      );
      break;
  }

  return (
    <>
      <div className="flex h-screen overflow-clip bg-gray-50" inert={busy !== null}>
        <ErrorBoundary scope="part">
          <SettingsLoader />
        </ErrorBoundary>
        <ErrorBoundary scope="part">
          <DailyBackupRunner />
        </ErrorBoundary>
        <ErrorBoundary scope="part">
          <RestoreInterruptedNotice onNavigate={openBackupSection} />
        </ErrorBoundary>
        <ErrorBoundary scope="part">
          <OwnProfileSyncPrompt onOpenEditor={guard(() => openPage('own-profile'))} />
        </ErrorBoundary>
        <ErrorBoundary scope="part" resetKey={state.page} fallback={<SidebarFallback currentPage={state.page} onNavigate={sidebarNavigate} />}>
          <Sidebar currentPage={state.page} onNavigate={sidebarNavigate} />
        </ErrorBoundary>
        <div className="flex min-w-0 flex-1 flex-col">
          <ErrorBoundary scope="part">
            <SearchPalette
              project={state.project}
              onNavigate={guard(openDestination)}
              onProject={guard((project: ProjectRecord, destination: Destination) => openProject(project, destination.tab))}
              onEmpty={guard((opened: () => void) => {
                openPage('projects');
                opened();
              })}
            />
          </ErrorBoundary>
          <main ref={main} className="relative min-h-0 flex-1 overflow-y-auto" data-page={state.page}>
            <ErrorBoundary scope="page" resetKey={pageResetKey(state)}>
              <div className="p-6">
                <PageFault page={state.page} />
                {page}
              </div>
            </ErrorBoundary>
          </main>
        </div>
      </div>
      {busy !== null && <BusyOverlay label={busy} />}
      <ConfirmDialog
        open={pending !== null}
        title="保存していない入力があります"
        message={pending ? ui`${pending.message}${LEAVE_QUESTION}` : ui``}
        confirmLabel="保存せずに移る"
        cancelLabel="この画面に戻る"
        variant="warning"
        onConfirm={() => {
          const run = pending?.run;
          setPending(null);
          run?.();
        }}
        onCancel={() => setPending(null)}
      />
    </>
  );
}
