// Slot: own-profile editor page.
export { OwnProfileEditor } from '../../profile/OwnProfileEditor';
