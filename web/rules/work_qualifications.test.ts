import { describe, expect, it } from 'vitest';
import {
  findWorkByLabel,
  joinWorkCodes,
  parseWorkCodes,
  qualificationKey,
  requirementAccepts,
  workRequirementHolders,
  worksRequiringQualification,
} from './work_matching';
import {
  NO_WORKS_LABEL,
  REQUIREMENT_KIND_LABELS,
  SPECIAL_EDUCATION_WORDS,
  WORK_GROUPS,
  WORK_LABEL_ALIASES,
  WORK_QUALIFICATIONS,
  articleText,
} from './work_qualifications';

const CATALOGUE_ORDER =
  'scaffold_chief scaffold formwork_support gondola construction_lift excavation shoring tunnel tunnel_lining ' +
  'steel_frame steel_bridge wooden_building concrete_bridge concrete_demolition asbestos mobile_crane_5t ' +
  'mobile_crane_1t mobile_crane_small crane_5t crane_small slinging_1t slinging_small earthmoving_3t foundation_3t ' +
  'demolition_3t demolition_crusher_3t machine_small roller concrete_pump boring aerial_10m aerial_small forklift_1t ' +
  'forklift_small rough_terrain_1t rough_terrain_small gas_welding arc_welding grinding full_harness rope_access ' +
  'electrical_low electrical_high oxygen_deficiency oxygen_h2s organic_solvent specified_chemicals foreman';

const requirements = WORK_QUALIFICATIONS.flatMap((w) => w.requirements.map((r) => ({ work: w, r })));

describe('work catalogue', () => {
  it('lists the 48 works in catalogue order, grouped in group order', () => {
    expect(WORK_QUALIFICATIONS.map((w) => w.code).join(' ')).toBe(CATALOGUE_ORDER);
    const groupIndexes = WORK_QUALIFICATIONS.map((w) => WORK_GROUPS.indexOf(w.group));
    expect(groupIndexes.every((g, i) => g >= 0 && (i === 0 || g >= groupIndexes[i - 1]))).toBe(true);
    expect(new Set(WORK_QUALIFICATIONS.map((w) => w.group)).size).toBe(WORK_GROUPS.length);
    expect(new Set(WORK_QUALIFICATIONS.map((w) => w.label)).size).toBe(48);
  });

  it('lets every requirement accept its own name', () => {
    for (const { work, r } of requirements) expect(requirementAccepts(r, r.name), `${work.code}: ${r.name}`).toBe(true);
  });

  it('never lets a licence accept a special-education certificate', () => {
    for (const { work, r } of requirements.filter((x) => x.r.kind === 'license')) {
      for (const rule of r.accepts) {
        for (const w of SPECIAL_EDUCATION_WORDS) expect(rule.none, work.code).toContain(w);
      }
    }
  });

  it('does not let a licence or chief requirement accept the special education of the same work', () => {
    for (const work of WORK_QUALIFICATIONS) {
      for (const special of work.requirements.filter((r) => r.kind === 'special')) {
        for (const strict of work.requirements.filter((r) => r.kind === 'license' || r.kind === 'chief')) {
          expect(requirementAccepts(strict, special.name), `${work.code}: ${special.name}`).toBe(false);
        }
      }
    }
  });

  it('cites the article of the Order in each basis', () => {
    const pattern = {
      chief: /^労働安全衛生法第14条・同法施行令第6条第\d+号(の\d+)?・労働安全衛生規則別表第1$/,
      license: /^労働安全衛生法第61条・同法施行令第20条第\d+号(の\d+)?・労働安全衛生規則別表第3$/,
      special: /^労働安全衛生法第59条第3項・労働安全衛生規則第36条第\d+号(の\d+)?$/,
      foreman: /^労働安全衛生法第60条・同法施行令第19条第1号$/,
    };
    for (const { work, r } of requirements) expect(r.basis, work.code).toMatch(pattern[r.kind]);
    const tunnel = WORK_QUALIFICATIONS.find((w) => w.code === 'tunnel')!;
    expect(tunnel.requirements[0].basis).toBe('労働安全衛生法第14条・同法施行令第6条第10号の2・労働安全衛生規則別表第1');
    expect(tunnel.requirements[1].basis).toBe('労働安全衛生法第59条第3項・労働安全衛生規則第36条第30号');
    expect(articleText('5の3')).toBe('第5号の3');
    expect(articleText('7')).toBe('第7号');
  });

  it('has a label for each requirement kind', () => {
    for (const { r } of requirements) expect(REQUIREMENT_KIND_LABELS[r.kind]).toBeTruthy();
  });
});

