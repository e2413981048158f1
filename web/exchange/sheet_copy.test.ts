// A copied sheet as openpyxl reads it: the picture, the merges and the styles
// of the parts of a merged cell come along.
import ExcelJS from 'exceljs';
import { expect, it } from 'vitest';
import { finishWorkbook } from './finish_workbook';
import { copyWorksheet } from './sheet_copy';
import { python, writeTemp } from './testing/foreign_fixtures';

// A 1×1 PNG.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

it('copies the picture, the merges, the borders of merged parts and a note', async () => {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('様式');
  ws.getCell('A1').value = '作業員名簿';
  ws.getCell('C3').border = { right: { style: 'thick' } };
  ws.getCell('B3').border = { left: { style: 'thin' } };
  ws.mergeCellsWithoutStyle('B3:C3');
  ws.getCell('D5').note = '記入例をご覧ください';
  ws.addImage(wb.addImage({ base64: PNG, extension: 'png' }), 'E7:F9');
  copyWorksheet(wb, ws, '様式_2');
  const path = writeTemp(await finishWorkbook(wb));
  const read = JSON.parse(
    python(
      `import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {}
for ws in wb.worksheets:
    out[ws.title] = {
        'images': [(i.anchor._from.col, i.anchor._from.row) for i in ws._images],
        'merges': [str(m) for m in ws.merged_cells.ranges],
        'c3': ws['C3'].border.right.style,
        'a1': ws['A1'].value,
        'note': ws['D5'].comment.text if ws['D5'].comment else None,
    }
print(json.dumps(out))`,
      path,
    ),
  ) as Record<string, unknown>;
  expect(read['様式_2']).toEqual(read['様式']);
  expect(read['様式_2']).toEqual({ images: [[4, 6]], merges: ['B3:C3'], c3: 'thick', a1: '作業員名簿', note: '記入例をご覧ください' });
});
