// The documents tab's catalogue and the pure parts of its list: which
// documents each section shows and in what order, the state and the lines of
// each entry, and the texts built from the two checks.
import { DEFAULT_FORM_OPTIONS, type FormOptions } from './form_options';
import { readinessWarnings, requirementLabel, requirementMessage, unmetRequirements, type DocumentReadiness } from './readiness';
import { documentTypeLabel } from '../rules/document_types';
import type { ProjectGap, ProjectGapResult } from '../rules/project_gaps';
import type { CcusRegistrationReport } from '../data/ccus';

export interface GeneratedDocument {
  type: string;
  title: string;
  description: string;
}

const CATALOGUE: readonly (readonly [string, string])[] = [
  ['worker_roster', '工事に従事する作業員の一覧'],
  ['subcontract_notice', '下請負契約の通知'],
  ['construction_ledger', '施工体制の台帳（1社1頁の詳細票）'],
  ['safety_health_plan', '安全衛生に関する実施計画'],
  ['machinery_notice', '電動工具・電気溶接機等の届出（工事の「持ち込み」→「持込機械」で登録。種別が「一般」の機械）'],
  ['heavy_machinery_notice', 'クレーン・重機・高所作業車・フォークリフトの届出（「持込機械」タブで種別を選んだ機械。自主検査が1年を過ぎると印が付きます）'],
  ['vehicle_notice', '乗り入れ車両の車検・自賠責・任意保険・運転免許（「車両」タブで登録。満了済み・30日以内の満了日に印が付きます）'],
  ['chemical_notice', '塗料・接着剤・溶剤などの持込（「有機溶剤等」タブで登録）'],
  ['fire_permit', '溶接・溶断・バーナー等の火気使用（「火気使用」タブで登録）'],
  ['new_entrant_record', '新規入場時の安全教育記録'],
  ['foreign_worker_entry', '1号特定技能外国人の現場入場の届出（技能実習生は国の届出様式の対象外）'],
  ['subcontractor_org', '下請業者の編成・技術者一覧'],
  ['system_diagram', '元請〜下請の施工体制を階層ツリーで図示'],
  ['elderly_report', '現場に入れた作業員のうち65歳以上の方の一覧と配慮事項（生年月日から自動で抜き出し）'],
  ['minor_report', '現場に入れた作業員のうち18歳未満の方の一覧と就業制限（生年月日から自動で抜き出し）'],
  ['permit_sign', '元請が現場に掲げる許可票（A3横）。元請の会社の許可と、この工事の監理技術者／主任技術者から刷ります。資格者証交付番号は手で記入'],
  ['rousai_sign', '元請が現場に掲げる成立票（A3横）。労働保険番号・工期・発注者を刷ります。保険関係成立年月日と事業主代理人は手で記入'],
  ['work_chief_sign', '体制で役割に「作業主任者」を入れた方の氏名・資格・作業の内容（A3横）。いなければ手書き用の空欄で出します'],
];

/** The eighteen documents the tab makes, in catalogue order; titles are the document types' labels. */
export const GENERATED_DOCUMENTS: readonly GeneratedDocument[] = CATALOGUE.map(([type, description]) => ({
  type,
  title: documentTypeLabel(type),
  description,
}));

export interface DocumentGroup {
  name: string;
  types: readonly string[];
}

export const DOCUMENT_GROUPS: readonly DocumentGroup[] = [
  { name: '名簿と施工体制', types: ['worker_roster', 'subcontract_notice', 'construction_ledger', 'subcontractor_org', 'system_diagram'] },
  { name: '計画・教育と入場', types: ['safety_health_plan', 'new_entrant_record', 'foreign_worker_entry', 'elderly_report', 'minor_report'] },
  { name: '持ち込みの届出', types: ['machinery_notice', 'heavy_machinery_notice', 'vehicle_notice', 'chemical_notice', 'fire_permit'] },
  { name: '法令の掲示物', types: ['permit_sign', 'rousai_sign', 'work_chief_sign'] },
];

