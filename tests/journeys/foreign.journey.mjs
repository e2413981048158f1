// Another prime contractor's workbook analysed inside the page (ExcelJS's
// browser build, the archive checks inflating through DecompressionStream,
// the page's content-security policy) gives exactly what Node gives.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer } from 'vite';

const TODAY = '2025-06-01';

/** Node's own analysis, through the same modules the page bundles. */
async function analyseInNode(files) {
  const server = await createServer({
    configFile: false,
    root: process.cwd(),
    logLevel: 'error',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false, ws: false },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const { analyzeExternalWorkbook } = await server.ssrLoadModule('/web/exchange/external_workbook.ts');
    const out = [];
    for (const [bytes, name] of files) {
      try {
        out.push(JSON.stringify(await analyzeExternalWorkbook(bytes, name, [], null, { skipHidden: true, today: TODAY })));
      } catch (e) {
        out.push(`error:${e.message}`);
      }
    }
    return out;
  } finally {
    await server.close();
  }
}

export const journeys = [
  {
    name: 'returned workbooks analysed in the page as in Node (one with pictures); an .xls name and an archive bomb refused there too',
    async run(t) {
      const folder = mkdtempSync(join(tmpdir(), 'calverond-foreign-journey-'));
      try {
        execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/foreign_forms.py'), folder]);
        execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/zip_bombs.py'), folder]);
        const book = new Uint8Array(readFileSync(join(folder, 'recognition.xlsx')));
        const bomb = new Uint8Array(readFileSync(join(folder, 'patched.xlsx')));
        // Pictures as openpyxl writes them load only after the loader's rewrite, which runs through JSZip in the page too.
        const pictures = new Uint8Array(readFileSync(join(folder, 'pictures.xlsx')));
        const files = [
          [book, '返送.xlsx'],
          [book, '返送.xls'],
          [bomb, 'patched.xlsx'],
          [pictures, 'pictures.xlsx'],
        ];
        const expected = await analyseInNode(files);

        const host = await t.startHost();
        const status = await host.invoke('get_eula_status');
        await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
        const page = await t.open(host);
        const refused = [];
        page.on('console', (m) => {
          if (/Content Security Policy|Refused to/i.test(m.text())) refused.push(m.text());
        });
        await page.waitForFunction(() => !!window.__calverondForeignTest);
        const got = [];
        for (const [bytes, name] of files) {
          const base64 = Buffer.from(bytes).toString('base64');
          got.push(await page.evaluate(([b, n, d]) => window.__calverondForeignTest.analyse(b, n, d), [base64, name, TODAY]));
        }

        const analysis = JSON.parse(got[0]);
        assert.deepEqual(
          analysis.sheets.map((s) => [s.sheet, s.form, s.status]),
          [
            ['記入要領', 'unknown', 'reference'],
            ['作業員名簿', 'roster', 'received'],
            ['持込機械', 'machine', 'received'],
            ['非表示の名簿', 'roster', 'reference'],
            ['メモ', 'unknown', 'unresolved'],
            ['Sheet1 (2)', 'roster', 'received'],
            ['提出書類', 'checklist', 'received'],
          ],
        );
        assert.deepEqual(analysis, JSON.parse(expected[0]));
        assert.equal(got[1], 'error:旧形式 .xls は対象外です。Excel で .xlsx に保存し直してください');
        assert.match(got[2], /^error:.*[ぁ-んァ-ン一-龥]/u);
        assert.equal(got[2], expected[2]);
        assert.deepEqual(JSON.parse(got[3]).sheets.map((s) => s.status), ['reference', 'reference']);
        assert.deepEqual(JSON.parse(got[3]), JSON.parse(expected[3]));
        assert.deepEqual(refused, []);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
  },
];
