// The project's documents tab as a site-office clerk uses it, opened from the
// project page on the test host: the list in its groups, a save through the
// queued dialog read back by poppler and qpdf, the preview with Escape and
// its own save, the batch, the history's result, memo, copy and deletion
// behind a backup, the checks, a failed history load, the roster export as
// Shift_JIS, and the cases a clerk meets on a thin project.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { agree, exec, shot as shotAs, sqlRows as sql, toast, until } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'documents_tab', name);
/** Brings the part into view first: the tab is taller than the window. */
async function shotOf(page, locator, name) {
  await locator.first().scrollIntoViewIfNeeded();
  await shot(page, name);
}

async function ready(t, workers = 6, companies = 4) {
  const host = await t.startHost();
  await agree(host);
  const page = await t.open(host);
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function');
  const projectId = await page.evaluate(([w, c]) => window.__calverondTest.output.seedLargeSite(w, c), [workers, companies]);
  await exec(host, "UPDATE projects SET project_name = '駅前ビル新築工事' WHERE id = $1", [projectId]);
  // One worker without a CCUS id, so the check has something to say.
  await exec(host, "UPDATE workers SET ccus_id = '' WHERE id = (SELECT MIN(worker_id) FROM project_workers WHERE project_id = $1)", [projectId]);
  return { host, page, projectId };
}

/** Opens the project's 書類 tab through the menu, as a clerk does; a second call mounts the tab afresh. */
async function openTab(page) {
  const back = page.getByRole('button', { name: '← 工事一覧へ' });
  if (await back.isVisible()) await back.click();
  else await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '工事', exact: true }).click();
  await page.getByRole('button', { name: '駅前ビル新築工事', exact: true }).click();
  await page.getByRole('heading', { name: '駅前ビル新築工事', level: 1 }).waitFor();
  await page.getByRole('tab', { name: '書類' }).click();
  return page.locator('#project-panel-documents [data-documents-tab]');
}

async function mount(page) {
  const tab = await openTab(page);
  await tab.locator('[data-document-entry="worker_roster"] [data-state-badge]').waitFor();
  return tab;
}

const entry = (tab, type) => tab.locator(`[data-document-entry="${type}"]`);
const badge = (tab, type) => entry(tab, type).locator('[data-state-badge]').textContent();

function pdfCheck(path) {
  execFileSync('qpdf', ['--check', path]);
  const info = execFileSync('pdfinfo', [path]).toString('utf8');
  const pages = Number(/Pages:\s+(\d+)/.exec(info)?.[1] ?? 0);
  return { pages, text: execFileSync('pdftotext', [path, '-']).toString('utf8') };
}

