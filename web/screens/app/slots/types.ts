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
  /** Opens the project list; `opened` runs once it has been opened (not when the user stays). */
  onEmpty: (opened: () => void) => void;
}

/** Totals printed at the top of the weekly summary. */
export interface WeeklySummaryCounts {
  companies: number;
  workers: number;
  activeProjects: number;
  red: number;
  yellow: number;
}

export interface WeeklySummaryYellowAlert {
  related_name: string;
  target_name: string;
  days_remaining: number;
  expiry_date: string;
  action_required: string;
}

export interface WeeklySummaryRedAlert extends WeeklySummaryYellowAlert {
  date_invalid: boolean;
}

export interface WeeklySummaryProject {
  project_name: string;
  client_name: string;
  start_date: string;
  end_date: string;
  status: string;
}
