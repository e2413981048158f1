// Bundles of received files: one per company ("提出書類一式") and one for
// the construction-system ledger with its attachments, each company's papers
// placed under it in the order of the chain of contracts.
import { getDb } from '../data/connection';
import { todayIso } from '../data/dates';
import { getRequestAttachments } from '../data/db_requests';
import { primeRequestId } from '../data/db_projects';
import { joinPath, nameBytes, safeFileStem } from '../data/file_name_rules';
import { NAME_BYTES_MAX } from '../data/project_folder_texts';
import { isReceiptRecord } from '../data/record_kind';
import type { ProjectRecord, RequestAttachmentRecord, SubmissionRequestRecord } from '../data/records';
import { save } from '../host/dialog';
import { mkdir, writeFile } from '../host/fs';
import { getHandoffSafetyPhotos } from '../exchange/handoff_store';
import { ensureProjectFolder, type AssignedRow, type RequestProjectData } from '../exchange/request_workflow';
import { buildBundlePdfExclusive, type BundleEntry, type BundleFile, type BundleResult, type BundleSection } from '../output/bundle';
import { loadLedgerCompanies } from '../output/ledger';
import { compactText } from '../rules/worker_rules';
import type { ItemWithState } from '../rules/request_items';
import { primeAttachmentStates } from './request_item_states';
import { recheckReturn } from './request_returns';

const PDF_FILTER = { name: 'PDF', extensions: ['pdf'] };
export const BUNDLE_FOLDER = '綴り';

export const KEEPING_NOTE =
  '紙で現場に備え置く場合は、この綴りを印刷して綴じてください。データで保管する場合は、現場の端末でこの綴り（又は工事フォルダのファイル）を表示・印刷できるようにしておきます（建設業法施行規則第14条の2第3項・第4項）。';

export function sheetGapsNote(n: number): string {
  return `入力用シートの記入漏れが ${n} 件あります（工事の［提出］タブで確かめてください）。`;
}

export function unboundLegacyNote(n: number): string {
  return `旧版（1.5.0）で記録したファイル ${n} 件は、明細の行に結ばれていないため綴じていません（工事の［提出］タブの一覧をご覧ください）。`;
}

