// Slot: start-up loader of the law amounts and form settings.
import { pendingPart } from './pending';

export const SettingsLoader = pendingPart<object>();
