// The review of returned external forms in Chromium against the test host:
// the panel on a request with a returned roster and a permit copy, a copy
// correction (with the import backup first), the marked workbook written into
// the project folder, and the buttons while another operation runs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { agree, shot, toast } from './journey_helpers.mjs';

const PREFIX = 'external_review';

async function queueDialog(host, answers) {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers }),
  });
  assert.equal(res.ok, true);
}

/** A page on a fresh host, its consent given, with the test hooks the review needs. */
async function openReviewPage(t) {
  const host = await t.startHost();
  await agree(host);
  const page = await t.open(host);
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction(() => window.__calverondLocalAiTest !== undefined && window.__calverondTest?.output?.mountPanel !== undefined);
  return { host, page };
}

async function importBackups(host) {
  return (await host.invoke('backup_list')).filter((b) => b.kind === 'before-import').length;
}

/** Waits for the one "import" backup an action that changes what was read takes first. */
async function awaitImportBackup(host, before) {
  for (let i = 0; i < 100 && (await importBackups(host)) === before; i++) await new Promise((r) => setTimeout(r, 100));
  assert.equal(await importBackups(host), before + 1);
}

export const journeys = [
  {
    name: 'the review panel: a copy corrected, the marked workbook written, buttons off under the lock',
    async run(t) {
      const { host, page } = await openReviewPage(t);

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
      const backupsBefore = await importBackups(host);
      await panel.getByRole('button', { name: '修正値を保存して照合し直す' }).click();
      await awaitImportBackup(host, backupsBefore);
      await page.waitForFunction(() => window.__calverondTest.output.savedCalls >= 1);

      // The marked workbook: the project folder is chosen once, the file lands under the company and round.
      await queueDialog(host, [join(host.home, 'Documents', 'projects')]);
      await panel.getByRole('button', { name: '色付きの差し戻しExcelを作る' }).click();
      await toast(page, '1本の差し戻しExcelを保存しました').waitFor();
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
  {
    name: 'a value review: the form of a verified conflict filled by keyboard and saved, the conflict confirmed',
    async run(t) {
      const { host, page } = await openReviewPage(t);

      // The returned workbook's ledger and notice name different chief engineers (B4 and B5).
      const { projectId, requestId, companyName } = await page.evaluate(() => window.__calverondLocalAiTest.seedValueReviewRequest('2026-12-01'));
      const kept = join(host.home, 'Documents', 'projects', 'kept');
      mkdirSync(kept, { recursive: true });
      const book = join(kept, 'forms.xlsx');
      execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/chief_engineers.py'), book, companyName, '見本 三郎']);
      await page.evaluate(([id, request, path]) => window.__calverondLocalAiTest.storeChiefEngineerReturn(id, request, path), [projectId, requestId, book]);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('external-review', id), projectId);
      const panel = page.getByTestId('external-review');
      await panel.getByRole('heading', { name: '外部様式の不足・照合' }).waitFor();
      const conflicts = panel.locator('li[data-finding-kind="conflict"]');
      assert.equal(await conflicts.count(), 2);
      // The notice's cell B5 names 見本 次郎: that value is confirmed against the engineer's certificate.
      const notice = conflicts.filter({ hasText: 'B5' });
      assert.equal(await notice.count(), 1);

      const backupsBefore = await importBackups(host);
      await notice.getByLabel('確認した正しい値').focus();
      await page.keyboard.type('見本 次郎');
      await page.keyboard.press('Tab');
      await page.keyboard.type('主任技術者の資格証（写し）');
      await page.keyboard.press('Tab');
      await page.keyboard.type('2026年12月時点');
      await page.keyboard.press('Tab');
      await page.keyboard.type('元請 確認者');
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => document.activeElement?.textContent ?? '');
      assert.equal(focused, '記載値を確認済みにする');
      await notice.scrollIntoViewIfNeeded();
      await shot(page, PREFIX, '05-review-form-filled');
      await page.keyboard.press('Enter');

      // Saved after the import backup; the confirmed conflict leaves the list, the other stays.
      await awaitImportBackup(host, backupsBefore);
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="external-review"] li[data-finding-kind="conflict"]').length === 1);
      const ledger = conflicts.filter({ hasText: 'B4' });
      assert.equal(await ledger.count(), 1);
      // Its form starts empty: nothing typed for the confirmed finding carries over.
      for (const label of ['確認した正しい値', '根拠資料の名称・版・該当箇所', '対象期間・確認の基準日', '確認者']) {
        assert.equal(await ledger.getByLabel(label).inputValue(), '');
      }
      await ledger.evaluate((el) => el.scrollIntoView({ block: 'center' }));
      await shot(page, PREFIX, '06-review-saved');
    },
  },
];
