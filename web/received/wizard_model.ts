/**
 * What the received-documents wizard shows and decides, apart from the
 * screen: defaults for receipt mode, the texts of the review, the summary
 * and the result line.
 */
import { joinUi, ui, wording } from '../core/terminology';
import type { AnalysedSheet } from '../exchange/external_types';
import { findKnownForm, KNOWN_FORMS } from '../rules/known_forms';
import { companyMatchKeyFn, companyNameKey, parseTier } from '../rules/name_keys';
import { ACCEPTED_ITEM_TITLES } from './copy_kind_tables';
import { copyKindTitle, type CopyClassification, type CopyEvidence } from './copy_kinds';
import type { ReceivedEntry } from './pick_received';
import type { WorkerImportRow } from './worker_import_rows';

export type WizardMode = 'request' | 'receipt';

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value).trim();
}

export interface AssignedName {
  company_id: number;
  company_name: string;
  role: string;
  parent_company_id: number | null;
}

/**
 * Receipt mode: each entry's registered company is the one of exactly its
 * name (else a new company). Both modes: an entry whose key names exactly one
 * assigned company takes its role and parent when not set; in receipt mode
 * an unmatched entry defaults to "1次" and a first-tier entry's parent to
 * the prime.
 */
export function withCompanyDefaults(
  entries: readonly ReceivedEntry[],
  mode: WizardMode,
  assigned: readonly AssignedName[],
  companies: readonly { id: number; company_name: string }[],
  primeName: string,
): ReceivedEntry[] {
  const names = new Map(assigned.map((a) => [a.company_id, text(a.company_name)]));
  return entries.map((entry) => {
    const next: ReceivedEntry = { ...entry };
    const name = text(entry.companyName);
    if (mode === 'receipt' && next.matchedCompanyId === undefined) {
      next.matchedCompanyId = name === '' ? null : (companies.find((c) => text(c.company_name) === name)?.id ?? null);
    }
    const key = companyNameKey(name);
    const hits = key === '' ? [] : assigned.filter((a) => a.role !== '元請' && companyNameKey(a.company_name) === key);
    if (hits.length === 1) {
      if (text(next.tier) === '') next.tier = hits[0].role;
      if (text(next.parentName) === '') {
        const parentId = hits[0].parent_company_id;
        next.parentName = parentTier(hits[0].role) ? primeName : parentId !== null ? (names.get(parentId) ?? '') : '';
      }
    } else if (mode === 'receipt' && text(next.tier) === '') {
      next.tier = '1次';
    }
    if (mode === 'receipt' && parseTier(next.tier) === 1 && text(next.parentName) === '') next.parentName = primeName;
    return next;
  });
}

function parentTier(role: string): boolean {
  return parseTier(role) === 1;
}

/** Entries matched to a registered company only because the names were identical, not picked by the user. */
export function silentlyMatched(entries: readonly ReceivedEntry[]): ReceivedEntry[] {
  return entries.filter((e) => e.enabled && typeof e.matchedCompanyId === 'number' && e.companyChosenByUser !== true);
}

// ---------------------------------------------------------------------------
// Review texts

export function formTitle(form: string): string {
  return findKnownForm(form)?.title ?? '不明な様式';
}

/** The state of one sheet in the entry line. */
export function sheetStateText(sheet: AnalysedSheet): string {
  if (sheet.hidden && sheet.status === 'reference' && sheet.chosenForm === undefined) return '非表示のシート（取込対象外）';
  if (sheet.status === 'reference' || sheet.form === 'reference') return '説明・参考資料（取込対象外）';
  if (sheet.status === 'blank') return '該当なし（空で返送）';
  if (sheet.status === 'unresolved') return '要確認';
  return `${sheet.records.length}件`;
}

export function sheetLine(sheet: AnalysedSheet): string {
  const title = sheet.form === 'unknown' || sheet.form === 'reference' ? text(sheet.title) || formTitle(sheet.form) : formTitle(sheet.form);
  return `／${sheet.sheet}：${title}（${sheetStateText(sheet)}）`;
}

