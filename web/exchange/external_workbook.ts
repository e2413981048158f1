/**
 * Analysing other prime contractors' workbooks: each sheet recognised (or
 * chosen), read with the confirmed field bases, checked, and turned into
 * records with warnings and reading diagnostics.
 */
import type ExcelJS from 'exceljs';
import { FORM_REQUIRED_FIELDS, findKnownForm, headingsIn, type KnownForm } from '../rules/known_forms';
import { splitCompanyCell } from '../rules/name_keys';
import { cellText, labelKey } from '../data/cells';
import { sheetShape } from './form_bases';
import { readWithBasis } from './form_basis_read';
import { isNoteLabel, labelMatches, mergeRange, noteSkipMessage, parseAddress, sheetCells } from './form_cells';
import { formPositionMap } from './form_identify';
import type { FormField, FormIdentification } from './form_types';
import { AGE_BOUNDS } from './form_types';
import { localToday, yearsBetween } from './form_values';
import { loadWorkbook } from './workbook_load';
import type { AnalysedRecord, AnalysedSheet, SheetChoice } from './external_types';

export const XLS_REFUSED = '旧形式 .xls は対象外です。Excel で .xlsx に保存し直してください';
export const NOT_XLSX = '.xlsx 形式のファイルを選んでください';
export const HIDDEN_SKIPPED = '非表示のシートのため取込対象から外しました。取り込むときは Excel で表示に戻すか、「このシートの扱い」で様式を選んでください';
export const CONTINUATION_WARNING = '空のまとまりの後に記入があります。名簿の続きか確認してください';
const NAMELESS_PERSON = '氏名が空のまとまりに記入があります。作業員として取り込まず、元の欄を確認してください';
const NO_REPORTER_RECORD = '記入はありますが、報告会社の明細として確定できません。区画と記入主体を確認してください';
const ID_MISMATCH = '会社名欄と事業者ID欄の記載が一致しません。確認してください';

export interface AnalyseOptions {
  skipHidden?: boolean;
  /** "YYYY-MM-DD"; the age check and date plausibility use it. */
  today?: string;
  /** Also collect the fixed headings of each sheet of unknown form that is not reference. */
  unknownHeadings?: boolean;
}

export interface WorkbookAnalysis {
  sheets: AnalysedSheet[];
  warnings: string[];
  /** Sheet name → the heading vocabulary found in its cells (`unknownHeadings` only). */
  headings?: Record<string, string[]>;
}

/** Refuses names that are not .xlsx before any byte is read, then loads the bounded workbook and analyses it. */
export async function analyzeExternalWorkbook(
  bytes: Uint8Array | ArrayBuffer,
  fileName = '様式.xlsx',
  bases: unknown = [],
  choices: readonly SheetChoice[] | null = null,
  options: AnalyseOptions = {},
): Promise<WorkbookAnalysis> {
  refuseNonXlsxName(fileName);
  const workbook = await loadWorkbook(bytes);
  return analyzeWorkbook(workbook, bases, choices, options);
}

function refuseNonXlsxName(fileName: unknown): void {
  const name = String(fileName ?? '')
    .trim()
    .toLowerCase();
  if (name.endsWith('.xls')) throw new Error(XLS_REFUSED);
  if (!name.endsWith('.xlsx')) throw new Error(NOT_XLSX);
}

/**
 * The same analysis of a workbook already loaded. Reading creates empty rows
 * and cells in the workbook given: pass a copy (`copyWorkbook`) when the
 * loaded one is still to be written.
 */
export function analyzeLoadedWorkbook(
  workbook: ExcelJS.Workbook,
  fileName = '様式.xlsx',
  bases: unknown = [],
  choices: readonly SheetChoice[] | null = null,
  options: AnalyseOptions = {},
): WorkbookAnalysis {
  refuseNonXlsxName(fileName);
  return analyzeWorkbook(workbook, bases, choices, options);
}

