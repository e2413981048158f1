// Test-only: the signs and inspections panels that journeys mount by name
// (see the app's test_panels.tsx).
import type { TestPanels } from '../app/test_panel_types';
import { SignsSection } from './SignsSection';

export const testPanels: TestPanels = {
  signs: ({ project, onSaved }) => <SignsSection project={project} section="signs" active refreshKey={0} onSaved={onSaved} />,
  inspections: ({ project, onSaved }) => <SignsSection project={project} section="inspections" active refreshKey={0} onSaved={onSaved} />,
};
