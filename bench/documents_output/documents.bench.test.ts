// Figures only, no assertion on time: each document warm (the fonts already
// loaded), the work-chief posting with 40 chiefs, and a 10-sheet template
// expanding 300 workers and 30 companies against ExcelJS loading and writing
// the same workbook untouched.
import ExcelJS from 'exceljs';
import { loadavg } from 'node:os';
import { it } from 'vitest';
import { mergeTemplateWorkbook, templateRows, templateValues } from '../../web/output/excel_template_merge';
import { renderInspectionSheetPdf } from '../../web/output/inspection_sheets';
import { renderPostingPdf } from '../../web/output/postings';
import { renderPermitSignPdf, renderRousaiSignPdf, renderWorkChiefSignPdf } from '../../web/output/statutory_boards';
import { useNodeFonts } from '../../web/output/testing/node_fonts';

async function time(label: string, fn: () => Promise<unknown>, runs = 3): Promise<void> {
  await fn();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await fn();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  console.log(`${label}: median ${times[Math.floor(runs / 2)].toFixed(0)} ms (warm, ${runs} runs)`);
}

const chief = (i: number) => ({
  work: '地山の掘削（掘削面の高さ2m以上）',
  name: `主任 ${i}郎`,
  company: '甲建設株式会社',
  qualification: '地山の掘削及び土止め支保工作業主任者技能講習',
});

it('documents', async () => {
  useNodeFonts();
  await time('licence board', () =>
    renderPermitSignPdf({
      companyName: '甲建設株式会社',
      representative: '代表 太郎',
      engineerTitle: '監理技術者',
      engineerName: '監理 一郎',
      engineerExclusive: '専任',
      engineerQual: '1級建築施工管理技士',
      certificateNumber: '',
      licenseType: '特定',
      licenseTrades: '建築工事業',
      licenseNumber: '第1号',
      licenseDate: '2024-04-01',
      projectName: '見本工事',
    }),
  );
  await time('insurance board', () =>
    renderRousaiSignPdf({
      establishedOn: '',
      insuranceNumber: '13-1-01-123456-000',
      period: '2026-04-01 〜 2027-03-31',
      employerAddress: '東京都',
      employerName: '甲建設株式会社',
      clientName: '施主',
      agentName: '',
      projectName: '見本工事',
    }),
  );
  await time('work-chief posting, 8 chiefs', () =>
    renderWorkChiefSignPdf({ projectName: '見本工事', primeName: '甲建設', rows: Array.from({ length: 8 }, (_, i) => chief(i)), postedOn: '2026-06-01' }),
  );
  await time('work-chief posting, 40 chiefs', () =>
    renderWorkChiefSignPdf({ projectName: '見本工事', primeName: '甲建設', rows: Array.from({ length: 40 }, (_, i) => chief(i)), postedOn: '2026-06-01' }),
  );
  await time('inspection sheet (suspended scaffold)', () =>
    renderInspectionSheetPdf({
      kind: 'scaffold_suspended',
      year: 2026,
      month: 7,
      projectName: '見本工事',
      companyName: '甲建設',
      target: '',
      designatedInspector: '',
    }),
  );
  await time('posting (board manager, two faces)', () =>
    renderPostingPdf({
      kind: 'board_manager',
      projectName: '見本工事',
      companyName: '甲建設',
      target: '1号盤',
      primaryName: '電気 一郎',
      primaryContact: '090',
      deputyName: '',
      deputyContact: '',
      power: 'single100',
      faces: 2,
      siteAddress: '',
      primeName: '',
      siteAgent: '',
    }),
  );

  const wb = new ExcelJS.Workbook();
  for (let s = 0; s < 10; s++) {
    const ws = wb.addWorksheet(`様式${s + 1}`);
    ws.getCell('A1').value = '{{工事名}}';
    ws.mergeCells('A2:C2');
    for (let r = 3; r < 40; r++) ws.getCell(`D${r}`).value = r;
    ws.getCell('A5').value = s % 2 === 0 ? '{{作業員.番号}}' : '{{会社.番号}}';
    ws.getCell('B5').value = s % 2 === 0 ? '{{作業員.氏名}}' : '{{会社.名称}}';
    ws.getCell('D41').value = { formula: 'SUM(D5:D5)' } as ExcelJS.CellFormulaValue;
    ws.mergeCells('A45:C45');
  }
  const template = new Uint8Array(await wb.xlsx.writeBuffer());
  const workers = Array.from({ length: 300 }, (_, i) => ({ last_name: '作業', first_name: `${i}郎`, occupation: '鳶工', company_name: '甲' }));
  const companies = Array.from({ length: 30 }, (_, i) => ({ company_name: `会社${i}`, role: '1次' }));
  const values = templateValues({ project_name: '見本工事' }, companies, workers, '2026-06-01');
  const rows = templateRows(companies, workers);
  const loadAndWrite = async (bytes: Uint8Array) => {
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes.slice().buffer);
    await book.xlsx.writeBuffer();
  };
  const merged = (await mergeTemplateWorkbook(template, values, rows)).bytes;
  // The three runs interleaved, each warmed first, so a burst of load on the
  // shared machine hits them alike.
  const runs: Record<'template' | 'output' | 'merge', number[]> = { template: [], output: [], merge: [] };
  const jobs: [keyof typeof runs, () => Promise<unknown>][] = [
    ['template', () => loadAndWrite(template)],
    ['output', () => loadAndWrite(merged)],
    ['merge', () => mergeTemplateWorkbook(template, values, rows)],
  ];
  for (const [, job] of jobs) await job();
  for (let i = 0; i < 7; i++) {
    for (const [name, job] of jobs) {
      const start = performance.now();
      await job();
      runs[name].push(performance.now() - start);
    }
  }
  const median = (list: number[]) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const [template_, output, merge] = [median(runs.template), median(runs.output), median(runs.merge)];
  console.log(`ExcelJS load + write of the template untouched (10 sheets): median ${template_.toFixed(0)} ms`);
  console.log(`ExcelJS load + write of the merged workbook untouched (1,650 rows more): median ${output.toFixed(0)} ms`);
  console.log(
    `merge: 10 sheets, 300 workers, 30 companies: median ${merge.toFixed(0)} ms (target < 3000 ms); ${(merge / template_).toFixed(1)}× the template's load + write (target ≤ 2×), ${(merge / output).toFixed(1)}× the merged workbook's; load ${loadavg()
      .map((n) => n.toFixed(1))
      .join(' ')}`,
  );
});

