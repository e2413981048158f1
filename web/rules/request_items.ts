// Request items: one line per paper or copy that the prime has to receive
// from a company, expanded from the requested documents and the company's
// current answers, and merged with the states recorded earlier. Pure.
import { isCertifiedMachineKind } from '../data/machine_kinds';
import { parseWorkCodes, qualificationKey, worksRequiringQualification } from './work_matching';
import { compactText, isSpecifiedSkilled1, personKey, personName } from './worker_rules';

const SUBJECT_SEPARATOR = '\u001f';

export interface RequestItem {
  key: string;
  docKey: string;
  docTitle: string;
  target: string;
  title: string;
  detail: string;
  expiry: string;
  subject?: string;
  placeholder?: boolean;
}

type ItemStatus = 'pending' | 'received' | 'rejected' | 'waived';

export const ITEM_STATUS_LABELS: Readonly<Record<ItemStatus, string>> = {
  pending: '未提出',
  received: '受領',
  rejected: '不備（出し直し）',
  waived: '対象外',
};

export interface ItemWithState extends RequestItem {
  status: ItemStatus;
  note: string;
  expiryDate: string;
  receivedAt: string;
  fileCount: number;
  caution?: string;
  subjectChanged?: true;
}

type Row = Record<string, unknown>;

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

function trimmed(value: unknown): string {
  return text(value).trim();
}

/** The values an item is about, joined with U+001F; empty when all are empty. */
export function subjectText(...values: unknown[]): string {
  const parts = values.map(trimmed);
  return parts.some((p) => p !== '') ? parts.join(SUBJECT_SEPARATOR) : '';
}

/** What the item was about when some stored part differs from the current one ("前" values joined with ／), else "". */
export function subjectChange(previous: string | null | undefined, current: string | null | undefined): string {
  const old = text(previous);
  if (old.trim() === '') return '';
  const oldParts = old.split(SUBJECT_SEPARATOR);
  const newParts = text(current).split(SUBJECT_SEPARATOR);
  const changed = oldParts.some((p, i) => compactText(p) !== '' && compactText(p) !== compactText(newParts[i] ?? ''));
  if (!changed) return '';
  return oldParts
    .map((p) => p.trim())
    .filter((p) => p !== '')
    .join('／');
}

/** Keys made unique within a list: later duplicates get "#2", "#3" … (never a key already in the list). */
export function uniqueKeys(keys: readonly string[]): string[] {
  const all = new Set(keys);
  const used = new Set<string>();
  return keys.map((key) => {
    let result = key;
    if (used.has(key)) {
      let n = 2;
      while (used.has(`${key}#${n}`) || all.has(`${key}#${n}`)) n += 1;
      result = `${key}#${n}`;
    }
    used.add(result);
    return result;
  });
}

function counts(names: readonly string[]): Map<string, number> {
  const m = new Map<string, number>();
  for (const n of names) m.set(n, (m.get(n) ?? 0) + 1);
  return m;
}

/** Names told apart within a list: the hint in （ ） for repeated names, then "（n{unit}目）" for repeats that remain. */
export function distinctNames(names: readonly string[], hints: readonly string[], unit: string): string[] {
  const first = counts(names);
  const hinted = names.map((name, i) => ((first.get(name) ?? 0) > 1 && (hints[i] ?? '') !== '' ? `${name}（${hints[i]}）` : name));
  const seen = new Map<string, number>();
  return hinted.map((name) => {
    const n = (seen.get(name) ?? 0) + 1;
    seen.set(name, n);
    return n === 1 ? name : `${name}（${n}${unit}目）`;
  });
}

export interface RequestDocEntry {
  key: string;
  requested?: boolean;
  title?: string;
  condition?: string;
  copies?: string;
}

interface CustomDocEntry {
  id: string | number;
  title: string;
  what?: string;
  target?: string;
}

export interface ItemsRequest {
  docs: readonly RequestDocEntry[];
  custom_docs?: readonly CustomDocEntry[];
  target?: { company_name?: string } | null;
  project?: { public_works?: unknown } | null;
}

interface CompanyWorkerData {
  worker: Row;
  qualifications?: readonly Row[];
  foreign?: Row | null;
}

