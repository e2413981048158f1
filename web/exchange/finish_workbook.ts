// Writing a workbook so that Excel opens it without repairs.
//
// ExcelJS writes the print area and print titles of a sheet as
// "'{sheet name}'!$A$1:…" without doubling an apostrophe inside the name, so
// for a sheet called "A'B" the reference reads "'A'B'!…", which Excel rejects
// ("We found a problem with some content"). The names are mended in
// `xl/workbook.xml` after writing; a book whose sheet names hold no
// apostrophe is returned exactly as ExcelJS wrote it.
import type ExcelJS from 'exceljs';
import JSZip from 'jszip';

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

/** The file bytes of the workbook, with the print references of apostrophe sheet names made valid. */
export async function finishWorkbook(workbook: ExcelJS.Workbook): Promise<Uint8Array> {
  const written = new Uint8Array(await workbook.xlsx.writeBuffer());
  if (!workbook.worksheets.some((sheet) => sheet.name.includes("'"))) return written;
  const zip = await JSZip.loadAsync(written);
  const entry = zip.file(WORKBOOK_XML);
  if (!entry) throw new Error(WORKBOOK_XML_MISSING);
  zip.file(WORKBOOK_XML, mendPrintNames(await entry.async('string')));
  return await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
}