// Many placeholder rows on one sheet: each row is moved once however many
// placeholder rows there are, so the merge grows with the rows it writes. The
// floor is ExcelJS loading and writing the merged workbook untouched.
it('template merge: many placeholder rows × 42 workers', { timeout: 0 }, async () => {
  const workers = Array.from({ length: 42 }, (_, i) => ({ last_name: '作業', first_name: `${i}郎`, occupation: '鳶工', company_name: '甲' }));
  const values = templateValues({ project_name: '見本工事' }, [], workers, '2026-06-01');
  const rows = templateRows([], workers);
  for (const placeholderRows of [200, 470]) {
    const wb = new ExcelJS.Workbook();
    const ws = wb.addWorksheet('様式');
    for (let r = 1; r <= placeholderRows; r++) {
      ws.getCell(r, 1).value = '{{作業員.氏名}}';
      ws.getCell(r, 2).value = { formula: `C${r}*2` } as ExcelJS.CellFormulaValue;
    }
    const template = new Uint8Array(await wb.xlsx.writeBuffer());
    let start = performance.now();
    const merged = (await mergeTemplateWorkbook(template, values, rows)).bytes;
    const merge = performance.now() - start;
    start = performance.now();
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(merged.slice().buffer);
    await book.xlsx.writeBuffer();
    const floor = performance.now() - start;
    console.log(
      `merge: ${placeholderRows} placeholder rows × 42 workers (${placeholderRows * 42} rows): ${merge.toFixed(0)} ms; floor (ExcelJS load + write of the merged workbook) ${floor.toFixed(0)} ms; ${(merge / floor).toFixed(1)}× the floor; load ${loadavg()
        .map((n) => n.toFixed(1))
        .join(' ')}`,
    );
  }
});
