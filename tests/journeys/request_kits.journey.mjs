// One request kit built inside the page (random ids from the platform, the
// page's fonts, ExcelJS's browser build) and read by outside readers.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const journeys = [
  {
    name: 'a request kit written inside the page reads in Python, openpyxl, poppler and qpdf',
    async run(t) {
      const host = await t.startHost();
      const status = await host.invoke('get_eula_status');
      await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
      const page = await t.open(host);
      await page.waitForFunction(() => !!window.__calverondRequestKitTest);
      const kit = await page.evaluate(() => window.__calverondRequestKitTest.writeKit());
      assert.match(kit.requestId, /^REQ-20261201-[0-9A-Z]{6}$/);
      const dir = mkdtempSync(join(tmpdir(), 'calverond-kit-'));
      try {
        const stem = '提出依頼_見本ビル新築工事_株式会社 見本工業_2026-12-01';
        assert.deepEqual(
          kit.files.map((f) => f.name),
          [`${stem}_依頼書.pdf`, `${stem}_提出書類チェックリスト.pdf`, `${stem}_入力用シート.xlsx`, `${stem}_Calverond用.json`],
        );
        const path = (suffix) => join(dir, `${stem}${suffix}`);
        for (const f of kit.files) writeFileSync(join(dir, f.name), Buffer.from(f.base64, 'base64'));
        const json = execFileSync('/usr/bin/python3', ['-c', 'import json,sys;d=json.load(open(sys.argv[1],encoding="utf-8"));print(d["request_id"])', path('_Calverond用.json')], {
          encoding: 'utf8',
        }).trim();
        assert.equal(json, kit.requestId);
        const sheetId = execFileSync(
          '/usr/bin/python3',
          ['-c', 'import openpyxl,sys;ws=openpyxl.load_workbook(sys.argv[1])["_calverond"];print(dict((r[0],r[1]) for r in ws.iter_rows(values_only=True))["request_id"])', path('_入力用シート.xlsx')],
          { encoding: 'utf8' },
        ).trim();
        assert.equal(sheetId, kit.requestId);
        for (const suffix of ['_依頼書.pdf', '_提出書類チェックリスト.pdf']) {
          execFileSync('qpdf', ['--check', path(suffix)]);
          const fonts = execFileSync('pdffonts', [path(suffix)], { encoding: 'utf8' });
          assert.match(fonts, /Noto/);
        }
        const letter = execFileSync('pdftotext', [path('_依頼書.pdf'), '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
        assert.ok(letter.includes('安全書類の提出依頼書'), letter.slice(0, 200));
        assert.ok(letter.includes(`依頼番号${kit.requestId}`));
        assert.ok(letter.includes('株式会社見本工業御中'));
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  },
];
