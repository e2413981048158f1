// Slot: titles of the built-in sticker signs, extra search words of the
// feature index. Empty until the sign templates are built.
export const STICKER_TITLES: readonly string[] = [];