const VOCABULARY = [
  '記入要領',
  '記載要領',
  '記入方法',
  '説明',
  '施工体系図',
  '施工体制台帳',
  '会社名',
  '作業主任者',
  '技能講習',
  '資格',
  '保険',
  '通知',
  '持込',
  '機械',
  '溶剤',
  '安全',
  '衛生',
  '使用',
  '確認',
  '氏名',
  '生年月日',
  '工事',
  '作成',
  '入場',
  '外国人',
];

/** The text by which a user's choice of form for a sheet is found again. */
function choiceShapeOf(sheet: ExcelJS.Worksheet): string {
  const vocabulary: [string, string[]][] = [];
  for (const cell of sheetCells(sheet)) {
    const t = labelKey(cell.value);
    if (t === '' || [...t].length >= 80) continue;
    const words = VOCABULARY.filter((w) => t.includes(w));
    if (words.length > 0) vocabulary.push([cell.address, words]);
  }
  return JSON.stringify({ sheet: sheetShape(sheet), vocabulary });
}

/** Every sheet of the workbook analysed, in workbook order; nothing throws out of it. */
function analyzeWorkbook(
  workbook: ExcelJS.Workbook,
  bases: unknown = [],
  choices: readonly SheetChoice[] | null = null,
  options: AnalyseOptions = {},
): WorkbookAnalysis {
  const sheets = workbook.worksheets;
  let ids: FormIdentification[];
  try {
    ids = formPositionMap(sheets);
  } catch {
    ids = sheets.map(() => ({ score: 0, ambiguous: false, reason: '不明な様式：特徴的な見出しの組を確定できません' }));
  }
  const storedChoices = Array.isArray(choices) ? (choices as readonly SheetChoice[]).filter((c) => c && typeof c.shape === 'string') : [];
  const out: AnalysedSheet[] = sheets.map((sheet, i) => {
    try {
      return analyseSheet(sheet, ids[i], bases, storedChoices, options);
    } catch {
      return unresolved(sheet, '', ['このシートを読み取れませんでした。元の欄を確認してください'], { その他の確認: 1 });
    }
  });
  const analysis: WorkbookAnalysis = { sheets: out, warnings: out.flatMap((s) => s.warnings.map((w) => `${s.sheet}：${w}`)) };
  if (options.unknownHeadings) {
    const headings: Record<string, string[]> = {};
    out.forEach((s, i) => {
      if (s.form !== 'unknown' || s.status === 'reference') return;
      headings[s.sheet] = headingsIn(sheetCells(sheets[i]).map((c) => cellText(c.value)));
    });
    analysis.headings = headings;
  }
  return analysis;
}

function unresolved(sheet: ExcelJS.Worksheet, choiceShape: string, warnings: string[], diagnostics: Record<string, number>): AnalysedSheet {
  return {
    choiceShape,
    form: 'unknown',
    title: '不明な様式',
    sheet: sheet.name,
    score: 0,
    records: [],
    cells: [],
    context: {},
    contextCells: [],
    warnings,
    status: 'unresolved',
    readDiagnostics: diagnostics,
  };
}

const MACHINE_VERDICTS = [
  '名称欄なし',
  '行位置未確定',
  '記入例として除外',
  '注記として除外',
  '名称が空',
  '名称がひな形',
  '名称が未確定',
  '記入主体が対象外',
  '採用',
] as const;

const TEMPLATE_ONLY = /^(?:[()（）年月日次歳〒―ー－_・./]|年齢|令和|平成|昭和)+$/u;
const NOTE_PATTERN = /^(?:※|注[:：]|(?:注意事項|記入要領)(?:[:：]|$))/u;
const EXAMPLE_SHEET = /^(?:記入例|記載例)$|(?:\((?:記入例|記載例)\)|（(?:記入例|記載例)）|【(?:記入例|記載例)】|\[(?:記入例|記載例)\])$/u;
const EXAMPLE_WORDS = new Set(['記入例', '記載例', '見本', 'サンプル', '例']);

function isReporter(f: FormField): boolean {
  return f.owner === undefined || f.owner === 'reporter' || f.owner === 'common' || (f.owner as string) === '';
}

