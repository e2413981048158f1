// Test-only: what a screen folder's panel list hands to the panel test hooks.
import type { ReactNode } from 'react';
import type { ProjectRecord } from '../../data/records';

export interface TestPanelContext {
  project: ProjectRecord;
  /** Counts one call in `output.savedCalls`. */
  onSaved: () => void;
}

/** Name → the panel element for a project. */
export type TestPanels = Readonly<Record<string, (context: TestPanelContext) => ReactNode>>;