/** The statutory boards: generated here, shown in the signs tab. */
export const BOARD_TYPES: readonly string[] = ['permit_sign', 'rousai_sign', 'work_chief_sign'];

export type DocumentsSection = 'documents' | 'signs';

export interface ListedDocument extends GeneratedDocument {
  /** The group's name on the group's first entry only. */
  groupHeading: string | null;
}

/**
 * The documents a section lists: sorted by group, catalogue order within a
 * group, the group's name above its first entry. The boards belong to the
 * signs section only.
 */
export function sectionDocuments(section: DocumentsSection): ListedDocument[] {
  const order = new Map(GENERATED_DOCUMENTS.map((d, i) => [d.type, i]));
  const out: ListedDocument[] = [];
  for (const group of DOCUMENT_GROUPS) {
    const members = GENERATED_DOCUMENTS.filter((d) => group.types.includes(d.type) && (section === 'signs') === BOARD_TYPES.includes(d.type)).sort(
      (a, b) => (order.get(a.type) ?? 0) - (order.get(b.type) ?? 0),
    );
    members.forEach((d, i) => out.push({ ...d, groupHeading: i === 0 ? group.name : null }));
  }
  return out;
}

/** True when the output settings differ from what a new installation starts with. */
export function hasCustomFormOptions(options: FormOptions, standardId: string, photos: boolean): boolean {
  if (standardId !== 'original' || photos) return true;
  return (Object.keys(DEFAULT_FORM_OPTIONS) as (keyof FormOptions)[]).some((key) => JSON.stringify(options[key]) !== JSON.stringify(DEFAULT_FORM_OPTIONS[key]));
}

/** The outcome of one of the two checks as the list reads it: not yet known, a result, or the failure text. */
export type CheckOutcome<T> = { status: 'loading' } | { status: 'ready'; result: T } | { status: 'failed'; error: string };

export interface EntryContext {
  /** Null while loading or after a failed load: no entry then claims a state. */
  readiness: DocumentReadiness | null;
  savedThisVisit: ReadonlySet<string>;
  /** Null while the history is unread or unreadable: whether a type was made before is then unknown. */
  inHistory: ReadonlySet<string> | null;
  ccus: CheckOutcome<CcusRegistrationReport>;
  legal: CheckOutcome<ProjectGapResult>;
}

export type EntryState = 'unmet' | 'gaps' | 'created' | 'not-created';

export const ENTRY_STATE_LABELS: Readonly<Record<EntryState, string>> = {
  unmet: '入力不足',
  gaps: '記載漏れあり',
  created: '作成済み ✓',
  'not-created': '未作成',
};

export interface EntryView {
  state: EntryState | null;
  /** "出力前に必要: …" when requirements are unmet. */
  needs: string | null;
  needMessages: string[];
  /** Warnings, missing entries and check lines, one per line. */
  lines: string[];
  ready: boolean;
}

const CCUS_DOCUMENTS = new Set(['worker_roster', 'subcontract_notice', 'construction_ledger', 'system_diagram']);

/** The statutory-entry gaps a document shows: the diagram's are those not about the ledger alone, and the reverse. */
export function gapsFor(type: string, issues: readonly ProjectGap[]): ProjectGap[] {
  if (type === 'system_diagram') return issues.filter((g) => g.doc !== '台帳');
  if (type === 'construction_ledger') return issues.filter((g) => g.doc !== '体系図');
  return [];
}

export function gapLine(gap: ProjectGap): string {
  return `記載漏れ: ${gap.target}／${gap.item}（入力: ${gap.where}）`;
}

export function ccusIssueLine(count: number): string {
  return `CCUS: 未登録・形式の確認が${count}件あります（作業員名簿、再下請負通知書、施工体制台帳、施工体系図に共通）。出力の設定で詳細を確認してください（出力はできます）。`;
}

