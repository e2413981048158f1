// Test-only: lets journeys mount a project's panel by name (the editors and
// panels that a later tab will hold), with `active` true and the saves
// counted. Each screen folder lists its own panels in a module of its own;
// this registry only collects them. Installed only on pages served by the
// test host (see test_hooks.ts); the window never reaches it.
import { getDb } from '../../data/connection';
import type { ProjectRecord } from '../../data/records';
import { testMount } from './TestMount';
import type { TestPanels } from './test_panel_types';

/** The screen folders' panel lists, loaded when a panel is first mounted. */
const PANEL_SOURCES: readonly (() => Promise<{ testPanels: TestPanels }>)[] = [
  () => import('../documents/DocumentsTestPanels'),
  () => import('../documents/SignsTestPanels'),
  () => import('../project/RequestTestPanels'),
  () => import('../project/PrimeFormTestPanels'),
  () => import('../received/ReceivedTestPanels'),
  () => import('../project/ProjectTestPanels'),
];

export interface PanelTestHooks {
  /** Mounts the named panel for the project (replacing the one mounted before). */
  mountPanel(name: string, projectId: number): Promise<void>;
  unmountPanel(): void;
  /** Calls of the mounted panels' saved callback since the hooks were installed. */
  savedCalls: number;
}

const { mount, unmount } = testMount('panel-test');

async function findPanel(name: string): Promise<TestPanels[string]> {
  for (const load of PANEL_SOURCES) {
    const { testPanels } = await load();
    if (Object.hasOwn(testPanels, name)) return testPanels[name];
  }
  throw new Error(`テスト用の画面部品がありません: ${name}`);
}

/** Adds `mountPanel`, `unmountPanel` and `savedCalls` to the output hooks. */
export function installPanelTestHooks(target: object): void {
  const hooks = target as PanelTestHooks;
  hooks.savedCalls = 0;
  hooks.mountPanel = async (name, projectId) => {
    const panel = await findPanel(name);
    const db = await getDb();
    const [project] = await db.select<ProjectRecord>('SELECT * FROM projects WHERE id = $1', [projectId]);
    if (!project) throw new Error(`工事がありません: ${projectId}`);
    unmount();
    mount(
      panel({
        project,
        onSaved: () => {
          hooks.savedCalls += 1;
        },
      }),
    );
  };
  hooks.unmountPanel = unmount;
}
