/**
 * Reading a recognised sheet by its layout: the sheet-level values beside
 * their labels, then the records (persons of a roster, rows of a table,
 * companies of a ledger, or the one record of a form).
 */
import type ExcelJS from 'exceljs';
import { FORM_HEADER_FIELDS, type FieldSpec, type KnownForm } from '../rules/known_forms';
import { cellText, labelKey } from '../data/cells';
import { isNoteLabel, labelExtent, labelMatches, mergeRange, noteSkipMessage, sheetCells, type CellRange } from './form_cells';
import type { FormExtraction, FormField } from './form_types';
import { localToday, readCellField, tierAbove, tierFromLabel, type FieldSpecLike } from './form_values';

interface LabelCell {
  cell: ExcelJS.Cell;
  spec: FieldSpec;
  range: CellRange;
}

function masterOf(cell: ExcelJS.Cell): ExcelJS.Cell {
  return cell.isMerged ? cell.master : cell;
}

function headerSpecs(profile: KnownForm): FieldSpec[] {
  const own = profile.fields.find((f) => f.key === 'company_name');
  return FORM_HEADER_FIELDS.map((f) => (f.key === 'company_name' && own ? own : f));
}

function findLabels(cells: readonly ExcelJS.Cell[], specs: readonly FieldSpec[]): LabelCell[] {
  const out: LabelCell[] = [];
  for (const cell of cells) {
    for (const spec of specs) {
      if (labelMatches(cell, spec)) out.push({ cell, spec, range: labelExtent(cell, spec) ?? mergeRange(cell) });
    }
  }
  return out;
}

const CIRCLED = /^[①-⑳]$/u;

/** The value cell beside a label: the first cell to its right (see the rules of forms). */
function valueBeside(label: LabelCell, labelCells: readonly LabelCell[], today: string): FormField | null {
  const sheet = label.cell.worksheet;
  const row = label.range.row;
  let col = label.range.right + 1;
  let cell = masterOf(sheet.getCell(row, col));
  if ((label.spec.key === 'company_name' || label.spec.key === 'prime_name') && CIRCLED.test(cellText(cell.value))) {
    col = mergeRange(cell).right + 1;
    cell = masterOf(sheet.getCell(row, col));
  }
  if (cellText(cell.value) === '' && !cell.isMerged) {
    const next = sheet.getCell(row, col + 1);
    if (next.isMerged && mergeRange(next).col === col + 1) cell = masterOf(next);
  }
  const isLabel = labelCells.some((l) => l.cell.address === cell.address);
  if (isLabel) return null;
  const start = mergeRange(cell).col;
  const nextLabel = labelCells
    .filter((l) => l.range.row === row && l.range.col > start)
    .reduce((min, l) => Math.min(min, l.range.col), Number.MAX_SAFE_INTEGER);
  const last = Math.min(sheet.columnCount, nextLabel - 1);
  return readCellField(label.spec, cell, last, today);
}

function derived(base: FormField, key: string, label: string, value: string | number): FormField {
  return { ...base, key, label, value, derived: true, required: false, uncertain: undefined, reviewReason: undefined };
}

function readContext(labels: readonly LabelCell[], profile: KnownForm, today: string): FormField[] {
  const context: FormField[] = [];
  const specs = headerSpecs(profile);
  const headerLabels = labels.filter((l) => specs.includes(l.spec));
  for (const spec of specs) {
    const own = headerLabels.filter((l) => l.spec === spec);
    if (own.length === 0) continue;
    const label = spec.key === 'company_name' ? own[own.length - 1] : own[0];
    const field = valueBeside(label, labels, today);
    if (field) context.push(field);
  }
  const has = (key: string) => context.some((f) => f.key === key && f.value !== '');
  const companyLabels = headerLabels.filter((l) => l.spec.key === 'company_name');
  const firstLabel = companyLabels.find((l) => /一次|1次/u.test(labelKey(l.cell.value)));
  if (firstLabel && !has('first_company_name')) {
    const f = valueBeside(firstLabel, labels, today);
    if (f) context.push({ ...f, key: 'first_company_name', label: '一次会社名' });
  }
  const lastCompany = companyLabels[companyLabels.length - 1];
  if (lastCompany && !has('tier')) {
    const tier = tierFromLabel(lastCompany.cell);
    if (tier) context.push(tier);
  }
  const first = context.find((f) => f.key === 'first_company_name' && f.value !== '');
  if (profile.layout === 'roster' && first && !context.some((f) => f.key === 'company_name') && !has('tier')) {
    context.push(derived(first, 'company_name', '会社名', first.value));
    const tier = firstLabel ? tierFromLabel(firstLabel.cell) : null;
    if (tier) context.push(tier);
  }
  const tier = context.find((f) => f.key === 'tier');
  if (first && tier?.value === '2次' && !has('parent_company_name')) {
    context.push(derived(first, 'parent_company_name', '直上の親会社', first.value));
  }
  return context;
}

