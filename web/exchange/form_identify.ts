/**
 * Recognising which known form a sheet of another prime contractor's workbook
 * is, or that it is an explanation, a picture or not recognisable at all.
 */
import type ExcelJS from 'exceljs';
import { FORM_HEADER_FIELDS, KNOWN_FORMS, type FieldSpec, type KnownForm } from '../rules/known_forms';
import { labelKey } from '../data/cells';
import { labelMatches, labelCellText, mergeRange, sheetCells, specLabels, type CellRange } from './form_cells';
import type { FormIdentification } from './form_types';

export const UNKNOWN_NO_PATTERN = '不明な様式：特徴的な見出しの組を確定できません';
const UNKNOWN_NO_LABELS = '不明な様式：この様式の項目見出しが見つかりません';

interface TextCell {
  cell: ExcelJS.Cell;
  text: string;
  row: number;
  col: number;
}

const INSTRUCTION = /^(?=.*(?:記載|記入|添付|提出))(?=.*(?:こと|ください|必要|場合))/u;
const EXPLANATORY = /^(?=.*(?:記入|記載|使用|作成|提出|下請負人|検査))(?=.*(?:こと|ください|場合|について|する|必要))/u;
const INSTRUCTION_HEADING = /記[入載](?:上|に|の|要領|方法|例)|作成.*(?:方法|要領|留意)|説明|取扱い|取り扱い/u;
const INSTRUCTION_NAME = /記入要領|記載要領|記入方法|記載方法|記入上の注意|作成要領|作成方法|注意書き/u;
const EXACT_NAMES = new Set(['表紙', '目次', '記入例', '記載例']);
const ONLY_NUMERALS = /^[\d０-９一二三四五六七八九十百.,、。・()（）:：\-－ー―/\s]+$/u;

function len(text: string): number {
  return [...text].length;
}

function hasImages(sheet: ExcelJS.Worksheet): boolean {
  try {
    return sheet.getImages().length > 0;
  } catch {
    return false;
  }
}

function allSpecs(): FieldSpec[] {
  return [...FORM_HEADER_FIELDS, ...KNOWN_FORMS.flatMap((f) => f.fields)];
}

const ALL_LABELS = new Set(allSpecs().flatMap((s) => specLabels(s)));
const KEY_SPECS: FieldSpec[] = [
  ...FORM_HEADER_FIELDS.filter((s) => s.key === 'company_name' || s.key === 'project_name'),
  ...KNOWN_FORMS.flatMap((f) => f.fields.filter((s) => s.required)),
];
const KEY_LABELS = new Set(KEY_SPECS.flatMap((s) => specLabels(s)));

const SIGNATURES: Readonly<Record<string, readonly RegExp[]>> = {
  checklist: [/一次下請/u, /全て.*関連/u, /元請.*確認/u],
  age: [/年少者.*高年齢者|高年齢者.*年少者/u, /氏名/u, /生年月日/u],
  vehicle: [/車両/u, /運転/u, /保険/u, /会社名/u],
  fire: [/火気/u, /火元責任者|火気使用責任者/u, /会社名/u],
  machine: [/機械/u, /使用届/u, /事業所の名称/u, /会社名/u],
};

function hasBorder(cell: ExcelJS.Cell): boolean {
  const b = cell.border;
  if (!b) return false;
  return [b.top, b.left, b.bottom, b.right].some((side) => side && side.style);
}

function hasValidation(cell: ExcelJS.Cell): boolean {
  try {
    return Boolean(cell.dataValidation && cell.dataValidation.type);
  } catch {
    return false;
  }
}

interface Signals {
  knownLabel: boolean;
  instructions: string[];
  explanations: string[];
  labelRow: boolean;
  inputBox: boolean;
  specMatch: boolean;
  picture: boolean;
  images: boolean;
  instructionHeading: boolean;
  keyLabel: boolean;
  titles: TextCell[];
  upper: TextCell[];
  texts: TextCell[];
}

