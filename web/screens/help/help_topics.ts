// Every help topic, keyed by its id, in the order the topics are listed.
import type { HelpTopic, HelpTopicId } from './help_types';
import { DATA_TOOLS_TOPIC, EXCHANGE_TOPIC, PACKAGE_TOPIC, REQUEST_TOPIC } from './TopicsExchange';
import { COMPANIES_TOPIC, DOCUMENTS_TOPIC, PROJECTS_TOPIC, WORKERS_TOPIC } from './TopicsMaster';
import { CALENDAR_TOPIC, DASHBOARD_TOPIC, OWN_PROFILE_TOPIC, PROJECT_PAGE_TOPIC } from './TopicsStart';

export const HELP_TOPICS: Readonly<Record<HelpTopicId, HelpTopic>> = {
  'project-page': PROJECT_PAGE_TOPIC,
  'own-profile': OWN_PROFILE_TOPIC,
  dashboard: DASHBOARD_TOPIC,
  calendar: CALENDAR_TOPIC,
  companies: COMPANIES_TOPIC,
  workers: WORKERS_TOPIC,
  projects: PROJECTS_TOPIC,
  documents: DOCUMENTS_TOPIC,
  exchange: EXCHANGE_TOPIC,
  'data-tools': DATA_TOOLS_TOPIC,
  request: REQUEST_TOPIC,
  package: PACKAGE_TOPIC,
};