function readAt(sheet: ExcelJS.Worksheet, spec: FieldSpecLike, row: number, col: number, last: number, today: string): FormField {
  return readCellField(spec, masterOf(sheet.getCell(row, col)), last, today);
}

/** Numbers of the rows that hold a value (a part of a merged cell counts), ascending. */
function filledRows(sheet: ExcelJS.Worksheet): number[] {
  const rows: number[] = [];
  sheet.eachRow({ includeEmpty: false }, (_row, r) => rows.push(r));
  return rows;
}

/** The first of the filled rows at or after `from`, or Infinity. */
function filledFrom(filled: readonly number[], from: number): number {
  let low = 0;
  let high = filled.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (filled[mid] < from) low = mid + 1;
    else high = mid;
  }
  return low < filled.length ? filled[low] : Infinity;
}

/**
 * Where the band after the one at `s` (of `step` rows) starts. Only rows that
 * exist are walked: after a band with values comes the next band, even an
 * empty one, so a list still sees its end or its gap; after an empty band
 * comes the band of the next value, skipping the rows between. Infinity when
 * no value follows. A sheet can declare a million rows; this keeps the walk
 * to the rows written in it.
 */
function nextBand(filled: readonly number[], s: number, step: number): number {
  const after = s + step;
  const next = filledFrom(filled, after);
  if (next === Infinity) return Infinity;
  if (next < after + step || filledFrom(filled, s) < after) return after;
  return s + step * Math.floor((next - s) / step);
}

function slotMentions(sheet: ExcelJS.Worksheet, top: number, bottom: number, words: RegExp): boolean {
  for (let r = top; r <= bottom; r++) {
    const row = sheet.findRow(r);
    if (!row) continue;
    let hit = false;
    row.eachCell({ includeEmpty: false }, (c) => {
      if (!hit && words.test(labelKey(c.value))) hit = true;
    });
    if (hit) return true;
  }
  return false;
}

function readRoster(sheet: ExcelJS.Worksheet, profile: KnownForm, labels: readonly LabelCell[], out: FormExtraction, today: string): void {
  const nameSpec = profile.fields[0];
  const own = labels.filter((l) => profile.fields.includes(l.spec));
  const nameLabel = own.find((l) => l.spec === nameSpec);
  const occLabel = own.find((l) => l.spec.key === 'occupation');
  if (!nameLabel || !occLabel) {
    out.warnings.push('氏名・職種の見出しが見つからず、作業員の位置を確定できません');
    return;
  }
  const exactKana = sheetCells(sheet).find((c) => labelKey(c.value) === 'フリガナ');
  const kanaLabel = own.find((l) => l.spec.key === 'kana' && l.range.bottom === nameLabel.range.row - 1);
  const kanaRow = exactKana ? mergeRange(exactKana).row : kanaLabel ? kanaLabel.range.row : nameLabel.range.row;
  const top = Math.min(kanaRow, nameLabel.range.row, occLabel.range.row);
  const bottom = Math.max(nameLabel.range.bottom, occLabel.range.bottom);
  const located: { spec: FieldSpec; offset: number; col: number }[] = [];
  for (const spec of profile.fields) {
    const l = own.find((x) => x.spec === spec && x.range.row >= top && x.range.row <= bottom);
    if (l) located.push({ spec, offset: l.range.row - top, col: l.range.col });
  }
  const kanaAbove = kanaLabel !== undefined || (exactKana !== undefined && mergeRange(exactKana).bottom === nameLabel.range.row - 1);
  const start = bottom + 1;
  const bandHeight = bottom - top + 1;
  let height: number;
  if (kanaAbove) {
    const lowest = located.reduce((m, f) => Math.max(m, mergeRange(masterOf(sheet.getCell(start + f.offset, f.col))).bottom), start);
    const firstHeight = lowest - start + 1;
    if (firstHeight === bandHeight) height = bandHeight;
    else if (firstHeight === 6 || bandHeight === 6) height = 6;
    else {
      out.warnings.push('1人分の行数を確定できません（見出しの高さと1人目の欄の高さが合いません）。作業員の位置を確認してください');
      return;
    }
  } else {
    const r = mergeRange(masterOf(sheet.getCell(start, nameLabel.range.col)));
    height = r.bottom - r.row + 1;
  }
  const nameOffset = nameLabel.range.row - top;
  const nameShape = (s: number) => {
    const r = mergeRange(masterOf(sheet.getCell(s + nameOffset, nameLabel.range.col)));
    return [r.row - s, r.col, r.bottom - s, r.right].join(',');
  };
  const firstShape = nameShape(start);
  const last = sheet.columnCount;
  const filled = filledRows(sheet);
  const lastRow = filled.length > 0 ? filled[filled.length - 1] : 0;
  for (let s = start; s <= lastRow; s = nextBand(filled, s, height)) {
    if (s > start) {
      const r = mergeRange(masterOf(sheet.getCell(s + nameOffset, nameLabel.range.col)));
      if (height === 6 && r.bottom === r.row) break;
      if (kanaAbove && height !== bandHeight && nameShape(s) !== firstShape) break;
    }
    if (slotMentions(sheet, s, s + height - 1, /注意事項|記入要領|記入上/u)) break;
    out.slots.push(located.map((f) => readAt(sheet, f.spec, s + f.offset, f.col, last, today)));
  }
}

