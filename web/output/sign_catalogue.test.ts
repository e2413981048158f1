import { describe, expect, it } from 'vitest';
import { filterCatalogue, inspectionCatalogueItems, INSPECTION_GROUPS, signCatalogueItems, SIGN_GROUPS } from './sign_catalogue';
import { newSignDraft } from './sign_templates';

const preset = { id: 'p1', name: '北側ゲートの案内', draft: { ...newSignDraft('safe_route'), orientation: 'portrait' as const, paper: 'A3' as const } };

describe('signs catalogue', () => {
  const items = signCatalogueItems([preset]);

  it('lists boards, statutory boards, postings, the other templates by category, then presets', () => {
    expect(items.slice(0, 9).map((i) => [i.id, i.paper, i.group])).toEqual([
      ['sign:construction_notice', 'A3 横', 'boards'],
      ['sign:road_work_notice', 'A3 縦', 'boards'],
      ['sign:building_permit_notice', 'A3 横', 'boards'],
      ['legal:permit_sign', 'A3 横', 'legal'],
      ['legal:rousai_sign', 'A3 横', 'legal'],
      ['legal:work_chief_sign', 'A3 横', 'legal'],
      ['posting:board_manager', 'A4 縦', 'legal'],
      ['posting:fire_manager', 'A4 縦', 'legal'],
      ['posting:emergency_contacts', 'A4 縦', 'legal'],
    ]);
    expect(items.slice(3, 6).map((i) => i.title)).toEqual(['建設業の許可票', '労災保険関係成立票', '作業主任者の掲示']);
    expect(items).toHaveLength(3 + 3 + 3 + 25 + 1);
    expect(items[9]).toMatchObject({ id: 'sign:authorized_only', group: 'prohibit', paper: 'A4 横', templateId: 'authorized_only', source: 'sign' });
    expect(items.find((i) => i.id === 'sign:responsible')).toMatchObject({ group: 'sticker', paper: 'A4 縦' });
    expect(items[items.length - 1]).toMatchObject({
      id: 'preset:p1',
      title: '北側ゲートの案内',
      paper: 'A3 縦',
      group: 'presets',
      templateId: 'safe_route',
      presetId: 'p1',
      draft: preset.draft,
    });
    const groupIds = SIGN_GROUPS.map((g) => g.id);
    expect(SIGN_GROUPS.map((g) => g.label)).toEqual([
      '工事看板',
      '法令の掲示物',
      '禁止',
      '注意',
      '指示',
      '安全・通路',
      '防火',
      '情報',
      '責任者ステッカー',
      'マイ表示物',
    ]);
    for (const i of items) expect(groupIds).toContain(i.group);
  });

  it.each([
    ['', null, 35],
    ['禁止', null, 5],
    ['', 'caution', 7],
    ['注意', 'prohibit', 0],
    ['きゅうけい', null, 0],
    ['ヘルメット', null, 0],
    ['保護 メガネ', null, 1],
    ['めがね', null, 1],
    ['ｱﾝｾﾞﾝ', null, 0],
    ['北側', 'presets', 1],
  ])('query %j in group %s finds %i', (query, group, n) => {
    expect(filterCatalogue(items, group, query)).toHaveLength(n);
  });
});

describe('inspections catalogue', () => {
  const items = inspectionCatalogueItems();
  it('one landscape A4 sheet per kind, electric kinds apart', () => {
    expect(items.map((i) => i.id)).toEqual([
      'inspection:scaffold_frame',
      'inspection:scaffold_tube',
      'inspection:scaffold_wedge',
      'inspection:scaffold_suspended',
      'inspection:scaffold_mobile',
      'inspection:ladder',
      'inspection:distribution_board',
      'inspection:generator',
      'inspection:welder',
    ]);
    expect(items.filter((i) => i.group === 'electric').map((i) => i.kind)).toEqual(['distribution_board', 'generator', 'welder']);
    expect(items.every((i) => i.paper === 'A4 横' && i.source === 'inspection')).toBe(true);
    expect(INSPECTION_GROUPS.map((g) => g.label)).toEqual(['足場・脚立・作業台', '電気設備・機器']);
  });

  it('finds the mobile scaffold in hiragana, and ignores blanks in the query', () => {
    expect(filterCatalogue(items, null, 'ろーりんぐ').map((i) => i.kind)).toEqual(['scaffold_mobile']);
    expect(filterCatalogue(items, null, '分電 盤').map((i) => i.kind)).toEqual(['distribution_board']);
    expect(filterCatalogue(items, 'scaffold', '分電盤')).toEqual([]);
  });
});
