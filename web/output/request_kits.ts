// Request kits: per company a letter, a checklist, the intake sheet, the
// request file and the prime's enclosed forms, written into one folder the
// user chooses. Every name and path is settled before the first file is
// written, nothing already in the folder is replaced, and requests are stored
// only once all files are there.
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { runExclusive } from '../core/exclusive';
import { getDb } from '../data/connection';
import { getCustomDocTemplate, getProjectRequests, saveRequest } from '../data/db_requests';
import { joinPath, pathLimitFor, safeFileName, separatorOf, uniqueFileName } from '../data/file_name_rules';
import { WINDOWS_EXAMPLE_FOLDER, POSIX_EXAMPLE_FOLDER } from '../data/project_folder_texts';
import { isReceiptRecord } from '../data/record_kind';
import type { SubmissionRequestRecord } from '../data/records';
import { open, save } from '../host/dialog';
import { defaultSavePath } from '../core/file_names';
import { readDir, writeFile } from '../host/fs';
import { requestItemsFor } from '../rules/request_items';
import { parseWorkCodes } from '../rules/work_matching';
import { base64ToBytes } from '../exchange/form_cells';
import { writeIntakeSheet } from '../exchange/intake_sheet_write';
import { fittedStem, requestKitStem, stemPart } from '../exchange/request_values';
import { loadCompanyPackageData } from '../exchange/request_workflow';
import { newRequestId, parseStoredAnswers, requestFileText, type SubmissionRequest } from '../exchange/submission_request';
import { renderLedgerNoticePdf, type LedgerNoticeInput } from './posting_notice';
import { renderRequestChecklistPdf, renderRequestLetterPdf } from './request_letter';

export const KIT_FOLDER_TITLE = '提出依頼の保存先フォルダを選んでください';
export const RECEIPT_NOT_REQUESTABLE = '依頼なしで受領した会社は、依頼の送付対象ではありません';

export const KIT_SUFFIXES = {
  letter: '_依頼書.pdf',
  checklist: '_提出書類チェックリスト.pdf',
  intake: '_入力用シート.xlsx',
  request: '_Calverond用.json',
} as const;

const TEMPLATE_NAME_MAX = 60;

export function kitFolderTooDeepMessage(path: string): string {
  const example = separatorOf(path) === '\\' ? WINDOWS_EXAMPLE_FOLDER : POSIX_EXAMPLE_FOLDER;
  return `保存先のフォルダの場所が深すぎるため、依頼書一式を書き出すと Windows のパスの長さの上限を超えます（${path}）。浅い場所（例: ${example}）を選んでください`;
}

export interface KitEntry {
  companyId: number;
  request: SubmissionRequest;
}

export interface KitTemplate {
  name: string;
  data: string;
}

export interface KitPlan {
  companyId: number;
  request: SubmissionRequest;
  stem: string;
  letter: string;
  checklist: string;
  intake: string;
  requestFile: string;
  templates: { path: string; data: string }[];
}

/**
 * Names of every company's files: stems fitted to the file-name limit, unique
 * within the run and against the names already in the folder (compared
 * ignoring case), then every path checked against its limit.
 */
export function planRequestKits(
  folder: string,
  entries: readonly { companyId: number; request: SubmissionRequest; templates: readonly KitTemplate[] }[],
  existing: Iterable<string>,
): KitPlan[] {
  const taken = new Set([...existing].map((n) => n.toLowerCase()));
  const stems = new Set<string>();
  const plans: KitPlan[] = [];
  for (const entry of entries) {
    const used = new Set<string>();
    const templateNames = entry.templates.map((t) => uniqueFileName(safeFileName(t.name, TEMPLATE_NAME_MAX), used));
    const suffixes = [...Object.values(KIT_SUFFIXES), ...templateNames.map((n) => `_様式_${n}`)];
    const base = requestKitStem(entry.request.project.name, entry.request.target.company_name, entry.request.created_at, suffixes);
    let stem = base;
    for (let n = 2; stems.has(stem.toLowerCase()) || suffixes.some((s) => taken.has(`${stem}${s}`.toLowerCase())); n++) stem = `${base}_${n}`;
    stems.add(stem.toLowerCase());
    for (const s of suffixes) taken.add(`${stem}${s}`.toLowerCase());
    plans.push({
      companyId: entry.companyId,
      request: entry.request,
      stem,
      letter: joinPath(folder, stem + KIT_SUFFIXES.letter),
      checklist: joinPath(folder, stem + KIT_SUFFIXES.checklist),
      intake: joinPath(folder, stem + KIT_SUFFIXES.intake),
      requestFile: joinPath(folder, stem + KIT_SUFFIXES.request),
      templates: entry.templates.map((t, i) => ({ path: joinPath(folder, `${stem}_様式_${templateNames[i]}`), data: t.data })),
    });
  }
  for (const p of plans) {
    for (const path of [p.letter, p.checklist, ...p.templates.map((t) => t.path), p.intake, p.requestFile]) {
      if (path.length > pathLimitFor(path)) throw new Error(kitFolderTooDeepMessage(path));
    }
  }
  return plans;
}

