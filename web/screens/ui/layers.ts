// Stacking order of the window's layers, lowest first: modal panels of pages
// (help, file viewer, restore notice), the busy overlay, confirmation dialogs,
// notifications.
export const LAYER_MODAL = 'z-40';
export const LAYER_BUSY = 'z-50';
export const LAYER_CONFIRM = 'z-60';
export const LAYER_TOAST = 'z-70';
