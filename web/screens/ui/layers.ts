// Stacking order of the window's layers, lowest first: modal panels of pages
// (help, file viewer, restore notice), the busy overlay, confirmation dialogs,
// notifications. Notifications that no corner can keep clear of an open dialog
// (a small window, several at once) go beneath the dialogs instead, so what the
// clerk is asked stays whole.
export const LAYER_TOAST_BEHIND = 'z-30';
export const LAYER_MODAL = 'z-40';
export const LAYER_BUSY = 'z-50';
export const LAYER_CONFIRM = 'z-60';
export const LAYER_TOAST = 'z-70';
