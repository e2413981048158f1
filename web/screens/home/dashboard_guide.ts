// The start guide's open state, remembered in browser storage as the JSON text
// "open" or "closed"; any other stored value counts as no choice.
export const GUIDE_STORAGE_KEY = 'calverond.dashboardGuide';

export type GuideChoice = 'open' | 'closed';

export function parseGuideChoice(stored: string | null): GuideChoice | null {
  if (stored === null) return null;
  try {
    const value: unknown = JSON.parse(stored);
    return value === 'open' || value === 'closed' ? value : null;
  } catch {
    return null;
  }
}

export function readGuideChoice(): GuideChoice | null {
  try {
    return parseGuideChoice(window.localStorage.getItem(GUIDE_STORAGE_KEY));
  } catch {
    return null;
  }
}

export function storeGuideChoice(choice: GuideChoice): void {
  try {
    window.localStorage.setItem(GUIDE_STORAGE_KEY, JSON.stringify(choice));
  } catch (e) {
    // Storage can be full or switched off; the guide still opens and closes for this visit.
    console.error('使い方の流れの開閉を覚えられませんでした', e);
  }
}

/** The stored choice wins; without one the guide is open exactly while there is no project. */
export function initialGuideOpen(choice: GuideChoice | null, projectCount: number): boolean {
  return choice === null ? projectCount === 0 : choice === 'open';
}