export interface CompanyItemsData {
  company?: Row | null;
  assignment?: Row | null;
  workers?: readonly CompanyWorkerData[];
  machines?: readonly Row[];
  siteRecords?: { vehicles?: readonly Row[]; chemicals?: readonly Row[]; fire_permits?: readonly Row[] };
  answers?: Row | null;
}

const PLACEHOLDER_FOR_LICENSED = '（建設業の許可がある場合）';
const SSW_DETAIL = '建設特定技能受入計画認定証（別紙を含む）・パスポート・在留カード・雇用条件書・建設キャリアアップシステムカードの写し';

function splitResubCompanies(value: unknown): string[] {
  const out: string[] = [];
  for (const part of text(value).split(/[、,，／/;；\r\n]+/)) {
    const name = part.trim();
    if (name !== '' && !out.includes(name)) out.push(name);
  }
  return out;
}

/** The items of a request for one company, in the order of its documents, then its custom documents. */
export function requestItemsFor(request: ItemsRequest, data: CompanyItemsData, options: { placeholders?: boolean } = {}): RequestItem[] {
  const company = data.company ?? {};
  const assignment = data.assignment ?? {};
  const answers = data.answers ?? {};
  const workers = data.workers ?? [];
  const targetName = trimmed(company.company_name) || trimmed(request.target?.company_name);
  const personKeys = uniqueKeys(workers.map((w) => personKey(w.worker)));
  const displayNames = distinctNames(
    workers.map((w) => personName(w.worker)),
    workers.map((w) => (trimmed(w.worker.birth_date) ? `${trimmed(w.worker.birth_date)}生` : '')),
    '人',
  );
  const plannedWorks = parseWorkCodes(text(answers.planned_works));
  const licensed = trimmed(company.license_number) !== '';
  const publicWorks = request.project?.public_works === true || request.project?.public_works === 1;
  const requested = new Set(request.docs.filter((d) => d.requested).map((d) => d.key));
  const items: RequestItem[] = [];

  for (const doc of request.docs) {
    if (!doc.requested) continue;
    const docTitle = doc.title ?? '';
    const base = (title: string, extra: Partial<RequestItem> = {}): RequestItem => ({
      key: `doc:${doc.key}`,
      docKey: doc.key,
      docTitle,
      target: targetName,
      title,
      detail: '',
      expiry: '',
      ...extra,
    });
    switch (doc.key) {
      case 'subcontract_contract':
        items.push(base('下請契約書（請書又は契約書）', { detail: doc.condition ?? '' }));
        break;
      case 'chief_engineer_proof': {
        const engineer = trimmed(assignment.chief_engineer);
        const title = '主任技術者の資格を証する書面と、雇用を確認できる書面の写し';
        if (licensed || engineer !== '') {
          const qual = trimmed(assignment.chief_engineer_qual);
          items.push(base(title, { target: engineer || targetName, detail: qual, subject: subjectText(engineer, qual) }));
        } else {
          items.push(base(title + PLACEHOLDER_FOR_LICENSED, { placeholder: true }));
        }
        break;
      }
      case 'license_copy': {
        const title = '建設業許可通知書（又は許可証明書）の写し';
        if (licensed) {
          const number = trimmed(company.license_number);
          const expiry = trimmed(company.license_expiry);
          items.push(base(title, { detail: number, expiry, subject: subjectText(number, expiry) }));
        } else {
          items.push(base(title + PLACEHOLDER_FOR_LICENSED, { placeholder: true }));
        }
        break;
      }
      case 'social_insurance_proof': {
        // Insurances the company is exempt from or not enrolled in cannot be proven.
        const insured = (
          [
            ['健康保険', company.health_insurance_status],
            ['厚生年金保険', company.pension_status],
            ['雇用保険', company.emp_insurance_status],
          ] as const
        ).filter(([, status]) => trimmed(status) !== '適用除外' && trimmed(status) !== '未加入');
        if (insured.length > 0) items.push(base('社会保険の加入を確認できる書面の写し', { detail: insured.map(([n]) => n).join('・') }));
        break;
      }
      case 'optional_insurance':
        for (const [kind, prefix, title] of [
          ['extra', 'extra_insurance', '労災上乗せ保険の保険証券又は加入証明書の写し'],
          ['liability', 'liability_insurance', '請負業者賠償責任保険の保険証券又は加入証明書の写し'],
        ] as const) {
          const insurer = trimmed(company[`${prefix}_company`]);
          if (insurer === '未加入') continue;
          const number = trimmed(company[`${prefix}_number`]);
          const expiry = trimmed(company[`${prefix}_expiry`]);
          items.push(
            base(title, {
              key: `ins:${kind}`,
              detail: [insurer, number].filter((p) => p !== '').join('／'),
              expiry,
              subject: subjectText(insurer, number, expiry),
            }),
          );
        }
        break;
      case 'work_quals':
      case 'worker_qual_copies': {
        if (doc.key === 'work_quals' && requested.has('worker_qual_copies')) break;
        const copies = doc.key === 'worker_qual_copies';
        let any = false;
        workers.forEach((w, i) => {
          for (const q of w.qualifications ?? []) {
            const name = trimmed(q.qualification_name);
            if (name === '') continue;
            const works = worksRequiringQualification(plannedWorks, name);
            if (!copies && works.length === 0) continue;
            any = true;
            const expiry = trimmed(q.expiry_date);
            items.push({
              key: `qual:${personKeys[i]}:${qualificationKey(name)}`,
              docKey: doc.key,
              docTitle: copies ? '作業員の資格証の写し' : 'この工事の作業に必要な資格',
              target: displayNames[i],
              title: `${name}（資格証の写し）`,
              detail: works.length > 0 ? `工事に必要：${works.join('／')}` : '',
              expiry,
              subject: subjectText(expiry),
            });
          }
        });
        if (!any) {
          items.push(
            base(
              copies ? '作業員名簿・資格の欄に記入した資格ごとの資格証（免許証・修了証）の写し' : 'この工事の作業に必要な資格の資格証（免許証・修了証）の写し',
              { placeholder: true },
            ),
          );
        }
        break;
      }
      case 'resub_notice':
      case 'resub_contract_copy': {
        const notice = doc.key === 'resub_notice';
        if (trimmed(answers.resub_planned) !== 'あり') {
          items.push(base(notice ? '再下請負通知書（再下請先ごと）' : '再下請契約書の写し（再下請先ごと）', { placeholder: true }));
          break;
        }
        const title = notice ? '再下請負通知書' : `再下請契約書の写し（${publicWorks ? '請負代金の額を含む' : '請負代金の額の部分は除いてよい'}）`;
        const names = splitResubCompanies(answers.resub_companies);
        if (names.length === 0) {
          items.push(base(`${title}（再下請先ごと）`, { detail: '再下請先の会社名が未記入です' }));
          break;
        }
        for (const name of names) {
          items.push(
            base(title, { key: `resub:${compactText(name)}:${notice ? 'notice' : 'contract'}`, target: name, detail: `${targetName}が請け負わせた会社` }),
          );
        }
        break;
      }
      case 'foreign_entry_copies': {
        let any = false;
        workers.forEach((w, i) => {
          if (!w.foreign || !isSpecifiedSkilled1(text(w.foreign.residence_status))) return;
          any = true;
          const expiry = trimmed(w.foreign.residence_expiry);
          items.push(
            base('1号特定技能外国人の確認書類（写し5点）', {
              key: `ssw:${personKeys[i]}`,
              target: displayNames[i],
              detail: SSW_DETAIL,
              expiry,
              subject: subjectText(expiry),
            }),
          );
        });
        if (!any) items.push(base(`1号特定技能外国人ごとの確認書類（${SSW_DETAIL}）`, { placeholder: true }));
        break;
      }
      case 'machinery': {
        if (trimmed(answers.machinery_planned) !== 'あり') break;
        const machines = data.machines ?? [];
        const keys = uniqueKeys(
          machines.map((m) =>
            [m.machine_name, m.specification, m.manufacturer]
              .map(compactText)
              .filter((p) => p !== '')
              .join('|'),
          ),
        );
        const names = distinctNames(
          machines.map((m) => trimmed(m.machine_name) || '（名称なし）'),
          machines.map((m) => [trimmed(m.specification), trimmed(m.manufacturer)].filter((p) => p !== '').join('・')),
          '台',
        );
        machines.forEach((m, i) => {
          const common = { docTitle: '持込機械の検査・保険の写し', target: names[i] };
          if (isCertifiedMachineKind(text(m.machine_kind))) {
            items.push(
              base('年次（特定）自主検査の記録の写し（移動式クレーンは移動式クレーン検査証の写しも）', {
                ...common,
                key: `mach:${keys[i]}:inspection`,
                detail: trimmed(m.machine_kind),
                expiry: trimmed(m.certificate_expiry),
                subject: subjectText(m.self_inspection_date, m.certificate_expiry),
              }),
            );
          }
          const insurer = trimmed(m.insurance_company);
          if (insurer !== '') {
            items.push(
              base('任意保険の保険証券の写し', {
                ...common,
                key: `mach:${keys[i]}:insurance`,
                detail: insurer,
                expiry: trimmed(m.insurance_expiry),
                subject: subjectText(insurer, m.insurance_expiry),
              }),
            );
          }
        });
        break;
      }
      case 'vehicles': {
        if (trimmed(answers.vehicles_planned) !== 'あり') break;
        const vehicles = data.siteRecords?.vehicles ?? [];
        if (vehicles.length === 0) {
          items.push(base(`${doc.copies || '写し'}（車両ごと）`, { detail: '車両の記入待ち' }));
          break;
        }
        const keys = uniqueKeys(vehicles.map((v) => compactText(v.plate_number) || compactText(v.vehicle_name)));
        const names = distinctNames(
          vehicles.map((v) => [trimmed(v.vehicle_name), trimmed(v.plate_number)].filter((p) => p !== '').join(' ') || '（車名なし）'),
          [],
          '台',
        );
        vehicles.forEach((v, i) => {
          const common = { docTitle: '車両の書類の写し', target: names[i], detail: trimmed(v.driver_name) };
          items.push(
            base('自動車検査証（車検証）の写し', {
              ...common,
              key: `veh:${keys[i]}:inspection`,
              expiry: trimmed(v.inspection_expiry),
              subject: subjectText(v.inspection_expiry),
            }),
          );
          for (const [kind, prefix, title, numberField] of [
            ['cmp', 'cmp_insurance', '自賠責保険証明書の写し', 'cmp_policy_number'],
            ['vol', 'vol_insurance', '任意保険証券の写し', 'vol_policy_number'],
          ] as const) {
            items.push(
              base(title, {
                ...common,
                key: `veh:${keys[i]}:${kind}`,
                expiry: trimmed(v[`${prefix}_expiry`]),
                subject: subjectText(v[`${prefix}_company`], v[numberField], v[`${prefix}_expiry`]),
              }),
            );
          }
        });
        break;
      }
      case 'chemicals': {
        if (trimmed(answers.chemicals_planned) !== 'あり') break;
        const chemicals = data.siteRecords?.chemicals ?? [];
        if (chemicals.length === 0) {
          items.push(base('SDS（安全データシート）（品名ごと）', { detail: '品名の記入待ち' }));
          break;
        }
        for (const c of chemicals) {
          items.push(
            base('SDS（安全データシート）', {
              key: `sds:${compactText(c.substance_name)}`,
              docTitle: 'SDS（安全データシート）',
              target: trimmed(c.substance_name) || '（品名なし）',
              detail: trimmed(c.main_component),
            }),
          );
        }
        break;
      }
      case 'specific_specialty':
      case 'entry_education':
      case 'safety_plan':
      case 'age_report':
        items.push(base(docTitle, { detail: doc.condition ?? '' }));
        break;
      default:
        break;
    }
  }

  for (const custom of request.custom_docs ?? []) {
    const common = { docKey: 'custom', docTitle: custom.title, title: custom.title, detail: custom.what ?? '', expiry: '' };
    if (custom.target === 'worker') {
      if (workers.length === 0) {
        items.push({ ...common, key: `custom:${custom.id}`, target: targetName, title: `${custom.title}（作業員ごと）`, placeholder: true });
      } else {
        workers.forEach((_, i) => items.push({ ...common, key: `custom:${custom.id}:${personKeys[i]}`, target: displayNames[i] }));
      }
    } else {
      items.push({ ...common, key: `custom:${custom.id}`, target: targetName });
    }
  }

  const seen = new Set<string>();
  return items.filter((item) => {
    if (seen.has(item.key)) return false;
    seen.add(item.key);
    return options.placeholders || !item.placeholder;
  });
}

