// From a project's conditions, its assigned companies and the law amounts in
// force: whether the prime must keep a construction-system ledger, the duties
// that follow, and per subcontractor the documents asked for and the warnings.
// Pure: reads nothing but its arguments (and today's law amounts by default).
import { normalizeDate } from '../data/dates';
import { amountFor, amountOf, lawAmountNotices, type LawAmountsState } from './law_amounts';
import { currentLawAmounts } from './law_data';
import { formatAmountShort, formatReiwaDate, formatWholeYen } from './law_format';
import { lawKeyDef, type LawAmountKey } from './law_table';
import { describeRequiredDoc, type RequiredDocKey, type RequiredDocRecord, type TriState } from './required_docs';

export interface ProjectConditions {
  publicWorks: boolean | null;
  buildingIchishiki: boolean | null;
  importantFacility: boolean | null;
  contractAmount: number;
}

export interface AssignedCompany {
  companyId: number;
  companyName: string;
  role: string;
  parentCompanyId: number | null;
  contractAmount: number;
  contractDate: string;
  licenseType: string;
  licenseNumber: string;
  workContent: string;
  specificSpecialtyWork: string;
  engineerExclusive: string;
  managerEngineer: string;
  chiefEngineer: string;
  specifiedSkilledCount: number;
}

type ObligationKey = 'ledger' | 'notice' | 'diagram' | 'public_copy' | 'manager_engineer' | 'exclusive' | 'special_license' | 'keep';

interface Obligation {
  key: ObligationKey;
  status: TriState;
  title: string;
  detail: string;
  basis: string;
}

interface CompanyDetermination {
  companyId: number;
  companyName: string;
  role: string;
  tier: number;
  parentName: string;
  contractAmount: number;
  directSub: boolean;
  hasSubcontractors: boolean;
  exclusiveRequired: TriState;
  docs: RequiredDocRecord[];
  warnings: string[];
}

export interface ProjectDetermination {
  primeName: string;
  subcontractTotal: number;
  directSubCount: number;
  unknownAmountCompanies: string[];
  ledger: TriState;
  ledgerReason: string;
  ledgerReasonForSubs: string;
  obligations: Obligation[];
  warnings: string[];
  companies: CompanyDetermination[];
}

const PRIME_ROLE = '元請';

/**
 * Whether an engineer must be dedicated: never when the facility is known
 * not to require it; otherwise by the amount against the threshold, "unknown"
 * when the amount or the facility flag is missing.
 */
export function exclusiveRule(amount: number, threshold: number, importantFacility: boolean | null | undefined): TriState {
  if (importantFacility === false) return 'no';
  if (!(amount > 0)) return 'unknown';
  if (amount < threshold) return 'no';
  return importantFacility === true ? 'yes' : 'unknown';
}