function readTable(sheet: ExcelJS.Worksheet, profile: KnownForm, labels: readonly LabelCell[], out: FormExtraction, today: string): void {
  const own = labels.filter((l) => profile.fields.includes(l.spec));
  const rows = [...new Set(own.map((l) => l.range.row))].sort((a, b) => a - b);
  let best = 0;
  let bestCount = 0;
  for (const r of rows) {
    const n = new Set(own.filter((l) => l.range.row >= r && l.range.row <= r + 2).map((l) => l.spec.key)).size;
    if (n > bestCount) {
      best = r;
      bestCount = n;
    }
  }
  if (bestCount < 2) {
    out.warnings.push('表の見出しを確定できません');
    return;
  }
  const located: { spec: FieldSpec; col: number; bottom: number }[] = [];
  for (const spec of profile.fields) {
    const l = own.find((x) => x.spec === spec && x.range.row >= best && x.range.row <= best + 2);
    if (l) located.push({ spec, col: l.range.col, bottom: l.range.bottom });
  }
  const keyField = located.find((f) => f.spec.required) ?? located[0];
  const checklist = profile.kind === 'checklist';
  const machine = profile.kind === 'machine';
  const lastHeader = located.reduce((m, f) => Math.max(m, f.bottom), best);
  const allSpecs = profile.fields;
  const last = sheet.columnCount;
  const filled = filledRows(sheet);
  const lastRow = filled.length > 0 ? filled[filled.length - 1] : 0;
  for (let r = lastHeader + 1; r <= lastRow; r = nextBand(filled, r, 1)) {
    const keyCell = masterOf(sheet.getCell(r, keyField.col));
    if (allSpecs.some((s) => labelMatches(keyCell, s))) break;
    if (!machine && slotMentions(sheet, r, r, /注意事項|記入要領/u)) break;
    const cells = located.map((f) => ({ f, cell: masterOf(sheet.getCell(r, f.col)) }));
    if (checklist) {
      const title = cells.find((c) => c.f.spec.key === 'title');
      if (title && cells.some((c) => c !== title && c.cell.address === title.cell.address)) continue;
    } else {
      const key = cells.find((c) => c.f === keyField)!;
      if (cells.some((c) => c !== key && c.cell.address === key.cell.address)) continue;
    }
    // Rows that continue a merged cell from above belong to the row of its master.
    if (keyCell.address !== sheet.getCell(r, keyField.col).address && mergeRange(keyCell).row !== r) continue;
    const slot = cells.map((c) => readCellField(c.f.spec, c.cell, last, today));
    if (!checklist) {
      const key = slot[located.indexOf(keyField)];
      const others = slot.filter((s) => s !== key);
      if (isNoteLabel(cellText(keyCell.value)) && others.every((o) => o.value === '')) {
        out.warnings.push(noteSkipMessage(key.address));
        continue;
      }
    }
    out.slots.push(slot);
  }
}

