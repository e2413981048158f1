// The keys of `app_settings` and the area of the application that owns each.

export interface SettingKey {
  key: string;
  value: string;
  owner: string;
}

export const SETTINGS_KEYS: readonly SettingKey[] = [
  { key: 'law.update_file', value: 'verified law-data file text', owner: 'law data' },
  { key: 'law.max_serial', value: 'highest law-data serial loaded, decimal text', owner: 'law data' },
  { key: 'law.user_overrides', value: "JSON array of the user's law amounts", owner: 'law data' },
  { key: 'form.options', value: 'JSON form options', owner: 'form settings' },
  { key: 'form.standard', value: 'active form standard', owner: 'form settings' },
  { key: 'own_profile.applied_revision', value: 'revision of the shared company profile last applied', owner: 'own-company sync' },
  { key: 'own_profile.applied_snapshot', value: 'JSON of the profile last applied', owner: 'own-company sync' },
  { key: 'own_profile.applied_source', value: 'shared folder the applied profile came from', owner: 'own-company sync' },
  { key: 'own_profile.export_asked', value: '"yes" or "no"', owner: 'own-company sync' },
  { key: 'foreign_forms.vlm', value: 'JSON settings of the local language model', owner: 'local AI' },
  { key: 'site_sign_presets', value: 'JSON array of sign presets', owner: 'site signs' },
  { key: 'restore_in_progress', value: 'local time text while a restore runs', owner: 'restore' },
];
