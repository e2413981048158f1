/**
 * The requirement keys: everything a prime contractor may ask a subcontractor
 * to supply for a project, with the explanation (what, why, on which basis)
 * that the request letter, request file and intake screens show.
 */

export const REQUIRED_DOC_KEYS = [
  'ledger_company',
  'ledger_assignment',
  'subcontract_contract',
  'worker_roster',
  'health_check',
  'work_quals',
  'worker_qual_copies',
  'chief_engineer_proof',
  'license_copy',
  'social_insurance_proof',
  'optional_insurance',
  'resub_notice',
  'resub_contract_copy',
  'resub_forward',
  'specific_specialty',
  'foreign_entry',
  'foreign_entry_copies',
  'machinery',
  'entry_education',
  'safety_plan',
  'vehicles',
  'chemicals',
  'fire_use',
  'age_report',
] as const;

export type RequiredDocKey = (typeof REQUIRED_DOC_KEYS)[number];

const KEY_SET: ReadonlySet<string> = new Set(REQUIRED_DOC_KEYS);

export function isRequiredDocKey(value: unknown): value is RequiredDocKey {
  return typeof value === 'string' && KEY_SET.has(value);
}

export const LEVELS = ['legal', 'conditional', 'prime'] as const;
export type RequirementLevel = (typeof LEVELS)[number];

export const LEVEL_LABELS: Readonly<Record<RequirementLevel, string>> = {
  legal: '法定',
  conditional: '該当時',
  prime: '元請の指定',
};

export const LEVEL_DESCRIPTIONS: Readonly<Record<RequirementLevel, string>> = {
  legal: '法令に基づくもの（元請が作成する施工体制台帳の記載事項・添付書類や、契約の書面など）',
  conditional: '条件に当たる場合に必要なもの',
  prime: '法令上の義務ではなく、元請が安全管理のためにお願いするもの',
};

export const LEVEL_LEGEND = '区分の見方：' + LEVELS.map((l) => `${LEVEL_LABELS[l]}＝${LEVEL_DESCRIPTIONS[l]}`).join('／');

const COLLECT_METHODS = ['sheet', 'paper', 'instruction'] as const;
export type CollectMethod = (typeof COLLECT_METHODS)[number];

export const COLLECT_LABELS: Readonly<Record<CollectMethod, string>> = {
  sheet: '入力用シートに記入',
  paper: '書類・写しで提出',
  instruction: 'ご対応のお願い',
};

/** Stored records may come from older or foreign files: an unknown level reads as `prime`. */
export function readLevel(value: unknown): RequirementLevel {
  return (LEVELS as readonly unknown[]).includes(value) ? (value as RequirementLevel) : 'prime';
}

/** An unknown collection method reads as `paper`. */
export function readCollect(value: unknown): CollectMethod {
  return (COLLECT_METHODS as readonly unknown[]).includes(value) ? (value as CollectMethod) : 'paper';
}

export interface RequiredDocRecord {
  key: RequiredDocKey;
  title: string;
  level: RequirementLevel;
  collect: CollectMethod;
  requested: boolean;
  locked: boolean;
  condition: string;
  what: string;
  copies?: string;
  why: string;
  basis: string;
}

export type TriState = 'yes' | 'no' | 'unknown';

export interface RequiredDocContext {
  ledger: TriState;
  publicWorks: boolean;
  exclusiveRequired: TriState;
  specifiedSkilledCount: number;
  /** Absent when the caller does not know whether the company holds a permit. */
  licensed?: boolean;
}

/** The context used by screens that need only titles (kind choosers, checklist editors). */
export const TITLE_ONLY_CONTEXT: Readonly<RequiredDocContext> = {
  ledger: 'unknown',
  publicWorks: false,
  exclusiveRequired: 'unknown',
  specifiedSkilledCount: 0,
};

export const SITE_SAFETY_GUIDELINE_TITLE = '元方事業者による建設現場安全管理指針（平成7年4月21日 基発第267号の2）';
export const SOCIAL_INSURANCE_GUIDELINE_TITLE = '国土交通省「社会保険の加入に関する下請指導ガイドライン」';
export const FOREIGN_WORKER_GUIDELINE_TITLE = '国土交通省「特定技能制度等に関する下請指導ガイドライン」';

const PRIME_SAFETY_BASIS = '元請の安全衛生管理（労働安全衛生法第30条・' + SITE_SAFETY_GUIDELINE_TITLE + '）';

