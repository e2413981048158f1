// Copying a worksheet within its workbook. ExcelJS has no copy of its own, so
// what the user sees is carried over by hand: values and styles, merges,
// column widths and row heights, data validations, conditional formats, page
// set-up with print area and titles, header and footer, views and pictures.
import type ExcelJS from 'exceljs';

/** Excel counts sheet names in UTF-16 units and allows at most 31. */
export const SHEET_NAME_MAX = 31;

function clone<T>(value: T): T {
  return value === undefined ? value : structuredClone(value);
}

/** The first `units` UTF-16 units of the text, one less when the cut would split a surrogate pair. */
export function leadingUnits(text: string, units: number): string {
  if (text.length <= units) return text;
  const code = text.charCodeAt(units - 1);
  return text.slice(0, code >= 0xd800 && code <= 0xdbff ? units - 1 : units);
}

/**
 * The name of the n-th copy of a sheet: "{first 23 units}_{n}" with the first n
 * from 2 whose name no sheet has yet, compared without case as Excel does.
 */
export function copySheetName(base: string, taken: Iterable<string>): string {
  const used = new Set([...taken].map((n) => n.toLowerCase()));
  const stem = leadingUnits(base, 23);
  for (let n = 2; ; n++) {
    const name = `${stem}_${n}`;
    if (!used.has(name.toLowerCase())) return name;
  }
}

interface SheetInternals {
  dataValidations: { model: Record<string, unknown> };
  conditionalFormattings: unknown[];
  model: { merges?: string[] };
}

interface SheetImage {
  /** The anchors as plain positions, free of the sheet they belong to. */
  model: { imageId: string | number; range: Parameters<ExcelJS.Worksheet['addImage']>[1] };
}

/** Adds a copy of `source` named `name` at the end of the workbook. */
export function copyWorksheet(workbook: ExcelJS.Workbook, source: ExcelJS.Worksheet, name: string): ExcelJS.Worksheet {
  const target = workbook.addWorksheet(name, {
    properties: clone(source.properties),
    pageSetup: clone(source.pageSetup),
    headerFooter: clone(source.headerFooter),
    views: clone(source.views),
    state: source.state,
  });
  const columns = source.columnCount;
  for (let c = 1; c <= columns; c++) {
    const from = source.getColumn(c);
    const to = target.getColumn(c);
    if (from.width !== undefined) to.width = from.width;
    if (from.hidden) to.hidden = true;
    if (from.outlineLevel) to.outlineLevel = from.outlineLevel;
    if (from.style && Object.keys(from.style).length > 0) to.style = clone(from.style);
  }
  source.eachRow({ includeEmpty: true }, (row, r) => {
    const to = target.getRow(r);
    if (row.height !== undefined) to.height = row.height;
    if (row.hidden) to.hidden = true;
    if (row.outlineLevel) to.outlineLevel = row.outlineLevel;
    row.eachCell({ includeEmpty: true }, (cell, c) => {
      const copy = to.getCell(c);
      copy.style = clone(cell.style);
      // The parts of a merged cell take no value: the merge below gives them the master's.
      if (!cell.isMerged || cell.master.address === cell.address) copy.value = clone(cell.value);
      if (cell.note !== undefined) copy.note = clone(cell.note);
    });
  });
  const src = source as unknown as SheetInternals;
  const dst = target as unknown as SheetInternals;
  // Merged after the styles were copied, without letting the master's style
  // overwrite the borders of the other parts.
  for (const range of src.model.merges ?? []) target.mergeCellsWithoutStyle(range);
  dst.dataValidations.model = clone(src.dataValidations.model);
  dst.conditionalFormattings = clone(src.conditionalFormattings);
  for (const image of source.getImages() as unknown as SheetImage[]) {
    const { imageId, range } = image.model;
    target.addImage(Number(imageId), clone(range));
  }
  const background = source.getBackgroundImageId();
  if (background !== undefined && background !== null && background !== '') target.addBackgroundImage(Number(background));
  return target;
}
