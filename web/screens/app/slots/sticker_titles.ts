// Titles of the built-in signs, extra search words of the feature index.
import { STICKER_PRESETS } from '../../../output/sign_templates';

export const STICKER_TITLES: readonly string[] = STICKER_PRESETS.map((t) => t.title);
