// Sign presets and board values against the real test host's database.
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, inject, test } from 'vitest';
import { runExclusive } from '../core/exclusive';
import { withBackupFirst } from '../data/backup/backup';
import { getDb } from '../data/connection';
import { assignCompanyToProject, getProjects } from '../data/db_projects';
import { getSetting, setSetting } from '../data/db_requests';
import { seedCompany, seedProject } from '../data/testing/seed';
import { primeContactRow } from './sign_prime';
import {
  loadSignPresets,
  MAX_PRESETS_BYTES,
  PRESET_COUNT_TEXT,
  PRESET_DUPLICATE_TEXT,
  PRESET_INVALID_TEXT,
  PRESET_LIMIT_TEXT,
  saveSignPresets,
  SIGN_PRESETS_KEY,
  validateSignPreset,
  type SignPreset,
} from './sign_presets';
import { newSignDraft, signFieldValues, SIGN_INPUT_TEXT } from './sign_templates';

const host = inject('host');

function preset(n: number, edit: Partial<SignPreset> = {}): SignPreset {
  return { id: `p-${n}`, name: `保存${n}`, draft: newSignDraft('no_entry'), ...edit };
}

async function clearStore(): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM app_settings WHERE key = $1', [SIGN_PRESETS_KEY]);
}

function backups(kind: string): string[] {
  const dir = join(host.appData, 'backups');
  return existsSync(dir) ? readdirSync(dir).filter((n) => n.startsWith(`before-${kind}_`) && n.endsWith('.json')) : [];
}

describe('sign presets', () => {
  beforeEach(clearStore);

  test('round trip: stored with the draft keys in order, read back equal', async () => {
    expect(await loadSignPresets()).toEqual({ presets: [], corrupted: false });
    // built with its keys shuffled: the store writes them in its own order
    const d = newSignDraft('construction_notice');
    const shuffled = {
      overrides: { hide_designer: '1', site_agent: '手書き' },
      copies: 2,
      templateId: d.templateId,
      title: '近隣の皆様へ',
      subtitle: '',
      body: ['a'],
      icon: 'info',
      paper: 'A3',
      orientation: 'landscape',
      direction: 'right',
      stickerSize: 'medium',
    };
    const p = { draft: shuffled, name: 'お知らせA3', id: 'abc-123' } as unknown as SignPreset;
    await saveSignPresets([p]);
    const stored = (await getSetting(SIGN_PRESETS_KEY))!;
    const parsed = JSON.parse(stored) as Record<string, unknown>[];
    expect(Object.keys(parsed[0])).toEqual(['id', 'name', 'draft']);
    expect(Object.keys(parsed[0].draft as object)).toEqual([
      'templateId',
      'title',
      'subtitle',
      'body',
      'icon',
      'paper',
      'orientation',
      'copies',
      'direction',
      'stickerSize',
      'overrides',
    ]);
    const loaded = await loadSignPresets();
    expect(loaded.corrupted).toBe(false);
    expect(loaded.presets).toEqual([{ id: 'abc-123', name: 'お知らせA3', draft: shuffled }]);
  });

  test('100 are kept; the 101st and a repeated id are refused and the store stays', async () => {
    const hundred = Array.from({ length: 100 }, (_, i) => preset(i));
    await saveSignPresets(hundred);
    const before = await getSetting(SIGN_PRESETS_KEY);
    expect((await loadSignPresets()).presets).toHaveLength(100);
    await expect(saveSignPresets([...hundred, preset(100)])).rejects.toThrow(PRESET_COUNT_TEXT);
    await expect(saveSignPresets([preset(1), preset(1, { name: '別' })])).rejects.toThrow(PRESET_DUPLICATE_TEXT);
    expect(await getSetting(SIGN_PRESETS_KEY)).toBe(before);
  });

  test('refused while an exclusive operation runs', async () => {
    let inner: Promise<void> | undefined;
    await runExclusive('テスト中', async () => {
      inner = saveSignPresets([preset(1)]);
      await inner.catch(() => undefined);
    });
    await expect(inner).rejects.toThrow('「テスト中」の最中です。');
    expect(await getSetting(SIGN_PRESETS_KEY)).toBeNull();
  });

  const corrupt: [string, string][] = [
    ['unparsable JSON', '[{"id":'],
    ['a non-array', '{"id":"a"}'],
    ['an empty text', ''],
    ['one bad preset', JSON.stringify([preset(1), { ...preset(2), draft: { ...newSignDraft('no_entry'), copies: 3 } }])],
    ['a repeated id', JSON.stringify([preset(1), preset(1)])],
    ['101 presets', JSON.stringify(Array.from({ length: 101 }, (_, i) => preset(i)))],
    ['an oversized text', `[${' '.repeat(MAX_PRESETS_BYTES)}]`],
  ];
  test.each(corrupt)('%s loads as corrupted and stays untouched', async (_, text) => {
    await setSetting(SIGN_PRESETS_KEY, text);
    expect(await loadSignPresets()).toEqual({ presets: [], corrupted: true });
    expect(await getSetting(SIGN_PRESETS_KEY)).toBe(text);
  });

  test('saving over a corrupted store after a backup leaves one preset', async () => {
    await setSetting(SIGN_PRESETS_KEY, 'not json');
    const before = backups('delete-sign-preset').length;
    await withBackupFirst('delete-sign-preset', () => saveSignPresets([preset(7)]));
    expect(backups('delete-sign-preset').length).toBe(before + 1);
    expect(await loadSignPresets()).toEqual({ presets: [preset(7)], corrupted: false });
  });
});

