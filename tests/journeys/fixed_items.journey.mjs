// The fixed-items editor through the test host's hook: the 12-row limit, reset, the refusal that
// keeps what was typed, the unsaved-changes question, and a save that reaches both stores.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { toast } from './journey_helpers.mjs';

const SCREENS = resolve('build/test-output/screens');

async function shot(page, name) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `fixed_items-${name}.png`), fullPage: true });
}

function storedOptions(host) {
  const script =
    "import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nr=c.execute(\"SELECT value FROM app_settings WHERE key='form.options'\").fetchone()\nsys.stdout.write(r[0] if r else '<none>')";
  return execFileSync('/usr/bin/python3', ['-c', script, join(host.appData, 'calverond.db')]).toString('utf8');
}

export const journeys = [
  {
    name: 'fixed-items editor: limit, delete, reset, refusal, unsaved question, save',
    async run(t) {
      const host = await t.startHost();
      const status = await host.invoke('get_eula_status');
      await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
      const page = await t.open(host);
      await page.waitForFunction(() => !!window.__calverondTest?.output);
      await page.evaluate(() => window.__calverondTest.output.openFixedItemsEditor());
      const dialog = page.locator('[data-testid="fixed-items-editor"]');
      await dialog.getByText('定型項目の編集').waitFor();
      const planRows = dialog.locator('[data-testid="plan-row"]');
      const itemRows = dialog.locator('[data-testid="item-row"]');
      assert.equal(await planRows.count(), 8);
      assert.equal(await itemRows.count(), 6);
      await shot(page, '1-open');

      const add = dialog.locator('[data-testid="add-plan-row"]');
      while (await add.isEnabled()) await add.click();
      assert.equal(await planRows.count(), 12);
      assert.equal(await add.innerText(), '行を追加（12/12）');
      assert.equal(await add.locator('xpath=..').getAttribute('title'), '1頁様式のため最大12行までです');
      await shot(page, '2-twelve-rows');

      await planRows.nth(0).getByRole('button', { name: 'この行を削除' }).click();
      assert.equal(await planRows.count(), 11);
      await dialog.getByRole('button', { name: '既定に戻す' }).click();
      assert.equal(await planRows.count(), 8);
      assert.equal(await planRows.nth(0).locator('input').nth(1).inputValue(), '朝礼時の安全確認・KY活動の実施');

      const inputs = dialog.locator('input');
      const n = await inputs.count();
      for (let i = 0; i < n; i++) await inputs.nth(i).fill('');
      await dialog.getByRole('button', { name: '保存', exact: true }).click();
      await dialog.getByText('実施項目・教育項目は最低1行必要です').waitFor();
      assert.equal(await inputs.count(), n);
      await shot(page, '3-refused');

      await page.keyboard.press('Escape');
      const question = page.getByRole('alertdialog').or(page.getByRole('dialog').filter({ hasText: '保存せずに閉じますか' }));
      await question.getByText('定型項目の変更が保存されていません。閉じると、変更は消えます。').waitFor();
      await question.getByRole('button', { name: '保存せずに閉じる' }).waitFor();
      await shot(page, '4-unsaved-question');
      await question.getByRole('button', { name: '編集に戻る' }).click();
      assert.equal(await dialog.isVisible(), true);

      await dialog.getByRole('button', { name: '既定に戻す' }).click();
      await itemRows.nth(0).locator('input').fill('ジャーニー確認項目');
      await dialog.getByRole('button', { name: '保存', exact: true }).click();
      await toast(page, '定型項目を保存しました（以後の書類に反映されます）').waitFor();
      await dialog.waitFor({ state: 'detached' });
      await shot(page, '5-saved');
      const local = await page.evaluate(() => localStorage.getItem('calverond.formOptions'));
      assert.match(local ?? '', /ジャーニー確認項目/);
      assert.match(storedOptions(host), /ジャーニー確認項目/);
    },
  },
];
