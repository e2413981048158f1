/**
 * The catalogue of works that the law reserves for, or puts under, holders of
 * a qualification, with the qualifications each work needs and the words by
 * which a free-text qualification name is recognised as meeting them.
 */

export const REQUIREMENT_KINDS = ['chief', 'license', 'special', 'foreman'] as const;
export type RequirementKind = (typeof REQUIREMENT_KINDS)[number];

export const REQUIREMENT_KIND_LABELS: Readonly<Record<RequirementKind, string>> = {
  chief: '作業主任者',
  license: '就業制限（免許・技能講習）',
  special: '特別教育',
  foreman: '職長教育',
};

export const WORK_GROUPS = ['仮設', '掘削・土工', '躯体・架設', '解体', '揚重', '建設機械', '溶接', '高所', '電気', '有害物', '監督'] as const;
type WorkGroup = (typeof WORK_GROUPS)[number];

export const NO_WORKS = 'none';
export const NO_WORKS_LABEL = '該当する作業なし';

/** Met when the folded name holds every `all` word and no `none` word. */
interface AcceptRule {
  all: readonly string[];
  none?: readonly string[];
}

export interface WorkRequirement {
  kind: RequirementKind;
  name: string;
  accepts: readonly AcceptRule[];
  basis: string;
  note?: string;
}

export interface Work {
  code: string;
  label: string;
  group: WorkGroup;
  requirements: readonly WorkRequirement[];
}

/**
 * Words that mark a special-education certificate. Such a certificate never
 * stands in for a licence or skill course, whatever else its name contains.
 */
export const SPECIAL_EDUCATION_WORDS = ['特別教育', '特別の教育'] as const;

const FOREMAN_BASIS = '労働安全衛生法第60条・同法施行令第19条第1号';

/** Article of the Order: "15" → 第15号, "10の2" → 第10号の2. */
export function articleText(article: string): string {
  const m = /^(\d+)の(\d+)$/.exec(article);
  return m ? `第${m[1]}号の${m[2]}` : `第${article}号`;
}

function requirementBasis(kind: RequirementKind, article: string): string {
  switch (kind) {
    case 'chief':
      return '労働安全衛生法第14条・同法施行令第6条' + articleText(article) + '・労働安全衛生規則別表第1';
    case 'license':
      return '労働安全衛生法第61条・同法施行令第20条' + articleText(article) + '・労働安全衛生規則別表第3';
    case 'special':
      return '労働安全衛生法第59条第3項・労働安全衛生規則第36条' + articleText(article);
    case 'foreman':
      return FOREMAN_BASIS;
  }
}

type RuleSpec = readonly string[] | { all: readonly string[]; none: readonly string[] };

function rule(spec: RuleSpec, kind: RequirementKind): AcceptRule {
  const all = 'all' in spec ? spec.all : spec;
  const own = 'all' in spec ? spec.none : [];
  const none = kind === 'license' ? [...own, ...SPECIAL_EDUCATION_WORDS.filter((w) => !own.includes(w))] : [...own];
  return none.length > 0 ? { all: [...all], none } : { all: [...all] };
}

function req(kind: RequirementKind, name: string, article: string, accepts: readonly RuleSpec[], note?: string): WorkRequirement {
  const r: WorkRequirement = {
    kind,
    name,
    accepts: accepts.map((a) => rule(a, kind)),
    basis: requirementBasis(kind, article),
  };
  return note === undefined ? r : { ...r, note };
}

const not = (all: readonly string[], none: readonly string[]) => ({ all, none });

const SCAFFOLD_NOTE = '地上又は堅固な床上での補助作業を除き、従事する方全員に必要です';
const MACHINE_EXAM_NOTE = '建設機械施工管理技術検定の合格者も運転できますが、検定の種別によっては当たらない場合があります（厚生労働大臣が定める者を除く）';