async function enclosedTemplates(request: SubmissionRequest): Promise<KitTemplate[]> {
  const out: KitTemplate[] = [];
  for (const c of request.custom_docs ?? []) {
    if (String(c.template_name ?? '').trim() === '') continue;
    const id = Number(c.id);
    if (!Number.isInteger(id)) continue;
    const stored = await getCustomDocTemplate(id);
    if (stored) out.push({ name: String(c.template_name), data: stored.data });
  }
  return out;
}

/**
 * A request that will be stored as a new row gets an id no stored request
 * carries (ids are unique across projects); a re-issue keeps its own.
 */
async function withUnusedIds(entries: readonly KitEntry[], stored: ReadonlyMap<number, SubmissionRequestRecord>): Promise<KitEntry[]> {
  const db = await getDb();
  const seen = new Set<string>();
  const out: KitEntry[] = [];
  for (const e of entries) {
    const own = stored.get(e.companyId);
    if (own?.request_id) {
      seen.add(own.request_id);
      out.push({ companyId: e.companyId, request: { ...e.request, request_id: own.request_id } });
      continue;
    }
    let id = e.request.request_id;
    for (;;) {
      if (id !== '' && !seen.has(id)) {
        const rows = await db.select('SELECT 1 AS found FROM submission_requests WHERE request_id = $1', [id]);
        if (rows.length === 0) break;
      }
      id = newRequestId(e.request.created_at);
    }
    seen.add(id);
    out.push({ companyId: e.companyId, request: { ...e.request, request_id: id } });
  }
  return out;
}

function sheetDocTitles(request: SubmissionRequest): string[] {
  return request.docs.filter((d) => d.requested && d.collect === 'sheet').map((d) => d.title);
}

export interface KitResult {
  folder: string;
  files: string[];
}

export type KitProgress = (done: number, total: number, company: string) => void;

export async function saveRequestKits(projectId: number, list: readonly KitEntry[], options: { onProgress?: KitProgress } = {}): Promise<KitResult | null> {
  if (list.length === 0) return null;
  const rows = await getProjectRequests(projectId);
  const stored = new Map(rows.map((r) => [r.company_id, r] as const));
  if (list.some((e) => isReceiptRecord(stored.get(e.companyId)))) throw new Error(RECEIPT_NOT_REQUESTABLE);
  const picked = await open({ directory: true, multiple: false, title: KIT_FOLDER_TITLE });
  const folder = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (!folder) return null;
  return await runExclusive(EXCLUSIVE_LABELS.requestKits, async () => {
    const entries = await withUnusedIds(list, stored);
    const withTemplates = [];
    for (const e of entries) withTemplates.push({ ...e, templates: await enclosedTemplates(e.request) });
    const existing = (await readDir(folder)).map((d) => d.name);
    const plans = planRequestKits(folder, withTemplates, existing);
    const files: string[] = [];
    const total = plans.length;
    let done = 0;
    for (const plan of plans) {
      const request = plan.request;
      const answers = parseStoredAnswers(stored.get(plan.companyId)?.answers_json);
      const data = await loadCompanyPackageData(projectId, plan.companyId, answers);
      const items = requestItemsFor(request, data, { placeholders: true }).map((i) => ({ ...i, status: 'pending' as const, note: '', expiryDate: i.expiry }));
      await writeFile(plan.letter, await renderRequestLetterPdf(request));
      await writeFile(
        plan.checklist,
        await renderRequestChecklistPdf({
          request,
          mode: 'request',
          items,
          sheetDocs: sheetDocTitles(request),
          issues: [],
          reminderNo: 0,
          newDueDate: '',
          issuedOn: request.created_at,
        }),
      );
      files.push(plan.checklist);
      for (const t of plan.templates) {
        await writeFile(t.path, base64ToBytes(t.data));
        files.push(t.path);
      }
      files.push(plan.letter);
      await writeFile(
        plan.intake,
        await writeIntakeSheet({
          projectName: request.project.name,
          requesterName: request.requester.company_name,
          createdAt: request.created_at,
          companyName: request.target.company_name,
          note: request.note,
          request,
          plannedWorks: parseWorkCodes(answers.planned_works),
        }),
      );
      files.push(plan.intake);
      await writeFile(plan.requestFile, new TextEncoder().encode(requestFileText(request)));
      files.push(plan.requestFile);
      done += 1;
      options.onProgress?.(done, total, request.target.company_name);
    }
    for (const plan of plans) {
      await saveRequest({
        requestId: plan.request.request_id,
        projectId,
        companyId: plan.companyId,
        dueDate: plan.request.due_date,
        requestJson: JSON.stringify(plan.request),
      });
    }
    return { folder, files };
  });
}

/** The posting notice of a ledger project, offered in a save dialog; null when cancelled. */
export async function savePostingNotice(input: LedgerNoticeInput): Promise<string | null> {
  const bytes = await renderLedgerNoticePdf(input);
  const suffix = `_施工体制台帳作成建設工事の通知_掲示用_${input.postedOn}.pdf`;
  const name = `${fittedStem({ project: stemPart(input.projectName, 40) || '工事', company: '', date: '' }, [suffix], (parts) => parts.project)}${suffix}`;
  const path = await save({ defaultPath: await defaultSavePath(name), filters: [{ name: 'PDF', extensions: ['pdf'] }] });
  if (path === null) return null;
  await writeFile(path, bytes);
  return path;
}
