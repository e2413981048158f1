// Page state of the application root: which page is shown, which project is
// open on which tab, and which section a page should bring into view.
import type { ProjectRecord } from '../../data/records';

export type PageId = 'dashboard' | 'calendar' | 'companies' | 'workers' | 'projects' | 'exchange' | 'data-tools' | 'own-profile';

/** A destination of the feature index: a page, with a project tab or a page section. */
export interface Destination {
  page: PageId;
  tab?: string;
  section?: string;
}

/** A section to bring into view; the serial makes a repeated request a new value. */
export interface FocusRequest {
  id: string;
  serial: number;
}

export interface RootState {
  page: PageId;
  project: ProjectRecord | null;
  tab: string;
  dataToolsFocus: FocusRequest | null;
  exchangeFocus: FocusRequest | null;
  insuranceOnly: boolean;
}

export const INITIAL_ROOT_STATE: RootState = {
  page: 'dashboard',
  project: null,
  tab: 'overview',
  dataToolsFocus: null,
  exchangeFocus: null,
  insuranceOnly: false,
};

export type RootAction =
  | { type: 'openPage'; page: PageId }
  | { type: 'openProject'; project: ProjectRecord; tab?: string }
  | { type: 'openDestination'; destination: Destination; now: number }
  | { type: 'openInsuranceCheck' }
  | { type: 'setTab'; tab: string }
  | { type: 'replaceProject'; project: ProjectRecord | null };

function withPage(state: RootState, page: PageId): RootState {
  // Any page but the workers page drops the insurance-only filter.
  return { ...state, page, insuranceOnly: page === 'workers' ? state.insuranceOnly : false };
}

export function rootReducer(state: RootState, action: RootAction): RootState {
  switch (action.type) {
    case 'openPage':
      return withPage({ ...state, exchangeFocus: null, project: null, dataToolsFocus: null, insuranceOnly: false, tab: 'overview' }, action.page);
    case 'openProject':
      return withPage({ ...state, project: action.project, tab: action.tab ?? 'overview' }, 'projects');
    case 'openDestination': {
      const { destination, now } = action;
      // Projects are opened by the search field itself.
      if (destination.page === 'projects') return state;
      const next = rootReducer(state, { type: 'openPage', page: destination.page });
      const focus = destination.section !== undefined ? { id: destination.section, serial: now } : null;
      if (destination.page === 'data-tools') return { ...next, dataToolsFocus: focus };
      if (destination.page === 'exchange') return { ...next, exchangeFocus: focus };
      return next;
    }
    case 'openInsuranceCheck':
      return { ...rootReducer(state, { type: 'openPage', page: 'workers' }), insuranceOnly: true };
    case 'setTab':
      return { ...state, tab: action.tab };
    case 'replaceProject':
      return { ...state, project: action.project };
  }
}

/** The row of the reloaded list with the same id as the selection, or null. */
export function refreshSelection<T extends { id: unknown }>(selected: T | null | undefined, list: readonly T[]): T | null {
  if (!selected) return null;
  return list.find((item) => item.id === selected.id) ?? null;
}

/** Key of the page's error boundary: a new page or project clears a failure. */
export function pageResetKey(state: RootState): string {
  return `${state.page}:${state.project ? String(state.project.id) : 'list'}`;
}
