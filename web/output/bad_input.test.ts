// Hostile values in every field: the documents are still made and every text
// stays inside its cell or field (read back with poppler).
import { beforeAll, describe, expect, it } from 'vitest';
import { renderLedgerPdf, type LedgerCompany } from './ledger';
import { renderResubNoticePdf, type NoticeResubcontractor } from './notice';
import { renderWorkerRosterPdf, ROSTER_COLUMNS, type RosterRow } from './roster';
import { useNodeFonts } from './testing/node_fonts';
import { pdfInfo, pdfText, pdfWords, qpdfCheck, writeTemp } from './testing/pdf_tools';

const BAD = ['線1\n線2\r\n線3', 'タブ\tの\t値', 'NUL\u0000入り', '孤立\uD800サロゲート\uDC00', '絵文字😀👷‍♀️🏗️', 'あ'.repeat(5000), '2026-02-30'];

beforeAll(() => useNodeFonts());

function bad(i: number): string {
  return BAD[i % BAD.length];
}

describe('bad input', () => {
  it('roster: every value hostile, each row on a page of its own, every word inside its column', async () => {
    const rows: RosterRow[] = Array.from({ length: 13 }, (_, i) => {
      const keys = [
        'marker',
        'furigana',
        'name',
        'ccusId',
        'ccusLevel',
        'occupation',
        'birthDate',
        'healthInsurance',
        'pension',
        'employmentInsurance',
        'kentaikyo',
        'chutaikyo',
        'qualifications',
        'healthCheckDate',
        'emergencyContact',
        'emergencyPhone',
      ];
      const row = Object.fromEntries(keys.map((k, j) => [k, bad(i + j)])) as unknown as RosterRow;
      row.age = Number.NaN;
      return row;
    });
    const path = writeTemp(await renderWorkerRosterPdf(bad(0), [{ companyName: bad(5), rows }], { today: '2026-06-01' }), 'bad-roster.pdf');
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors found/);
    // Every row holds a value of 5,000 characters: a row grows rather than cut it, so each takes
    // a page of its own and is cut only where that page ends.
    expect(pdfInfo(path).pages).toBe(13);
    const edges: [number, number][] = [];
    let x = 40;
    for (const c of ROSTER_COLUMNS) {
      edges.push([x, x + c.width]);
      x += c.width;
    }
    for (const w of pdfWords(path).filter((w) => w.yMax <= 595.28 - 100 && w.yMin >= 67)) {
      expect(
        edges.some(([a, b]) => w.xMin >= a - 0.5 && w.xMax <= b + 0.5),
        `${w.text} ${w.xMin}-${w.xMax}`,
      ).toBe(true);
    }
    expect(pdfText(path)).toContain('—');
  });

  it('notice and ledger: hostile texts stay in their fields, bad amounts print "—"', async () => {
    const company = (i: number) =>
      Object.fromEntries(
        [
          'companyName',
          'representative',
          'address',
          'phone',
          'licenseNumber',
          'licenseType',
          'licenseTrades',
          'licenseRenewalDate',
          'healthInsuranceStatus',
          'pensionStatus',
          'empInsuranceStatus',
          'officeSymbol',
          'laborInsuranceNumber',
          'employmentManager',
          'ccusJigyoushaId',
          'workContent',
          'startDate',
          'endDate',
          'contractDate',
          'chiefEngineer',
          'chiefEngineerQual',
          'chiefEngineerExclusive',
          'supervisorName',
          'siteAgentName',
          'specialistEngineer',
          'specialistWork',
          'specialistEngineerQual',
        ].map((k, j) => [k, bad(i + j)]),
      );
    const resub = { ...company(3), contractAmount: Number.NaN, foreignStatus: '無' } as unknown as NoticeResubcontractor;
    const notice = writeTemp(
      await renderResubNoticePdf(
        bad(0),
        bad(1),
        bad(5),
        bad(0),
        company(1) as unknown as NoticeResubcontractor,
        resub,
        { ordererName: bad(2), contractDate: bad(6) },
        { today: '2026-06-01' },
      ),
      'bad-notice.pdf',
    );
    const ledgerRows = [0, 1].map((i) => ({
      ...company(i),
      role: bad(i),
      parentCompany: bad(i + 1),
      contractAmount: '1000' as unknown as number,
      workPeriod: bad(i + 2),
    })) as unknown as LedgerCompany[];
    const ledger = writeTemp(
      await renderLedgerPdf(
        bad(5),
        bad(0),
        bad(1),
        bad(6),
        '',
        Number.NaN,
        ledgerRows,
        bad(3),
        { clientAddress: bad(5), contractOffice: { name: bad(0), address: bad(1) }, subcontractOffice: { name: '', address: '' } },
        { today: '2026-06-01' },
      ),
      'bad-ledger.pdf',
    );
    for (const path of [notice, ledger]) {
      expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors found/);
      for (const w of pdfWords(path)) {
        expect(w.xMin, w.text).toBeGreaterThanOrEqual(39.5);
        expect(w.xMax, w.text).toBeLessThanOrEqual(555.28 + 0.5);
        expect(w.yMin, w.text).toBeGreaterThan(0);
      }
    }
    expect(pdfInfo(ledger).pages).toBe(2);
    expect(pdfText(notice)).toMatch(/請負金額:\s*—/);
    expect(pdfText(ledger)).toMatch(/総請負金額:\s*—/);
  });
});
