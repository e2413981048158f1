// ExcelJS's browser build writes and reads an intake sheet inside the page,
// under the page's content-security policy, as it does in Node.
import assert from 'node:assert/strict';

export const journeys = [
  {
    name: 'an intake sheet written and read back inside the page',
    async run(t) {
      const host = await t.startHost();
      const status = await host.invoke('get_eula_status');
      await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
      const page = await t.open(host);
      await page.waitForFunction(() => !!window.__calverondIntakeTest);
      const result = await page.evaluate(() => window.__calverondIntakeTest.roundTrip());
      assert.deepEqual(result.errors, []);
      assert.deepEqual(result.sheets, ['記入のしかた', '会社情報', 'この工事での体制', '作業員', '資格', '外国人', '_calverond']);
      assert.equal(result.companyName, '株式会社 見本工業');
      assert.deepEqual(result.workers, ['山田 太郎 1980-05-15']);
      assert.ok(result.warnings.includes('作業員 2行目: 「雇用保険」が空欄のため「加入」として取り込みました'), result.warnings.join('\n'));
    },
  },
];