function readForm(
  sheet: ExcelJS.Worksheet,
  profile: KnownForm,
  labels: readonly LabelCell[],
  context: readonly FormField[],
  out: FormExtraction,
  today: string,
): void {
  const own = labels.filter((l) => profile.fields.includes(l.spec));
  const cells = sheetCells(sheet);
  type Block = { label?: LabelCell; rows: [number, number]; cols: [number, number] };
  const blocks: Block[] = [];
  if (profile.layout === 'companies') {
    const companyLabels = own.filter((l) => l.spec.key === 'company_name');
    for (const l of companyLabels) {
      const below = companyLabels
        .filter((o) => o !== l && o.range.col === l.range.col && o.range.row > l.range.row)
        .reduce((m, o) => Math.min(m, o.range.row - 1), sheet.rowCount);
      blocks.push({ label: l, rows: [l.range.row, below], cols: [l.range.col - 3, l.range.right + 3] });
    }
  }
  if (blocks.length === 0) blocks.push({ rows: [1, sheet.rowCount], cols: [1, sheet.columnCount] });
  const records: FormField[][] = [];
  for (const b of blocks) {
    const record: FormField[] = [];
    for (const spec of profile.fields) {
      const l =
        b.label?.spec === spec
          ? b.label
          : own.find((x) => x.spec === spec && x.range.row >= b.rows[0] && x.range.row <= b.rows[1] && x.range.col >= b.cols[0] && x.range.col <= b.cols[1]);
      if (!l) continue;
      const f = valueBeside(l, labels, today);
      if (f) record.push(f);
    }
    if (!record.some((f) => f.key === 'tier' && f.value !== '') && b.label) {
      const t = tierFromLabel(b.label.cell) ?? tierAbove(b.label.cell, cells);
      if (t) record.push(t);
    }
    records.push(record);
  }
  if (records.length === 1) {
    for (const key of ['tier', 'parent_company_name']) {
      const rec = records[0];
      const c = context.find((f) => f.key === key && f.value !== '');
      if (c && !rec.some((f) => f.key === key && f.value !== '')) rec.push({ ...c, derived: true });
    }
  }
  if (profile.id === 'organization') {
    const tierOf = (r: FormField[]) => Number(String(r.find((f) => f.key === 'tier')?.value ?? '').replace('次', '')) || 0;
    records.forEach((rec, i) => {
      const n = tierOf(rec);
      if (n <= 1 || rec.some((f) => f.key === 'parent_company_name' && f.value !== '')) return;
      const row = blocks[i].rows[0];
      const above = records.filter((r, j) => tierOf(r) === n - 1 && blocks[j].rows[0] < row);
      const name = above.length === 1 ? above[0].find((f) => f.key === 'company_name' && f.value !== '') : undefined;
      if (name) rec.push(derived(name, 'parent_company_name', '直上の親会社', name.value));
    });
  }
  out.slots.push(...records);
}

// --- Machine forms written as a header block over repeated rows -------------

interface HeaderBlock {
  fields: { spec: FieldSpec; rowOffset: number; col: number }[];
  /** Column of the 番号 cell, else of the machine name; it sets each record's height. */
  stepCol: number;
  numbered: boolean;
  bottom: number;
  height: number;
  right: number;
}

const NUMBER_LABEL = /^(?:番号|No|NO)\.?$/u;
const NUMBER_CONTINUES = /^(?:\d+|記入例|記載例|見本|サンプル|例|記入例:)$/u;

/**
 * The best header block of a machine form: a name label with the field labels
 * of its row and the next at or right of it, and a 番号 cell left of it. A
 * candidate counts only when some field other than the name stands in another
 * column (else the name label is a form label, not a column head).
 */
function machineHeaderBlock(sheet: ExcelJS.Worksheet, profile: KnownForm, own: readonly LabelCell[]): HeaderBlock | null {
  const nameSpec = profile.fields[0];
  let best: { block: HeaderBlock; score: number } | null = null;
  for (const name of own.filter((l) => l.spec === nameSpec)) {
    const row = name.range.row;
    const fields: LabelCell[] = [name];
    for (const spec of profile.fields) {
      if (spec === nameSpec) continue;
      const l = own.find((x) => x.spec === spec && (x.range.row === row || x.range.row === row + 1) && x.range.col >= name.range.col);
      if (l) fields.push(l);
    }
    if (!fields.some((f) => f !== name && f.range.col !== name.range.col)) continue;
    let number: CellRange | null = null;
    for (let col = name.range.col - 1; col >= 1; col--) {
      const cell = masterOf(sheet.getCell(row, col));
      const r = mergeRange(cell);
      if (r.row === row && r.right < name.range.col && NUMBER_LABEL.test(labelKey(cell.value))) {
        number = r;
        break;
      }
    }
    const score = fields.length + (number ? 10 : 0);
    if (best && best.score >= score) continue;
    const bottom = Math.max(...fields.map((f) => f.range.bottom), number ? number.bottom : row);
    best = {
      score,
      block: {
        fields: fields.map((f) => ({ spec: f.spec, rowOffset: f.range.row - row, col: f.range.col })),
        stepCol: number ? number.col : name.range.col,
        numbered: number !== null,
        bottom,
        height: bottom - row + 1,
        right: Math.max(...fields.map((f) => f.range.right)),
      },
    };
  }
  return best?.block ?? null;
}

