// Test-only: lets a journey analyse another prime contractor's workbook inside
// the page, so ExcelJS's browser build, the archive checks (which inflate
// through DecompressionStream) and the page's content-security policy are all
// exercised as a user's import would. Installed only on pages served by the
// test host.

interface ForeignPageHooks {
  /** The analysis as JSON text, or the refusal's text prefixed with "error:". */
  analyse(base64: string, fileName: string, today: string): Promise<string>;
  /**
   * Times the loader on the bytes: the archive checks up to the moment ExcelJS
   * is first reached (0 when it never is), and the whole load.
   */
  timeLoad(base64: string): Promise<{ precheckMs: number; totalMs: number }>;
}

declare global {
  interface Window {
    __calverondForeignTest?: ForeignPageHooks;
  }
}

export function installForeignTestHooks(): void {
  window.__calverondForeignTest = {
    async analyse(base64, fileName, today) {
      const [{ analyzeExternalWorkbook }, { base64ToBytes }] = await Promise.all([import('./external_workbook'), import('./form_cells')]);
      try {
        const analysis = await analyzeExternalWorkbook(base64ToBytes(base64), fileName, [], null, { skipHidden: true, today });
        return JSON.stringify(analysis);
      } catch (e) {
        return `error:${e instanceof Error ? e.message : String(e)}`;
      }
    },
    async timeLoad(base64) {
      const [{ default: ExcelJS }, { loadWorkbook }, { base64ToBytes }] = await Promise.all([
        import('exceljs'),
        import('./workbook_load'),
        import('./form_cells'),
      ]);
      const bytes = base64ToBytes(base64);
      const proto = ExcelJS.Workbook.prototype;
      const own = Object.getOwnPropertyDescriptor(proto, 'xlsx');
      if (!own?.get) throw new Error('ExcelJS の xlsx を計測できません');
      const descriptor = own;
      let reached = 0;
      Object.defineProperty(proto, 'xlsx', {
        configurable: true,
        get(this: unknown) {
          if (reached === 0) reached = performance.now();
          return descriptor.get?.call(this) as unknown;
        },
      });
      try {
        const start = performance.now();
        await loadWorkbook(bytes).catch(() => null);
        const end = performance.now();
        return { precheckMs: reached === 0 ? 0 : reached - start, totalMs: end - start };
      } finally {
        Object.defineProperty(proto, 'xlsx', own);
      }
    },
  };
}
