// Slot: search field and feature index.
import { pendingPart } from './Pending';
import type { SearchPaletteProps } from './types';

export const SearchPalette = pendingPart<SearchPaletteProps>();
