// Slot: start-up loader of the law amounts and form settings.
export { SettingsLoader } from '../../settings/SettingsLoader';
