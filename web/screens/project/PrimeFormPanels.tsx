// The checklist and form-bases panels in the places the prime-form
// preparation keeps for them.
import type { ProjectRecord } from '../../data/records';
import { ExternalChecklistPanel } from './ExternalChecklistPanel';
import { FormBasisPanel } from './FormBasisPanel';

interface PanelProps {
  project: ProjectRecord;
  onChanged: () => void;
}

export function PrimeChecklistSlot({ project, onChanged }: PanelProps) {
  return <ExternalChecklistPanel projectId={project.id} onChanged={onChanged} />;
}

export function PrimeBasisSlot({ project, onChanged }: PanelProps) {
  return <FormBasisPanel projectId={project.id} onChanged={onChanged} />;
}