export interface StoredItemState {
  item_key: string;
  status?: string | null;
  note?: string | null;
  expiry_date?: string | null;
  received_at?: string | null;
  file_count?: number | null;
  subject?: string | null;
}

function readStatus(value: unknown): ItemStatus {
  return value === 'received' || value === 'rejected' || value === 'waived' ? value : 'pending';
}

const LEGACY_RECEIVED_CAUTION = '旧版の受領の印（書類ごと）で受領にしています。この行の書類を受け取ったか確かめ、受領か未提出にし直してください';

/**
 * The recorded states merged into freshly computed items; an item that was
 * dealt with goes back to pending when what it is about has changed since.
 */
export function reconcileItemStates(
  items: readonly RequestItem[],
  stored: readonly StoredItemState[],
  legacyReceivedKeys: readonly string[] = [],
): ItemWithState[] {
  const byKey = new Map(stored.map((s) => [s.item_key, s] as const));
  return items.map((item) => {
    const s = byKey.get(item.key);
    if (!s) {
      const legacy = legacyReceivedKeys.includes(item.docKey);
      const result: ItemWithState = {
        ...item,
        status: legacy ? 'received' : 'pending',
        note: '',
        expiryDate: item.expiry,
        receivedAt: '',
        fileCount: 0,
      };
      if (legacy) result.caution = LEGACY_RECEIVED_CAUTION;
      return result;
    }
    const status = readStatus(s.status);
    const fileCount = Number(s.file_count) || 0;
    const was = status !== 'pending' ? subjectChange(s.subject, item.subject) : '';
    if (was !== '') {
      return {
        ...item,
        status: 'pending',
        note: '',
        expiryDate: item.expiry,
        receivedAt: '',
        fileCount,
        caution: `対象が変わりました（前：${was}）。今の内容の書類を受け取り直してください`,
        subjectChanged: true,
      };
    }
    return {
      ...item,
      status,
      note: text(s.note),
      expiryDate: trimmed(s.expiry_date) || item.expiry,
      receivedAt: text(s.received_at),
      fileCount,
    };
  });
}

