// The maker's support contact shown in the error panels and the consent gate's
// load-error card. One build setting: change it here.
export const SUPPORT_CONTACT = 'support@obrivan.co.jp';
