// Slot: search field and feature index.
export { SearchPalette } from '../../search/SearchPalette';