function filled(f: FormField): boolean {
  return f.value !== '' && f.value !== null && f.value !== undefined;
}

function rawCellText(sheet: ExcelJS.Worksheet, address: string): string {
  const at = parseAddress(address);
  return at ? cellText(sheet.getCell(at.row, at.col).value) : '';
}

function analyseSheet(
  sheet: ExcelJS.Worksheet,
  id: FormIdentification,
  bases: unknown,
  choices: readonly SheetChoice[],
  options: AnalyseOptions,
): AnalysedSheet {
  const today = options.today ?? localToday();
  const choiceShape = choiceShapeOf(sheet);
  const chosen = choices.find((c) => c.shape === choiceShape)?.form;
  const hidden = sheet.state === 'hidden' || sheet.state === 'veryHidden';
  const chosenProfile = chosen && chosen !== 'reference' ? findKnownForm(chosen) : null;
  const profile: KnownForm | null = chosenProfile ?? (id.reference ? null : (id.profile ?? null));
  const base = { choiceShape, sheet: sheet.name, score: id.score, ...(chosen ? { chosenForm: chosen } : {}), ...(hidden ? { hidden: true } : {}) };
  const empty = { records: [], cells: [], context: {}, contextCells: [], readDiagnostics: {} };
  if (hidden && !chosen && options.skipHidden) {
    return {
      ...base,
      ...empty,
      form: id.profile?.id ?? 'unknown',
      title: id.profile?.title ?? '不明な様式',
      warnings: [HIDDEN_SKIPPED],
      status: 'reference',
    };
  }
  if (chosen === 'reference' || (!chosenProfile && id.reference)) {
    return { ...base, ...empty, form: id.profile?.id ?? 'unknown', title: '説明・参考資料', warnings: [], status: 'reference' };
  }
  if (!profile) {
    return {
      ...unresolved(sheet, choiceShape, [id.reason ?? '選択した様式を確認してください'], id.ambiguous ? { 様式候補の競合: 1 } : { 様式の特徴不足: 1 }),
      ...base,
    };
  }

  // 5. Read, and take business ids written in company cells.
  const ex = readWithBasis(sheet, profile, bases, today);
  const readingWarnings = [...ex.warnings];
  const withIds = (cells: FormField[]): FormField[] => {
    let out = [...cells];
    for (const c of cells.filter((f) => f.key === 'company_name')) {
      const idText = splitCompanyCell(rawCellText(sheet, c.address)).ccus_jigyousha_id;
      if (idText === '') continue;
      const existing = out.find((f) => f.key === 'ccus_jigyousha_id');
      if (existing && filled(existing)) {
        if (String(existing.value) !== idText) readingWarnings.push(ID_MISMATCH);
        continue;
      }
      out = out.filter((f) => f.key !== 'ccus_jigyousha_id');
      out.push({
        ...c,
        key: 'ccus_jigyousha_id',
        label: 'CCUS事業者ID',
        value: idText,
        derived: true,
        required: false,
        uncertain: undefined,
        reviewReason: undefined,
      });
    }
    return out;
  };
  const requiredKeys = new Set(FORM_REQUIRED_FIELDS[profile.id] ?? []);
  const verify = (f: FormField): FormField => {
    if (f.verified || f.derived) return f;
    const required = f.required || requiredKeys.has(f.key);
    return {
      ...f,
      required,
      verified: true,
      section: '標準記入欄',
      basis: `${profile.title}の${required ? '標準必須欄' : '記入欄'}（見出し一致）`,
    };
  };
  const context = withIds(ex.context).map(verify);
  let slots = ex.slots.map((s) => withIds(s).map(verify));

  // 7–8. Machine rows: examples, notes and templates are not machines.
  let diagnostics: Record<string, number> | undefined;
  const machine = profile.kind === 'machine';
  if (machine) {
    diagnostics = Object.fromEntries(MACHINE_VERDICTS.map((v) => [v, 0]));
    const nameSpec = profile.fields.find((f) => f.key === 'machine_name');
    const cells = sheetCells(sheet);
    if (slots.length === 0) {
      diagnostics[nameSpec && cells.some((c) => labelMatches(c, nameSpec)) ? '行位置未確定' : '名称欄なし'] += 1;
    }
    const exampleSheet = EXAMPLE_SHEET.test(sheet.name.normalize('NFKC').trim());
    const kept: FormField[][] = [];
    for (const slot of slots) {
      const name = slot.find((f) => f.key === 'machine_name');
      const isExample = exampleSheet || (name !== undefined && machineExample(sheet, cells, slot, name, nameSpec));
      const marked = isExample ? slot.map((f) => ({ ...f, example: true })) : slot;
      let verdict: (typeof MACHINE_VERDICTS)[number];
      const raw = name ? rawCellText(sheet, name.address) : '';
      const rawCompact = raw.normalize('NFKC').replace(/\s/gu, '');
      const nameText = name ? labelKey(name.value) : '';
      const others = slot.filter((f) => f !== name);
      if (!name) verdict = '名称欄なし';
      else if (isExample) verdict = '記入例として除外';
      else if (name.uncertain) verdict = '名称が未確定';
      else if (nameText === '') verdict = rawCompact !== '' && TEMPLATE_ONLY.test(rawCompact) ? '名称がひな形' : '名称が空';
      else if (TEMPLATE_ONLY.test(nameText)) verdict = '名称がひな形';
      else if ((NOTE_PATTERN.test(nameText) || isNoteLabel(nameText)) && others.every((f) => f.derived || f.address === name.address || !filled(f))) {
        verdict = '注記として除外';
        if (!NOTE_PATTERN.test(nameText)) readingWarnings.push(noteSkipMessage(name.address));
      } else if (!isReporter(name)) verdict = '記入主体が対象外';
      else verdict = '採用';
      diagnostics[verdict] += 1;
      if (verdict === '採用') kept.push(marked);
    }
    slots = kept;
  }

  // 9. Records.
  const records: AnalysedRecord[] = [];
  const recordWarnings: string[] = [];
  const roster = profile.layout === 'roster';
  const table = profile.layout === 'table' && profile.kind !== 'checklist';
  let blankSeen = false;
  const documentDate = String(context.find((f) => f.key === 'document_date')?.value ?? '') || today;
  for (const slot of slots) {
    const own = slot.filter(isReporter);
    if (own.length === 0) continue;
    const values = own.filter((f) => !f.derived && filled(f));
    if (values.length === 0) {
      blankSeen = true;
      continue;
    }
    if (blankSeen && roster) {
      recordWarnings.push(CONTINUATION_WARNING);
      break;
    }
    if (blankSeen && table && values.length === 1) {
      const keyField = profile.fields.find((f) => f.required) ?? profile.fields[0];
      if (values[0].key === keyField.key) {
        recordWarnings.push(
          `${values[0].address}：空の行の後に${keyField.labels[0]}だけの記入があります。明細として取り込んでいません。注記か明細かを確認してください`,
        );
        continue;
      }
    }
    if (roster && !own.some((f) => f.key === profile.fields[0].key && filled(f))) {
      recordWarnings.push(NAMELESS_PERSON);
      blankSeen = true;
      continue;
    }
    const record: AnalysedRecord = {
      kind: profile.kind,
      values: Object.fromEntries(own.filter(filled).map((f) => [f.key, f.value])),
      cells: slot,
    };
    const ageText = String(record.values.age ?? '')
      .normalize('NFKC')
      .replace(/\s/gu, '');
    const birth = String(record.values.birth_date ?? '');
    const ageMatch = /^(\d{1,3})歳?$/u.exec(ageText);
    if (ageMatch && birth !== '') {
      const computed = yearsBetween(birth, documentDate);
      const age = Number(ageMatch[1]);
      if (Number.isFinite(computed) && Math.abs(age - computed) >= AGE_BOUNDS.ageDifference) {
        record.reviewReasons = [`年齢欄の${age}歳と生年月日から計算した${computed}歳が一致しません（基準日：${documentDate}）`];
      }
    }
    records.push(record);
  }
  if (records.length === 0 && !machine && slots.some((s) => s.some((f) => !f.derived && filled(f)))) {
    readingWarnings.push(NO_REPORTER_RECORD);
  }

  // 11. Warnings and status.
  const allCells = [...context, ...slots.flat()];
  const uncertain = allCells.filter((f) => f.uncertain);
  const warnings = [
    ...readingWarnings,
    ...recordWarnings,
    ...uncertain.map((f) => `${f.address}：${f.reviewReason ?? `${f.label}は未確定です（選択肢・丸印・日付を確認）`}`),
    ...records.flatMap((r) => r.reviewReasons ?? []),
  ];
  const hasReadingTrouble = readingWarnings.length + recordWarnings.length > 0 || uncertain.length > 0;
  const status = records.length > 0 ? 'received' : hasReadingTrouble ? 'unresolved' : 'blank';

  // 12. Reading diagnostics of an unresolved sheet.
  const readDiagnostics: Record<string, number> = {};
  if (status === 'unresolved') {
    const present = new Set(slots.flat().map((f) => f.key));
    if (profile.fields.some((f) => f.required && !present.has(f.key))) readDiagnostics['必須欄の位置未確定'] = 1;
    if (slots.length === 0) readDiagnostics['明細の位置未確定'] = 1;
    if (uncertain.length > 0) {
      readDiagnostics['読取値の確認が必要'] = 1;
      for (const f of uncertain) {
        const k = f.key;
        if (/(company_name|prime_name)$/u.test(k)) readDiagnostics['会社名の形式を確認'] = 1;
        else if (/(_date|_expiry)$/u.test(k)) readDiagnostics['日付の形式を確認'] = 1;
        else if (/(_status|_type)$/u.test(k) || ['employment_insurance', 'kentaikyo', 'chutaikyo'].includes(k)) {
          readDiagnostics['選択の印・値を確認'] = 1;
        } else readDiagnostics['その他の値を確認'] = 1;
      }
    }
    if (warnings.some((w) => /記入主体|報告会社|氏名が空/u.test(w))) readDiagnostics['記入主体未確定'] = 1;
    if (warnings.some((w) => w.includes('基準'))) readDiagnostics['保存済み基準の不一致'] = 1;
    if (Object.keys(readDiagnostics).length === 0) readDiagnostics['その他の確認'] = 1;
  }
  return {
    ...base,
    form: profile.id,
    title: profile.title,
    records,
    cells: allCells,
    context: Object.fromEntries(context.filter(filled).map((f) => [f.key, f.value])),
    contextCells: context,
    warnings,
    status,
    readDiagnostics,
    ...(diagnostics ? { diagnostics } : {}),
  };
}

/** Whether a machine row is an example row of the form. */
function machineExample(
  sheet: ExcelJS.Worksheet,
  cells: readonly ExcelJS.Cell[],
  slot: readonly FormField[],
  name: FormField,
  nameSpec: KnownForm['fields'][number] | undefined,
): boolean {
  const at = parseAddress(name.address);
  if (!at) return false;
  const right = slot.reduce((m, f) => Math.max(m, parseAddress(f.address)?.col ?? 0), at.col);
  const header = nameSpec ? cells.find((c) => Number(c.col) === at.col && Number(c.row) < at.row && labelMatches(c, nameSpec)) : undefined;
  if (header) {
    const headerRow = mergeRange(header).row;
    const above = cells.some((c) => Number(c.row) < headerRow && Number(c.col) <= right && /^(記入例|記載例)$/u.test(labelKey(c.value)));
    if (above) return true;
  }
  for (let col = at.col - 1; col >= 1; col--) {
    const t = labelKey(sheet.getCell(at.row, col).value).replace(/[:：]$/u, '');
    if (t === '') continue;
    return EXAMPLE_WORDS.has(t);
  }
  return false;
}
