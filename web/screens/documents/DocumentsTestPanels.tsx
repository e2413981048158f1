// Test-only: the documents folder's panels that journeys mount by name
// (see the app's test_panels.tsx).
import type { TestPanels } from '../app/test_panel_types';

export const testPanels: TestPanels = {};