export function openItems<T extends { status: ItemStatus }>(items: readonly T[]): T[] {
  return items.filter((i) => i.status === 'pending' || i.status === 'rejected');
}

export function itemLabel(item: Pick<ItemWithState, 'target' | 'title'> & { status?: ItemStatus; note?: string }): string {
  let label = `${item.target}：${item.title}`;
  if (item.status === 'rejected') label += `（不備のため出し直し${item.note ? `：${item.note}` : ''}）`;
  return label;
}

export function countItemStatuses(items: readonly { status: ItemStatus }[]): Record<ItemStatus, number> & { total: number } {
  const out = { pending: 0, received: 0, rejected: 0, waived: 0, total: items.length };
  for (const i of items) out[i.status] += 1;
  return out;
}

export function groupItemsByDoc<T extends { docTitle: string }>(items: readonly T[]): { docTitle: string; items: T[] }[] {
  const groups: { docTitle: string; items: T[] }[] = [];
  for (const item of items) {
    let g = groups.find((x) => x.docTitle === item.docTitle);
    if (!g) {
      g = { docTitle: item.docTitle, items: [] };
      groups.push(g);
    }
    g.items.push(item);
  }
  return groups;
}

/**
 * Where a request asks for the health-check dates: `health_check` when the
 * list holds it requested, nothing when it holds it unrequested; older lists
 * without that key used the roster. A missing list (an older request file)
 * asks for nothing.
 */