export function documentEntry(type: string, ctx: EntryContext): EntryView {
  const lines: string[] = [];
  const unmet = ctx.readiness ? unmetRequirements(type, ctx.readiness) : [];
  if (ctx.readiness) lines.push(...readinessWarnings(ctx.readiness, type));
  const gaps = ctx.legal.status === 'ready' ? gapsFor(type, ctx.legal.result.issues) : [];
  lines.push(...gaps.map(gapLine));
  if (type === 'worker_roster' && ctx.ccus.status === 'ready' && ctx.ccus.result.issues.length > 0) {
    lines.push(ccusIssueLine(ctx.ccus.result.issues.length));
  }
  if (CCUS_DOCUMENTS.has(type) && ctx.ccus.status === 'failed') lines.push(`CCUSを確認できませんでした: ${ctx.ccus.error}`);
  if ((type === 'system_diagram' || type === 'construction_ledger') && ctx.legal.status === 'failed') {
    lines.push(`記載事項を確認できませんでした: ${ctx.legal.error}`);
  }
  let state: EntryState | null = null;
  if (ctx.readiness) {
    if (unmet.length > 0) state = 'unmet';
    else if (gaps.length > 0) state = 'gaps';
    else if (ctx.savedThisVisit.has(type) || ctx.inHistory?.has(type)) state = 'created';
    else if (ctx.inHistory !== null) state = 'not-created';
  }
  return {
    state,
    needs: unmet.length > 0 ? `出力前に必要: ${unmet.map(requirementLabel).join('・')}` : null,
    needMessages: unmet.map(requirementMessage),
    lines,
    ready: ctx.readiness !== null && unmet.length === 0,
  };
}

/** The proposed file name of a saved document (made safe by the save path helper). */
export function documentFileName(projectName: string, title: string, today: string): string {
  return `${projectName}_${title}_${today}.pdf`;
}

/** A notice company as its choice reads: the role, "｜" and the name, or the name alone. */
export function noticeOptionLabel(role: string, name: string): string {
  const r = String(role ?? '').trim();
  const n = String(name ?? '').trim() || '（会社名なし）';
  return r === '' ? n : `${r}｜${n}`;
}

/** A long path cut in the middle, keeping the file name whole where it fits. */
export function shortPath(path: string, max = 48): string {
  const p = String(path ?? '');
  if (p.length <= max) return p;
  const cut = Math.max(p.lastIndexOf('/'), p.lastIndexOf('\\'));
  const name = cut >= 0 ? p.slice(cut) : p;
  if (name.length >= max - 4) return `…${p.slice(p.length - (max - 1))}`;
  return `${p.slice(0, max - name.length - 1)}…${name}`;
}

/** The CCUS panel's summary line. */
export function ccusSummary(report: CcusRegistrationReport): string {
  if (report.ready) return '現場ID・事業者ID・技能者IDが揃っています';
  const missing = report.issues.filter((i) => i.missing).length;
  const wrong = report.issues.length - missing;
  return `未登録 ${missing} 件${wrong > 0 ? ` / 桁数の確認 ${wrong} 件` : ''}`;
}

export function ccusCounts(report: CcusRegistrationReport): string {
  return `会社 ${report.companiesRegistered}/${report.companiesTotal}・作業員 ${report.workersRegistered}/${report.workersTotal}`;
}

export const CCUS_KIND_LABELS: Readonly<Record<string, string>> = { site: '現場', company: '会社', worker: '作業員' };

export function legalSummary(result: ProjectGapResult): string {
  return result.ready ? '記載事項がそろっています' : `未入力 ${result.issues.length} 件`;
}

export function legalCounts(result: ProjectGapResult): string {
  return `会社 ${result.companiesComplete}/${result.companiesTotal} 社がそろっています`;
}

/** The document badge of a statutory-entry gap. */
export function gapBadge(doc: string): string {
  if (doc === '体系図・台帳') return '体系図・台帳';
  if (doc === '体系図' || doc === '台帳') return doc;
  return 'その他';
}