function signalsOf(sheet: ExcelJS.Worksheet, cells: readonly ExcelJS.Cell[]): Signals {
  const texts: TextCell[] = cells
    .map((cell) => ({ cell, text: labelKey(cell.value), row: Number(cell.row), col: Number(cell.col) }))
    .filter((t) => t.text !== '');
  const titles = texts.filter((t) => len(t.text) < 80 && t.row <= 4);
  const upper = texts.filter((t) => len(t.text) < 80 && t.row <= 44);
  const specs = allSpecs();
  const knownLabel = texts.some((t) => ALL_LABELS.has(labelCellText(t.cell.value)));
  const instructions = texts.filter((t) => len(t.text) >= 20 && INSTRUCTION.test(t.text)).map((t) => t.text);
  const explanations = texts.filter((t) => len(t.text) >= 20 && EXPLANATORY.test(t.text)).map((t) => t.text);
  const perRow = new Map<number, number>();
  for (const t of texts) {
    if (len(t.text) >= 2 && len(t.text) <= 19 && !ONLY_NUMERALS.test(t.text)) {
      perRow.set(t.row, (perRow.get(t.row) ?? 0) + 1);
    }
  }
  const labelRow = [...perRow.values()].some((n) => n >= 2);
  const lastColumn = sheet.columnCount;
  const inputBox = texts.some((t) => {
    if (len(t.text) >= 20) return false;
    const r = mergeRange(t.cell);
    if (r.right >= lastColumn) return false;
    const next = sheet.getCell(r.row, r.right + 1);
    const master = next.isMerged ? next.master : next;
    if (labelKey(master.value) !== '') return false;
    return hasBorder(master) || hasValidation(master);
  });
  const specMatch = texts.some((t) => specs.some((s) => labelMatches(t.cell, s)));
  const images = hasImages(sheet);
  const picture = texts.length < 20 && images && !specMatch && !labelRow && !inputBox;
  const instructionHeading = titles.some((t) => INSTRUCTION_HEADING.test(t.text));
  const keyLabel = texts.some((t) => KEY_LABELS.has(t.text) || KEY_SPECS.some((s) => labelMatches(t.cell, s)));
  return {
    knownLabel,
    instructions,
    explanations,
    labelRow,
    inputBox,
    specMatch,
    picture,
    images,
    instructionHeading,
    keyLabel,
    titles,
    upper,
    texts,
  };
}

function titleRowOf(profile: KnownForm, texts: readonly TextCell[]): number {
  let best = 0;
  for (const t of texts) {
    if (t.row > 29 || len(t.text) >= 80) continue;
    if (profile.titles.some((title) => t.text.includes(labelKey(title)))) {
      if (best === 0 || t.row < best) best = t.row;
    }
  }
  return best;
}

/** The reference tests, in order; the answer names a profile only for the last one. */
function referenceOf(sheet: ExcelJS.Worksheet, s: Signals): FormIdentification | null {
  const ref = (profile?: KnownForm): FormIdentification => (profile ? { score: 0, reference: true, profile } : { score: 0, reference: true });
  const titleHas = (re: RegExp) => s.titles.some((t) => re.test(t.text));
  const long = (list: readonly string[]) => list.some((t) => len(t) >= 80);
  const name = sheet.name.normalize('NFKC').trim();
  const instructionName = INSTRUCTION_NAME.test(name) || EXACT_NAMES.has(name);
  if (!s.keyLabel && titleHas(/施工体制.{0,20}例/u)) return ref();
  if (!s.keyLabel && s.images && titleHas(/^(?=.*施工)(?=.*体制)(?=.*例)/u)) return ref();
  if (!s.knownLabel && s.explanations.length >= 3 && long(s.explanations)) return ref();
  if (
    !s.keyLabel &&
    s.explanations.length >= 5 &&
    (long(s.explanations) || s.texts.filter((t) => len(t.text) >= 20).length >= 20) &&
    titleHas(/記入|記載|作成/u)
  ) {
    return ref();
  }
  if (!s.keyLabel && titleHas(/施工体制台帳.*(?:フロー図|フローチャート)/u)) return ref();
  if (!s.labelRow && ((!s.keyLabel && s.explanations.length >= 3) || (!s.knownLabel && s.instructionHeading && s.explanations.length >= 2))) {
    return ref();
  }
  if (!s.knownLabel && instructionName && s.images) return ref();
  const earlyInstruction = s.texts.some((t) => t.row <= 29 && INSTRUCTION_NAME.test(t.text));
  if (!s.knownLabel && !s.labelRow && (instructionName || earlyInstruction)) return ref();
  if (!s.knownLabel && !s.labelRow && s.texts.some((t) => len(t.text) < 80 && /加入.*指導.*ガイドライン|健康保険等.*加入.*ガイドライン/u.test(t.text))) {
    return ref();
  }
  if (!s.knownLabel && !s.labelRow && s.instructions.length >= 2) {
    let best: { profile: KnownForm; row: number } | null = null;
    for (const profile of KNOWN_FORMS) {
      const row = titleRowOf(profile, s.texts);
      if (row > 0 && (best === null || row < best.row)) best = { profile, row };
    }
    return ref(best?.profile);
  }
  return null;
}

interface Candidate {
  profile: KnownForm;
  score: number;
  titleRow: number;
}

function machineNameLabels(): string[] {
  const machine = KNOWN_FORMS.find((f) => f.id === 'machine');
  const spec = machine?.fields.find((f) => f.key === 'machine_name');
  return spec ? specLabels(spec) : [];
}

