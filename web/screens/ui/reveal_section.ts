// Bringing a section of a long settings page into view, even when it sits
// inside sections the user has folded away.

/** The part of an element that revealSection needs (kept small so it can be checked without a browser). */
export interface RevealTarget {
  parentElement: RevealTarget | null;
  tagName: string;
  open?: boolean;
  scrollIntoView?: (options?: ScrollIntoViewOptions) => void;
}

/** Opens every enclosing collapsible section of the element, then scrolls it to the top of the view. */
export function revealSection(element: RevealTarget | null | undefined): void {
  if (!element) return;
  for (let el = element.parentElement; el; el = el.parentElement) {
    if (el.tagName === 'DETAILS') el.open = true;
  }
  if (element.tagName === 'DETAILS') element.open = true;
  element.scrollIntoView?.({ behavior: 'smooth', block: 'start' });
}