describe('preset validation', () => {
  test.each<[string, unknown, string]>([
    ['a non-object', 'x', PRESET_INVALID_TEXT],
    ['an array', [], PRESET_INVALID_TEXT],
    ['an empty id', preset(1, { id: '' }), PRESET_LIMIT_TEXT],
    ['an id of 81', preset(1, { id: 'a'.repeat(81) }), PRESET_LIMIT_TEXT],
    ['an id with a slash', preset(1, { id: 'a/b' }), PRESET_LIMIT_TEXT],
    ['a blank name', preset(1, { name: '　' }), PRESET_LIMIT_TEXT],
    ['a name of 61', preset(1, { name: 'あ'.repeat(61) }), PRESET_LIMIT_TEXT],
    ['a name with a line feed', preset(1, { name: 'a\nb' }), PRESET_LIMIT_TEXT],
    ['a bad draft', preset(1, { draft: { ...newSignDraft('no_entry'), overrides: { nope: 'x' } } }), SIGN_INPUT_TEXT],
  ])('refuses %s', (_, value, message) => {
    expect(() => validateSignPreset(value)).toThrow(message);
  });

  test('a name of 60 surrogate pairs is accepted; a preset over 16 KB is not', () => {
    expect(validateSignPreset(preset(1, { name: '𠮷'.repeat(60) })).name).toHaveLength(120);
    const padded = (bytes: number) => ({ ...preset(1), note: 'a'.repeat(bytes - Buffer.byteLength(JSON.stringify({ ...preset(1), note: '' }))) });
    expect(validateSignPreset(padded(16_384)).id).toBe('p-1');
    expect(() => validateSignPreset(padded(16_385))).toThrow(PRESET_LIMIT_TEXT);
  });
});

describe('board values from the project', () => {
  test('the first 元請 company in assignment order fills the works notice; without one the project text', async () => {
    const projectId = await seedProject({
      prime_contractor: '元請（手入力）',
      site_address: '港区1-1',
      start_date: '2026-04-01',
      end_date: '2026-13-01',
      site_agent: '現場 太郎',
    });
    const project = (await getProjects()).find((p) => p.id === projectId)!;
    expect(await primeContactRow(projectId)).toBeNull();
    const none = signFieldValues(newSignDraft('construction_notice'), project, null);
    expect(none).toMatchObject({
      prime_contractor: '元請（手入力）',
      contractor_address: '',
      contractor_phone: '',
      contact: '',
      period: '2026年4月1日 〜 2026-13-01',
      site_agent: '現場 太郎',
    });

    const sub = await seedCompany({ address: '下請住所', phone: '000' });
    const first = await seedCompany({ address: '千代田区1', phone: '03-1111-1111' });
    const second = await seedCompany({ address: '新宿区2', phone: '03-2222-2222' });
    await assignCompanyToProject(projectId, sub, '1次');
    await assignCompanyToProject(projectId, first, '元請');
    await assignCompanyToProject(projectId, second, '元請');
    const prime = await primeContactRow(projectId);
    expect(prime).toMatchObject({ address: '千代田区1', phone: '03-1111-1111' });
    const values = signFieldValues({ ...newSignDraft('construction_notice'), overrides: { contact: '0120-000-000' } }, project, prime);
    expect(values).toMatchObject({
      prime_contractor: prime!.company_name,
      contractor_address: '千代田区1',
      contractor_phone: '03-1111-1111',
      contact: '0120-000-000',
    });
  });

  test.each([
    ['both dates', '2026-04-01', '2027-03-31', '2026年4月1日 〜 2027年3月31日'],
    ['the start only', '2026-04-01', '', '2026年4月1日 〜 ____年__月__日'],
    ['the end only', '', '2027-03-31', '____年__月__日 〜 2027年3月31日'],
    ['no dates', '', '', ''],
  ])('the period with %s', async (_, start, end, period) => {
    const projectId = await seedProject({ start_date: start, end_date: end });
    const project = (await getProjects()).find((p) => p.id === projectId)!;
    expect(signFieldValues(newSignDraft('road_work_notice'), project, null).period).toBe(period);
  });
});
