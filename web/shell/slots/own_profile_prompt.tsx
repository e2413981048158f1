// Slot: own-company synchronisation prompt at start.
import { pendingPart } from './pending';
import type { OwnProfileSyncPromptProps } from './types';

export const OwnProfileSyncPrompt = pendingPart<OwnProfileSyncPromptProps>();