function readMachineBlock(sheet: ExcelJS.Worksheet, block: HeaderBlock, labels: readonly LabelCell[], out: FormExtraction, today: string): void {
  const columns = [...new Set(block.fields.map((f) => f.col))].sort((a, b) => a - b);
  const lastFor = (col: number) => {
    const next = columns.find((c) => c > col);
    return next === undefined ? sheet.columnCount : next - 1;
  };
  const filled = filledRows(sheet);
  const lastRow = filled.length > 0 ? filled[filled.length - 1] : 0;
  for (let s = block.bottom + 1; s <= lastRow;) {
    const stepCell = masterOf(sheet.getCell(s, block.stepCol));
    const stepRange = mergeRange(stepCell);
    const step = Math.max(block.height, stepRange.bottom - s + 1);
    if (block.numbered) {
      if (!NUMBER_CONTINUES.test(labelKey(stepCell.value))) break;
    } else if (labels.some((l) => l.range.row >= s && l.range.row < s + step && l.range.col <= block.right)) {
      break;
    }
    const slot = block.fields.map((f) => readAt(sheet, f.spec, s + f.rowOffset, f.col, lastFor(f.col), today));
    // Cells merged across the whole row (a note line, a blank band) read as one cell for every field.
    const collapsed = block.fields.length > 1 && new Set(slot.map((f) => f.address)).size === 1;
    if (!collapsed) out.slots.push(slot);
    s = nextBand(filled, s, step);
  }
}

/**
 * A chemical form whose substance label has no other field label to its right
 * (from its row to two rows below its bottom) is a one-substance form, not a table.
 */
function chemicalIsForm(profile: KnownForm, own: readonly LabelCell[]): boolean {
  const substance = own.find((l) => l.spec === profile.fields[0]);
  if (!substance) return false;
  return !own.some(
    (l) => l.spec !== substance.spec && l.range.col > substance.range.right && l.range.row >= substance.range.row && l.range.row <= substance.range.bottom + 2,
  );
}

function readTableLayout(sheet: ExcelJS.Worksheet, profile: KnownForm, labels: readonly LabelCell[], out: FormExtraction, today: string): void {
  const own = labels.filter((l) => profile.fields.includes(l.spec));
  if (profile.kind === 'machine') {
    const hasName = own.some((l) => l.spec === profile.fields[0]);
    if (!hasName) out.warnings.push('機械の名称欄の位置が未確定です');
    else {
      const block = machineHeaderBlock(sheet, profile, own);
      if (block) readMachineBlock(sheet, block, labels, out, today);
      else readForm(sheet, profile, labels, out.context, out, today);
      return;
    }
  }
  if (profile.kind === 'chemical' && chemicalIsForm(profile, own)) {
    readForm(sheet, profile, labels, out.context, out, today);
    return;
  }
  readTable(sheet, profile, labels, out, today);
}

/** Reads the context and the records of a sheet recognised as the profile. */
export function extractFormRecords(sheet: ExcelJS.Worksheet, profile: KnownForm, today: string = localToday()): FormExtraction {
  const out: FormExtraction = { context: [], slots: [], warnings: [] };
  const cells = sheetCells(sheet);
  const labels = findLabels(cells, [...headerSpecs(profile), ...profile.fields.filter((f) => !headerSpecs(profile).includes(f))]);
  out.context = readContext(labels, profile, today);
  if (profile.layout === 'roster') readRoster(sheet, profile, labels, out, today);
  else if (profile.layout === 'table') readTableLayout(sheet, profile, labels, out, today);
  else readForm(sheet, profile, labels, out.context, out, today);
  for (const spec of profile.fields) {
    if (spec.required && !labels.some((l) => l.spec === spec)) out.warnings.push(`${spec.labels[0]}の位置が未確定です`);
  }
  return out;
}