export const HEALTH_INSURANCE_MASK_NOTICE =
  '健康保険の資格確認書・保険証などの写しを使う場合は、保険者番号と被保険者等記号・番号を黒く塗りつぶしてください（健康保険法第194条の2により、元請はこれらを求めることができません）。';

function pendingLedgerNote(ctx: RequiredDocContext): string {
  return ctx.ledger === 'unknown' ? '（施工体制台帳が必要かは、金額などが入力されると確定します）' : '';
}

function specifiedSkilledCondition(ctx: RequiredDocContext): string {
  return ctx.specifiedSkilledCount > 0 ? `1号特定技能外国人あり（${ctx.specifiedSkilledCount}名）` : '1号特定技能外国人を従事させる場合';
}

function licenceCondition(ctx: RequiredDocContext): string {
  return ctx.licensed === false ? '建設業の許可がある場合' : '';
}

type Body = Omit<RequiredDocRecord, 'key'>;

function build(key: RequiredDocKey, ctx: RequiredDocContext): Body {
  const ledgerYes = ctx.ledger === 'yes';
  const ledgerLevel: RequirementLevel = ledgerYes ? 'legal' : 'prime';
  const note = pendingLedgerNote(ctx);
  switch (key) {
    case 'ledger_company':
      return {
        title: '会社の情報',
        level: ledgerLevel,
        collect: 'sheet',
        requested: true,
        locked: ledgerYes,
        condition: '',
        what: '商号・代表者の氏名・本店の住所・建設業許可（許可区分・許可番号・許可業種）・健康保険／厚生年金／雇用保険の加入状況',
        why: ledgerYes ? '元請が作成する施工体制台帳に、下請負人ごとに記載するため。' : '現場の安全衛生管理と書類作成のため、元請として確認します。' + note,
        basis: ledgerYes ? '建設業法施行規則第14条の2第1項第3号' : PRIME_SAFETY_BASIS,
      };
    case 'ledger_assignment':
      return {
        title: 'この工事での体制',
        level: ledgerLevel,
        collect: 'sheet',
        requested: true,
        locked: ledgerYes,
        condition: '',
        what:
          '請け負った工事の内容・工期・契約日・主任技術者（氏名・資格・専任か否か）・専門技術者（置く場合）・現場代理人（置く場合は権限及び意見申出方法）・特定専門工事の該当・1号特定技能外国人／技能実習生の従事の有無' +
          (ctx.exclusiveRequired === 'yes' ? '。★請負金額が基準以上のため、主任技術者は原則として専任が必要です' : ''),
        why: ledgerYes
          ? '施工体制台帳と施工体系図に、下請負人ごとの工事内容・工期・技術者を記載するため。'
          : '現場の施工体制を把握し、書類を作成するため。' + note,
        basis: ledgerYes ? '建設業法施行規則第14条の2第1項第4号・第14条の6第3号・第4号' : PRIME_SAFETY_BASIS,
      };
    case 'subcontract_contract':
      return {
        title: '下請契約書（注文書・請書など）',
        level: 'legal',
        collect: 'paper',
        requested: true,
        locked: true,
        condition: '',
        what: 'この工事の下請契約の書面（元請が交付した注文書に対する請書、又は契約書）。署名又は記名押印をしてご返送ください。電子契約の場合は、その記録を出力したもの。すでに取り交わしている場合は、元請で受領済みにします',
        why:
          '建設工事の請負契約は、契約の締結に際して工事内容・請負代金の額・工期などを書面に記載し、署名又は記名押印をして相互に交付することが決まっているため' +
          (ledgerYes ? '（施工体制台帳を作成する工事では、その写しを台帳に添付します）。' : '。'),
        basis: ledgerYes ? '建設業法第19条・同法施行規則第14条の2第2項第1号' : '建設業法第19条',
      };
    case 'worker_roster':
      return {
        title: '作業員名簿',
        level: ledgerLevel,
        collect: 'sheet',
        requested: true,
        locked: ledgerYes,
        condition: '',
        what: '現場に入る方ごとに、氏名・生年月日・職種・健康保険／年金の種類・雇用保険・建退共／中退共・資格（任意）',
        why:
          (ledgerYes ? '施工体制台帳の「従事者に関する事項」として必要なため。' : '現場に入る方の安全管理のため、元請として確認します。' + note) +
          '社会保険の加入は入場時に確認します（加入が確認できない方は、原則として入場できません）。',
        basis: ledgerYes
          ? '建設業法施行規則第14条の2第1項第4号・' + SOCIAL_INSURANCE_GUIDELINE_TITLE
          : PRIME_SAFETY_BASIS + '・' + SOCIAL_INSURANCE_GUIDELINE_TITLE,
      };
    case 'health_check':
      return {
        title: '作業員の健康診断の受診日',
        level: 'prime',
        collect: 'sheet',
        requested: true,
        locked: false,
        condition: '',
        what: '現場に入る方ごとに、直近の健康診断の受診日（入力用シートの「作業員」の「健康診断日」に記入）',
        why:
          (ledgerYes ? '施工体制台帳の記載事項ではありませんが、' : '') +
          '現場の安全衛生管理のため、元請として確認します。健康診断を行うことは、労働者を使用する事業者の義務です（労働安全衛生法第66条第1項）。受診日のお知らせは、元請からのお願いです（一人親方・事業主の方も、受診していれば受診日をご記入ください。受診していない場合は、その旨を元請へお知らせください）。',
        basis: PRIME_SAFETY_BASIS + '・労働安全衛生法第29条第1項（元方事業者の指導）・第66条第1項（事業者による健康診断の実施）',
      };
    case 'work_quals':
      return {
        title: 'この工事の作業に必要な資格',
        level: 'prime',
        collect: 'sheet',
        requested: true,
        locked: false,
        condition: '',
        what: 'この工事で行う作業（足場の組立て・玉掛け・車両系建設機械の運転など）を選び（該当しなければ「該当する作業なし」）、作業主任者・免許・技能講習・特別教育が必要な作業は、その資格を持つ方を作業員名簿と資格の欄に記入してください（入力用シートの「作業と資格」）',
        copies: '作業に必要な資格の資格証（免許証・修了証）の写し',
        why: '作業主任者の選任や就業制限・特別教育が決まっている作業は、資格を持つ方でなければ行えないため、現場に入る前に元請が確かめます（確かめるのは、必要な資格を持つ方が名簿にいるかどうかです。特別教育は従事する方全員に必要です）。',
        basis: '労働安全衛生法第14条・第59条第3項・第60条・第61条（同法施行令第6条・第20条、労働安全衛生規則第36条）',
      };
    case 'worker_qual_copies':
      return {
        title: '作業員の資格証の写し',
        level: 'prime',
        collect: 'paper',
        requested: true,
        locked: false,
        condition: '',
        what: '作業員名簿・資格の欄に記入した資格ごとに、免許証・技能講習修了証・特別教育修了証などの写し（両面）',
        why: 'クレーン・玉掛け・車両系建設機械の運転などの就業制限のある業務は資格証の携帯が義務で、元請は下請が法令に違反しないよう指導する立場にあるため、現場に入る前に資格の内容と有効期限を確かめます。',
        basis: '労働安全衛生法第29条・第61条第3項',
      };
    case 'chief_engineer_proof':
      return {
        title: '主任技術者の資格・雇用を確認できる書面',
        level: 'prime',
        collect: 'paper',
        requested: true,
        locked: false,
        condition: licenceCondition(ctx),
        what:
          '主任技術者の資格を証する書面（施工管理技士の合格証明書・監理技術者資格者証・実務経験の証明など）と、貴社に雇用されていることを確認できる書面（雇用保険の被保険者証、健康保険の資格確認書など）の写し。' +
          HEALTH_INSURANCE_MASK_NOTICE,
        why: '施工体制台帳・施工体系図に記載する主任技術者の資格と、貴社に雇用されている方であることを元請が確かめるため。',
        basis: '建設業法第26条・同法施行規則第14条の2第1項第4号ホ（記載事項）。書面は元請の確認のため',
      };
    case 'license_copy':
      return {
        title: '建設業許可通知書（又は許可証明書）の写し',
        level: 'prime',
        collect: 'paper',
        requested: true,
        locked: false,
        condition: licenceCondition(ctx),
        what: '最新の建設業許可通知書（更新・業種追加を含む）又は許可証明書の写し',
        why: '施工体制台帳・再下請負通知書に記載する許可番号・許可業種・有効期間を、元請が確かめるため。',
        basis: '建設業法施行規則第14条の2第1項第3号ロ（記載事項）。書面は元請の確認のため',
      };
    case 'social_insurance_proof':
      return {
        title: '社会保険の加入を確認できる書面の写し',
        level: 'prime',
        collect: 'paper',
        requested: true,
        locked: false,
        condition: '加入している保険について（適用除外の保険は不要）',
        what:
          '健康保険・厚生年金保険・雇用保険の加入を確認できる書面（保険料の領収証書・納入告知書、適用事業所の通知書など）の写し。' +
          HEALTH_INSURANCE_MASK_NOTICE,
        why: '会社情報・作業員名簿に記入された加入状況を元請が確かめるため（加入が確認できない方は、原則として現場に入れません）。',
        basis: SOCIAL_INSURANCE_GUIDELINE_TITLE,
      };
    case 'optional_insurance':
      return {
        title: '任意保険（労災上乗せ保険・賠償責任保険）',
        level: 'prime',
        collect: 'sheet',
        requested: true,
        locked: false,
        condition: '',
        what: '労災上乗せ保険（法定外補償）と請負業者賠償責任保険の保険会社・証券番号・満了日（入力用シートの「会社情報」に記入。加入していない保険は保険会社の欄に「未加入」）',
        copies: '保険証券又は加入証明書の写し（補償の内容と保険期間が分かるもの）',
        why: '現場で事故が起きたときの補償と賠償に備えがあるか、保険期間が工期をまかなうかを元請が確かめるため。',
        basis: PRIME_SAFETY_BASIS,
      };
    case 'resub_notice':
      return {
        title: '再下請負通知書',
        level: 'conditional',
        collect: 'paper',
        requested: true,
        locked: true,
        condition: '再下請をする場合（その都度、遅滞なく）',
        what: '再下請先の会社情報・請け負わせた工事の内容と工期・契約日・技術者などを記載した再下請負通知書。内容に変更があったときは、変更の年月日を付けて出し直してください',
        why: '施工体制台帳を作成する工事で再下請をした下請負人には、作成建設業者へ通知する義務があるため。',
        basis: '建設業法第24条の8第2項・同法施行規則第14条の4・第14条の5',
      };
    case 'resub_contract_copy':
      return {
        title: '再下請契約書の写し',
        level: 'conditional',
        collect: 'paper',
        requested: true,
        locked: true,
        condition: '再下請をする場合',
        what:
          '再下請先と結んだ契約書面（建設業法第19条第1項の事項を記載した注文書・請書など。注文伝票だけでは足りません）の写し。' +
          (ctx.publicWorks ? '公共工事のため、請負代金の額も含めてください' : '請負代金の額の部分は除いてかまいません'),
        why: '再下請負通知書に添付する決まりのため。',
        basis: '建設業法施行規則第14条の4第3項',
      };
    case 'resub_forward':
      return {
        title: '再下請先への通知',
        level: 'conditional',
        collect: 'instruction',
        requested: true,
        locked: true,
        condition: '再下請をする場合',
        what: '再下請先へ、この依頼書に記載の「作成建設業者の商号」と「再下請負通知書の提出場所」を書面で伝えてください（再下請先がさらに再下請をしたときも同じです）',
        why: '再下請負通知の義務を、再下請先にも引き継ぐため。',
        basis: '建設業法施行規則第14条の4第2項',
      };
    case 'specific_specialty':
      return {
        title: '特定専門工事の合意書面・注文者の承諾',
        level: 'legal',
        collect: 'paper',
        requested: true,
        locked: true,
        condition: '',
        what: '上位の会社と取り交わした合意書面（特定専門工事の内容・上位の会社の主任技術者の氏名など）と、注文者の書面による承諾',
        why: '特定専門工事として貴社の主任技術者を置かない場合は、書面による合意と注文者の承諾が必要なため。',
        basis: '建設業法第26条の3第3項・第5項',
      };
    case 'foreign_entry':
      return {
        title: '一号特定技能外国人建設現場入場届出書の記載事項',
        level: 'conditional',
        collect: 'sheet',
        requested: true,
        locked: false,
        condition: specifiedSkilledCondition(ctx),
        what: '該当する方ごとに、国籍・業務区分・在留期間満了日・建設キャリアアップシステムの登録情報が最新であることを確認した日、受入計画の計画期間と責任者（入力用シートの「外国人」に記入。氏名・生年月日・性別は作業員シート）。技能実習生は国の届出様式の対象外です',
        why: '現場に入る前に、在留期間と受入計画の内容を元請が確認するため（内容が変わったときは変更の届出が必要です）。',
        basis: FOREIGN_WORKER_GUIDELINE_TITLE,
      };
    case 'foreign_entry_copies':
      return {
        title: '一号特定技能外国人の確認書類（写し）',
        level: 'conditional',
        collect: 'paper',
        requested: true,
        locked: false,
        condition: specifiedSkilledCondition(ctx),
        what: '建設特定技能受入計画認定証（別紙を含む）・パスポート・在留カード・雇用条件書・建設キャリアアップシステムカードの写し',
        why: '届出の内容と添付書類が一致しているかを元請が確認するため（一致しない届出は出し直しになります）。',
        basis: FOREIGN_WORKER_GUIDELINE_TITLE,
      };
    case 'machinery':
      return {
        title: '持込機械等使用届',
        level: 'prime',
        collect: 'sheet',
        requested: true,
        locked: false,
        condition: '機械を持ち込む場合',
        what: '機械の名称・規格・点検日・運転者と資格・使用期間。クレーン・重機・高所作業車・フォークリフトは種別と年次の自主検査日・検査証・任意保険も（入力用シートの「持込機械」に記入）',
        why: '持ち込む機械の点検状況と運転者の資格を、使う前に元請が確認するため。',
        basis: SITE_SAFETY_GUIDELINE_TITLE + '（持込機械設備の事前の届出）',
      };
    case 'entry_education':
      return {
        title: '新規入場時等教育の実施記録',
        level: 'prime',
        collect: 'paper',
        requested: false,
        locked: false,
        condition: '',
        what: '現場に入る方に行った安全衛生教育の実施記録',
        why: '雇入れ時・作業内容変更時の教育は雇用する会社（事業者）の義務で（労働安全衛生法第59条第1項・第2項）、新規入場時の教育は元方事業者による建設現場安全管理指針に基づいて元請が実施状況を確認するため。',
        basis: '労働安全衛生法第59条第1項・第2項・' + SITE_SAFETY_GUIDELINE_TITLE,
      };
    case 'safety_plan':
      return {
        title: '安全衛生計画書',
        level: 'prime',
        collect: 'paper',
        requested: false,
        locked: false,
        condition: '',
        what: '工事期間中の安全衛生の実施計画（元請の様式・指定による）',
        why: '現場全体の安全衛生管理の計画に反映するため。',
        basis: PRIME_SAFETY_BASIS,
      };
    case 'vehicles':
      return {
        title: '工事・通勤用車両届',
        level: 'prime',
        collect: 'sheet',
        requested: false,
        locked: false,
        condition: '車両で現場に乗り入れる場合',
        what: '車両ごとの車検・自賠責保険・任意保険（対人・対物）の期間と、運転者の免許（入力用シートの「車両」に記入）',
        copies: '車検証・自賠責保険証明書・任意保険証券の写し',
        why: '保険の切れた車両や無免許の運転で事故が起きると、元請が責任を問われるおそれもあるため、乗り入れの前に確認します。',
        basis: PRIME_SAFETY_BASIS + '・自動車損害賠償保障法第5条',
      };
    case 'chemicals':
      return {
        title: '有機溶剤・特定化学物質等持込使用届',
        level: 'prime',
        collect: 'sheet',
        requested: false,
        locked: false,
        condition: '塗料・接着剤・溶剤などを持ち込む場合',
        what: '持ち込む品名・区分・量・保管場所・作業主任者・保護具（入力用シートの「有機溶剤等」に記入）',
        copies: 'SDS（安全データシート）',
        why: '中毒・火災を防ぐため、使う場所の換気と保管の方法を元請が事前に確認します。',
        basis: PRIME_SAFETY_BASIS + '・有機溶剤中毒予防規則・特定化学物質障害予防規則',
      };
    case 'fire_use':
      return {
        title: '火気使用願',
        level: 'prime',
        collect: 'sheet',
        requested: false,
        locked: false,
        condition: '溶接・溶断・バーナーなど火気を使う場合',
        what: '火気を使う作業・場所・期間・時間、火元責任者、消火設備と防火の措置（入力用シートの「火気使用」に記入）',
        why: '現場の火災を防ぐため、火気を使う場所と時間を元請が把握し許可します。',
        basis: PRIME_SAFETY_BASIS + '・労働安全衛生規則第2編第4章',
      };
    case 'age_report':
      return {
        title: '高年齢者・年少者の就労報告書',
        level: 'prime',
        collect: 'paper',
        requested: false,
        locked: false,
        condition: '65歳以上・18歳未満の方が現場に入る場合',
        what: '該当する方の氏名・生年月日・従事する作業・健康診断日と、配慮事項（年少者は就業制限）',
        why: '年少者は法律で就かせられない作業があり、高年齢者は体力に応じた配置が要るため、元請が事前に把握します。',
        basis: PRIME_SAFETY_BASIS + '・労働基準法第57条・第61条〜第63条',
      };
  }
}

/**
 * The full requirement record of a key for a project context.
 * Pure; answers null for a text that is not a requirement key.
 */
export function describeRequiredDoc(key: string, ctx: RequiredDocContext): RequiredDocRecord | null {
  if (!isRequiredDocKey(key)) return null;
  return { key, ...build(key, ctx) };
}