function str(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/** Received files per item key, and the number recorded without one. */
export function filesByItem(attachments: readonly RequestAttachmentRecord[]): { files: Map<string, BundleFile[]>; withoutItem: number } {
  const files = new Map<string, BundleFile[]>();
  let withoutItem = 0;
  for (const a of attachments) {
    const key = str(a.item_key);
    if (key === '') {
      withoutItem += 1;
      continue;
    }
    const list = files.get(key) ?? [];
    list.push({ path: str(a.file_path), name: str(a.file_name) });
    files.set(key, list);
  }
  return { files, withoutItem };
}

function entryOf(item: ItemWithState, files: ReadonlyMap<string, BundleFile[]>): BundleEntry {
  // A rejected paper is not the paper to keep, and a waived one does not exist.
  const bound = item.status === 'rejected' || item.status === 'waived' ? [] : (files.get(item.key) ?? []);
  return { docTitle: item.docTitle, target: item.target, title: item.title, status: item.status, files: bound };
}

/** One section per document title, in the order the items first name it. */
export function sectionsByDocument(items: readonly ItemWithState[], files: ReadonlyMap<string, BundleFile[]>): BundleSection[] {
  const sections: { heading: string; entries: BundleEntry[] }[] = [];
  for (const item of items) {
    let s = sections.find((x) => x.heading === item.docTitle);
    if (!s) {
      s = { heading: item.docTitle, entries: [] };
      sections.push(s);
    }
    s.entries.push(entryOf(item, files));
  }
  return sections;
}

/**
 * "{project}_{company}_{tail}" with the project cut to 40 and the company to
 * 30 characters, then shortened further (project first) until the name and
 * a "_n" fit the 255 bytes a Linux name may take.
 */
export function bundleFileName(projectName: string, companyName: string | null, tail: string): string {
  let project = Array.from(safeFileStem(projectName, 40));
  let company = companyName === null ? null : Array.from(safeFileStem(companyName, 30));
  const build = () => [project.join(''), ...(company ? [company.join('')] : []), tail].join('_');
  const budget = NAME_BYTES_MAX - 8;
  while (nameBytes(build()) > budget && project.length > 1) project = project.slice(0, -1);
  while (company && nameBytes(build()) > budget && company.length > 1) company = company.slice(0, -1);
  return build();
}

function uniqueInRun(name: string, used: Set<string>): string {
  let candidate = name;
  for (let n = 2; used.has(candidate.toLowerCase()); n++) candidate = name.replace(/\.pdf$/u, `_${n}.pdf`);
  used.add(candidate.toLowerCase());
  return candidate;
}

type BundleProject = Pick<ProjectRecord, 'id' | 'project_name' | 'doc_folder'>;

export interface BundleAnswer {
  path: string;
  result: BundleResult;
  /** Files recorded without an item key, not bound. */
  withoutItem: number;
}

export async function buildCompanyBundlePdf(
  project: BundleProject,
  row: SubmissionRequestRecord,
  companyName: string,
  issueDate: string = todayIso(),
  folder?: string | null,
  usedNames?: Set<string>,
): Promise<BundleAnswer | null> {
  let projectFolder: string | null = null;
  if (!folder) {
    projectFolder = await ensureProjectFolder(project);
    if (projectFolder === null) return null;
  }
  const { check } = await recheckReturn(project.id, row);
  const { files, withoutItem } = filesByItem(await getRequestAttachments(row.request_id));
  const notes: string[] = [];
  if (check.issues.length > 0) notes.push(sheetGapsNote(check.issues.length));
  if (withoutItem > 0) notes.push(unboundLegacyNote(withoutItem));
  notes.push(KEEPING_NOTE);
  const result = await buildBundlePdfExclusive({
    title: '提出書類一式',
    projectName: str(project.project_name),
    subtitle: `${companyName}（依頼番号 ${row.request_id}）`,
    issuedOn: issueDate,
    sections: sectionsByDocument(check.items, files),
    notes,
  });
  const name = bundleFileName(str(project.project_name), companyName, `提出書類一式_${issueDate}.pdf`);
  let path: string | null;
  if (folder) {
    // Same-day bundles of one name replace the earlier file: a bundle is a fresh print of the same papers.
    path = joinPath(folder, uniqueInRun(name, usedNames ?? new Set()));
  } else {
    path = await save({ defaultPath: joinPath(projectFolder!, name), filters: [PDF_FILTER] });
    if (path === null) return null;
  }
  await writeFile(path, result.bytes);
  return { path, result, withoutItem };
}

export interface AllBundlesAnswer {
  folder: string;
  count: number;
  open: number;
  unbound: number;
}

/** One bundle per request of the project into the project folder's "綴り". */
export async function buildAllCompanyBundles(data: RequestProjectData, issueDate: string = todayIso()): Promise<AllBundlesAnswer | null> {
  const projectFolder = await ensureProjectFolder(data.project);
  if (projectFolder === null) return null;
  const folder = joinPath(projectFolder, BUNDLE_FOLDER);
  await mkdir(folder, { recursive: true });
  const used = new Set<string>();
  const answer: AllBundlesAnswer = { folder, count: 0, open: 0, unbound: 0 };
  const names = new Map(data.assigned.map((a) => [a.company_id, str(a.company_name)] as const));
  for (const row of [...data.requests.values()].sort((a, b) => a.id - b.id)) {
    // A receipt has no request to check its papers against.
    if (isReceiptRecord(row)) continue;
    const done = await buildCompanyBundlePdf(data.project, row, names.get(row.company_id) ?? str(row.company_name), issueDate, folder, used);
    if (!done) continue;
    answer.count += 1;
    answer.open += done.result.open;
    answer.unbound += done.result.unbound.length + done.withoutItem;
  }
  return answer;
}

// The ledger bundle.

/** Depth first from each prime through its children in assignment order, then every company not yet reached. */
export function ledgerChainOrder<T extends Pick<AssignedRow, 'company_id' | 'parent_company_id' | 'role'>>(assigned: readonly T[]): T[] {
  const out: T[] = [];
  const seen = new Set<number>();
  const visit = (c: T) => {
    if (seen.has(c.company_id)) return;
    seen.add(c.company_id);
    out.push(c);
    for (const child of assigned) if (child.parent_company_id === c.company_id) visit(child);
  };
  for (const c of assigned) if (c.role === '元請') visit(c);
  for (const c of assigned) visit(c);
  return out;
}

const LEDGER_DOC_KEYS = new Set(['subcontract_contract', 'resub_notice', 'resub_contract_copy', 'chief_engineer_proof']);
const RESUB_DOCS: readonly { docKey: string; title: string }[] = [
  { docKey: 'resub_notice', title: '再下請負通知書' },
  { docKey: 'resub_contract_copy', title: '再下請契約書の写し' },
];

function nameKey(name: string): string {
  return compactText(str(name).normalize('NFKC'));
}

export const LEDGER_NOTES = [
  '添付書類は、下請負人ごとに、施工の分担関係が明らかとなるように並べています（建設業法施行規則第14条の5第2項）。',
  '備え置きは目的物の引渡しまで（同第14条の7）。内容や添付書類に変更があったときは、変更の年月日を付けて差し替えます（同第14条の5第4項）。',
];

export async function buildLedgerBundlePdf(data: RequestProjectData, issueDate: string = todayIso(), withPhotos = false): Promise<BundleAnswer | null> {
  const projectFolder = await ensureProjectFolder(data.project);
  if (projectFolder === null) return null;
  const sections: BundleSection[] = [];
  let withoutItem = 0;

  const primeItems = await primeAttachmentStates(data);
  if (primeItems.length > 0) {
    const prime = filesByItem(await getRequestAttachments(primeRequestId(data.project.id)));
    withoutItem += prime.withoutItem;
    sections.push({ heading: '元請（作成建設業者）の添付書類', entries: primeItems.map((i) => entryOf(i, prime.files)) });
  }

  // Each company's own items and files, from a fresh check of its request.
  const own = new Map<number, { items: ItemWithState[]; files: Map<string, BundleFile[]> }>();
  for (const row of data.requests.values()) {
    if (isReceiptRecord(row)) continue;
    const { check } = await recheckReturn(data.project.id, row);
    const f = filesByItem(await getRequestAttachments(row.request_id));
    withoutItem += f.withoutItem;
    own.set(row.company_id, { items: check.items.filter((i) => !i.key.startsWith('company:')), files: f.files });
  }
  const byId = new Map(data.assigned.map((a) => [a.company_id, a] as const));
  const projectNames = new Set(data.assigned.map((a) => nameKey(str(a.company_name))));
  const primeIds = new Set(data.assigned.filter((a) => a.role === '元請').map((a) => a.company_id));
  for (const c of ledgerChainOrder(data.assigned)) {
    if (primeIds.has(c.company_id)) continue;
    const parent = c.parent_company_id === null ? undefined : byId.get(c.parent_company_id);
    const parentName = parent ? str(parent.company_name) : '';
    const entries: BundleEntry[] = [];
    if (parent && !primeIds.has(parent.company_id)) {
      const parentItems = own.get(parent.company_id);
      for (const doc of RESUB_DOCS) {
        const forThis = (parentItems?.items ?? []).filter((i) => i.docKey === doc.docKey && nameKey(i.target) === nameKey(str(c.company_name)));
        for (const i of forThis) entries.push(entryOf(i, parentItems!.files));
        if (!(parentItems?.items ?? []).some((i) => i.docKey === doc.docKey)) {
          entries.push({
            docTitle: doc.title,
            target: str(c.company_name),
            title: `${doc.title}（${parentName}から。まだ受け取っていません）`,
            status: 'pending',
            files: [],
          });
        }
      }
    }
    const mine = own.get(c.company_id);
    if (mine) {
      for (const i of mine.items) {
        if (!LEDGER_DOC_KEYS.has(i.docKey)) continue;
        // Papers about a company of this project are placed under that company.
        if ((i.docKey === 'resub_notice' || i.docKey === 'resub_contract_copy') && projectNames.has(nameKey(i.target))) continue;
        entries.push(entryOf(i, mine.files));
      }
    } else {
      entries.push({
        docTitle: '提出依頼',
        target: str(c.company_name),
        title: '提出依頼を作っていません（下請契約書などの受領を記録できません）',
        status: 'pending',
        files: [],
      });
    }
    if (entries.length > 0) sections.push({ heading: `${str(c.role) || '下請'} ${str(c.company_name)}（上位：${parentName || '未設定'}）`, entries });
  }

  const notes = [...LEDGER_NOTES];
  if (withoutItem > 0) notes.push(unboundLegacyNote(withoutItem));
  notes.push(KEEPING_NOTE);
  const db = await getDb();
  const photos = withPhotos ? (await getHandoffSafetyPhotos(data.project.id)).filter((p) => p.attach_to === '施工体制台帳一式') : undefined;
  const result = await buildBundlePdfExclusive({
    title: '施工体制台帳',
    projectName: str(data.project.project_name),
    subtitle: '台帳（本体）と添付書類（建設業法施行規則第14条の2第2項）',
    issuedOn: issueDate,
    // The ledger inside carries the bundle's issue date, as the cover does.
    lead: { label: '施工体制台帳（本体）', draw: (batch) => loadLedgerCompanies(db, data.project, { today: issueDate }, batch) },
    sections,
    ...(photos ? { photos } : {}),
    notes,
  });
  const path = await save({
    defaultPath: joinPath(projectFolder, bundleFileName(str(data.project.project_name), null, `施工体制台帳一式_${issueDate}.pdf`)),
    filters: [PDF_FILTER],
  });
  if (path === null) return null;
  await writeFile(path, result.bytes);
  return { path, result, withoutItem };
}