/** An entry may be used unless its file is unsupported or all its sheets are reference. */
export function entryCanBeEnabled(entry: Pick<ReceivedEntry, 'type' | 'sheets'>): boolean {
  if (entry.type === 'unsupported') return false;
  if (entry.type === 'excel' && entry.sheets.length > 0 && entry.sheets.every((s) => s.status === 'reference' || s.form === 'reference')) return false;
  return true;
}

export const DIAGNOSTICS_NOTE = '見出しから位置が決まった欄は確認済みとして読みます。説明・参考資料は空返送として扱わず、初期状態では取込対象から外します。';

/**
 * The reading diagnostics: a heading with the unresolved count and one line
 * per form, forms with most unresolved sheets first. A sheet split among
 * companies counts once.
 */
export function diagnosticsReport(entries: readonly ReceivedEntry[]): { heading: string; lines: string[] } {
  const seen = new Set<string>();
  const forms = new Map<string, { sheets: number; unresolved: number; reference: number; reasons: Map<string, number> }>();
  for (const e of entries) {
    for (const s of e.sheets) {
      const id = `${e.path}\u0000${s.sheet}`;
      if (seen.has(id)) continue;
      seen.add(id);
      const f = forms.get(s.form) ?? { sheets: 0, unresolved: 0, reference: 0, reasons: new Map<string, number>() };
      f.sheets += 1;
      if (s.status === 'unresolved') f.unresolved += 1;
      if (s.status === 'reference') f.reference += 1;
      const reasons = Object.keys(s.readDiagnostics ?? {});
      if (reasons.length === 0) f.reasons.set('その他の確認', (f.reasons.get('その他の確認') ?? 0) + 1);
      for (const r of reasons) f.reasons.set(r, (f.reasons.get(r) ?? 0) + 1);
      forms.set(s.form, f);
    }
  }
  const order = (form: string) => {
    const i = KNOWN_FORMS.findIndex((k) => k.id === form);
    return i < 0 ? KNOWN_FORMS.length : i;
  };
  const sorted = [...forms].sort((a, b) => b[1].unresolved - a[1].unresolved || order(a[0]) - order(b[0]) || a[0].localeCompare(b[0]));
  const unresolved = sorted.reduce((n, [, f]) => n + f.unresolved, 0);
  return {
    heading: `様式ごとの読取診断（未確定 ${unresolved}シート）`,
    lines: sorted.map(
      ([form, f]) =>
        `${form === 'unknown' ? '不明な様式' : formTitle(form)}：${f.sheets}シート中 未確定 ${f.unresolved}、説明・参考資料 ${f.reference}。` +
        [...f.reasons].map(([r, n]) => `${r} ${n}件`).join(' ／ '),
    ),
  };
}

const CUSTOM_ITEM_TITLE = '元請独自の書類（建退共など）';

function evidenceHead(e: CopyEvidence): string {
  if (e.source === 'vlm') return `画像判定（${e.model ?? ''}）・確からしさ ${Math.round((e.confidence ?? 0) * 100)}%（モデルの自己評価）`;
  if (e.source === 'ocr' && e.basis === 'score') return `OCR の語のまとまりの採点（${e.score ?? 0}語${e.approximate ? '・近似を含む' : ''}）`;
  if (e.source === 'ocr' && e.approximate) return 'OCR表題の候補（近似）';
  if (e.source === 'ocr' && e.basis === 'body') return 'OCR で読んだ本文の語（弱い根拠）';
  if (e.source === 'ocr') return 'OCR で読んだ表題の語';
  if (e.source === 'pdf') return 'PDF の表題の語';
  if (e.source === 'body') return '本文の語から推定（弱い根拠）';
  return 'ファイル名・フォルダ名の語';
}

