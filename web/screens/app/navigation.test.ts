import { describe, expect, it } from 'vitest';
import type { ProjectRecord } from '../../data/records';
import { INITIAL_ROOT_STATE, pageResetKey, refreshSelection, rootReducer, type RootAction, type RootState } from './navigation';

const project = (id: number, name = `工事${id}`) => ({ id, project_name: name }) as unknown as ProjectRecord;
const run = (...actions: RootAction[]) => actions.reduce(rootReducer, INITIAL_ROOT_STATE);

describe('root navigation', () => {
  it('opens on the dashboard', () => {
    expect(INITIAL_ROOT_STATE).toMatchObject({ page: 'dashboard', project: null, tab: 'overview', insuranceOnly: false });
  });

  it('the project list from the sidebar clears the open project and resets the tab', () => {
    const s = run({ type: 'openProject', project: project(3), tab: 'requests' }, { type: 'openPage', page: 'projects' });
    expect(s).toMatchObject({ page: 'projects', project: null, tab: 'overview' });
  });

  it('opening a project without a tab shows its overview', () => {
    const s = run({ type: 'setTab', tab: 'signs' }, { type: 'openProject', project: project(3) });
    expect(s).toMatchObject({ page: 'projects', tab: 'overview' });
    expect(s.project?.id).toBe(3);
  });

  it('the same data-tools section twice is a new request each time', () => {
    const first = run({ type: 'openDestination', destination: { page: 'data-tools', section: 'backup' }, now: 1000 });
    const second = rootReducer(first, { type: 'openDestination', destination: { page: 'data-tools', section: 'backup' }, now: 2000 });
    expect(first.dataToolsFocus).toEqual({ id: 'backup', serial: 1000 });
    expect(second.dataToolsFocus).toEqual({ id: 'backup', serial: 2000 });
    expect(second.dataToolsFocus).not.toEqual(first.dataToolsFocus);
  });

  it.each<[string, RootAction, Partial<RootState>]>([
    [
      'exchange section',
      { type: 'openDestination', destination: { page: 'exchange', section: 'pellumo' }, now: 5 },
      { page: 'exchange', exchangeFocus: { id: 'pellumo', serial: 5 }, dataToolsFocus: null },
    ],
    ['plain page', { type: 'openDestination', destination: { page: 'calendar' }, now: 5 }, { page: 'calendar', exchangeFocus: null, dataToolsFocus: null }],
    [
      'projects are left to the search field',
      { type: 'openDestination', destination: { page: 'projects', tab: 'signs' }, now: 5 },
      { page: 'dashboard', tab: 'overview' },
    ],
  ])('destination: %s', (_name, action, expected) => {
    expect(rootReducer(INITIAL_ROOT_STATE, action)).toMatchObject(expected);
  });

  it('opening a page clears the foci and the project', () => {
    const s = run(
      { type: 'openDestination', destination: { page: 'exchange', section: 'submission' }, now: 1 },
      { type: 'openProject', project: project(1) },
      { type: 'openDestination', destination: { page: 'data-tools', section: 'csv' }, now: 2 },
      { type: 'openPage', page: 'companies' },
    );
    expect(s).toEqual({ ...INITIAL_ROOT_STATE, page: 'companies' });
  });

  it('the insurance check opens the workers filtered; leaving the page drops the filter', () => {
    const s = run({ type: 'openInsuranceCheck' });
    expect(s).toMatchObject({ page: 'workers', insuranceOnly: true });
    expect(rootReducer(s, { type: 'openProject', project: project(1) }).insuranceOnly).toBe(false);
    expect(rootReducer(s, { type: 'openPage', page: 'workers' }).insuranceOnly).toBe(false);
  });

  it('reloading replaces the project by the row with the same id, or closes it when gone', () => {
    const open = run({ type: 'openProject', project: project(2, '旧名') });
    const renamed = refreshSelection(open.project, [project(1), project(2, '新名')]);
    expect(rootReducer(open, { type: 'replaceProject', project: renamed }).project).toMatchObject({ id: 2, project_name: '新名' });
    expect(refreshSelection(open.project, [project(1)])).toBeNull();
    expect(refreshSelection(null, [project(1)])).toBeNull();
  });

  it('the page boundary resets per page and per project', () => {
    expect(pageResetKey(INITIAL_ROOT_STATE)).toBe('dashboard:list');
    expect(pageResetKey(run({ type: 'openProject', project: project(7) }))).toBe('projects:7');
  });
});