function money(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

function blank(text: string | null | undefined): boolean {
  return (text ?? '').trim() === '';
}

/** Tier from a role such as "2次" (full-width digits too), else by walking up the parents. */
function companyTier(company: AssignedCompany, byId: ReadonlyMap<number, AssignedCompany>, primeId: number | null): number {
  const m = /(\d+)\s*次/.exec((company.role ?? '').normalize('NFKC'));
  if (m) return Number(m[1]);
  let tier = 0;
  let current: AssignedCompany | undefined = company;
  const visited = new Set<number>();
  while (current && current.companyId !== primeId && !visited.has(current.companyId)) {
    const parent: AssignedCompany | undefined = current.parentCompanyId === null ? undefined : byId.get(current.parentCompanyId);
    if (!parent) break;
    visited.add(current.companyId);
    tier += 1;
    current = parent;
  }
  return tier;
}

const SUB_DOC_KEYS_HEAD: readonly RequiredDocKey[] = ['ledger_company', 'ledger_assignment'];
const SUB_DOC_KEYS_COMMON: readonly RequiredDocKey[] = [
  'worker_roster',
  'health_check',
  'work_quals',
  'worker_qual_copies',
  'chief_engineer_proof',
  'license_copy',
  'social_insurance_proof',
  'optional_insurance',
];
const RESUB_KEYS: readonly RequiredDocKey[] = ['resub_notice', 'resub_contract_copy', 'resub_forward'];
const SUB_DOC_KEYS_TAIL: readonly RequiredDocKey[] = [
  'foreign_entry',
  'foreign_entry_copies',
  'machinery',
  'entry_education',
  'safety_plan',
  'vehicles',
  'chemicals',
  'fire_use',
  'age_report',
];

export function determineProject(
  conditions: ProjectConditions,
  companyList: readonly AssignedCompany[],
  law: LawAmountsState = currentLawAmounts(),
): ProjectDetermination {
  const companies = companyList.map((c) => ({ ...c, contractAmount: money(c.contractAmount) }));
  const building = conditions.buildingIchishiki;
  const amount = (key: LawAmountKey) => amountOf(law, key);
  const short = (key: LawAmountKey, flag: boolean | null = building) => formatAmountShort(amountFor(amount(key), flag));
  const basis = (key: LawAmountKey) => lawKeyDef(key)!.basis;
  const L = amountFor(amount('ledger_total'), building);
  const S = amountFor(amount('special_contractor_total'), building);
  const E = amountFor(amount('exclusive_amount'), building);

  // Step 1: the parties.
  const prime = companies.find((c) => c.role === PRIME_ROLE) ?? null;
  const subs = companies.filter((c) => c.role !== PRIME_ROLE);
  const byId = new Map(companies.map((c) => [c.companyId, c] as const));
  const direct = prime ? subs.filter((c) => c.parentCompanyId === prime.companyId) : [];
  const total = direct.reduce((sum, c) => sum + (c.contractAmount > 0 ? c.contractAmount : 0), 0);
  const unknownNames = direct.filter((c) => !(c.contractAmount > 0)).map((c) => c.companyName);
  const publicWorks = conditions.publicWorks === true;
  const hasSubs = subs.length > 0;

  // Step 2: project warnings.
  const warnings: string[] = [];
  if (!prime && hasSubs) warnings.push('元請（作成建設業者）が登録されていません。役割「元請」の会社を設定してください。');
  if (conditions.publicWorks === null && hasSubs) {
    warnings.push(
      '工事区分（公共工事／民間工事）が未設定のため、民間工事として判定しています。公共工事なら、下請契約があれば金額にかかわらず施工体制台帳が必要です（工事の編集で設定）。',
    );
  }
  const ledgerAmount = amount('ledger_total');
  if (building === null && total >= ledgerAmount.general && total < ledgerAmount.building) {
    warnings.push(
      `建築一式工事かどうかが未設定です。建築一式工事なら施工体制台帳の基準は ${formatAmountShort(ledgerAmount.building)} 以上です（いまは ${formatAmountShort(ledgerAmount.general)} で判定）。`,
    );
  }
  if (ledgerAmount.previous) {
    const F = ledgerAmount.from;
    const before = direct.filter((c) => {
      if (blank(c.contractDate)) return false;
      const d = normalizeDate(c.contractDate);
      return !!d && d < F;
    });
    if (before.length > 0) {
      const p = ledgerAmount.previous;
      const previous = `${formatAmountShort(p.general)}、建築一式工事は ${formatAmountShort(p.building)}`;
      const fText = formatReiwaDate(F);
      let text = `${fText}より前に結んだ下請契約があります（${before.map((c) => c.companyName).join('・')}）。いまの判定は ${fText}から施行の基準額（${formatAmountShort(ledgerAmount.general)}、建築一式工事は ${formatAmountShort(ledgerAmount.building)}）で行っています。`;
      text += ledgerAmount.transition
        ? `${ledgerAmount.transition}施行日より前の期間に作成義務があったかは、改正前の額（${previous}）で判断します。`
        : `施行日より前に結んだ契約にどちらの額を使うかは、この改正の附則（経過措置）で確かめてください（改正前の額は ${previous}）。`;
      warnings.push(text);
    }
  }
  warnings.push(...lawAmountNotices(law));

  // Step 3: the ledger duty.
  let ledger: TriState;
  let ledgerReason: string;
  if (!hasSubs) {
    ledger = 'no';
    ledgerReason = '下請契約がないため、施工体制台帳の作成義務はありません。';
  } else if (publicWorks) {
    ledger = 'yes';
    ledgerReason = '公共工事で下請契約を結んでいるため、金額にかかわらず作成義務があります（入札契約適正化法第15条第1項）。';
  } else if (prime && total >= L) {
    ledger = 'yes';
    ledgerReason = `元請が直接結んだ下請契約の総額 ${formatWholeYen(total)} が ${formatAmountShort(L)} 以上のため、作成義務があります（${basis('ledger_total')}）。`;
  } else if (prime && direct.length === 0) {
    ledger = 'unknown';
    ledgerReason = '元請の直下の下請（上位会社＝元請）が設定されていないため、下請契約の総額を計算できません。';
  } else if (prime && unknownNames.length > 0) {
    ledger = 'unknown';
    ledgerReason = `請負金額が未入力の1次下請（${unknownNames.join('・')}）があるため判定できません。入力済みの総額は ${formatWholeYen(total)}（基準 ${formatAmountShort(L)}）です。`;
  } else if (prime) {
    ledger = 'no';
    ledgerReason = `元請が直接結んだ下請契約の総額 ${formatWholeYen(total)} が ${formatAmountShort(L)} 未満のため、法令上の作成義務はありません（民間工事）。`;
  } else {
    ledger = 'unknown';
    ledgerReason = '元請が設定されていないため判定できません。';
  }
  let ledgerReasonForSubs: string;
  if (ledger === 'yes') {
    ledgerReasonForSubs = publicWorks
      ? '公共工事で下請契約があるため、施工体制台帳を作成する工事です（入札契約適正化法第15条第1項）。'
      : `元請が直接結んだ下請契約の総額が ${formatAmountShort(L)} 以上のため、施工体制台帳を作成する工事です（${basis('ledger_total')}）。`;
  } else if (ledger === 'no') {
    ledgerReasonForSubs = hasSubs
      ? '元請が直接結んだ下請契約の総額が基準額未満の民間工事のため、法令上の施工体制台帳の作成義務はありません。'
      : '下請契約がないため、施工体制台帳の作成義務はありません。';
  } else {
    ledgerReasonForSubs = '施工体制台帳が必要かは、元請で確認中です。';
  }

  // Step 4: obligations.
  const NOT_YET = '施工体制台帳の作成工事になった時点で必要になります。';
  const obligations: Obligation[] = [];
  obligations.push({
    key: 'ledger',
    status: ledger,
    title: '施工体制台帳の作成・現場への備え置き',
    detail: ledgerReason,
    basis: publicWorks ? '建設業法第24条の8第1項・入札契約適正化法第15条第1項' : basis('ledger_total'),
  });
  obligations.push({
    key: 'notice',
    status: ledger,
    title: '下請への書面通知と現場への掲示',
    detail:
      ledger === 'yes'
        ? `作成建設業者の商号と、再下請をしたら再下請負通知書を出すこと・その提出場所を、直接の下請（${direct.length}社）へ遅滞なく書面で通知し、同じ内容を現場の見やすい場所に掲示します。依頼書がこの書面通知を兼ねます（電子メールなどで送る場合は、事前に下請の承諾が必要です）。`
        : NOT_YET,
    basis: '建設業法施行規則第14条の3',
  });
  obligations.push({
    key: 'diagram',
    status: ledger,
    title: '施工体系図の作成・掲示',
    detail:
      ledger === 'yes'
        ? publicWorks
          ? '工事関係者が見やすい場所と、公衆が見やすい場所の両方に掲示します。'
          : '工事現場の見やすい場所に掲示します。'
        : NOT_YET,
    basis: publicWorks ? '建設業法第24条の8第4項・入札契約適正化法第15条第1項' : '建設業法第24条の8第4項',
  });
  obligations.push({
    key: 'public_copy',
    status: publicWorks && ledger === 'yes' ? 'yes' : conditions.publicWorks === null && hasSubs ? 'unknown' : 'no',
    title: '施工体制台帳の写しを発注者へ提出',
    detail: '公共工事では、作成した施工体制台帳の写しを発注者に提出します（発注者が情報通信技術で施工体制を確認できる措置を講じている場合を除く）。',
    basis: '入札契約適正化法第15条第2項',
  });
  const M: TriState = prime ? (total >= S ? 'yes' : unknownNames.length > 0 ? 'unknown' : 'no') : hasSubs ? 'unknown' : 'no';
  obligations.push({
    key: 'manager_engineer',
    status: M,
    title: '監理技術者の配置（元請）',
    detail:
      M === 'yes'
        ? `下請契約の総額が ${formatAmountShort(S)} 以上のため、主任技術者ではなく監理技術者を置きます。`
        : `発注者から直接請け負った工事で、下請契約の総額が ${formatAmountShort(S)} 以上になると必要です。`,
    basis: basis('special_contractor_total'),
  });
  if (M === 'yes' && prime && blank(prime.managerEngineer)) {
    warnings.push('監理技術者が必要ですが、元請の監理技術者が未入力です（体制）。');
  }
  const projectAmount = money(conditions.contractAmount);
  const X = exclusiveRule(projectAmount, E, conditions.importantFacility);
  let exclusiveDetail: string;
  if (X === 'yes') {
    exclusiveDetail = `請負代金 ${formatWholeYen(projectAmount)} が ${formatAmountShort(E)} 以上で、公共性のある施設・工作物等の工事のため、原則として現場ごとに専任が必要です（請負代金 ${short('exclusive_exception_amount')} 未満で所定の要件を満たす場合は兼務の特例があります）。`;
  } else if (X === 'unknown' && !(projectAmount > 0)) {
    exclusiveDetail = `工事の請負代金が未入力のため判定できません。請負代金 ${formatAmountShort(E)} 以上で、公共性のある施設・工作物等の工事の場合に必要になります（工事の編集で入力）。`;
  } else if (X === 'unknown') {
    exclusiveDetail = `請負代金が ${formatAmountShort(E)} 以上です。専任が必要な施設・工作物（建設業法施行令第27条）に当たるかを、工事の編集で設定してください。`;
  } else {
    exclusiveDetail = `請負代金 ${formatAmountShort(E)} 以上で、公共性のある施設・工作物等の工事の場合に必要になります。`;
  }
  obligations.push({ key: 'exclusive', status: X, title: '技術者の専任（元請）', detail: exclusiveDetail, basis: basis('exclusive_amount') });
  if (X === 'yes' && prime && prime.engineerExclusive !== '専任') {
    warnings.push('元請の技術者は原則として専任が必要ですが、専任区分が「専任」になっていません（兼務の特例に当たる場合を除く）。');
  }
  let licenseDetail: string;
  if (prime && total >= S) {
    if (prime.licenseType === '特定') {
      licenseDetail = '下請契約の総額が基準以上のため特定建設業の許可が必要です（元請は特定建設業）。';
    } else {
      licenseDetail = '下請契約の総額が基準以上のため特定建設業の許可が必要ですが、元請の許可区分が「特定」になっていません。';
      warnings.push(
        `下請契約の総額が ${formatAmountShort(S)} 以上ですが、元請の許可区分が「${blank(prime.licenseType) ? '未入力' : prime.licenseType}」です。特定建設業の許可がなければ、この下請契約は結べません（建設業法第16条）。会社の許可区分を確認してください。`,
      );
    }
  } else if (M === 'unknown') {
    licenseDetail = prime
      ? `請負金額が未入力の1次下請（${unknownNames.join('・')}）があるため判定できません。下請契約の総額が ${formatAmountShort(S)} 以上になる場合に必要です。`
      : `元請が設定されていないため判定できません。下請契約の総額が ${formatAmountShort(S)} 以上になる場合に必要です。`;
  } else {
    licenseDetail = `発注者から直接請け負った工事で、下請契約の総額が ${formatAmountShort(S)} 以上になる場合に必要です。`;
  }
  obligations.push({ key: 'special_license', status: M, title: '特定建設業の許可（元請）', detail: licenseDetail, basis: basis('special_contractor_total') });
  obligations.push({
    key: 'keep',
    status: ledger,
    title: '備え置き・掲示を続ける期間',
    detail: '施工体制台帳の備え置きと施工体系図の掲示は、目的物を引き渡すまで続けます。',
    basis: '建設業法施行規則第14条の7',
  });

  // Steps 5 and 6: per subcontractor.
  const primeId = prime ? prime.companyId : null;
  const specialtyLimit = amount('specific_specialty_amount').general;
  const isSpecialty = (c: AssignedCompany) => c.specificSpecialtyWork === '該当';
  const isRebarOrForm = (c: AssignedCompany) => /鉄筋|型枠/.test(c.workContent ?? '');
  const records = subs.map((c): CompanyDetermination => {
    const parent = c.parentCompanyId === null ? undefined : byId.get(c.parentCompanyId);
    const directSub = !!prime && !!parent && parent.companyId === prime.companyId;
    const hasSubcontractors = companies.some((o) => o !== c && o.parentCompanyId === c.companyId);
    const licensed = !blank(c.licenseNumber);
    const specialty = isSpecialty(c);
    const buildingWork = (c.workContent ?? '').includes('建築一式');
    const own: string[] = [];
    if (!parent) own.push('上位会社（注文者）が未設定です（体制）。');
    if (directSub && !(c.contractAmount > 0)) own.push('請負金額が未入力です（施工体制台帳が必要かの判定に使います）。');
    const minor = amountFor(amount('minor_work'), buildingWork);
    if (!licensed && c.contractAmount > 0 && c.contractAmount >= minor) {
      own.push(
        `建設業の許可がない会社が請け負えるのは、1件の請負代金が ${formatAmountShort(minor)} 未満の工事です（${basis('minor_work')}）。許可の有無と請負金額を確認してください。`,
      );
    }
    const ownE = amountFor(amount('exclusive_amount'), buildingWork);
    const H = exclusiveRule(c.contractAmount, ownE, conditions.importantFacility);
    if (!directSub && !(c.contractAmount > 0) && conditions.importantFacility !== false) {
      own.push('請負金額が未入力です（主任技術者の専任が必要かの判定に使います）。');
    }
    if (H === 'yes' && licensed && c.engineerExclusive !== '専任') {
      own.push(`請負金額が ${formatAmountShort(ownE)} 以上のため、主任技術者は原則として専任が必要です（${basis('exclusive_amount')}）。`);
    }
    if (specialty) {
      if (hasSubcontractors) own.push('特定専門工事の下請は再下請ができません（建設業法第26条の3第9項）。');
      if (!licensed) own.push('特定専門工事の合意ができるのは、建設業の許可がある下請に限られます（建設業法第26条の3第1項）。');
      const siblings = subs.filter((o) => o.parentCompanyId === c.parentCompanyId && (isSpecialty(o) || isRebarOrForm(o)));
      const siblingTotal = siblings.reduce((sum, o) => sum + (o.contractAmount > 0 ? o.contractAmount : 0), 0);
      if (siblingTotal >= specialtyLimit) {
        own.push(
          `上位の会社が結んだ下請契約の総額が ${formatAmountShort(specialtyLimit)} 以上のため、特定専門工事の対象外です（${basis('specific_specialty_amount')}）。`,
        );
      }
      if (directSub && total >= S) {
        own.push(`元請の下請契約の総額が ${formatAmountShort(S)} 以上のため、元請との間では特定専門工事にできません（建設業法第26条の3第2項ただし書）。`);
      }
      if (!isRebarOrForm(c)) {
        own.push('特定専門工事の対象は鉄筋工事と型枠の組立て工事です（建設業法施行令第31条）。工事内容を確認してください。');
      }
    }
    const keys: RequiredDocKey[] = [...SUB_DOC_KEYS_HEAD];
    if (directSub) keys.push('subcontract_contract');
    keys.push(...SUB_DOC_KEYS_COMMON);
    if (ledger === 'yes' && !specialty) keys.push(...RESUB_KEYS);
    if (specialty) keys.push('specific_specialty');
    keys.push(...SUB_DOC_KEYS_TAIL);
    const ctx = { ledger, publicWorks, exclusiveRequired: H, specifiedSkilledCount: c.specifiedSkilledCount, licensed };
    return {
      companyId: c.companyId,
      companyName: c.companyName,
      role: c.role,
      tier: companyTier(c, byId, primeId),
      parentName: parent ? parent.companyName : '',
      contractAmount: c.contractAmount,
      directSub,
      hasSubcontractors,
      exclusiveRequired: H,
      docs: keys.map((k) => describeRequiredDoc(k, ctx)!),
      warnings: own,
    };
  });

  return {
    primeName: prime ? prime.companyName : '',
    subcontractTotal: total,
    directSubCount: direct.length,
    unknownAmountCompanies: unknownNames,
    ledger,
    ledgerReason,
    ledgerReasonForSubs,
    obligations,
    warnings,
    companies: records,
  };
}
