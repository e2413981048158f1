// Writing a workbook so that Excel opens it without repairs.
//
// ExcelJS writes the print area and print titles of a sheet as
// "'{sheet name}'!$A$1:…" without doubling an apostrophe inside the name, so
// for a sheet called "A'B" the reference reads "'A'B'!…", which Excel rejects
// ("We found a problem with some content"). The names are mended in
// `xl/workbook.xml` after writing; a book whose sheet names hold no
// apostrophe is returned exactly as ExcelJS wrote it.
//
// ExcelJS also squeezes a sheet's data validations into ranges after sorting
// the cell addresses as text, so a list over E7:E26 is written as E10:E26
// and again as E7:E26: two validations over the same cells, which Excel
// repairs away. The validations are therefore handed to it as runs of their
// own that cannot overlap.
import type ExcelJS from 'exceljs';
import JSZip from 'jszip';
import { cellAddress, parseAddress } from './form_cells';

export const WORKBOOK_XML_MISSING = 'Excelのブック情報がありません';

const WORKBOOK_XML = 'xl/workbook.xml';
const MENDED_NAMES = new Set(['_xlnm.Print_Area', '_xlnm.Print_Titles']);

function unescapeXml(text: string): string {
  return text.replace(/&(?:#(\d+)|#x([0-9a-fA-F]+)|(amp|lt|gt|quot|apos));/gu, (whole, dec: string, hex: string, named: string) => {
    if (dec) return String.fromCodePoint(Number(dec));
    if (hex) return String.fromCodePoint(parseInt(hex, 16));
    return { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" }[named] ?? whole;
  });
}

/** The text as it may stand in element content: `&`, `<`, `>` escaped, the apostrophe as given. */
function escapeXml(text: string, apostrophe: string): string {
  return text.replace(/&/gu, '&amp;').replace(/</gu, '&lt;').replace(/>/gu, '&gt;').replace(/'/gu, apostrophe);
}

function attribute(tag: string, name: string): string | null {
  const m = new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`, 'u').exec(tag);
  return m ? unescapeXml(m[1] ?? m[2] ?? '') : null;
}

/** `xl/workbook.xml` with the print references of apostrophe sheets doubled; the same text when nothing needed it. */
export function mendPrintNames(workbookXml: string): string {
  const sheetsPart = /<(?:\w+:)?sheets\b[^>]*>([\s\S]*?)<\/(?:\w+:)?sheets>/u.exec(workbookXml)?.[1] ?? '';
  const sheetNames = [...sheetsPart.matchAll(/<(?:\w+:)?sheet\b[^>]*>/gu)].map((m) => attribute(m[0], 'name') ?? '');
  return workbookXml.replace(/(<(?:\w+:)?definedName\b[^>]*>)([\s\S]*?)(<\/(?:\w+:)?definedName>)/gu, (whole, open: string, content: string, close: string) => {
    const name = attribute(open, 'name');
    const local = attribute(open, 'localSheetId');
    if (name === null || !MENDED_NAMES.has(name) || local === null || !/^\d+$/u.test(local)) return whole;
    const sheet = sheetNames[Number(local)];
    if (sheet === undefined || !sheet.includes("'")) return whole;
    let mended = content;
    for (const apostrophe of ['&apos;', '&#39;', "'"]) {
      const prefix = escapeXml(`'${sheet}'!`, apostrophe);
      const doubled = escapeXml(`'${sheet.replace(/'/gu, "''")}'!`, apostrophe);
      mended = mended.split(prefix).join(doubled);
    }
    return open + mended + close;
  });
}

interface SheetValidations {
  dataValidations?: { model: Record<string, unknown> };
}

/** The sheet's per-cell validations as column runs of equal rules, each under a range key of its own. */
export function squeezeValidations(sheet: ExcelJS.Worksheet): void {
  const validations = (sheet as unknown as SheetValidations).dataValidations;
  if (!validations?.model) return;
  const next: Record<string, unknown> = {};
  const groups = new Map<string, { rule: unknown; cells: { row: number; col: number }[] }>();
  for (const [address, rule] of Object.entries(validations.model)) {
    if (rule === undefined || rule === null) continue;
    const at = parseAddress(address);
    if (!at) {
      next[address] = rule;
      continue;
    }
    const key = JSON.stringify(rule);
    const group = groups.get(key) ?? { rule, cells: [] };
    group.cells.push(at);
    groups.set(key, group);
  }
  for (const { rule, cells } of groups.values()) {
    cells.sort((a, b) => a.col - b.col || a.row - b.row);
    let start = 0;
    for (let i = 1; i <= cells.length; i++) {
      const run = i < cells.length && cells[i].col === cells[start].col && cells[i].row === cells[i - 1].row + 1;
      if (run) continue;
      const top = cells[start];
      const bottom = cells[i - 1];
      const from = cellAddress(top.row, top.col);
      next[bottom.row === top.row ? from : `${from}:${cellAddress(bottom.row, bottom.col)}`] = rule;
      start = i;
    }
  }
  validations.model = next;
}

/** The file bytes of the workbook, with the print references of apostrophe sheet names made valid. */
export async function finishWorkbook(workbook: ExcelJS.Workbook): Promise<Uint8Array> {
  for (const sheet of workbook.worksheets) squeezeValidations(sheet);
  const written = new Uint8Array(await workbook.xlsx.writeBuffer());
  if (!workbook.worksheets.some((sheet) => sheet.name.includes("'"))) return written;
  const zip = await JSZip.loadAsync(written);
  const entry = zip.file(WORKBOOK_XML);
  if (!entry) throw new Error(WORKBOOK_XML_MISSING);
  zip.file(WORKBOOK_XML, mendPrintNames(await entry.async('string')));
  return await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
}
