// Properties the application root passes to the pages and parts it mounts.
import type { ProjectRecord } from '../../../data/records';
import type { Destination, FocusRequest, PageId } from '../navigation';

export interface DashboardProps {
  onNavigate?: (page: PageId) => void;
  onOpenSubmission?: (alertId: string) => void;
  onOpenSample?: () => void;
  onOpenInsuranceCheck?: () => void;
}

export interface ProjectsPageProps {
  onOpen: (project: ProjectRecord) => void;
}

export interface ProjectPageProps {
  project: ProjectRecord;
  tab: string;
  onTab: (tab: string) => void;
  onBack: () => void;
  onProjectChanged: () => Promise<void>;
}

export interface ExchangePageProps {
  onNavigate: (page: PageId) => void;
  onOpenRequest: (requestId: string) => void;
  focusSection: FocusRequest | null;
}

export interface DataToolsPageProps {
  onNavigate: (page: PageId) => void;
  focusSection: FocusRequest | null;
}

export interface SearchPaletteProps {
  project: ProjectRecord | null;
  onNavigate: (destination: Destination) => void;
  onProject: (project: ProjectRecord, destination: Destination) => void;
  onEmpty: () => void;
}
