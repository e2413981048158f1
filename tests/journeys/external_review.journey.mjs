// The review of returned external forms in Chromium against the test host:
// the panel on a request with a returned roster and a permit copy, a copy
// correction (with the import backup first), the marked workbook written into
// the project folder, and the buttons while another operation runs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { agree, shot } from './journey_helpers.mjs';

const PREFIX = 'external_review';

async function queueDialog(host, answers) {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers }),
  });
  assert.equal(res.ok, true);
}

export const journeys = [
  {
    name: 'the review panel: a copy corrected, the marked workbook written, buttons off under the lock',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.waitForFunction(() => window.__calverondLocalAiTest !== undefined && window.__calverondTest?.output?.mountPanel !== undefined);

      // Where an import keeps it: inside the projects folder the clerk picks.
      const kept = join(host.home, 'Documents', 'projects', 'kept');
      mkdirSync(kept, { recursive: true });
      execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/foreign_forms.py'), kept]);
      const stored = join(kept, 'recognition.xlsx');
      const { projectId } = await page.evaluate(([path]) => window.__calverondLocalAiTest.seedExternalReview(path, '2026-12-01'), [stored]);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('external-review', id), projectId);
      const panel = page.getByTestId('external-review');
      await panel.getByRole('heading', { name: '外部様式の不足・照合' }).waitFor();
      await panel.getByText(/^要確認 \d+件（明細 \d+件）$/u).waitFor();
      await panel.evaluate((el) => el.scrollIntoView({ block: 'start' }));
      await shot(page, PREFIX, '01-panel');

      // The copy: its editor opens under its heading; a corrected number is saved after the backup.
      await panel.getByRole('button', { name: /^写しの読取値と修正：.+ ／ 許可証\.pdf$/u }).click();
      const number = panel.getByLabel(/^許可番号/u);
      await number.fill('第54321号');
      await number.press('Tab');
      await panel.getByLabel('読み取った値を、書類と見比べて確かめました').check();
      await panel.getByRole('button', { name: /^写しの読取値と修正/u }).evaluate((el) => el.scrollIntoView({ block: 'start' }));
      await shot(page, PREFIX, '02-copy-editor');
      const backupsBefore = (await host.invoke('backup_list')).filter((b) => b.kind === 'before-import').length;
      await panel.getByRole('button', { name: '修正値を保存して照合し直す' }).click();
      for (let i = 0; i < 100 && (await host.invoke('backup_list')).filter((b) => b.kind === 'before-import').length === backupsBefore; i++) {
        await new Promise((r) => setTimeout(r, 100));
      }
      assert.equal((await host.invoke('backup_list')).filter((b) => b.kind === 'before-import').length, backupsBefore + 1);
      await page.waitForFunction(() => window.__calverondTest.output.savedCalls >= 1);

      // The marked workbook: the project folder is chosen once, the file lands under the company and round.
      await queueDialog(host, [join(host.home, 'Documents', 'projects')]);
      await panel.getByRole('button', { name: '色付きの差し戻しExcelを作る' }).click();
      await page.getByText('1本の差し戻しExcelを保存しました').waitFor();
      await panel.getByRole('button', { name: '色付きの差し戻しExcelを作る' }).scrollIntoViewIfNeeded();
      await shot(page, PREFIX, '03-workbook-written');
      const found = execFileSync('find', [join(host.home, 'Documents', 'projects'), '-path', '*差し戻し_第1回*', '-name', '*.xlsx'], { encoding: 'utf8' })
        .trim()
        .split('\n');
      assert.equal(found.length, 1);
      const first = execFileSync('/usr/bin/python3', ['-c', 'import sys, openpyxl; print(openpyxl.load_workbook(sys.argv[1]).sheetnames[0])', found[0]], {
        encoding: 'utf8',
      }).trim();
      assert.equal(first, '不足一覧');

      // Another operation running: every button of the panel is off.
      await page.evaluate(() => window.__calverondLocalAiTest.holdLock('元請様式の準備'));
      await page.waitForFunction(() =>
        [...document.querySelectorAll('[data-testid="external-review"] button[data-action="primary"]')].every((b) => b.disabled),
      );
      await page.evaluate(() => window.__calverondLocalAiTest.releaseLock());
      await page.waitForFunction(() =>
        [...document.querySelectorAll('[data-testid="external-review"] button[data-action="primary"]')].every((b) => !b.disabled),
      );

      await page.setViewportSize({ width: 900, height: 600 });
      await panel.evaluate((el) => el.scrollIntoView({ block: 'start' }));
      await shot(page, PREFIX, '04-panel-900');
    },
  },
];
