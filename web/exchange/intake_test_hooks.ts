// Test-only: lets a journey write and read an intake sheet inside the page, so
// ExcelJS's browser build is checked under the page's content-security
// policy. Installed only on pages served by the test host.

interface IntakePageResult {
  bytes: number;
  sheets: string[];
  errors: string[];
  warnings: string[];
  companyName: string;
  workers: string[];
}

declare global {
  interface Window {
    __calverondIntakeTest?: { roundTrip(): Promise<IntakePageResult> };
  }
}

export function installIntakeTestHooks(): void {
  window.__calverondIntakeTest = {
    async roundTrip() {
      const [{ buildIntakeWorkbook }, { readIntakeSheet }] = await Promise.all([import('./intake_sheet_write'), import('./intake_sheet_read')]);
      const wb = buildIntakeWorkbook({
        projectName: '見本ビル新築工事',
        requesterName: '元請建設株式会社',
        createdAt: '2026-04-01',
        companyName: '株式会社 見本工業',
      });
      const workers = wb.getWorksheet('作業員')!;
      workers.getCell('A2').value = '山田';
      workers.getCell('B2').value = '太郎';
      workers.getCell('E2').value = 'S55.5.15';
      wb.getWorksheet('会社情報')!.getCell('B4').value = '見本 一郎';
      const bytes = new Uint8Array(await wb.xlsx.writeBuffer());
      const read = await readIntakeSheet(bytes, new Date('2026-04-02T00:00:00.000Z'));
      return {
        bytes: bytes.length,
        sheets: wb.worksheets.map((w) => w.name),
        errors: read.errors,
        warnings: read.warnings,
        companyName: String(read.pkg?.company.company_name ?? ''),
        workers: (read.pkg?.workers ?? []).map((w) => `${w.worker.last_name} ${w.worker.first_name} ${w.worker.birth_date}`),
      };
    },
  };
}