function candidatesOf(s: Signals): Candidate[] {
  const upper = s.upper.map((t) => t.text);
  const machineLabels = machineNameLabels();
  const out: Candidate[] = [];
  for (const profile of KNOWN_FORMS) {
    const titleRow = titleRowOf(profile, s.texts);
    const shortTexts = s.texts.filter((t) => len(t.text) < 80).map((t) => t.text);
    const clues = profile.clues.filter((c) => shortTexts.some((t) => t.includes(labelKey(c)))).length;
    const parts = SIGNATURES[profile.id];
    const signature = parts !== undefined && parts.every((re) => upper.some((t) => re.test(t)));
    let score = (titleRow > 0 ? 12 : 0) + 2 * clues;
    if (profile.id === 'checklist' && clues >= 3) score += 30;
    if (signature) score += profile.id === 'checklist' ? 30 : 10;
    if (profile.layout === 'roster' && clues >= 6) score += 20;
    if (profile.id === 'machine' && !s.texts.some((t) => machineLabels.includes(labelCellText(t.cell.value)))) continue;
    const eligible = signature || (titleRow > 0 && clues >= 2) || clues >= Math.max(4, profile.clues.length - 1);
    if (eligible) out.push({ profile, score, titleRow: titleRow > 0 ? titleRow : Number.MAX_SAFE_INTEGER });
  }
  return out.sort((a, b) => b.score - a.score || a.titleRow - b.titleRow);
}

function identifyWithCells(sheet: ExcelJS.Worksheet, cells: readonly ExcelJS.Cell[]): FormIdentification {
  const s = signalsOf(sheet, cells);
  const reference = referenceOf(sheet, s);
  if (reference) return reference;
  const candidates = candidatesOf(s);
  const top = candidates[0];
  const second = candidates[1];
  const ambiguous = top !== undefined && second !== undefined && top.score === second.score && top.titleRow === second.titleRow;
  if (!top || top.score < 8 || ambiguous) {
    const out: FormIdentification = { score: top?.score ?? 0, ambiguous, reason: UNKNOWN_NO_PATTERN };
    if (s.picture) out.reference = true;
    return out;
  }
  const present = s.texts.some((t) => top.profile.fields.some((f) => labelMatches(t.cell, f)));
  if (!present) {
    const out: FormIdentification = { score: top.score, ambiguous: false, reason: UNKNOWN_NO_LABELS };
    const weak = !s.specMatch && !s.labelRow && !s.inputBox;
    if (s.picture || (weak && (s.instructionHeading || s.instructions.length > 0 || s.images))) out.reference = true;
    return out;
  }
  return {
    profile: top.profile,
    score: top.score,
    titleRow: top.titleRow === Number.MAX_SAFE_INTEGER ? 0 : top.titleRow,
  };
}

/** Which known form the sheet is, or why it is not one. */
export function identifyForm(sheet: ExcelJS.Worksheet): FormIdentification {
  return identifyWithCells(sheet, sheetCells(sheet));
}

interface PositionEntry {
  key: string;
  address: string;
  required: boolean;
  range: CellRange;
}

/** The label cells of a profile on a sheet; empty when too few to recognise a layout by. */
function positionPattern(profile: KnownForm, cells: readonly ExcelJS.Cell[]): string {
  const entries: PositionEntry[] = [];
  for (const cell of cells) {
    for (const f of profile.fields) {
      if (labelMatches(cell, f)) entries.push({ key: f.key, address: cell.address, required: f.required, range: mergeRange(cell) });
    }
  }
  const keys = new Set(entries.map((e) => e.key));
  if (keys.size < 2 || !entries.some((e) => e.required)) return '';
  return JSON.stringify(entries);
}

/**
 * Identifies every sheet; a later sheet that is not recognised takes the form
 * of an earlier recognised sheet whose label positions it repeats exactly
 * (a second, untitled page of the same form).
 */
export function formPositionMap(sheets: readonly ExcelJS.Worksheet[]): FormIdentification[] {
  const cells = sheets.map((s) => sheetCells(s));
  const ids = sheets.map((s, i) => identifyWithCells(s, cells[i]));
  for (let i = 1; i < sheets.length; i++) {
    const id = ids[i];
    if (id.profile && !id.reference) continue;
    if (id.reference || id.ambiguous) continue;
    const matches = new Set<string>();
    let match: KnownForm | null = null;
    for (let j = 0; j < i; j++) {
      const earlier = ids[j];
      if (!earlier.profile || earlier.reference || earlier.ambiguous || earlier.titleRow === undefined) continue;
      const pattern = positionPattern(earlier.profile, cells[i]);
      if (pattern !== '' && pattern === positionPattern(earlier.profile, cells[j])) {
        matches.add(earlier.profile.id);
        match = earlier.profile;
      }
    }
    if (matches.size === 1 && match) ids[i] = { profile: match, score: 8, titleRow: 0 };
  }
  return ids;
}
