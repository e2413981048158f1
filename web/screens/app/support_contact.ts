// The maker's support contact shown in the error panels and the consent gate's
// load-error card. One build setting: change it here.
export const SUPPORT_CONTACT = 'support@obrivan.co.jp';

// Where users send the feedback report (shown on the settings-and-data page and in the report dialog).
export const FEEDBACK_REPORT_ADDRESS = 'feedback@obrivan.co.jp';
