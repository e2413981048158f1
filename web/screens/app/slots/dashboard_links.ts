// Slot: resolving where a dashboard row or a request leads. Null answers mean
// "not found", and the root then opens the project list.
import type { ProjectRecord } from '../../../data/records';

export async function projectOfRequest(_requestId: string): Promise<ProjectRecord | null> {
  return null;
}

export async function resolveNoticeDestination(_alertId: string): Promise<{ project: ProjectRecord; tab: string } | null> {
  return null;
}
