// Slot: own-company synchronisation prompt at start.
export { OwnProfileSyncPrompt } from '../../profile/OwnProfileSyncPrompt';