const SCAFFOLD_SPECIAL = () => req('special', '足場の組立て等の業務に係る特別教育', '39', [['足場', '特別教育']], SCAFFOLD_NOTE);
const TUNNEL_SPECIAL = () => req('special', 'ずい道等の掘削等の業務に係る特別教育', '30', [['ずい道', '特別教育']]);

function work(code: string, group: WorkGroup, label: string, ...requirements: WorkRequirement[]): Work {
  return { code, label, group, requirements };
}

export const WORK_QUALIFICATIONS: readonly Work[] = [
  work(
    'scaffold_chief',
    '仮設',
    '足場の組立て・解体・変更（つり足場・張出し足場・高さ5m以上の足場）',
    req('chief', '足場の組立て等作業主任者技能講習', '15', [['足場', '作業主任']]),
    SCAFFOLD_SPECIAL(),
  ),
  work('scaffold', '仮設', '足場の組立て・解体・変更（上記以外の足場）', SCAFFOLD_SPECIAL()),
  work('formwork_support', '仮設', '型枠支保工の組立て・解体', req('chief', '型枠支保工の組立て等作業主任者技能講習', '14', [['型枠支保工', '作業主任']])),
  work('gondola', '仮設', 'ゴンドラの操作', req('special', 'ゴンドラの操作の業務に係る特別教育', '20', [['ゴンドラ']])),
  work('construction_lift', '仮設', '建設用リフトの運転', req('special', '建設用リフトの運転の業務に係る特別教育', '18', [['建設用リフト']])),
  work(
    'excavation',
    '掘削・土工',
    '地山の掘削（掘削面の高さ2m以上）',
    req('chief', '地山の掘削及び土止め支保工作業主任者技能講習', '9', [['地山', '作業主任']]),
  ),
  work(
    'shoring',
    '掘削・土工',
    '土止め支保工の切りばり・腹起こしの取付け・取り外し',
    req('chief', '地山の掘削及び土止め支保工作業主任者技能講習', '10', [
      ['土止め', '作業主任'],
      ['地山', '作業主任'],
    ]),
  ),
  work(
    'tunnel',
    '掘削・土工',
    'ずい道等の掘削・ずり積み・支保工の組立て等',
    req('chief', 'ずい道等の掘削等作業主任者技能講習', '10の2', [['ずい道', '掘削', '作業主任']]),
    TUNNEL_SPECIAL(),
  ),
  work(
    'tunnel_lining',
    '掘削・土工',
    'ずい道等の覆工（型枠支保工の組立て・移動・解体・コンクリートの打設）',
    req('chief', 'ずい道等の覆工作業主任者技能講習', '10の3', [['覆工', '作業主任']]),
    TUNNEL_SPECIAL(),
  ),
  work(
    'steel_frame',
    '躯体・架設',
    '建築物等の鉄骨の組立て・解体・変更（高さ5m以上）',
    req('chief', '建築物等の鉄骨の組立て等作業主任者技能講習', '15の2', [['鉄骨', '作業主任']]),
  ),
  work(
    'steel_bridge',
    '躯体・架設',
    '鋼橋の架設・解体・変更（高さ5m以上又は支間30m以上）',
    req('chief', '鋼橋架設等作業主任者技能講習', '15の3', [['鋼橋', '作業主任']]),
  ),
  work(
    'wooden_building',
    '躯体・架設',
    '木造建築物の構造部材の組立て等（軒の高さ5m以上）',
    req('chief', '木造建築物の組立て等作業主任者技能講習', '15の4', [['木造建築物', '作業主任']]),
  ),
  work(
    'concrete_bridge',
    '躯体・架設',
    'コンクリート橋の架設・変更（高さ5m以上又は支間30m以上）',
    req('chief', 'コンクリート橋架設等作業主任者技能講習', '16', [['コンクリート橋', '作業主任']]),
  ),
  work(
    'concrete_demolition',
    '解体',
    'コンクリート造の工作物の解体・破壊（高さ5m以上）',
    req('chief', 'コンクリート造の工作物の解体等作業主任者技能講習', '15の5', [['コンクリート造', '作業主任']]),
  ),
  work(
    'asbestos',
    '解体',
    '石綿等を取り扱う作業（解体・改修での除去など）',
    req('chief', '石綿作業主任者技能講習', '23', [['石綿', '作業主任']]),
    req('special', '石綿使用建築物等解体等業務に係る特別教育', '37', [['石綿', '特別教育']]),
  ),
  work(
    'mobile_crane_5t',
    '揚重',
    '移動式クレーンの運転（つり上げ荷重5t以上）',
    req('license', '移動式クレーン運転士免許', '7', [
      ['移動式クレーン', '運転士'],
      ['移動式クレーン', '免許'],
    ]),
  ),
  work(
    'mobile_crane_1t',
    '揚重',
    '移動式クレーンの運転（つり上げ荷重1t以上5t未満）',
    req('license', '小型移動式クレーン運転技能講習（又は移動式クレーン運転士免許）', '7', [
      ['小型移動式クレーン'],
      ['移動式クレーン', '運転士'],
      ['移動式クレーン', '免許'],
    ]),
  ),
  work(
    'mobile_crane_small',
    '揚重',
    '移動式クレーンの運転（つり上げ荷重1t未満）',
    req('special', '小型移動式クレーンの運転の業務に係る特別教育', '16', [['移動式クレーン']]),
  ),
  work(
    'crane_5t',
    '揚重',
    'クレーン（タワークレーン・天井クレーン等）の運転（つり上げ荷重5t以上）',
    req(
      'license',
      'クレーン・デリック運転士免許',
      '6',
      [['デリック運転士'], not(['クレーン', '運転士'], ['移動式']), ['床上操作式']],
      '床上操作式クレーン運転技能講習で運転できるのは、床上で運転し、荷とともに移動する方式のクレーンに限ります',
    ),
  ),
  work(
    'crane_small',
    '揚重',
    'クレーンの運転（つり上げ荷重5t未満）',
    req('special', 'クレーンの運転の業務に係る特別教育', '15', [not(['クレーン'], ['移動式'])]),
  ),
  work(
    'slinging_1t',
    '揚重',
    '玉掛け（つり上げ荷重1t以上のクレーン・移動式クレーン・デリック）',
    req('license', '玉掛け技能講習', '16', [
      ['玉掛', '技能講習'],
      ['玉掛', '訓練'],
    ]),
  ),
  work('slinging_small', '揚重', '玉掛け（つり上げ荷重1t未満）', req('special', '玉掛けの業務に係る特別教育', '19', [['玉掛']])),
  work(
    'earthmoving_3t',
    '建設機械',
    '車両系建設機械（整地・運搬・積込み用及び掘削用＝ブルドーザー・バックホウ等）の運転（機体重量3t以上）',
    req(
      'license',
      '車両系建設機械（整地・運搬・積込み用及び掘削用）運転技能講習',
      '12',
      [
        not(['車両系建設機械', '整地'], ['小型']),
        // A course for another machine group (foundation, demolition, rollers) or
        // for small machines does not cover earthmoving machines.
        not(['車両系建設機械', '技能講習'], ['基礎工事', '解体', '締固め', '小型']),
        ['建設機械施工'],
      ],
      MACHINE_EXAM_NOTE,
    ),
  ),
  work(
    'foundation_3t',
    '建設機械',
    '車両系建設機械（基礎工事用＝くい打機・アースドリル等）の運転（機体重量3t以上）',
    req(
      'license',
      '車両系建設機械（基礎工事用）運転技能講習',
      '12',
      [not(['車両系建設機械', '基礎工事'], ['小型']), not(['基礎工事', '技能講習'], ['小型']), ['建設機械施工']],
      MACHINE_EXAM_NOTE,
    ),
  ),
  work(
    'demolition_3t',
    '建設機械',
    '車両系建設機械（解体用＝ブレーカ）の運転（機体重量3t以上）',
    req('license', '車両系建設機械（解体用）運転技能講習', '12', [not(['車両系建設機械', '解体'], ['小型']), ['建設機械施工']], MACHINE_EXAM_NOTE),
  ),
  work(
    'demolition_crusher_3t',
    '建設機械',
    '車両系建設機械（解体用＝鉄骨切断機・コンクリート圧砕機・解体用つかみ機）の運転（機体重量3t以上）',
    req(
      'license',
      '車両系建設機械（解体用）運転技能講習（平成25年7月1日以後に始まったもの）',
      '12',
      [not(['車両系建設機械', '解体'], ['小型'])],
      '平成25年7月1日より前に始まった解体用の技能講習（ブレーカのみ）と建設機械施工管理技術検定は当たりません。修了証の日付を確かめてください',
    ),
  ),
  work(
    'machine_small',
    '建設機械',
    '車両系建設機械（整地・運搬・積込み用・掘削用・基礎工事用・解体用）の運転（機体重量3t未満）',
    req('special', '小型車両系建設機械の運転の業務に係る特別教育', '9', [['車両系建設機械'], ['建設機械施工']]),
  ),
  work(
    'roller',
    '建設機械',
    'ローラー（締固め用機械）の運転',
    req('special', '締固め用機械（ローラー）の運転の業務に係る特別教育', '10', [['締固め'], ['ローラー']]),
  ),
  work(
    'concrete_pump',
    '建設機械',
    'コンクリートポンプ車の作業装置の操作',
    req('special', 'コンクリート打設用機械の作業装置の操作の業務に係る特別教育', '10の2', [['コンクリートポンプ'], ['コンクリート打設']]),
  ),
  work('boring', '建設機械', 'ボーリングマシンの運転', req('special', 'ボーリングマシンの運転の業務に係る特別教育', '10の3', [['ボーリング']])),
  work('aerial_10m', '建設機械', '高所作業車の運転（作業床の高さ10m以上）', req('license', '高所作業車運転技能講習', '15', [['高所作業車', '技能講習']])),
  work(
    'aerial_small',
    '建設機械',
    '高所作業車の運転（作業床の高さ10m未満）',
    req('special', '高所作業車の運転の業務に係る特別教育', '10の5', [['高所作業車']]),
  ),
  work(
    'forklift_1t',
    '建設機械',
    'フォークリフトの運転（最大荷重1t以上）',
    req('license', 'フォークリフト運転技能講習', '11', [['フォークリフト', '技能講習']]),
  ),
  work(
    'forklift_small',
    '建設機械',
    'フォークリフトの運転（最大荷重1t未満）',
    req('special', 'フォークリフトの運転の業務に係る特別教育', '5', [['フォークリフト']]),
  ),
  work(
    'rough_terrain_1t',
    '建設機械',
    '不整地運搬車の運転（最大積載量1t以上）',
    req('license', '不整地運搬車運転技能講習', '14', [['不整地運搬車', '技能講習'], ['建設機械施工']]),
  ),
  work(
    'rough_terrain_small',
    '建設機械',
    '不整地運搬車の運転（最大積載量1t未満）',
    req('special', '不整地運搬車の運転の業務に係る特別教育', '5の3', [['不整地運搬車'], ['建設機械施工']]),
  ),
  work(
    'gas_welding',
    '溶接',
    'ガス溶接・溶断・加熱（可燃性ガスと酸素を用いるもの）',
    req(
      'license',
      'ガス溶接技能講習（又はガス溶接作業主任者免許）',
      '10',
      [['ガス溶接']],
      'アセチレン溶接装置又はガス集合溶接装置を用いる作業では、別にガス溶接作業主任者免許を受けた方を作業主任者に選任する必要があります（同法施行令第6条第2号）',
    ),
  ),
  work('arc_welding', '溶接', 'アーク溶接・溶断', req('special', 'アーク溶接等の業務に係る特別教育', '3', [['アーク溶接']])),
  work(
    'grinding',
    '溶接',
    '研削といしの取替え・取替え時の試運転',
    req('special', '研削といしの取替え等の業務に係る特別教育', '1', [['研削といし'], ['研削砥石'], ['自由研削']]),
  ),
  work(
    'full_harness',
    '高所',
    '高さ2m以上で作業床を設けることが困難な箇所でのフルハーネス型墜落制止用器具を用いる作業',
    req('special', 'フルハーネス型墜落制止用器具を用いて行う作業に係る特別教育', '41', [['フルハーネス'], ['墜落制止用器具']]),
  ),
  work(
    'rope_access',
    '高所',
    'ロープ高所作業（高さ2m以上で作業床を設けることが困難な箇所）',
    req('special', 'ロープ高所作業に係る特別教育', '40', [['ロープ高所']]),
  ),
  work(
    'electrical_low',
    '電気',
    '低圧の充電電路の敷設・修理（充電部分が露出した開閉器の操作を含む）',
    req('special', '低圧電気取扱業務に係る特別教育', '4', [['低圧'], not(['電気取扱'], ['高圧'])]),
  ),
  work(
    'electrical_high',
    '電気',
    '高圧・特別高圧の充電電路の敷設・点検・修理・操作',
    req('special', '高圧・特別高圧電気取扱業務に係る特別教育', '4', [not(['高圧', '電気'], ['高圧室内', '低圧', '高圧ガス'])]),
  ),
  work(
    'oxygen_deficiency',
    '有害物',
    '酸素欠乏危険場所での作業（第一種＝ケーブル・ガス管等の暗きょ・マンホール・ピット・井戸・タンクの内部など）',
    req('chief', '酸素欠乏危険作業主任者技能講習（又は酸素欠乏・硫化水素危険作業主任者技能講習）', '21', [['酸素欠乏', '作業主任']]),
    req('special', '酸素欠乏危険作業に係る特別教育', '26', [['酸素欠乏', '特別教育']]),
  ),
  work(
    'oxygen_h2s',
    '有害物',
    'し尿・汚水等の槽・暗きょ・マンホール・ピット（海水が滞留したものを含む）の内部での作業（第二種＝硫化水素中毒のおそれ）',
    req('chief', '酸素欠乏・硫化水素危険作業主任者技能講習', '21', [['硫化水素', '作業主任']], '酸素欠乏危険作業主任者技能講習（第一種）では足りません'),
    req('special', '酸素欠乏・硫化水素危険作業に係る特別教育', '26', [['硫化水素', '特別教育']]),
  ),
  work(
    'organic_solvent',
    '有害物',
    '有機溶剤を用いる作業（屋内作業場・タンクの内部など）',
    req('chief', '有機溶剤作業主任者技能講習', '22', [['有機溶剤', '作業主任']]),
  ),
  work(
    'specified_chemicals',
    '有害物',
    '特定化学物質を製造し又は取り扱う作業',
    req('chief', '特定化学物質及び四アルキル鉛等作業主任者技能講習', '18', [['特定化学物質', '作業主任']]),
  ),
  work(
    'foreman',
    '監督',
    '職長（作業中の労働者を直接指導・監督する方）を置く',
    req('foreman', '職長等の教育', '', [['職長']], '新たに職長の職務につく方への教育です（作業主任者を除く）'),
  ),
];

/** Labels of earlier editions, still accepted when a work is looked up by its label. */
export const WORK_LABEL_ALIASES: Readonly<Record<string, string>> = {
  '車両系建設機械（解体用＝ブレーカ等）の運転（機体重量3t以上）': 'demolition_3t',
  '酸素欠乏危険場所での作業（マンホール・ピット・暗きょの内部など）': 'oxygen_deficiency',
};