/** One line per piece of evidence of a copy's classification. */
export function evidenceLines(c: CopyClassification, requirementTitle: (key: string) => string): string[] {
  return c.evidence.map((e) => {
    let line = `${evidenceHead(e)}「${e.term}」`;
    if (e.kind) line += ` → 書類の種類：${copyKindTitle(e.kind)}`;
    if (e.key) line += ` → 提出物の項目：${e.key === 'custom' ? CUSTOM_ITEM_TITLE : requirementTitle(e.key) || ACCEPTED_ITEM_TITLES[e.key] || e.key}`;
    return line;
  });
}

export function ocrLine(c: CopyClassification): string {
  if (!c.ocr) return '';
  return `OCR の認識信頼度（種類判定の正答率ではありません）：${Math.round(c.ocr.confidence)}% ／ ${c.ocr.pages}頁・${(c.ocr.milliseconds / 1000).toFixed(1)}秒。書類を確認して選んでください。`;
}

/** Several written forms gathered under one company key, for the "separate" choice. */
export function spellingGroups(entries: readonly ReceivedEntry[]): { key: string; forms: string[]; entryIds: string[] }[] {
  const keyOf = companyMatchKeyFn(entries.filter((e) => e.enabled));
  const groups = new Map<string, { forms: string[]; entryIds: string[] }>();
  for (const e of entries) {
    const name = text(e.companyName);
    const key = companyNameKey(name);
    if (key === '' || keyOf(name) === '') continue;
    const g = groups.get(key) ?? { forms: [], entryIds: [] };
    if (!g.forms.includes(name)) g.forms.push(name);
    g.entryIds.push(e.id);
    groups.set(key, g);
  }
  // Shown while the forms are merged, and kept while the user keeps them apart so the choice can be undone.
  return [...groups]
    .filter(
      ([, g]) => g.forms.length > 1 && (new Set(g.forms.map(keyOf)).size === 1 || entries.some((e) => g.entryIds.includes(e.id) && e.separateCompany === true)),
    )
    .map(([key, g]) => ({ key, ...g }));
}

export function workerSummary(rows: readonly WorkerImportRow[], entries: readonly ReceivedEntry[]): string {
  const toCheck = rows.filter((r) => r.selected && r.reasons.length > 0).length;
  const unreviewed = entries.filter((e) => e.enabled && e.type === 'copy' && e.copyFields && e.copyFields.reviewed !== true).length;
  return `取込対象の作業員の要確認：${toCheck}人。要確認が残っていても取り込めます。写しの値が未確認：${unreviewed}件（受領のみ記録）。`;
}

export interface ImportResultView {
  text: string;
  /** Something was not imported: shown as a failure, and what failed stays in the review. */
  failed: boolean;
}

export const IMPORT_FAILED_TAIL = '取り込めなかったものは確認画面に残しています。直してから、もう一度取り込んでください。';

/** The result of an import as the wizard shows it: a success only when nothing failed. */
export function importResult(mode: WizardMode, round: number, errors: readonly string[]): ImportResultView {
  // An import that took nothing in records no round and no receipt: it names none.
  const head = round === 0 && errors.length > 0 ? '' : mode === 'receipt' ? `${round}社の受領を記録しました。` : `第${round}回を記録しました。`;
  if (errors.length === 0) return { text: `${head}取込が完了しました。`, failed: false };
  return { text: joinUi([wording(head), ui`取り込めなかったもの：${errors.join('／')}。`, wording(IMPORT_FAILED_TAIL)]), failed: true };
}

/** The entries left in the review after an import: those that were to be imported and were not. */
export function entriesLeftAfterImport(entries: readonly ReceivedEntry[]): ReceivedEntry[] {
  return entries.filter((e) => e.enabled && e.outcome !== 'imported');
}

export const WORKERS_PER_PAGE = 25;

export function pageOf<T>(rows: readonly T[], page: number): { rows: T[]; page: number; pages: number } {
  const pages = Math.max(1, Math.ceil(rows.length / WORKERS_PER_PAGE));
  const p = Math.min(Math.max(1, page), pages);
  return { rows: rows.slice((p - 1) * WORKERS_PER_PAGE, p * WORKERS_PER_PAGE), page: p, pages };
}
