// Slot: own-profile editor page.
export { OwnProfileEditor } from '../../master/OwnProfileEditor';
