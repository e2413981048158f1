// Properties the project page passes to the panels of its tabs.
import type { ProjectRecord } from '../../../data/records';

export interface ProjectPanelProps {
  project: ProjectRecord;
  /** True only while the panel's tab is selected. */
  active: boolean;
  /** The page's refresh counter: a new value means data changed elsewhere on the page. */
  refreshKey: number;
  /** The page refresh, called after every change the panel makes. */
  onChanged: () => Promise<void>;
}

export interface ReceivedDocumentsTabProps extends ProjectPanelProps {
  onOpenDocuments: () => void;
}

export interface DocumentsTabProps extends ProjectPanelProps {
  section: 'documents' | 'signs';
}

export interface SignsSectionProps extends ProjectPanelProps {
  section: 'inspections' | 'signs';
}