describe('qualification matching', () => {
  const worksFor = (name: string) => WORK_QUALIFICATIONS.filter((w) => w.requirements.some((r) => requirementAccepts(r, name))).map((w) => w.code);

  it.each([
    ['フォークリフト運転技能講習修了証', ['forklift_1t', 'forklift_small']],
    ['フォークリフトの運転の業務に係る特別教育', ['forklift_small']],
    ['移動式クレーン運転士免許', ['mobile_crane_5t', 'mobile_crane_1t', 'mobile_crane_small']],
    ['小型移動式クレーン運転技能講習', ['mobile_crane_1t', 'mobile_crane_small']],
    ['クレーン・デリック運転士免許', ['crane_5t', 'crane_small']],
    ['床上操作式クレーン運転技能講習', ['crane_5t', 'crane_small']],
    ['小型車両系建設機械運転特別教育', ['machine_small']],
    ['車両系建設機械（整地・運搬・積込み用及び掘削用）運転技能講習', ['earthmoving_3t', 'machine_small']],
    ['車両系建設機械（解体用）運転技能講習', ['demolition_3t', 'demolition_crusher_3t', 'machine_small']],
    ['1級建設機械施工管理技士', ['earthmoving_3t', 'foundation_3t', 'demolition_3t', 'machine_small', 'rough_terrain_1t', 'rough_terrain_small']],
    ['高圧ガス電気設備保安', []],
    ['低圧電気取扱特別教育', ['electrical_low']],
    ['高圧・特別高圧電気取扱業務特別教育', ['electrical_high']],
    ['玉掛け（技能講習）', ['slinging_1t', 'slinging_small']],
    ['酸素欠乏・硫化水素危険作業主任者技能講習', ['oxygen_deficiency', 'oxygen_h2s']],
    ['職長・安全衛生責任者教育', ['foreman']],
    ['', []],
  ])('%s satisfies %j', (name, codes) => {
    expect(worksFor(name)).toEqual(codes);
  });

  it('folds brackets, dots and spaces away', () => {
    expect(qualificationKey('玉掛け（技能講習）')).toBe(qualificationKey('玉掛け技能講習'));
    expect(qualificationKey('［ガス溶接］ 技能・講習')).toBe('ガス溶接技能講習');
    expect(qualificationKey('【足場】『特別』「教育」〔x〕')).toBe('足場特別教育x');
  });
});

describe('works by label and stored codes', () => {
  it('finds works by label and by the labels of earlier editions', () => {
    expect(findWorkByLabel(' ゴンドラの 操作 ')?.code).toBe('gondola');
    for (const [alias, code] of Object.entries(WORK_LABEL_ALIASES)) expect(findWorkByLabel(alias)?.code).toBe(code);
    expect(findWorkByLabel('足場')).toBeNull();
  });

  it.each([
    ['none, forklift_1t', ['forklift_1t']],
    ['該当する作業なし', ['none']],
    ['none', ['none']],
    ['見知らぬ作業', []],
    ['', []],
    ['gondola；gondola\nゴンドラの操作，foreman', ['gondola', 'foreman']],
    ['フォークリフトの運転（最大荷重1t以上）;unknown', ['forklift_1t']],
  ])('parseWorkCodes(%j) → %j', (text, codes) => {
    expect(parseWorkCodes(text)).toEqual(codes);
  });

  it.each([
    [['foreman', 'gondola', 'scaffold'], 'scaffold,gondola,foreman'],
    [['none'], 'none'],
    [['none', 'none'], 'none'],
    [['none', 'gondola', 'bogus'], 'gondola'],
    [[], ''],
  ])('joinWorkCodes(%j) → %s', (codes, text) => {
    expect(joinWorkCodes(codes)).toBe(text);
  });

  it('round-trips stored codes', () => {
    const all = WORK_QUALIFICATIONS.map((w) => w.code);
    expect(parseWorkCodes(joinWorkCodes([...all].reverse()))).toEqual(all);
    expect(parseWorkCodes(NO_WORKS_LABEL)).toEqual(['none']);
  });
});

describe('holders and works by qualification', () => {
  const people = [
    { name: '山田 太郎', qualifications: ['足場の組立て等作業主任者技能講習'] },
    { name: '佐藤 次郎', qualifications: ['足場特別教育', 'フォークリフト特別教育'] },
    { name: '鈴木 三郎', qualifications: [] },
  ];

  it('lists the holders of each requirement of the given works in order', () => {
    const rows = workRequirementHolders(['forklift_1t', 'unknown', 'scaffold_chief'], people);
    expect(rows.map((r) => [r.work.code, r.requirement.kind, r.holders])).toEqual([
      ['forklift_1t', 'license', []],
      ['scaffold_chief', 'chief', ['山田 太郎']],
      ['scaffold_chief', 'special', ['佐藤 次郎']],
    ]);
  });

  it('names the given works that a qualification serves', () => {
    expect(worksRequiringQualification(['forklift_small', 'forklift_1t', 'gondola'], 'フォークリフト特別教育')).toEqual([
      'フォークリフトの運転（最大荷重1t未満）',
    ]);
    expect(worksRequiringQualification(['gondola'], '')).toEqual([]);
  });
});
