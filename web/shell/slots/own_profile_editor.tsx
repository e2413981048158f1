// Slot: own-profile editor page.
import { pendingPage } from './pending';

export const OwnProfileEditor = pendingPage<object>('自社情報');
