// Test-only: the prime-form preparation that journeys mount by name until the
// requests tab shows it (see the app's test_panels.tsx).
import type { TestPanels } from '../app/test_panel_types';
import { PrimeFormPreparation } from './PrimeFormPreparation';

export const testPanels: TestPanels = {
  primeFormPreparation: ({ project, onSaved }) => <PrimeFormPreparation project={project} onChanged={onSaved} />,
};