export function healthCheckDocKey(docs: readonly RequestDocEntry[] | null | undefined): 'health_check' | 'worker_roster' | null {
  const list: readonly RequestDocEntry[] = Array.isArray(docs) ? (docs as readonly RequestDocEntry[]) : [];
  const health = list.find((d) => d && d.key === 'health_check');
  if (health) return health.requested === true ? 'health_check' : null;
  return list.some((d) => d && d.key === 'worker_roster' && d.requested === true) ? 'worker_roster' : null;
}

export function requestedFlags(docs: readonly (RequestDocEntry & { locked?: boolean })[]): Record<string, boolean> {
  const flags: Record<string, boolean> = {};
  for (const d of docs) if (!d.locked) flags[d.key] = !!d.requested;
  if (!docs.some((d) => d.key === 'health_check')) flags.health_check = healthCheckDocKey(docs) !== null;
  return flags;
}

export interface PrimeAssignment {
  manager_engineer?: string | null;
  manager_engineer_qual?: string | null;
  chief_engineer?: string | null;
  chief_engineer_qual?: string | null;
  assistant_engineer?: string | null;
  assistant_engineer_qual?: string | null;
  specialist_engineer?: string | null;
  specialist_engineer_qual?: string | null;
}

const ENGINEER_DOC = '技術者の資格・雇用の証明';

