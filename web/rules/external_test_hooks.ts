// Test-only: lets a journey analyse another prime contractor's workbook inside
// the page, so ExcelJS's browser build, the archive checks (which inflate
// through DecompressionStream) and the page's content-security policy are all
// exercised as a user's import would. Installed only on pages served by the
// test host.

export interface ForeignPageHooks {
  /** The analysis as JSON text, or the refusal's text prefixed with "error:". */
  analyse(base64: string, fileName: string, today: string): Promise<string>;
}

declare global {
  interface Window {
    __calverondForeignTest?: ForeignPageHooks;
  }
}

export function installForeignTestHooks(): void {
  window.__calverondForeignTest = {
    async analyse(base64, fileName, today) {
      const [{ analyzeExternalWorkbook }, { base64ToBytes }] = await Promise.all([
        import('./externalWorkbook'),
        import('../project/form_cells'),
      ]);
      try {
        const analysis = await analyzeExternalWorkbook(base64ToBytes(base64), fileName, [], null, { skipHidden: true, today });
        return JSON.stringify(analysis);
      } catch (e) {
        return `error:${e instanceof Error ? e.message : String(e)}`;
      }
    },
  };
}
