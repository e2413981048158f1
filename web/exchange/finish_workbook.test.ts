// Workbooks finished for sheet names with apostrophes, read back by openpyxl
// and by LibreOffice (not by ExcelJS, which wrote them).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import JSZip from 'jszip';
import { describe, expect, it, vi } from 'vitest';
import { WORKBOOK_XML_MISSING, finishWorkbook, mendPrintNames } from './finish_workbook';
import { convertWithLibreOffice } from './testing/libre_office';
import { python, writeTemp } from './testing/foreign_fixtures';

/** Print area and titles of every sheet as openpyxl reads them. */
function printSettings(path: string): Record<string, { area: string | null; rows: string | null; cols: string | null }> {
  return JSON.parse(
    python(
      `import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def text(v):
    return ','.join(v) if isinstance(v, list) else v
print(json.dumps({ws.title: {'area': text(ws.print_area), 'rows': ws.print_title_rows, 'cols': ws.print_title_cols} for ws in wb.worksheets}))`,
      path,
    ),
  ) as Record<string, { area: string | null; rows: string | null; cols: string | null }>;
}

function book(names: string[]): ExcelJS.Workbook {
  const wb = new ExcelJS.Workbook();
  for (const name of names) {
    const ws = wb.addWorksheet(name);
    ws.getCell('A1').value = `${name}の表`;
    ws.getCell('D10').value = 1;
    ws.getCell('H30').value = `${name}の欄外`;
    ws.pageSetup.printArea = 'A1:D10';
    ws.pageSetup.printTitlesRow = '1:2';
  }
  return wb;
}

describe('finishWorkbook', () => {
  it("keeps a valid print area and titles for sheets named A'B and 𠮷's & <co>", async () => {
    const bytes = await finishWorkbook(book(["A'B", "𠮷's & <co>", '普通']));
    const path = writeTemp(bytes);
    const xml = execFileSync('unzip', ['-p', path, 'xl/workbook.xml'], { encoding: 'utf8' });
    expect(xml).toContain('&apos;A&apos;&apos;B&apos;!');
    expect(xml).not.toContain('&apos;A&apos;B&apos;!');
    const read = printSettings(path);
    expect(read["A'B"].area).toBe('$A$1:$D$10');
    expect(read["A'B"].rows).toBe('$1:$2');
    expect(read["𠮷's & <co>"].area).toBe('$A$1:$D$10');
    expect(read['普通'].area).toBe('$A$1:$D$10');
    // The archive is written again compressed.
    const listing = execFileSync('unzip', ['-v', path], { encoding: 'utf8' });
    expect(listing).toMatch(/Defl:N\s+\d+\s+\d+%\s+\S+\s+\S+\s+\w+\s+xl\/workbook\.xml/u);
  });

  it('returns a book without apostrophes exactly as ExcelJS writes it', async () => {
    const wb = book(['名簿', 'Sheet 2']);
    const finished = await finishWorkbook(wb);
    const zip = await JSZip.loadAsync(finished);
    const again = await JSZip.loadAsync(new Uint8Array(await wb.xlsx.writeBuffer()));
    // Same members, same workbook part, nothing re-packed.
    expect(Object.keys(zip.files)).toEqual(Object.keys(again.files));
    expect(await zip.file('xl/workbook.xml')?.async('string')).toBe(await again.file('xl/workbook.xml')?.async('string'));
    expect(printSettings(writeTemp(finished))['名簿'].rows).toBe('$1:$2');
  });

  it.skipIf(!existsSync('/usr/bin/soffice'))('LibreOffice opens the finished book', () => {
    return finishWorkbook(book(["A'B"])).then((bytes) => {
      const path = writeTemp(bytes);
      const dir = mkdtempSync(join(tmpdir(), 'calverond-finish-lo-'));
      convertWithLibreOffice(path, 'pdf', dir, `${dir}/profile`);
      const text = execFileSync('pdftotext', [join(dir, 'out.pdf'), '-'], { encoding: 'utf8' });
      expect(text).toContain("A'Bの表");
    });
  });
});

describe('validations', () => {
  it('a list over rows 7 to 26 is written once, not overlapping itself', async () => {
    const wb = new ExcelJS.Workbook();
    const ws = wb.addWorksheet('名簿');
    for (let r = 7; r <= 26; r++) ws.getCell(`E${r}`).dataValidation = { type: 'list', allowBlank: true, formulae: ['"A,B,O,AB"'] };
    ws.getCell('G3').dataValidation = { type: 'list', allowBlank: true, formulae: ['"A,B,O,AB"'] };
    for (let r = 98; r <= 101; r++) ws.getCell(`B${r}`).dataValidation = { type: 'whole', operator: 'between', formulae: [1, 9] };
    const path = writeTemp(await finishWorkbook(wb));
    const sqrefs = JSON.parse(
      python(
        `import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps(sorted(str(v.sqref) for v in ws.data_validations.dataValidation)))`,
        path,
      ),
    ) as string[];
    expect(sqrefs).toEqual(['B98:B101', 'E7:E26', 'G3']);
  });
});

describe('mendPrintNames', () => {
  const sheets = `<sheets><sheet name="A&apos;B" sheetId="1"/><sheet name="C" sheetId="2"/></sheets>`;
  it.each([
    [
      'escaped apostrophes',
      `<definedName name="_xlnm.Print_Area" localSheetId="0">&apos;A&apos;B&apos;!$A$1:$B$2</definedName>`,
      `&apos;A&apos;&apos;B&apos;!$A$1:$B$2`,
    ],
    ['raw apostrophes', `<definedName name="_xlnm.Print_Area" localSheetId="0">'A'B'!$A$1:$B$2</definedName>`, `'A''B'!$A$1:$B$2`],
    ['every area of the titles', `<definedName name="_xlnm.Print_Titles" localSheetId="0">'A'B'!$1:$2,'A'B'!$A:$A</definedName>`, `'A''B'!$1:$2,'A''B'!$A:$A`],
    ['a user name is left alone', `<definedName name="範囲" localSheetId="0">'A'B'!$A$1</definedName>`, `'A'B'!$A$1`],
    ['a sheet without apostrophe is left alone', `<definedName name="_xlnm.Print_Area" localSheetId="1">C!$A$1</definedName>`, `C!$A$1`],
    ['an id past the sheets is left alone', `<definedName name="_xlnm.Print_Area" localSheetId="7">'A'B'!$A$1</definedName>`, `'A'B'!$A$1`],
    ['an already doubled name is not doubled again', `<definedName name="_xlnm.Print_Area" localSheetId="0">'A''B'!$A$1</definedName>`, `'A''B'!$A$1`],
  ])('%s', (_name, definedName, content) => {
    const xml = `<workbook>${sheets}<definedNames>${definedName}</definedNames></workbook>`;
    const out = mendPrintNames(xml);
    expect(/<definedName[^>]*>([^<]*)<\/definedName>/u.exec(out)?.[1]).toBe(content);
  });

  it('refuses an archive without workbook part', async () => {
    const wb = book(["A'B"]);
    // A workbook whose writer leaves out the workbook part: only reachable through a broken writer.
    const spy = vi.spyOn(wb.xlsx, 'writeBuffer').mockResolvedValue((await new JSZip().file('x', 'y').generateAsync({ type: 'nodebuffer' })) as never);
    await expect(finishWorkbook(wb)).rejects.toThrow(WORKBOOK_XML_MISSING);
    spy.mockRestore();
  });
});