/** The prime's own ledger attachments; none unless the ledger is required. */
export function primeAttachmentItems(input: { ledger: string; clientName?: string | null; prime?: PrimeAssignment | null }): RequestItem[] {
  if (input.ledger !== 'yes') return [];
  const p = input.prime ?? {};
  const join = (...parts: string[]) => parts.filter((x) => x !== '').join('／');
  const items: RequestItem[] = [
    {
      key: 'prime:client_contract',
      docKey: 'prime',
      docTitle: '発注者との請負契約書の写し',
      target: trimmed(input.clientName) || '発注者',
      title: '発注者と結んだ請負契約の書面（契約書・注文書と請書など）の写し',
      detail: '建設業法施行規則第14条の2第2項第1号',
      expiry: '',
    },
  ];
  const manager = trimmed(p.manager_engineer);
  const chief = trimmed(p.chief_engineer);
  const name = manager || chief;
  const role = manager ? '監理技術者' : chief ? '主任技術者' : '';
  const qual = manager ? trimmed(p.manager_engineer_qual) : trimmed(p.chief_engineer_qual);
  items.push({
    key: 'prime:engineer',
    docKey: 'prime',
    docTitle: ENGINEER_DOC,
    target: name ? `${name}（${role}）` : '監理技術者又は主任技術者（未入力）',
    title: manager
      ? '監理技術者資格者証の写し（専任が求められる工事の監理技術者は、兼務の特例による場合を含めてこれに限る。建設業法第26条第5項）と、雇用期間を限定せず雇用していることを証する書面'
      : '主任技術者の資格を証する書面と、雇用期間を限定せず雇用していることを証する書面',
    detail: join(qual, '同項第2号'),
    expiry: '',
    subject: subjectText(name, role, qual),
  });
  const assistant = trimmed(p.assistant_engineer);
  if (assistant) {
    const q = trimmed(p.assistant_engineer_qual);
    items.push({
      key: 'prime:assistant',
      docKey: 'prime',
      docTitle: ENGINEER_DOC,
      target: `${assistant}（監理技術者補佐）`,
      title: '監理技術者補佐の資格を証する書面と、雇用期間を限定せず雇用していることを証する書面',
      detail: join(q, '同項第3号'),
      expiry: '',
      subject: subjectText(assistant, q),
    });
  }
  const specialist = trimmed(p.specialist_engineer);
  if (specialist) {
    const q = trimmed(p.specialist_engineer_qual);
    items.push({
      key: 'prime:specialist',
      docKey: 'prime',
      docTitle: ENGINEER_DOC,
      target: `${specialist}（専門技術者）`,
      title: '専門技術者の主任技術者資格を証する書面と、雇用期間を限定せず雇用していることを証する書面',
      detail: join(q, '同項第4号'),
      expiry: '',
      subject: subjectText(specialist, q),
    });
  }
  return items;
}

/**
 * Items of a lower-tier company returned with the requested company's
 * answers are told apart from the requested company's own by a prefix.
 */
export function companyScopedKey(requestedCompanyId: number | string, itemCompanyId: number | string, key: string): string {
  return String(itemCompanyId) === String(requestedCompanyId) ? key : `company:${itemCompanyId}:${key}`;
}
