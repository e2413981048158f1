// The shapes of a help topic and of the step strips.
import type { ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';
import type { PageId } from '../app/navigation';

export const HELP_TOPIC_IDS = [
  'project-page',
  'own-profile',
  'dashboard',
  'calendar',
  'companies',
  'workers',
  'projects',
  'documents',
  'exchange',
  'data-tools',
  'request',
  'package',
] as const;

export type HelpTopicId = (typeof HELP_TOPIC_IDS)[number];

interface HelpDiagram {
  readonly caption: string;
  readonly render: () => ReactNode;
}

interface HelpStep {
  readonly icon: LucideIcon;
  readonly title: string;
  readonly body: string;
}

interface HelpFaq {
  readonly q: string;
  readonly a: string;
}

export interface HelpTopic {
  readonly title: string;
  readonly subtitle: string;
  readonly diagrams: readonly HelpDiagram[];
  readonly steps: readonly HelpStep[];
  readonly faq: readonly HelpFaq[];
}

/** One card of a step strip. */
export interface FlowStep {
  readonly icon: LucideIcon;
  readonly title: string;
  readonly sub?: string;
  /** Where in the application the step is done. */
  readonly where?: string;
  /** The page the card opens when the strip can navigate. */
  readonly page?: PageId;
}

export type FlowTone = 'green' | 'indigo' | 'amber';
