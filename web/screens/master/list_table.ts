// The look of the rows of the companies and workers lists.

/** Every row has this height, so the rows near the view follow from the scroll offset. */
export const ROW_HEIGHT = 48;
/** A cell on one line; the row line is an inset shadow, as a border would add to the height. */
export const CELL = 'whitespace-nowrap px-3 py-0 align-middle shadow-[inset_0_1px_0_var(--color-gray-100)]';
/** Compact buttons, so four fit beside the data at the usual window width. */
export const ROW_BUTTON = 'whitespace-nowrap px-2.5! py-1!';