export const journeys = [
  {
    name: 'documents tab: groups and order, a save through the dialog, preview with Escape and its own save, a preview closed early, the batch',
    async run(t) {
      const { host, page, projectId } = await ready(t);
      const tab = await mount(page);
      await shot(page, '1-list');

      const order = await tab.locator('[data-document-entry]').evaluateAll((els) => els.map((e) => e.getAttribute('data-document-entry')));
      assert.deepEqual(order.slice(0, 5), ['worker_roster', 'subcontract_notice', 'construction_ledger', 'subcontractor_org', 'system_diagram']);
      assert.equal(order.length, 15);
      assert.ok(!order.includes('permit_sign'), 'the boards belong to the signs tab');
      const headings = await tab.locator('[data-document-list] h3').allTextContents();
      assert.deepEqual(headings, ['名簿と施工体制', '計画・教育と入場', '持ち込みの届出']);
      assert.equal(await badge(tab, 'worker_roster'), '未作成');
      // The CCUS check runs with the settings folded; its line reaches the roster.
      await entry(tab, 'worker_roster')
        .getByText(/^CCUS: 未登録・形式の確認が\d+件あります/)
        .waitFor();

      // A save through the queued dialog answer.
      const roster = join(host.home, 'roster.pdf');
      await host.queueDialog([roster]);
      await entry(tab, 'worker_roster').getByRole('button', { name: '保存' }).click();
      await toast(page, '作業員名簿 を保存しました').waitFor();
      const r = pdfCheck(roster);
      assert.ok(r.pages >= 1);
      assert.match(r.text, /作業員名簿/);
      assert.deepEqual(sql(host, `SELECT document_type, status FROM documents WHERE project_id = ${projectId}`), [['worker_roster', 'final']]);
      await page.waitForFunction(() => document.querySelector('[data-document-entry="worker_roster"] [data-state-badge]')?.textContent === '作成済み ✓');
      await tab.getByText('出力履歴（1件）').waitFor();
      await shotOf(page, tab.locator('[data-document-history]'), '2-saved-history');

      // Preview: opens at once, Escape closes it, the focus is back on 見る.
      const view = entry(tab, 'subcontractor_org').getByRole('button', { name: '見る' });
      await view.click();
      const dialog = page.getByRole('dialog', { name: 'プレビュー: 下請業者編成表' });
      await dialog.waitFor();
      await dialog.locator('canvas[aria-label="PDFの完成形"]').waitFor();
      await shot(page, '3-preview');
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      await page.waitForFunction(() => document.activeElement?.getAttribute('data-view') === 'subcontractor_org');

      // The preview's own save writes exactly the bytes shown and closes it.
      await view.click();
      await dialog.locator('canvas[aria-label="PDFの完成形"]').waitFor();
      const org = join(host.home, 'org.pdf');
      await host.queueDialog([org]);
      await dialog.getByRole('button', { name: 'この内容でPDF保存' }).click();
      await toast(page, '下請業者編成表 を保存しました').waitFor();
      await dialog.waitFor({ state: 'detached' });
      assert.match(pdfCheck(org).text, /下請業者編成表/);
      assert.equal(await badge(tab, 'subcontractor_org'), '作成済み ✓');

      // A preview closed while it is being made shows nothing late.
      await entry(tab, 'construction_ledger').getByRole('button', { name: '見る' }).click();
      const ledger = page.getByRole('dialog', { name: 'プレビュー: 施工体制台帳' });
      // Closed at once: on a quick machine the preview may already be drawn, which the check below also covers.
      await ledger.waitFor();
      await ledger.getByRole('button', { name: '閉じる' }).first().click();
      await ledger.waitFor({ state: 'detached' });
      await page.waitForTimeout(4000);
      assert.equal(await page.getByRole('dialog').count(), 0);

      // The batch: five documents in one file, one history row each.
      const batch = join(host.home, 'batch.pdf');
      await host.queueDialog([batch]);
      await tab.getByRole('button', { name: 'まとめてPDFにする（5書類を1つに）' }).click();
      await toast(page, 'まとめてPDFにする').waitFor();
      const b = pdfCheck(batch);
      const at = (word) => b.text.indexOf(word);
      for (const w of ['作業員名簿', '再下請負通知書', '施工体制台帳', '安全衛生計画書', '新規入場者教育記録']) assert.ok(at(w) >= 0, w);
      assert.ok(at('作業員名簿') < at('再下請負通知書') && at('再下請負通知書') < at('安全衛生計画書') && at('安全衛生計画書') < at('新規入場者教育記録'));
      const rows = sql(host, `SELECT document_type FROM documents WHERE project_id = ${projectId} AND pdf_path LIKE '%batch.pdf'`).map((x) => x[0]);
      assert.equal(rows.length, 5);
      await tab.getByText('出力履歴（7件）').waitFor();
      await shotOf(page, tab.locator('[data-document-history]'), '4-after-batch');
      await shotOf(page, entry(tab, 'fire_permit'), '4b-bring-in-group');
    },
  },
  {
    name: 'documents tab history: result, a memo that keeps a draft, copy, deletion behind a backup, odd rows, and a failed load read again',
    async run(t) {
      const { host, page, projectId } = await ready(t);
      const kept = join(host.home, 'kept.pdf');
      execFileSync('/bin/sh', ['-c', `printf '%%PDF-1.4\\n' > '${kept}'`]);
      await exec(
        host,
        "INSERT INTO documents (project_id, document_type, pdf_path, status, generated_at) VALUES ($1, 'worker_roster', $2, 'draft', '2026-05-01 09:00:00')",
        [projectId, kept],
      );
      await exec(
        host,
        "INSERT INTO documents (project_id, document_type, pdf_path, status, result_note, generated_at) VALUES ($1, 'mystery_type', '', 'weird', $2, '2026-04-01 09:00:00')",
        [projectId, `<img src=x onerror=alert(1)>\u0007${'長'.repeat(10000)}`],
      );
      const tab = await mount(page);
      await tab.getByText('出力履歴（2件）').waitFor();
      const draftRow = tab.locator('[data-history-row]').first();
      // A stored draft reads as not yet submitted; an unknown type shows its key, an unknown status as 未提出.
      assert.equal(await draftRow.getByRole('combobox').inputValue(), 'final');
      await tab.locator('[data-history-row]').nth(1).getByText('mystery_type').waitFor();
      assert.equal(await page.locator('img[src="x"]').count(), 0);
      await shotOf(page, tab.locator('[data-document-history]'), '5-history');

      // The memo alone keeps the stored draft status.
      const memo = draftRow.getByRole('textbox');
      await memo.fill('元請の様式で再提出');
      await memo.press('Tab');
      await page.waitForFunction(() => true);
      await until(
        () => sql(host, `SELECT status, result_note FROM documents WHERE pdf_path = '${kept}'`),
        [['draft', '元請の様式で再提出']],
        'the memo is saved',
      );

      // The choice writes the status and keeps the memo.
      await tab.locator('[data-history-row]').first().getByRole('combobox').selectOption('rejected');
      await until(
        () => sql(host, `SELECT status, result_note FROM documents WHERE pdf_path = '${kept}'`),
        [['rejected', '元請の様式で再提出']],
        'the status is saved with the memo',
      );

      // Copy: one of the two reports, whichever the browser allows.
      await tab
        .locator('[data-history-row]')
        .first()
        .getByRole('button', { name: /保存先パスをコピー/ })
        .click();
      await page
        .locator('[data-toast-type]')
        .filter({ hasText: /保存先パスをコピーしました|パスのコピーに失敗しました/ })
        .first()
        .waitFor();

      // Deletion after a backup; the file stays.
      await tab
        .locator('[data-history-row]')
        .first()
        .getByRole('button', { name: /履歴を削除/ })
        .click();
      const confirm = page.getByRole('alertdialog');
      await confirm.getByText('「作業員名簿」の履歴を削除しますか？').waitFor();
      await shot(page, '6-delete-confirm');
      await confirm.getByRole('button', { name: '削除' }).click();
      await toast(page, '履歴を削除しました').waitFor();
      const dir = join(host.appData, 'backups');
      assert.ok(readdirSync(dir).some((f) => f.startsWith('before-delete-project-record_')));
      assert.ok(existsSync(kept));
      assert.deepEqual(sql(host, `SELECT COUNT(*) FROM documents WHERE pdf_path = '${kept}'`), [[0]]);
      await tab.getByText('出力履歴（1件）').waitFor();

      // A failed history load says so, and 読み直す recovers.
      await exec(host, 'ALTER TABLE documents RENAME TO documents_away');
      await openTab(page);
      await page.getByText('出力履歴を読み込めませんでした。登録したデータは消えていません。').waitFor();
      // Without the history no entry claims to be made or not made.
      await page.locator('[data-document-entry="system_diagram"] [data-state-badge]').waitFor();
      assert.equal(await page.locator('[data-document-entry="worker_roster"] [data-state-badge]').count(), 0);
      await shotOf(page, page.getByText('出力履歴を読み込めませんでした。登録したデータは消えていません。'), '7-history-failed');
      await exec(host, 'ALTER TABLE documents_away RENAME TO documents');
      await page.getByRole('button', { name: '読み直す' }).click();
      await page.getByText('出力履歴（1件）').waitFor();
    },
  },
  {
    name: 'documents tab on a thin project: unmet requirements, one company, the same company twice, the form standard, the checks and the roster as Shift_JIS',
    async run(t) {
      const { host, page, projectId } = await ready(t, 3, 2);
      const tab = await mount(page);

      // Two companies: the notice offers its pair; choosing one company twice is refused with its own text.
      const notice = entry(tab, 'subcontract_notice');
      await notice.locator('[data-notice-choice]').waitFor();
      const notifier = await notice.locator('[data-notice-select="notifier"]').inputValue();
      await notice.locator('[data-notice-select="resub"]').selectOption(notifier);
      await notice.getByText('通知人と再下請負人が同じ会社です', { exact: true }).waitFor();
      await shotOf(page, notice, '8-same-company');
      await notice.getByRole('button', { name: '保存' }).click();
      await toast(page, '再下請負通知書の通知人と再下請負人が同じ会社です').waitFor();

      // The form standard changes every label at once and marks the settings.
      await tab.getByRole('button', { name: /出力の設定/ }).click();
      await tab.getByLabel('様式の種類:').selectOption('zenken');
      await tab.locator('[data-settings-changed]').waitFor();
      await tab.locator('[data-legal-note]').filter({ hasText: '全建の許諾取得後のみ' }).waitFor();
      assert.match(await entry(tab, 'worker_roster').locator('[data-form-label]').textContent(), /^全建統一様式/);
      await shotOf(page, tab.locator('[data-form-standard]'), '9-settings-zenken');
      await tab.getByLabel('様式の種類:').selectOption('original');
      await page.waitForFunction(() => !document.querySelector('[data-settings-changed]'));

      // The CCUS panel: missing ids, then a wrong length in full-width digits, then ready.
      const ccus = tab.locator('[data-check-panel="ccus"]');
      await ccus
        .locator('[data-ccus-summary]')
        .filter({ hasText: /^未登録 \d+ 件/ })
        .waitFor();
      await exec(host, "UPDATE projects SET ccus_site_id = '１２３４５' WHERE id = $1", [projectId]);
      await exec(host, "UPDATE companies SET ccus_jigyousha_id = '12345678901234'");
      await exec(host, "UPDATE workers SET ccus_id = '98765432109876'");
      await ccus.getByRole('button').first().click();
      await ccus.getByRole('button', { name: '再確認' }).click();
      await ccus.locator('[data-ccus-summary]').filter({ hasText: '未登録 0 件 / 桁数の確認 1 件' }).waitFor();
      await ccus.getByText('CCUS現場IDが14桁ではありません（5桁）', { exact: false }).waitFor();
      await shotOf(page, ccus, '10-ccus-wrong-length');
      await exec(host, "UPDATE projects SET ccus_site_id = '11112222333344' WHERE id = $1", [projectId]);
      await ccus.getByRole('button', { name: '再確認' }).click();
      await ccus.locator('[data-ccus-summary]').filter({ hasText: '現場ID・事業者ID・技能者IDが揃っています' }).waitFor();
      await page.waitForFunction(() => !/CCUS:/.test(document.querySelector('[data-document-entry="worker_roster"]')?.textContent ?? ''));

      // The roster export as Shift_JIS, read back by iconv.
      const csv = join(host.home, 'roster.csv');
      const exportPanel = tab.locator('[data-roster-export]');
      await exportPanel.getByLabel('CSVの文字コード').selectOption('shift_jis');
      await host.queueDialog([csv]);
      await exportPanel.getByRole('button', { name: '名簿を出力' }).click();
      // The fixture's names hold characters Shift_JIS lacks: the clerk is asked first.
      const loss = page.getByRole('alertdialog').filter({ hasText: 'Shift_JISで出せない文字' });
      await loss.waitFor();
      await shot(page, '10b-shift-jis-question');
      await loss.getByRole('button', { name: '確認して続ける' }).click();
      await toast(page, '工事の名簿データを出力しました').waitFor();
      const decoded = execFileSync('iconv', ['-f', 'SHIFT_JIS', '-t', 'UTF-8', csv]).toString('utf8');
      assert.match(decoded, /作業/);
      assert.ok(readFileSync(csv).length > 0);

      // No workers, one company: the roster and the notice are not ready and their buttons are off.
      await exec(host, 'DELETE FROM project_workers WHERE project_id = $1', [projectId]);
      await exec(host, 'DELETE FROM project_companies WHERE project_id = $1 AND id <> (SELECT MIN(id) FROM project_companies WHERE project_id = $1)', [
        projectId,
      ]);
      const thin = await openTab(page);
      await page.waitForFunction(() => document.querySelector('[data-document-entry="worker_roster"]')?.getAttribute('data-entry-state') === 'unmet');
      await entry(thin, 'worker_roster').getByText('出力前に必要: 作業員の現場への登録', { exact: true }).waitFor();
      assert.ok(await entry(thin, 'worker_roster').getByRole('button', { name: '見る' }).isDisabled());
      assert.ok(await entry(thin, 'worker_roster').getByRole('button', { name: '保存' }).isDisabled());
      assert.equal(await badge(thin, 'subcontract_notice'), '入力不足');
      assert.equal(await entry(thin, 'subcontract_notice').locator('[data-notice-choice]').count(), 0);
      await shotOf(page, entry(thin, 'worker_roster'), '11-thin-project');
      await page.setViewportSize({ width: 900, height: 600 });
      await shotOf(page, entry(thin, 'subcontract_notice'), '12-thin-project-900');
    },
  },
  {
    name: 'documents tab by keyboard alone: Tab reaches the controls in order, the preview takes the focus and Escape returns it',
    async run(t) {
      const { page, projectId } = await ready(t);
      await mount(page);
      await page.locator('[data-documents-tab] select').first().focus();
      const seen = [];
      for (let i = 0; i < 40; i++) {
        await page.keyboard.press('Tab');
        seen.push(
          await page.evaluate(() => document.activeElement?.getAttribute('data-view') ?? document.activeElement?.textContent?.trim().slice(0, 12) ?? ''),
        );
        if (seen[seen.length - 1] === 'worker_roster') break;
      }
      assert.equal(seen[seen.length - 1], 'worker_roster', `reached: ${seen.join(' | ')}`);
      await page.keyboard.press('Enter');
      const dialog = page.getByRole('dialog', { name: 'プレビュー: 作業員名簿' });
      await dialog.waitFor();
      assert.ok(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]')));
      await dialog.locator('canvas[aria-label="PDFの完成形"]').waitFor();
      await shot(page, '13-keyboard-preview');
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      await page.waitForFunction(() => document.activeElement?.getAttribute('data-view') === 'worker_roster');
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-save')), 'worker_roster');
    },
  },
  {
    name: 'statutory boards in the signs tab: drawn and saved through the documents tab, the no-chief warning told once',
    async run(t) {
      const { host, page, projectId } = await ready(t);
      await openTab(page);
      await page.getByRole('tab', { name: '掲示物・看板' }).click();
      const panel = page.locator('#project-panel-signs');
      await panel.locator('[data-card="legal:permit_sign"]').waitFor();
      await shotOf(page, panel.locator('[data-card="legal:permit_sign"]'), '14-signs-boards');
      const board = panel.locator('[data-legal-board="work_chief_sign"]');
      // The warning comes while the board is drawn and leaves after its time: every one that appears is counted
      // as it appears, so a slow machine that lets the first one leave early cannot hide a second.
      const WARNING = '役割に「作業主任者」を入れた方がいないため';
      await page.evaluate((text) => {
        window.__chiefWarnings = 0;
        new MutationObserver((records) => {
          for (const r of records)
            for (const n of r.addedNodes)
              if (n instanceof Element) {
                const found = [n, ...n.querySelectorAll('[data-toast-type="warning"]')].filter(
                  (e) => e.matches('[data-toast-type="warning"]') && e.textContent.includes(text),
                );
                window.__chiefWarnings += found.length;
              }
        }).observe(document.body, { childList: true, subtree: true });
      }, WARNING);
      await panel.locator('[data-card="legal:work_chief_sign"]').click();
      const warning = page.locator('[data-toast-type="warning"]').filter({ hasText: WARNING });
      await warning.first().waitFor();
      await board.getByLabel('PDFの完成形').waitFor();
      await shot(page, '15-work-chief-board');
      await board.getByRole('button', { name: '登録情報を読み直す' }).click();
      // Drawn again: a second warning would come with this drawing.
      await board.getByLabel('PDFの完成形').waitFor();
      await page.waitForTimeout(3000);
      assert.equal(await page.evaluate(() => window.__chiefWarnings), 1, 'the warning is told once');

      const out = join(host.home, 'chief.pdf');
      await host.queueDialog([out]);
      await board.getByRole('button', { name: '保存（PDF）' }).click();
      await toast(page, '作業主任者の掲示 を保存しました').waitFor();
      const info = execFileSync('pdfinfo', [out]).toString('utf8');
      assert.match(info, /Page size:\s+1190\.55 x 841\.89/);
      execFileSync('qpdf', ['--check', out]);
      assert.match(execFileSync('pdftotext', [out, '-']).toString('utf8').replace(/\s/g, ''), /作業主任者/);
      assert.deepEqual(sql(host, `SELECT document_type FROM documents WHERE project_id = ${projectId}`), [['work_chief_sign']]);
    },
  },
];
