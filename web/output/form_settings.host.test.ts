// Form settings load from and save to the real test host's database.
import { describe, expect, test } from 'vitest';
import { getDb } from '../data/connection';
import { getSetting, setSetting } from '../data/db_requests';
import { activeFormStandardId, formOptions, setFormOption } from './form_options';
import { FORM_SETTING_OPTIONS, FORM_SETTING_STANDARD, loadFormSettings, saveFormSettingsNow } from './form_settings';

describe('form settings', () => {
  test('missing settings are written from the stores', async () => {
    const db = await getDb();
    await db.execute("DELETE FROM app_settings WHERE key LIKE 'form.%'");
    await loadFormSettings();
    expect(JSON.parse((await getSetting(FORM_SETTING_OPTIONS))!)).toEqual(formOptions());
    expect(await getSetting(FORM_SETTING_STANDARD)).toBe(activeFormStandardId());
  });

  test('stored values are taken; an unknown standard rewrites both', async () => {
    await setSetting(FORM_SETTING_OPTIONS, JSON.stringify({ diagramPaper: 'A3', translationLang: 'fr' }));
    await setSetting(FORM_SETTING_STANDARD, 'zenken');
    await loadFormSettings();
    expect(formOptions()).toMatchObject({ diagramPaper: 'A3', translationLang: '' });
    expect(activeFormStandardId()).toBe('zenken');
    await setSetting(FORM_SETTING_STANDARD, 'unknown');
    await loadFormSettings();
    expect(await getSetting(FORM_SETTING_STANDARD)).toBe('zenken');
  });

  test('a change made while the load waits is kept and saved', async () => {
    await setSetting(FORM_SETTING_OPTIONS, JSON.stringify({ diagramPaper: 'A4' }));
    const loading = loadFormSettings();
    setFormOption('diagramPaper', 'A3');
    await loading;
    await saveFormSettingsNow();
    expect(formOptions().diagramPaper).toBe('A3');
    expect(JSON.parse((await getSetting(FORM_SETTING_OPTIONS))!).diagramPaper).toBe('A3');
  });
});
