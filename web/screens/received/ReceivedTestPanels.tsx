// Test-only: the received-documents panels that journeys mount by name
// (see the app's test_panels.tsx).
import type { TestPanels } from '../app/test_panel_types';
import { ReceivedDocumentsTab } from './ReceivedDocumentsTab';

export const testPanels: TestPanels = {
  received: ({ project, onSaved }) => (
    <ReceivedDocumentsTab
      project={project}
      active
      refreshKey={0}
      onChanged={() => {
        onSaved();
        return Promise.resolve();
      }}
      onOpenDocuments={onSaved}
    />
  ),
};
