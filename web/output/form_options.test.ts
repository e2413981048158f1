import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Module = typeof import('./form_options');

class MemoryStorage {
  items = new Map<string, string>();
  failWrites = false;
  failReads = false;
  getItem(key: string): string | null {
    if (this.failReads) throw new Error('denied');
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    if (this.failWrites) throw new Error('quota');
    this.items.set(key, value);
  }
}

let store: MemoryStorage;

async function freshModule(preset: Record<string, string> = {}): Promise<Module> {
  store = new MemoryStorage();
  for (const [k, v] of Object.entries(preset)) store.items.set(k, v);
  vi.stubGlobal('localStorage', store);
  vi.resetModules();
  return import('./form_options');
}

beforeEach(() => {
  vi.unstubAllGlobals();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe('sanitizeFormOptions', () => {
  it.each([
    ['not an object', 'text'],
    ['null', null],
    ['an array', [1, 2]],
    ['an empty object', {}],
  ])('%s gives the defaults', async (_label, value) => {
    const m = await freshModule();
    expect(m.sanitizeFormOptions(value)).toEqual(m.defaultFormOptions());
  });

  it('a stored "fr" language and empty plan rows load as no language and the eight default rows', async () => {
    const m = await freshModule();
    const out = m.sanitizeFormOptions({ translationLang: 'fr', safetyPlanItems: [] });
    expect(out.translationLang).toBe('');
    expect(out.safetyPlanItems).toHaveLength(8);
    expect(out.safetyPlanItems[0]).toEqual({
      category: '安全管理',
      content: '朝礼時の安全確認・KY活動の実施',
      responsible: '現場代理人',
      schedule: '毎日',
    });
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['booleans kept', { subNoticeIncludeForeign: false, diagramSplit: false }, { subNoticeIncludeForeign: false, diagramSplit: false }],
    ['booleans as text take defaults', { subNoticeIncludeForeign: 'false', diagramSplit: 0 }, { subNoticeIncludeForeign: true, diagramSplit: true }],
    ['vi kept', { translationLang: 'vi' }, { translationLang: 'vi' }],
    ['en kept', { translationLang: 'en' }, { translationLang: 'en' }],
    ['EN upper case refused', { translationLang: 'EN' }, { translationLang: '' }],
    ['A3 kept', { diagramPaper: 'A3' }, { diagramPaper: 'A3' }],
    ['a3 refused', { diagramPaper: 'a3' }, { diagramPaper: 'auto' }],
    ['B4 refused', { diagramPaper: 'B4' }, { diagramPaper: 'auto' }],
    ['education items keep only texts', { entrantEducationItems: ['a', 3, null, 'b', ''] }, { entrantEducationItems: ['a', 'b', ''] }],
    [
      'education items with no text take defaults',
      { entrantEducationItems: [1, {}] },
      { entrantEducationItems: ['工事概要説明', '安全注意事項', '作業手順の確認', '緊急時の対応', '現場ルール（立入禁止区域・喫煙所等）', '保護具の着用基準'] },
    ],
    [
      'plan rows keep the well-formed ones, dropping extra fields',
      {
        safetyPlanItems: [
          { category: 'c', content: 'x', responsible: 'r', schedule: 's', extra: 1 },
          { category: 'c', content: 5, responsible: 'r', schedule: 's' },
          ['c', 'x', 'r', 's'],
          null,
        ],
      },
      { safetyPlanItems: [{ category: 'c', content: 'x', responsible: 'r', schedule: 's' }] },
    ],
  ])('%s', async (_label, input, expected) => {
    const m = await freshModule();
    const out = m.sanitizeFormOptions(input);
    expect(out).toEqual({ ...m.defaultFormOptions(), ...expected });
  });

  it('returns a copy that shares nothing with the input or the defaults', async () => {
    const m = await freshModule();
    const input = { safetyPlanItems: [{ category: 'c', content: 'x', responsible: 'r', schedule: 's' }] };
    const out = m.sanitizeFormOptions(input);
    out.safetyPlanItems[0].content = 'changed';
    expect(input.safetyPlanItems[0].content).toBe('x');
    const def = m.sanitizeFormOptions({});
    def.safetyPlanItems[0].content = 'changed';
    def.entrantEducationItems.push('added');
    expect(m.defaultFormOptions().safetyPlanItems[0].content).toBe('朝礼時の安全確認・KY活動の実施');
    expect(m.defaultFormOptions().entrantEducationItems).toHaveLength(6);
  });
});

describe('form options store', () => {
  it('starts from local storage through the sanitiser, and from the defaults when unreadable', async () => {
    let m = await freshModule({ 'calverond.formOptions': JSON.stringify({ translationLang: 'vi', diagramPaper: 'x' }) });
    expect(m.formOptions().translationLang).toBe('vi');
    expect(m.formOptions().diagramPaper).toBe('auto');
    m = await freshModule({ 'calverond.formOptions': '{not json' });
    expect(m.formOptions()).toEqual(m.defaultFormOptions());
    m = await freshModule();
    expect(m.formOptions()).toEqual(m.defaultFormOptions());
  });

  it('setFormOption stores all options and notifies; replaceFormOptions stores without notifying', async () => {
    const m = await freshModule();
    const seen: unknown[] = [];
    const off = m.onFormOptionsChange((o) => seen.push(o.subNoticeIncludeForeign));
    m.setFormOption('subNoticeIncludeForeign', false);
    expect(seen).toEqual([false]);
    expect(JSON.parse(store.items.get('calverond.formOptions')!)).toEqual({ ...m.defaultFormOptions(), subNoticeIncludeForeign: false });

    m.replaceFormOptions({ translationLang: 'en', diagramPaper: 'Letter' });
    expect(seen).toEqual([false]);
    expect(m.formOptions().translationLang).toBe('en');
    expect(m.formOptions().subNoticeIncludeForeign).toBe(true);
    expect(JSON.parse(store.items.get('calverond.formOptions')!).translationLang).toBe('en');

    off();
    m.setFormOption('diagramSplit', false);
    expect(seen).toEqual([false]);
  });

  it('a storage that refuses writes or reads leaves the in-memory value authoritative', async () => {
    const m = await freshModule();
    store.failWrites = true;
    store.failReads = true;
    m.setFormOption('translationLang', 'vi');
    expect(m.formOptions().translationLang).toBe('vi');
    m.setActiveFormStandard('mlit');
    expect(m.activeFormStandardId()).toBe('mlit');
  });
});

describe('active form standard', () => {
  it.each([
    ['mlit', 'mlit'],
    ['zenken', 'zenken'],
    ['unknown', 'original'],
    ['', 'original'],
  ])('stored %j starts as %s', async (stored, expected) => {
    const m = await freshModule({ 'calverond.activeStandard': stored });
    expect(m.activeFormStandardId()).toBe(expected);
  });

  it('sets, stores and notifies; ignores unknown ids; silent does not notify', async () => {
    const m = await freshModule();
    const seen: string[] = [];
    const off = m.onFormStandardChange((id) => seen.push(id));
    m.setActiveFormStandard('zenken');
    m.setActiveFormStandard('nonsense');
    expect(m.activeFormStandardId()).toBe('zenken');
    m.setActiveFormStandard('mlit', true);
    expect(m.activeFormStandardId()).toBe('mlit');
    expect(store.items.get('calverond.activeStandard')).toBe('mlit');
    expect(seen).toEqual(['zenken']);
    off();
    m.setActiveFormStandard('original');
    expect(seen).toEqual(['zenken']);
  });
});
