// Every help topic, keyed by its id, in the order the topics are listed.
import type { HelpTopic, HelpTopicId } from './help_types';

function pending(title: string): HelpTopic {
  return { title, subtitle: '', diagrams: [], steps: [], faq: [] };
}

export const HELP_TOPICS: Readonly<Record<HelpTopicId, HelpTopic>> = {
  'project-page': pending('工事ページと「探す」の使い方'),
  'own-profile': pending('自社情報の使い方'),
  dashboard: pending('ホームの使い方'),
  calendar: pending('期限カレンダーの使い方'),
  companies: pending('会社の使い方'),
  workers: pending('作業員の使い方'),
  projects: pending('工事の使い方'),
  documents: pending('書類の使い方'),
  exchange: pending('書類のやりとりの使い方'),
  'data-tools': pending('設定とデータの使い方'),
  request: pending('提出依頼・元請様式の使い方'),
  package: pending('提出ファイルの使い方'),
};
